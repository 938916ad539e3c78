// The demo's standing units: the gun emplacement's folder ema\cruiser (a concrete base "body", the turret
// "top" with its twin "barrels", the cockpit model, the wreck and the fragments) and the search light's
// civil\searchlight (a pedestal "body", the yoke "top" and the lamp "barrel" with its "torch" and halo,
// the wreck and the fragments). Boxes in file units; neither has a shadow.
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

constexpr Rgb3 kConcrete{120, 118, 110};
constexpr Rgb3 kSteel{55, 58, 60};

// A smoke and a fire spot where the base burns once the emplacement is badly hit.
void BaseSpots(ObjectFile& obj, float y, float radius) {
    datakit::ObjPoint p;
    p.pos = {0, y, 0};
    obj.points.push_back(p);
    const uint32_t at = static_cast<uint32_t>(obj.points.size() - 1);
    obj.Sphere(at, radius);
    obj.Spot(at, 0, 40);
    obj.Spot(at, 6, 0);
}

bool BuildCruiserCannon(const Context& ctx) {
    const std::string dir = "ema/cruiser";
    const Rgb3 hull{85, 100, 70};
    ObjectFile body;
    AddBox(body, 0, 0.5f, 0, 2.4f, 0.5f, 2.4f, kConcrete);
    AddBox(body, 0, 1.1f, 0, 1.6f, 0.1f, 1.6f, kSteel);
    BaseSpots(body, 1.0f, 3.5f);
    ObjectFile top;
    AddBox(top, 0, 1.8f, 0, 1.4f, 0.6f, 1.6f, hull);
    AddBox(top, 0, 2.5f, -0.6f, 0.5f, 0.15f, 0.5f, hull);
    top.Anchor(0, 1.2f, 0);
    ObjectFile barrels;
    AddBox(barrels, 0, 1.9f, 1.8f, 0.6f, 0.3f, 0.3f, hull);
    for (float x : {-0.3f, 0.3f}) AddBox(barrels, x, 1.9f, 3.7f, 0.1f, 0.1f, 1.7f, kSteel);
    VehicleBoard(barrels, "muzzle", 0, 1.9f, 5.5f, 0.6f);
    barrels.Anchor(0, 1.9f, 1.6f);
    return WriteVehicleObject(ctx, dir + "/body", body) && WriteVehicleObject(ctx, dir + "/top", top) &&
           WriteVehicleObject(ctx, dir + "/barrels", barrels) &&
           WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{60, 65, 55})) &&
           WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(2.3f, 0.5f, 2.3f)) &&
           WriteVehicleFragments(ctx, dir, hull, 8.0f);
}

bool BuildSearchLight(const Context& ctx) {
    const std::string dir = "civil/searchlight";
    const Rgb3 paint{150, 150, 140};
    ObjectFile body;
    AddBox(body, 0, 0.2f, 0, 1.0f, 0.2f, 1.0f, kConcrete);
    AddBox(body, 0, 1.2f, 0, 0.2f, 0.8f, 0.2f, kSteel);
    BaseSpots(body, 0.6f, 2.0f);
    ObjectFile top;
    AddBox(top, 0, 2.05f, 0, 0.8f, 0.05f, 0.25f, paint);
    for (float x : {-0.75f, 0.75f}) AddBox(top, x, 2.5f, 0, 0.05f, 0.45f, 0.2f, paint);
    top.Anchor(0, 2.0f, 0);
    ObjectFile barrel;
    AddBox(barrel, 0, 2.6f, 0, 0.6f, 0.6f, 0.7f, kSteel);
    AddBox(barrel, 0, 2.6f, 0.72f, 0.5f, 0.5f, 0.02f, Rgb3{235, 235, 210});
    VehicleBoard(barrel, "torch", 0, 2.6f, 0.8f, 0.9f);
    VehicleBoard(barrel, "fronthalo1", 0, 2.6f, 0.9f, 1.6f);
    barrel.Anchor(0, 2.6f, 0);
    return WriteVehicleObject(ctx, dir + "/body", body) && WriteVehicleObject(ctx, dir + "/top", top) &&
           WriteVehicleObject(ctx, dir + "/barrel", barrel) &&
           WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.0f, 0.3f, 1.0f)) &&
           WriteVehicleFragments(ctx, dir, paint, 5.0f);
}

}  // namespace

bool BuildStationaryUnits(const Context& ctx) { return BuildCruiserCannon(ctx) && BuildSearchLight(ctx); }

}  // namespace mkdemo
