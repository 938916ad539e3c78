// The demo island's world file, read by the game's reader: its size, textures, sea, lake, ford, flat
// sites, hill, railway and the cars' lane on the road are where the demo's scripts expect them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/AUDef.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "render/Sky.h"
#include "host/Fs.h"
#include "objects/Units.h"
#include "platform/Texture.h"
#include "support/Fatal.h"
#include "support/TempDir.h"
#include "tools/datakit/Bytes.h"
#include "tools/datakit/Sky.h"
#include "tools/mkdemo/Demo.h"
#include "game/Startup.h"
#include "world/Terrain.h"
#include "world/WorldFile.h"

namespace {

TEST(DemoIsland, TheIslandReadsBackWithItsPlaces) {
    kvtest::FatalCatcher fatal;
    kvtest::TempDir dir;
    const std::vector<uint8_t> bytes = mkdemo::DemoIslandWorld();
    ASSERT_TRUE(datakit::WriteFile(dir / "Maps/Ema01", bytes));
    // The objects the island's sky loads (the demo's moon is textured; an untextured one reads alike).
    ASSERT_TRUE(datakit::WriteFile(dir / "Objects/sky/halo", datakit::HaloObject().Bytes()));
    ASSERT_TRUE(datakit::WriteFile(dir / "Objects/sky/moon", datakit::MoonObject().Bytes()));
    char objRoot[kRootSize];
    std::snprintf(objRoot, sizeof objRoot, "%s", OBJROOT);
    std::snprintf(OBJROOT, sizeof OBJROOT, "Objects");
    const std::string old = std::filesystem::current_path().string();
    host::SetWorkingDirectory(dir.path().c_str());
    host::FlushDirectoryCache();
    char mission[64];
    std::snprintf(mission, sizeof mission, "%s", MissionName);
    std::snprintf(MissionName, sizeof MissionName, "Ema01");
    ResetMatrixGlobals();
    // The action units name these entries; their types are not needed to read the definitions.
    std::vector<Unit*> entries;
    for (const char* name : {"EMAJeep", "EMAHeli", "GAJeep", "GALauncher", "GAPatrolJeep", "GAViper", "GAMech", "EMAHover", "GALgCopter", "GunBoat", "GAMedTank", "Depot", "LBunker", "Bunker",
                             "GABunker", "Tower", "Gate", "Lift", "EnergyGate", "Hut", "Barrier", "Pump", "Lamp", "LampPost",
                             "Crate", "Tree", "Trees", "Pole", "Fence", "Panel", "Mast", "NavPoint", "Car", "Train",
                             "CruiserCannon", "SearchLight"}) {
        entries.push_back(CreateUnit());
        entries.back()->name = qzStrDup(name, "unit name");
    }
    LoadQZWD("Maps\\Ema01");

    matrix* m = CurrentMatrix;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width, 64);
    EXPECT_EQ(m->height, 64);
    ASSERT_EQ(TexCount, 5);
    EXPECT_STREQ(TexTable[0]->name, "grass");
    EXPECT_STREQ(TexTable[4]->name, "concrete");
    ASSERT_NE(FindQZWDChunk(kChunkSky, 0), nullptr);
    // The sky has the eleven laterals the sky drawing reads.
    ASSERT_NE(WorldSkyCell, nullptr);
    EXPECT_EQ(WorldSkyCell->lateralCount, 11);
    EXPECT_NE(FindQZWDChunk(kChunkAUDef7, 1), nullptr);
    ASSERT_EQ(AUDefCount, 18);
    for (const char* au : {"EMA_TaskForce", "GA_Outpost", "EMA_Helipad", "EMA_Base", "GA_Buildings", "Island_Scenery",
                           "EMA_BaseGate", "EMA_NavPoints", "EMA_DataPoint", "GA_RiverPatrol", "GA_Helipad",
                           "EMA_Hovercraft", "Island_Traffic", "Island_Railway", "GA_OutpostGuns",
                           "GA_OutpostTank", "EMA_Scouts", "GA_OutpostLauncher"})
        EXPECT_NE(NamedAUDef(au), nullptr) << au;
    // The outpost's G.A. jeeps and its launcher (a group of its own) stand on the outpost's level ground.
    const mkdemo::DemoPlace outpost = mkdemo::DemoIslandPlace("ga_outpost");
    const struct {
        const char* au;
        int index;
        const char* type;
    } outpostUnits[] = {{"GA_Outpost", 0, "GAJeep"}, {"GA_Outpost", 1, "GAJeep"}, {"GA_OutpostLauncher", 0, "GALauncher"}};
    for (const auto& u : outpostUnits) {
        const AUUnitList& list = NamedAUDef(u.au)->lists[1];
        ASSERT_GT(list.count, u.index) << u.au;
        EXPECT_STREQ(list.units[u.index]->name, u.type) << u.au << " " << u.index;
        const int32_t x = list.places[u.index][2], z = list.places[u.index][0];
        EXPECT_LT(std::hypot(double(x - outpost.x), double(z - outpost.z)), outpost.radius / 2.0) << u.au;
    }

    auto ground = [&](int32_t x, int32_t z) {
        const int32_t pos[3] = {x, 0, z};
        return GroundHeight(m, pos, 0, 0, nullptr) / 8;
    };
    const int32_t water = 4;
    // The sea around the island and outside the grid.
    EXPECT_LT(ground(65536, 65536), water);
    EXPECT_EQ(ground(-65536, 20 * 65536), -2000);
    // The lake and the ford: under water, the ford only just.
    const mkdemo::DemoPlace lake = mkdemo::DemoIslandPlace("lake"), ford = mkdemo::DemoIslandPlace("ford");
    EXPECT_LT(ground(lake.x, lake.z), -300);
    EXPECT_LT(ground(ford.x, ford.z), water);
    EXPECT_GT(ground(ford.x, ford.z), -50);
    // The river patrol: the gun boat's place and the whole path of Ema01's way points for it (a closed
    // round) lie on the water; a way point or a leg over a bank would drive the boat ashore.
    const AUUnitList& boats = NamedAUDef("GA_RiverPatrol")->lists[1];
    ASSERT_EQ(boats.count, 1);
    EXPECT_LT(ground(boats.places[0][2], boats.places[0][0]), water) << "the place record holds z, y, x";
    std::ifstream script(std::string(KV_SOURCE_DIR) + "/data/Scripts/Ema01.txt");
    const std::string text((std::istreambuf_iterator<char>(script)), {});
    const std::string rule = "\nGA_RiverPatrol_waypoint_";
    std::vector<std::pair<double, double>> path;
    for (size_t at = text.find(rule); at != std::string::npos; at = text.find(rule, at + 1)) {
        unsigned n = 0;
        double x = 0, z = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at + rule.size(), "%u %lf %lf;", &n, &x, &z), 3);
        ASSERT_EQ(n, path.size());
        path.emplace_back(x, z);
    }
    ASSERT_GE(path.size(), 2u);
    for (size_t i = 0; i < path.size(); ++i) {
        const auto [x0, z0] = path[i];
        const auto [x1, z1] = path[(i + 1) % path.size()];
        for (int k = 0; k <= 16; ++k) {
            const double x = x0 + (x1 - x0) * k / 16, z = z0 + (z1 - z0) * k / 16;
            EXPECT_LT(ground(int32_t(x * 65536), int32_t(z * 65536)), water) << "leg " << i << " at " << x << ", " << z;
        }
    }
    // The flat sites: level within half their radius.
    const struct {
        const char* name;
        int32_t height;
    } sites[] = {{"ema_base", 800}, {"ga_outpost", 900}, {"camp", 700}};
    for (const auto& s : sites) {
        const mkdemo::DemoPlace p = mkdemo::DemoIslandPlace(s.name);
        for (int32_t dx = -p.radius / 2; dx <= p.radius / 2; dx += 4096)
            for (int32_t dz = -p.radius / 2; dz <= p.radius / 2; dz += 4096)
                if (int64_t(dx) * dx + int64_t(dz) * dz <= int64_t(p.radius / 2) * (p.radius / 2)) {
                    ASSERT_EQ(ground(p.x + dx, p.z + dz), s.height) << s.name;
                }
    }
    // The cars' lane: the middle of Ema01's band "car_trackarea_0", from one x bound of the third clan's
    // area to the other, lies on the road (its quarter tiles are paved); the railway is level over the
    // area's z bounds at the train's x, and above the water.
    float band[4] = {}, area[4] = {};
    const size_t trackAt = text.find("\ncar_trackarea_0 ");
    ASSERT_NE(trackAt, std::string::npos);
    ASSERT_EQ(std::sscanf(text.c_str() + text.find('"', trackAt + 1) + 2, " %f %f %f %f;", &band[0], &band[1],
                          &band[2], &band[3]), 4);
    const size_t areaAt = text.find("\"AREACONSTRAINT\" \"ARAB\"");
    ASSERT_NE(areaAt, std::string::npos);
    const size_t areaLine = text.rfind('\n', areaAt);
    ASSERT_EQ(std::sscanf(text.c_str() + areaLine, " event_triggered_%*d 0 %f %f %f %f", &area[0], &area[1], &area[2],
                          &area[3]), 4);
    const double laneZ = (band[2] + band[3]) / 2;
    for (double x = area[0]; x <= area[2]; x += 0.25) {
        const int tx = int(x), tz = int(laneZ);
        const int quarter = ((x - tx) >= 0.5 ? 1 : 0) + ((laneZ - tz) >= 0.5 ? 2 : 0);
        EXPECT_EQ(m->tileField[tx * 64 + tz].tex[quarter], 4) << "the lane leaves the road at x " << x;
    }
    const AUUnitList& trains = NamedAUDef("Island_Railway")->lists[2];
    ASSERT_EQ(trains.count, 1);
    const int32_t railX = trains.places[0][2];
    const int32_t railHeight = ground(railX, int32_t(area[1] * 65536));
    EXPECT_GT(railHeight, 200);
    for (double z = area[1]; z <= area[3]; z += 0.25)
        EXPECT_EQ(ground(railX, int32_t(z * 65536)), railHeight) << "the railway is not level at z " << z;
    const AUUnitList& cars = NamedAUDef("Island_Traffic")->lists[2];
    ASSERT_EQ(cars.count, 2);
    for (int i = 0; i < cars.count; ++i) {
        EXPECT_GT(cars.places[i][0], int32_t(band[2] * 65536));
        EXPECT_LT(cars.places[i][0], int32_t(band[3] * 65536));
        EXPECT_GT(cars.places[i][2], int32_t(area[0] * 65536));
        EXPECT_LT(cars.places[i][2], int32_t(area[2] * 65536));
    }
    const mkdemo::DemoPlace hill = mkdemo::DemoIslandPlace("hill");
    EXPECT_GT(ground(hill.x, hill.z), 10000);
    // The ground textures: every one is used somewhere.
    int used[5] = {};
    for (int32_t k = 0; k < 64 * 64; ++k)
        for (uint16_t t : m->tileField[k].tex) ++used[t];
    for (int t = 0; t < 5; ++t) EXPECT_GT(used[t], 0) << t;

    FreeMatrix(CurrentMatrix);
    CurrentMatrix = nullptr;
    FreeQZWDKeptChunks();
    FreeSkyCell(WorldSkyCell);
    WorldSkyCell = nullptr;
    std::snprintf(OBJROOT, sizeof OBJROOT, "%s", objRoot);
    while (AUDefCount > 0) DeleteAUDef(AUDefTable[0]);
    for (Unit* u : entries) FreeUnit(u);
    while (TexCount) DeleteTex(TexTable[TexCount - 1]);
    offmatrixclone_idx = 0;
    std::snprintf(MissionName, sizeof MissionName, "%s", mission);
    host::SetWorkingDirectory(old.c_str());
    host::FlushDirectoryCache();
}

}  // namespace
