// The missions on the demo island that the campaigns do not list: the cockpit-only test mission
// "EmaCockpit" and the multiplayer map "Multi01" (the host screen lists the world files whose names
// begin with "Multi"). The multiplayer map holds the players' action units "multi1" to "multi16": each a
// movie camera (the vehicle a player has until he buys one) with a start place for either side.
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/datakit/Bytes.h"
#include "tools/datakit/RulesText.h"
#include "tools/datakit/WorldFile.h"
#include "tools/mkdemo/Demo.h"

namespace mkdemo {
namespace {

// The script of a mission from data/.
bool MissionScript(const Context& ctx, const std::string& name) {
    std::ifstream in(ctx.source + "/Scripts/" + name + ".txt", std::ios::binary);
    if (!in) return false;
    const std::string script(std::istreambuf_iterator<char>(in), {});
    return datakit::WriteRulesText(ctx.Path("Scripts/" + name + ".txt"), script);
}

// The island under the mission's name, and its script.
bool IslandMission(const Context& ctx, const std::string& name) {
    if (!datakit::WriteFile(ctx.Path("Maps/" + name), DemoIslandWorld())) return false;
    return MissionScript(ctx, name);
}

// A place record (z, y, x, two spare words, heading) at tile coordinates.
std::array<int32_t, 6> TilePlace(double x, double z, int32_t heading) {
    return {int32_t(std::lround(z * 65536)), 0, int32_t(std::lround(x * 65536)), 0, 0, heading};
}

// The players' action units. The list of the level's first clan holds the G.A. players' start, the
// third clan's the E.M.A. players': a machine keeps its own side in the third clan and the other side in
// the first. Sixteen places a side on a grid of four by four, a tile apart: the E.M.A. at the base, the
// G.A. on the open ground south of it, the two sides facing each other.
void AddPlayerUnits(datakit::WorldFile& w) {
    constexpr int32_t kFacingPlusZ = 0, kFacingMinusZ = 205887;
    for (int n = 1; n <= 16; ++n) {
        datakit::WorldAUDef def;
        def.name = "multi" + std::to_string(n);
        def.abstractClan = 0;
        const double col = (n - 1) % 4, row = (n - 1) / 4;
        def.lists[2].push_back({"MovieCamera", 100, TilePlace(18.0 + col, 44.0 + row, kFacingMinusZ), std::nullopt});
        def.lists[0].push_back({"MovieCamera", 100, TilePlace(18.0 + col, 36.0 - row, kFacingPlusZ), std::nullopt});
        w.AUDef(def, 7);
    }
}

}  // namespace

bool BuildCockpitMission(const Context& ctx) { return IslandMission(ctx, "EmaCockpit"); }

bool BuildMultiplayerMap(const Context& ctx) {
    const auto units = [](datakit::WorldFile& w) {
        AddIslandActionUnits(w);
        AddPlayerUnits(w);
    };
    if (!datakit::WriteFile(ctx.Path("Maps/Multi01"), DemoIslandWorldWith(units))) return false;
    return MissionScript(ctx, "Multi01");
}

}  // namespace mkdemo
