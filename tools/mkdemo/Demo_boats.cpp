// The demo's boats: the folders ema\gunboat (hull "body", the turret "top" with its "barrels", a shadow,
// the wreck and the fragments) and civil\speedboat (its one geometry "SpeedBoat", a shadow, the wreck and
// the fragments). Built from boxes in file units (the rules' "scale" turns them into world units); the
// hulls' lowest points are their water line, so that they float with the deck above the surface.
#include <array>
#include <string>

#include "tools/datakit/ObjectFile.h"
#include "tools/mkdemo/Demo.h"
#include "tools/mkdemo/Demo_vehicles_local.h"

namespace mkdemo {

namespace {

using datakit::AddBox;
using datakit::ObjectFile;
using Rgb3 = std::array<uint8_t, 3>;

constexpr Rgb3 kSteel{55, 58, 60};
constexpr Rgb3 kGlass{60, 80, 100};

// A burning engine at the stern: a smoke and a fire spot with the hull's sphere.
void EngineSpots(ObjectFile& obj, float y, float z, float radius) {
    datakit::ObjPoint engine;
    engine.pos = {0, y, z};
    obj.points.push_back(engine);
    const uint32_t at = static_cast<uint32_t>(obj.points.size() - 1);
    obj.Sphere(at, radius);
    obj.Spot(at, 0, 40);
    obj.Spot(at, 6, 0);
}

bool BuildGunBoat(const Context& ctx) {
    const std::string dir = "ema/gunboat";
    const Rgb3 hull{90, 100, 105};
    ObjectFile body;
    AddBox(body, 0, 0.5f, 0, 1.6f, 0.5f, 3.6f, hull);
    AddBox(body, 0, 0.45f, 3.9f, 1.0f, 0.45f, 0.4f, hull);
    AddBox(body, 0, 1.3f, -1.8f, 1.1f, 0.35f, 1.0f, kSteel);
    AddBox(body, 0, 1.3f, -0.85f, 1.0f, 0.2f, 0.05f, kGlass);
    EngineSpots(body, 1.0f, -3.2f, 4.5f);
    ObjectFile top;
    AddBox(top, 0, 1.3f, 1.6f, 0.7f, 0.3f, 0.7f, hull);
    top.Anchor(0, 1.0f, 1.6f);
    ObjectFile barrels;
    for (float x : {-0.25f, 0.25f}) AddBox(barrels, x, 1.45f, 2.9f, 0.08f, 0.08f, 1.1f, kSteel);
    VehicleBoard(barrels, "muzzle", 0, 1.45f, 4.1f, 0.3f);
    barrels.Anchor(0, 1.45f, 1.8f);
    return WriteVehicleObject(ctx, dir + "/body", body) && WriteVehicleObject(ctx, dir + "/top", top) &&
           WriteVehicleObject(ctx, dir + "/barrels", barrels) &&
           WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.6f, 0.01f, 3.8f, Rgb3{0, 0, 0})) &&
           WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.5f, 0.4f, 3.5f)) &&
           WriteVehicleFragments(ctx, dir, hull, 8.0f);
}

bool BuildSpeedBoat(const Context& ctx) {
    const std::string dir = "civil/speedboat";
    const Rgb3 hull{220, 220, 225};
    ObjectFile boat;
    AddBox(boat, 0, 0.35f, -0.3f, 0.9f, 0.35f, 2.2f, hull);
    AddBox(boat, 0, 0.3f, 2.2f, 0.6f, 0.3f, 0.4f, hull);
    AddBox(boat, 0, 0.9f, 0.4f, 0.8f, 0.25f, 0.05f, kGlass);
    AddBox(boat, 0, 0.75f, -1.6f, 0.7f, 0.05f, 0.6f, Rgb3{180, 40, 40});
    EngineSpots(boat, 0.6f, -2.4f, 2.8f);
    return WriteVehicleObject(ctx, dir + "/SpeedBoat", boat) &&
           WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(0.9f, 0.01f, 2.6f, Rgb3{0, 0, 0})) &&
           WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(0.9f, 0.3f, 2.4f)) &&
           WriteVehicleFragments(ctx, dir, hull, 5.0f);
}

}  // namespace

bool BuildBoats(const Context& ctx) { return BuildGunBoat(ctx) && BuildSpeedBoat(ctx); }

}  // namespace mkdemo
