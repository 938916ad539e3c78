// The demo's flying vehicles: the folders ema\heli, ema\harrier, ga\airbike, ga\lgcopter, ema\transheli
// and merc\harrier (and the hover glider's ga\viper, told at its builder). Each body holds exactly two collision prims (the four skid points it stands on, then
// the four top points) and its billboards ("frontjet", "backjet"; the large helicopter's "backjet1" and
// "muzzle1", the transport's "fronthalo1" and "fronthalo2", the mercenary jet's six jets); the
// helicopters carry their rotors, the E.M.A. jets their turbines (a "jet" and a "halo" billboard each),
// the air bike besides a rotor and a revolver gun; the mercenary jet's body holds six more patches, one
// for each missile under its wings. Shadow, cockpit model, wreck and fragments as for every vehicle
// folder. Built from boxes in file units.
#include <array>
#include <string>
#include <vector>

#include "tools/datakit/ObjectFile.h"
#include "tools/mkdemo/Demo.h"
#include "tools/mkdemo/Demo_vehicles_local.h"

namespace mkdemo {

namespace {

using datakit::AddBox;
using datakit::ObjectFile;
using Rgb3 = std::array<uint8_t, 3>;

constexpr Rgb3 kSteel{55, 58, 60};
constexpr Rgb3 kGlass{90, 140, 170};

uint32_t NewPoint(ObjectFile& obj, float x, float y, float z) {
    datakit::ObjPoint p;
    p.pos = {x, y, z};
    obj.points.push_back(p);
    return static_cast<uint32_t>(obj.points.size() - 1);
}

// The two collision prims: the skid points at the bottom of the box, then its top points.
std::vector<datakit::ObjPatch> CollisionPrimPatches(ObjectFile& obj, float hx, float top, float hz) {
    datakit::ObjPatch skids, roof;
    skids.kind = roof.kind = 3;
    for (float z : {-hz, hz})
        for (float x : {-hx, hx}) {
            skids.entries.push_back(NewPoint(obj, x, 0.0f, z));
            roof.entries.push_back(NewPoint(obj, x, top, z));
        }
    return {skids, roof};
}

void CollisionPrims(ObjectFile& obj, float hx, float top, float hz) { obj.Patches(CollisionPrimPatches(obj, hx, top, hz)); }

// The burning engine of the body: a sphere with smoke and fire.
void EngineSpots(ObjectFile& obj, float y, float z, float radius) {
    const uint32_t engine = NewPoint(obj, 0, y, z);
    obj.Sphere(engine, radius);
    obj.Spot(engine, 0, 40);
    obj.Spot(engine, 6, 0);
}

ObjectFile Cockpit(Rgb3 panel) {
    ObjectFile obj;
    AddBox(obj, 0, -0.6f, 1.0f, 1.2f, 0.15f, 0.2f, panel);
    VehicleBoard(obj, "warn_missile", -0.5f, -0.4f, 1.0f, 0.08f);
    VehicleBoard(obj, "warn_lock", 0.5f, -0.4f, 1.0f, 0.08f);
    return obj;
}

// A turbine pod about its anchor, with its jet at the back and its halo around it.
ObjectFile Turbine(float x, float y, float z, Rgb3 hull) {
    ObjectFile obj;
    AddBox(obj, x, y, z, 0.35f, 0.35f, 0.9f, hull);
    AddBox(obj, x, y, z - 0.95f, 0.25f, 0.25f, 0.06f, kSteel);
    VehicleBoard(obj, "jet", x, y, z - 1.1f, 0.6f);
    VehicleBoard(obj, "halo", x, y, z - 1.0f, 0.9f);
    obj.Anchor(x, y, z);
    return obj;
}

// A rotor blade pair about the anchor, spinning in the plane of its part.
ObjectFile Rotor(float x, float y, float z, float span, float chord) {
    ObjectFile obj;
    AddBox(obj, x, y, z, span, 0.04f, chord, Rgb3{40, 40, 40});
    AddBox(obj, x, y, z, chord, 0.04f, span, Rgb3{40, 40, 40});
    obj.Anchor(x, y, z);
    return obj;
}

struct Folder {
    std::string dir;
    Rgb3 hull;
    float hx, top, hz;  // the box's half width, height and half length
};

bool Common(const Context& ctx, const Folder& f) {
    return WriteVehicleObject(ctx, f.dir + "/shad", datakit::BoxObject(f.hx, 0.01f, f.hz, Rgb3{0, 0, 0})) &&
           WriteVehicleObject(ctx, f.dir + "/cockpit", Cockpit(Rgb3{45, 50, 60})) &&
           WriteVehicleObject(ctx, f.dir + "/deadbody", VehicleWreck(f.hx, 0.5f, f.hz)) &&
           WriteVehicleFragments(ctx, f.dir, f.hull, 7.0f);
}

// ---- EMAHeli: a cabin with a tail boom, skids, the main rotor on top and the tail rotor at the back.
bool BuildHeli(const Context& ctx) {
    const Folder f{"ema/heli", Rgb3{80, 95, 70}, 1.6f, 2.4f, 3.2f};
    ObjectFile body;
    AddBox(body, 0, 1.2f, 0.6f, 1.1f, 0.8f, 1.8f, f.hull);
    AddBox(body, 0, 1.4f, 2.3f, 0.8f, 0.5f, 0.3f, kGlass);
    AddBox(body, 0, 1.5f, -2.2f, 0.25f, 0.25f, 1.6f, f.hull);
    for (float x : {-1.2f, 1.2f}) AddBox(body, x, 0.1f, 0.4f, 0.08f, 0.08f, 1.9f, kSteel);
    VehicleBoard(body, "backjet", 0, 1.2f, -1.3f, 0.5f);
    CollisionPrims(body, f.hx, f.top, f.hz);
    EngineSpots(body, 1.6f, -0.8f, 3.0f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) &&
           WriteVehicleObject(ctx, f.dir + "/rotor", Rotor(0, 2.3f, 0.4f, 3.4f, 0.18f)) &&
           WriteVehicleObject(ctx, f.dir + "/tailrotor", Rotor(0.3f, 1.6f, -3.7f, 0.7f, 0.08f)) && Common(ctx, f);
}

// ---- EMAHarrier: a fuselage with wings and the two turbines under them.
bool BuildHarrier(const Context& ctx) {
    const Folder f{"ema/harrier", Rgb3{90, 100, 110}, 2.2f, 1.8f, 3.8f};
    ObjectFile body;
    AddBox(body, 0, 1.0f, 0, 0.6f, 0.5f, 3.5f, f.hull);
    AddBox(body, 0, 1.3f, 1.8f, 0.45f, 0.35f, 0.7f, kGlass);
    AddBox(body, 0, 1.1f, -0.3f, 2.2f, 0.06f, 0.9f, f.hull);
    AddBox(body, 0, 1.7f, -3.2f, 0.06f, 0.5f, 0.4f, f.hull);
    VehicleBoard(body, "frontjet", 0, 0.7f, 3.6f, 0.4f);
    VehicleBoard(body, "backjet", 0, 1.0f, -3.6f, 0.6f);
    CollisionPrims(body, f.hx, f.top, f.hz);
    EngineSpots(body, 1.1f, -1.5f, 3.6f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) &&
           WriteVehicleObject(ctx, f.dir + "/rturbine", Turbine(1.2f, 0.7f, -0.2f, f.hull)) &&
           WriteVehicleObject(ctx, f.dir + "/lturbine", Turbine(-1.2f, 0.7f, -0.2f, f.hull)) && Common(ctx, f);
}

// ---- GAAirBike: a narrow body with stub wings, two turbines, a small rotor on the back and a revolver
// gun under the nose.
bool BuildAirBike(const Context& ctx) {
    const Folder f{"ga/airbike", Rgb3{150, 90, 60}, 2.0f, 1.6f, 3.0f};
    ObjectFile body;
    AddBox(body, 0, 0.9f, 0, 0.5f, 0.45f, 2.8f, f.hull);
    AddBox(body, 0, 1.2f, 0.8f, 0.4f, 0.3f, 0.6f, kGlass);
    AddBox(body, 0, 1.0f, -0.4f, 2.0f, 0.05f, 0.5f, f.hull);
    VehicleBoard(body, "frontjet", 0, 0.6f, 2.9f, 0.4f);
    VehicleBoard(body, "backjet", 0, 0.9f, -2.9f, 0.5f);
    CollisionPrims(body, f.hx, f.top, f.hz);
    EngineSpots(body, 1.0f, -1.2f, 3.2f);
    ObjectFile revolver;
    AddBox(revolver, 0, 0.4f, 2.8f, 0.2f, 0.2f, 0.5f, kSteel);
    AddBox(revolver, 0.12f, 0.4f, 3.3f, 0.05f, 0.05f, 0.2f, Rgb3{30, 30, 30});
    revolver.Anchor(0, 0.4f, 2.8f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) &&
           WriteVehicleObject(ctx, f.dir + "/rturbine", Turbine(1.3f, 0.8f, -0.5f, f.hull)) &&
           WriteVehicleObject(ctx, f.dir + "/lturbine", Turbine(-1.3f, 0.8f, -0.5f, f.hull)) &&
           WriteVehicleObject(ctx, f.dir + "/rotor", Rotor(0, 1.5f, -1.8f, 1.2f, 0.1f)) &&
           WriteVehicleObject(ctx, f.dir + "/revolver", revolver) && Common(ctx, f);
}

// ---- GAViper: a flat wedge of a hull with a canopy and two side fins, gliding on the cushion of its four
// lower corners. Its patches: the four skid points it settles on, the four cushion points at the same
// corners, and the faces of a thin shell around the hull that show the electric discharge while the beam
// fires. Billboards: "jet" (the thrust glow at the back), "muzzle" (the gun's flash) and "elektro".
bool BuildViper(const Context& ctx) {
    const Folder f{"ga/viper", Rgb3{70, 110, 150}, 1.8f, 1.2f, 3.2f};
    ObjectFile body;
    AddBox(body, 0, 0.45f, 0, 1.6f, 0.35f, 3.0f, f.hull);
    AddBox(body, 0, 0.95f, 0.6f, 0.5f, 0.25f, 0.9f, kGlass);
    for (float x : {-1.7f, 1.7f}) AddBox(body, x, 0.6f, -2.0f, 0.08f, 0.5f, 0.8f, f.hull);
    AddBox(body, 0, 0.4f, 3.1f, 0.12f, 0.12f, 0.4f, kSteel);
    VehicleBoard(body, "jet", 0, 0.5f, -3.1f, 0.6f);
    VehicleBoard(body, "muzzle", 0, 0.4f, 3.4f, 0.4f);
    VehicleBoard(body, "elektro", 0, 1.0f, 0, 2.5f);
    const size_t shellFirst = body.faces.size();
    AddBox(body, 0, 0.45f, 0, 1.75f, 0.45f, 3.15f, Rgb3{150, 200, 255});
    datakit::ObjPatch skids, cushion, electro;
    skids.kind = cushion.kind = 3;
    for (float z : {-f.hz, f.hz})
        for (float x : {-f.hx, f.hx}) {
            skids.entries.push_back(NewPoint(body, x, 0.0f, z));
            cushion.entries.push_back(NewPoint(body, x, 0.0f, z));
        }
    for (size_t i = shellFirst; i < body.faces.size(); ++i) electro.entries.push_back(static_cast<uint32_t>(i));
    body.Patches({skids, cushion, electro});
    EngineSpots(body, 0.8f, -1.2f, 3.4f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) && Common(ctx, f) &&
           datakit::WriteFile(ctx.Path("AnimTables/Viper/cushion"), ViperCushionTable());
}

// ---- GALgCopter: a long cabin with a tail boom, stub wings with a rocket pod at each tip (where the
// rocket muzzles lie, four file units to each side), a gun under the nose, skids and the main rotor.
bool BuildLgCopter(const Context& ctx) {
    const Folder f{"ga/lgcopter", Rgb3{150, 110, 70}, 4.4f, 3.0f, 4.8f};
    ObjectFile body;
    AddBox(body, 0, 1.5f, 0.8f, 1.5f, 1.1f, 2.6f, f.hull);
    AddBox(body, 0, 1.8f, 3.6f, 1.0f, 0.6f, 0.5f, kGlass);
    AddBox(body, 0, 2.0f, -3.0f, 0.35f, 0.35f, 1.8f, f.hull);
    AddBox(body, 0, 2.6f, -4.6f, 0.08f, 0.7f, 0.3f, f.hull);
    AddBox(body, 0, 0.5f, 0.4f, 4.0f, 0.08f, 0.5f, f.hull);
    for (float x : {-4.0f, 4.0f}) AddBox(body, x, 0.3f, 0.4f, 0.3f, 0.3f, 0.9f, kSteel);
    AddBox(body, 0, 0.6f, 4.4f, 0.15f, 0.15f, 0.6f, kSteel);
    for (float x : {-1.6f, 1.6f}) AddBox(body, x, 0.1f, 0.6f, 0.1f, 0.1f, 2.4f, kSteel);
    VehicleBoard(body, "backjet1", 0, 2.0f, -1.8f, 0.7f);
    VehicleBoard(body, "muzzle1", 0, 0.6f, 5.2f, 0.5f);
    CollisionPrims(body, f.hx, f.top, f.hz);
    EngineSpots(body, 2.2f, -1.0f, 4.0f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) &&
           WriteVehicleObject(ctx, f.dir + "/rotor", Rotor(0, 2.9f, 0.6f, 5.0f, 0.25f)) && Common(ctx, f);
}

// ---- TransHeli: a box of a cargo cabin, a glazed nose with the two lights under it, a tail boom with the
// tail rotor, skids and the main rotor.
bool BuildTransHeli(const Context& ctx) {
    const Folder f{"ema/transheli", Rgb3{70, 90, 110}, 2.0f, 3.0f, 5.6f};
    ObjectFile body;
    AddBox(body, 0, 1.6f, 0.6f, 1.6f, 1.3f, 3.2f, f.hull);
    AddBox(body, 0, 1.7f, 4.2f, 1.2f, 0.9f, 0.5f, kGlass);
    AddBox(body, 0, 2.2f, -4.0f, 0.4f, 0.4f, 1.6f, f.hull);
    for (float x : {-1.7f, 1.7f}) AddBox(body, x, 0.1f, 0.6f, 0.1f, 0.1f, 2.8f, kSteel);
    VehicleBoard(body, "fronthalo1", -0.7f, 0.8f, 4.8f, 0.6f);
    VehicleBoard(body, "fronthalo2", 0.7f, 0.8f, 4.8f, 0.6f);
    CollisionPrims(body, f.hx, f.top, f.hz);
    EngineSpots(body, 2.6f, -0.8f, 4.2f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) &&
           WriteVehicleObject(ctx, f.dir + "/rotor", Rotor(0, 3.0f, 0.4f, 5.4f, 0.25f)) &&
           WriteVehicleObject(ctx, f.dir + "/tailrotor", Rotor(0.5f, 2.4f, -5.4f, 0.9f, 0.1f)) && Common(ctx, f);
}

// ---- MERCHarrier: a long fuselage with swept-back wings, the cannon in the nose, six jets (two at the
// back, two at the middle under the wing roots, two under the belly) and six missiles hanging under the
// wings, each a patch of its own after the two collision prims. The missiles hang at the rocket
// muzzles: x = -4, 4, -8, 8 file units at z 0, and -4, 4 at z -4 (a muzzle step is four file units).
bool BuildMercHarrier(const Context& ctx) {
    const Folder f{"merc/harrier", Rgb3{110, 105, 80}, 9.0f, 3.0f, 8.0f};
    ObjectFile body;
    AddBox(body, 0, 1.5f, 0, 1.1f, 0.9f, 7.4f, f.hull);
    AddBox(body, 0, 2.2f, 4.0f, 0.8f, 0.6f, 1.4f, kGlass);
    AddBox(body, 0, 1.2f, -1.5f, 9.0f, 0.12f, 2.6f, f.hull);
    AddBox(body, 0, 2.8f, -6.6f, 0.12f, 1.2f, 0.8f, f.hull);
    AddBox(body, 0, 1.4f, 7.8f, 0.15f, 0.15f, 0.5f, kSteel);
    VehicleBoard(body, "backjet1", -0.5f, 1.5f, -7.7f, 0.9f);
    VehicleBoard(body, "backjet2", 0.5f, 1.5f, -7.7f, 0.9f);
    VehicleBoard(body, "medjet1", -1.3f, 0.9f, -0.5f, 0.8f);
    VehicleBoard(body, "medjet2", 1.3f, 0.9f, -0.5f, 0.8f);
    VehicleBoard(body, "bottomjet1", -0.6f, 0.4f, 2.0f, 0.8f);
    VehicleBoard(body, "bottomjet2", 0.6f, 0.4f, 2.0f, 0.8f);
    // The missiles' patches (2 to 7) after the collision prims, in the order of the rocket muzzles.
    std::vector<datakit::ObjPatch> patches = CollisionPrimPatches(body, f.hx, f.top, f.hz);
    const float missiles[6][2] = {{-4, 0}, {4, 0}, {-8, 0}, {8, 0}, {-4, -4}, {4, -4}};
    for (const auto& m : missiles) {
        datakit::ObjPatch p;
        p.kind = 0;
        const auto first = static_cast<uint32_t>(body.faces.size());
        AddBox(body, m[0], 0.8f, m[1], 0.18f, 0.18f, 1.4f, Rgb3{200, 200, 190});
        for (auto i = first; i < body.faces.size(); ++i) p.entries.push_back(i);
        patches.push_back(p);
    }
    body.Patches(patches);
    EngineSpots(body, 1.6f, -3.0f, 4.6f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) && Common(ctx, f);
}

}  // namespace

std::vector<uint8_t> ViperCushionTable() {
    // The lift grows with the depth in the cushion: nothing at its top edge, full at the ground.
    std::vector<uint8_t> table(256);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
    return table;
}

bool BuildAirVehicles(const Context& ctx) {
    return BuildHeli(ctx) && BuildHarrier(ctx) && BuildAirBike(ctx) && BuildViper(ctx) && BuildLgCopter(ctx) &&
           BuildTransHeli(ctx) && BuildMercHarrier(ctx);
}

}  // namespace mkdemo
