// The demo's hovercraft: the folders ema\hover (hull "body" with its collision prim, four air flaps, four
// rotors, two pop-up lamps and the pitching "gun") and ga\amph (hull "body" with its collision prim, the
// turret "top" with the two guns "rgun" and "lgun"), each with a shadow, a cockpit model, the wreck and
// the fragments. Built from boxes in file units (the rules' "scale" turns them into world units); the
// hulls' lowest points are their skirts' points, which ride on the water or the ground.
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

constexpr Rgb3 kSkirt{30, 30, 32};
constexpr Rgb3 kSteel{55, 58, 60};
constexpr Rgb3 kGlass{60, 80, 100};

uint32_t NewPoint(ObjectFile& obj, float x, float y, float z) {
    datakit::ObjPoint p;
    p.pos = {x, y, z};
    obj.points.push_back(p);
    return static_cast<uint32_t>(obj.points.size() - 1);
}

// The collision prim the hover drive rides on: the skirt's four corners and the middles of its sides, at
// the bottom of the hull.
void SkirtPrim(ObjectFile& obj, float hx, float hz) {
    datakit::ObjPatch skirt;
    skirt.kind = 3;
    for (float z : {-hz, hz})
        for (float x : {-hx, hx}) skirt.entries.push_back(NewPoint(obj, x, 0.0f, z));
    for (float x : {-hx, hx}) skirt.entries.push_back(NewPoint(obj, x, 0.0f, 0.0f));
    obj.Patches({skirt});
}

// A burning engine at the stern: a smoke and a fire spot with the hull's sphere.
void EngineSpots(ObjectFile& obj, float y, float z, float radius) {
    const uint32_t engine = NewPoint(obj, 0, y, z);
    obj.Sphere(engine, radius);
    obj.Spot(engine, 0, 40);
    obj.Spot(engine, 6, 0);
}

// A rotor or a flap blade about its anchor: a cross of two thin bars, so that it shows turning about any
// of its axes.
ObjectFile Blade(float x, float y, float z, float r, Rgb3 colour) {
    ObjectFile obj;
    AddBox(obj, x, y, z, r, 0.04f, 0.08f, colour);
    AddBox(obj, x, y, z, 0.08f, 0.04f, r, colour);
    obj.Anchor(x, y, z);
    return obj;
}

bool BuildHover(const Context& ctx) {
    const std::string dir = "ema/hover";
    const Rgb3 hull{70, 100, 130};
    ObjectFile body;
    AddBox(body, 0, 0.3f, 0, 1.6f, 0.3f, 3.0f, kSkirt);
    AddBox(body, 0, 0.85f, -0.2f, 1.4f, 0.25f, 2.6f, hull);
    AddBox(body, 0, 1.3f, 0.6f, 0.8f, 0.25f, 0.9f, hull);
    AddBox(body, 0, 1.35f, 1.45f, 0.7f, 0.18f, 0.05f, kGlass);
    SkirtPrim(body, 1.5f, 2.9f);
    VehicleBoard(body, "fronthalo1", -0.9f, 0.9f, 2.8f, 0.5f);
    VehicleBoard(body, "fronthalo2", 0.9f, 0.9f, 2.8f, 0.5f);
    VehicleBoard(body, "torch", 0.0f, 1.6f, 1.4f, 0.3f);
    EngineSpots(body, 1.0f, -2.4f, 4.0f);
    ObjectFile gun;
    AddBox(gun, 0, 1.7f, 0.9f, 0.22f, 0.18f, 0.3f, kSteel);
    AddBox(gun, 0, 1.72f, 1.6f, 0.06f, 0.06f, 0.7f, kSteel);
    VehicleBoard(gun, "muzzle", 0, 1.72f, 2.4f, 0.3f);
    gun.Anchor(0, 1.7f, 0.9f);
    ObjectFile lamp[2];
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? 0.9f : -0.9f;
        AddBox(lamp[i], x, 1.2f, 1.9f, 0.15f, 0.12f, 0.1f, Rgb3{200, 200, 180});
        VehicleBoard(lamp[i], "lamp", x, 1.2f, 2.0f, 0.3f);
        lamp[i].Anchor(x, 1.15f, 1.85f);
    }
    return WriteVehicleObject(ctx, dir + "/body", body) && WriteVehicleObject(ctx, dir + "/gun", gun) &&
           WriteVehicleObject(ctx, dir + "/rlamp", lamp[0]) && WriteVehicleObject(ctx, dir + "/llamp", lamp[1]) &&
           WriteVehicleObject(ctx, dir + "/rflap1", Blade(0.6f, 1.4f, -2.7f, 0.35f, hull)) &&
           WriteVehicleObject(ctx, dir + "/rflap2", Blade(1.2f, 1.4f, -2.7f, 0.35f, hull)) &&
           WriteVehicleObject(ctx, dir + "/lflap1", Blade(-0.6f, 1.4f, -2.7f, 0.35f, hull)) &&
           WriteVehicleObject(ctx, dir + "/lflap2", Blade(-1.2f, 1.4f, -2.7f, 0.35f, hull)) &&
           WriteVehicleObject(ctx, dir + "/rhrotor", Blade(0.9f, 1.15f, -1.6f, 0.6f, kSteel)) &&
           WriteVehicleObject(ctx, dir + "/lhrotor", Blade(-0.9f, 1.15f, -1.6f, 0.6f, kSteel)) &&
           WriteVehicleObject(ctx, dir + "/rvrotor", Blade(0.9f, 1.6f, -2.3f, 0.55f, kSteel)) &&
           WriteVehicleObject(ctx, dir + "/lvrotor", Blade(-0.9f, 1.6f, -2.3f, 0.55f, kSteel)) &&
           WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.6f, 0.01f, 3.0f, Rgb3{0, 0, 0})) &&
           WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{50, 60, 75})) &&
           WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.5f, 0.4f, 2.9f)) &&
           WriteVehicleFragments(ctx, dir, hull, 8.0f);
}

bool BuildAmph(const Context& ctx) {
    const std::string dir = "ga/amph";
    const Rgb3 hull{150, 125, 80};
    ObjectFile body;
    AddBox(body, 0, 0.35f, 0, 1.7f, 0.35f, 3.2f, kSkirt);
    AddBox(body, 0, 0.95f, -0.1f, 1.5f, 0.3f, 2.8f, hull);
    AddBox(body, 0, 1.0f, 2.9f, 1.0f, 0.25f, 0.3f, hull);
    SkirtPrim(body, 1.6f, 3.1f);
    EngineSpots(body, 1.0f, -2.6f, 4.5f);
    ObjectFile top;
    AddBox(top, 0, 1.5f, 0.2f, 0.8f, 0.25f, 0.9f, hull);
    top.Anchor(0, 1.25f, 0.2f);
    ObjectFile lgun, rgun;
    AddBox(lgun, -0.5f, 1.6f, 1.2f, 0.16f, 0.16f, 0.6f, kSteel);
    VehicleBoard(lgun, "muzzle", -0.5f, 1.6f, 1.9f, 0.5f);
    lgun.Anchor(-0.5f, 1.6f, 0.6f);
    AddBox(rgun, 0.5f, 1.6f, 1.3f, 0.06f, 0.06f, 0.7f, kSteel);
    rgun.Anchor(0.5f, 1.6f, 0.6f);
    return WriteVehicleObject(ctx, dir + "/body", body) && WriteVehicleObject(ctx, dir + "/top", top) &&
           WriteVehicleObject(ctx, dir + "/lgun", lgun) && WriteVehicleObject(ctx, dir + "/rgun", rgun) &&
           WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.7f, 0.01f, 3.2f, Rgb3{0, 0, 0})) &&
           WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{75, 65, 45})) &&
           WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.6f, 0.4f, 3.1f)) &&
           WriteVehicleFragments(ctx, dir, hull, 8.0f);
}

}  // namespace

bool BuildHovercraft(const Context& ctx) { return BuildHover(ctx) && BuildAmph(ctx); }

}  // namespace mkdemo
