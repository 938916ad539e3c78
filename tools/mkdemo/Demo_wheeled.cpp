// The demo's wheeled vehicle folders besides the E.M.A. jeep's: the G.A. jeep (Objects/ga/jeep) with its
// body, shadow, turret, the four suspension parts and the wheels that hang from them, cockpit model,
// wreck and fragments; the mercenaries' hummer (Objects/merc/hummer) with its turret, barrel, rocket
// rails on the body and four wheels; the two sides' launchers (Objects/ga/launcher, Objects/ema/launcher)
// with six wheels, a turntable and a rocket pod, and their recoil tables (AnimTables/<type>/recoil); the
// E.M.A. cool jeep with its struts (Objects/ema/cooljeep) and without (Objects/ema/cooljeepplain); the
// E.M.A. gun carrier (Objects/ema/manticor) with its barrel, two flaps, six sprung wheels and its recoil
// table; the off-road car on eight wheels (Objects/civil/car4wd) and on six (Objects/civil/car4wd6).
// Parts are modelled where they sit on the body; their anchor is the point they turn about (a wheel's
// anchor is its hub, a suspension part's the top of its strut, a flap's its hinge).
#include <array>
#include <cmath>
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

// The G.A. jeep's body: a boxy hull with a roll bar; head lights and tail lights that shine with the
// jeep's one lamp (the billboards follow the construct's level); smoke and fire spots for a burning hull
// and a dust spot behind each rear wheel.
ObjectFile GAJeepBody(Rgb3 hull) {
    ObjectFile obj;
    AddBox(obj, 0, 0.75f, 0, 1.3f, 0.4f, 2.2f, hull);
    AddBox(obj, 0, 1.45f, -0.3f, 1.25f, 0.08f, 0.08f, Rgb3{50, 45, 40});
    AddBox(obj, 0, 1.0f, 1.9f, 1.1f, 0.15f, 0.3f, Rgb3{70, 60, 45});
    const uint32_t spotPoint = static_cast<uint32_t>(obj.points.size());
    datakit::ObjPoint engine;
    engine.pos = {0, 1.1f, 1.6f};
    obj.points.push_back(engine);
    VehicleBoard(obj, "headlight1", -0.9f, 0.9f, 2.3f, 0.45f);
    VehicleBoard(obj, "headlight2", 0.9f, 0.9f, 2.3f, 0.45f);
    VehicleBoard(obj, "taillight1", -1.0f, 0.8f, -2.3f, 0.3f);
    VehicleBoard(obj, "taillight2", 1.0f, 0.8f, -2.3f, 0.3f);
    obj.Sphere(spotPoint, 2.8f);
    obj.Spot(spotPoint, 0, 40);
    obj.Spot(spotPoint, 6, 0);
    for (float x : {-1.3f, 1.3f}) {
        datakit::ObjPoint wheel;
        wheel.pos = {x, 0.1f, -1.9f};
        obj.points.push_back(wheel);
        obj.Spot(static_cast<uint32_t>(obj.points.size() - 1), 8, 0);
    }
    return obj;
}

// The one-piece turret: a round-ish mount with a twin gun pointing forward (+z).
ObjectFile GAJeepTop() {
    ObjectFile obj;
    AddBox(obj, 0, 1.35f, -0.5f, 0.5f, 0.2f, 0.5f, Rgb3{95, 80, 50});
    AddBox(obj, 0, 1.7f, -0.5f, 0.3f, 0.15f, 0.4f, Rgb3{70, 60, 40});
    AddBox(obj, -0.12f, 1.72f, 0.2f, 0.06f, 0.06f, 0.6f, Rgb3{35, 35, 35});
    AddBox(obj, 0.12f, 1.72f, 0.2f, 0.06f, 0.06f, 0.6f, Rgb3{35, 35, 35});
    obj.Anchor(0, 1.15f, -0.5f);
    return obj;
}

// A suspension strut at its corner, from the hub up into the hull; it turns about its top.
ObjectFile GAJeepSusp(float x, float z) {
    ObjectFile obj;
    AddBox(obj, x, 0.7f, z, 0.08f, 0.3f, 0.08f, Rgb3{90, 90, 95});
    obj.Anchor(x, 0.95f, z);
    return obj;
}

// A wheel at its corner; it rolls about its hub.
ObjectFile GAJeepWheel(float x, float z) {
    ObjectFile obj;
    AddBox(obj, x, 0.45f, z, 0.22f, 0.45f, 0.45f, Rgb3{28, 28, 28});
    AddBox(obj, x + (x > 0 ? 0.23f : -0.23f), 0.45f, z, 0.02f, 0.15f, 0.15f, Rgb3{150, 150, 140});
    obj.Anchor(x, 0.45f, z);
    return obj;
}

bool BuildGAJeep(const Context& ctx) {
    const std::string dir = "ga/jeep";
    const Rgb3 hull{150, 125, 70};
    if (!WriteVehicleObject(ctx, dir + "/body", GAJeepBody(hull))) return false;
    if (!WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.5f, 0.01f, 2.5f, Rgb3{0, 0, 0}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/top", GAJeepTop())) return false;
    const struct {
        const char* name;
        float x, z;
    } corners[] = {{"fr", 1.45f, 1.5f}, {"fl", -1.45f, 1.5f}, {"br", 1.45f, -1.5f}, {"bl", -1.45f, -1.5f}};
    for (const auto& c : corners) {
        if (!WriteVehicleObject(ctx, dir + "/" + c.name + "susp", GAJeepSusp(c.x, c.z))) return false;
        if (!WriteVehicleObject(ctx, dir + "/" + c.name + "wheel", GAJeepWheel(c.x, c.z))) return false;
    }
    if (!WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{70, 62, 45}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.3f, 0.4f, 2.2f))) return false;
    return WriteVehicleFragments(ctx, dir, hull, 8.0f);
}

// The hummer's body: a wide, flat hull with a cabin and rocket rails on both sides; head lights with
// their halos and the torch, two rear lights and their halos; smoke and fire spots for a burning hull and
// a dust spot behind each rear wheel.
ObjectFile HummerBody(Rgb3 hull) {
    ObjectFile obj;
    AddBox(obj, 0, 0.65f, 0, 1.4f, 0.35f, 2.3f, hull);
    AddBox(obj, 0, 1.1f, -0.2f, 1.2f, 0.15f, 1.1f, Rgb3{85, 90, 80});
    for (float x : {-1.1f, 1.1f}) AddBox(obj, x, 1.05f, 1.0f, 0.12f, 0.12f, 0.7f, Rgb3{45, 45, 40});
    const uint32_t spotPoint = static_cast<uint32_t>(obj.points.size());
    datakit::ObjPoint engine;
    engine.pos = {0, 1.0f, 1.7f};
    obj.points.push_back(engine);
    VehicleBoard(obj, "fronthalo1", -1.0f, 0.8f, 2.4f, 0.5f);
    VehicleBoard(obj, "fronthalo2", 1.0f, 0.8f, 2.4f, 0.5f);
    VehicleBoard(obj, "torch", 0.0f, 1.4f, 1.0f, 0.3f);
    VehicleBoard(obj, "rearlight1", -0.8f, 0.7f, -2.4f, 0.3f);
    VehicleBoard(obj, "rearlight2", 0.8f, 0.7f, -2.4f, 0.3f);
    VehicleBoard(obj, "rearhalo1", -1.1f, 0.7f, -2.4f, 0.4f);
    VehicleBoard(obj, "rearhalo2", 1.1f, 0.7f, -2.4f, 0.4f);
    obj.Sphere(spotPoint, 2.8f);
    obj.Spot(spotPoint, 0, 40);
    obj.Spot(spotPoint, 6, 0);
    for (float x : {-1.3f, 1.3f}) {
        datakit::ObjPoint wheel;
        wheel.pos = {x, 0.1f, -1.9f};
        obj.points.push_back(wheel);
        obj.Spot(static_cast<uint32_t>(obj.points.size() - 1), 8, 0);
    }
    return obj;
}

// The turret ring on the cabin roof; it turns about its middle.
ObjectFile HummerTop() {
    ObjectFile obj;
    AddBox(obj, 0, 1.3f, -0.2f, 0.45f, 0.07f, 0.45f, Rgb3{70, 75, 65});
    obj.Anchor(0, 1.25f, -0.2f);
    return obj;
}

// The gun on the ring, its barrel pointing forward (+z); it elevates about its breech. It sits low, so
// that a level shot strikes a vehicle of the hummer's height.
ObjectFile HummerBarrel() {
    ObjectFile obj;
    AddBox(obj, 0, 1.45f, -0.2f, 0.2f, 0.1f, 0.3f, Rgb3{50, 50, 50});
    AddBox(obj, 0, 1.45f, 0.6f, 0.06f, 0.06f, 0.6f, Rgb3{30, 30, 30});
    obj.Anchor(0, 1.45f, -0.2f);
    return obj;
}

bool BuildMERCHummer(const Context& ctx) {
    const std::string dir = "merc/hummer";
    const Rgb3 hull{105, 110, 95};
    if (!WriteVehicleObject(ctx, dir + "/body", HummerBody(hull))) return false;
    if (!WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.6f, 0.01f, 2.6f, Rgb3{0, 0, 0}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/top", HummerTop())) return false;
    if (!WriteVehicleObject(ctx, dir + "/barrel", HummerBarrel())) return false;
    const struct {
        const char* name;
        float x, z;
    } wheels[] = {{"frwheel", 1.45f, 1.5f}, {"flwheel", -1.45f, 1.5f}, {"brwheel", 1.45f, -1.5f}, {"blwheel", -1.45f, -1.5f}};
    for (const auto& w : wheels)
        if (!WriteVehicleObject(ctx, dir + "/" + w.name, GAJeepWheel(w.x, w.z))) return false;
    if (!WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{60, 64, 55}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.4f, 0.4f, 2.3f))) return false;
    return WriteVehicleFragments(ctx, dir, hull, 8.0f);
}

// The launcher's body: a long six-wheeled hull with a cab in front; head lights with their halos and the
// torch, the rear light and its halos; smoke and fire spots for a burning hull and dust behind the
// rear wheels.
ObjectFile LauncherBody(Rgb3 hull) {
    ObjectFile obj;
    AddBox(obj, 0, 0.7f, -0.3f, 1.4f, 0.35f, 2.9f, hull);
    AddBox(obj, 0, 1.3f, 1.9f, 1.3f, 0.3f, 0.7f, Rgb3{120, 100, 60});
    const uint32_t spotPoint = static_cast<uint32_t>(obj.points.size());
    datakit::ObjPoint engine;
    engine.pos = {0, 1.2f, 1.9f};
    obj.points.push_back(engine);
    VehicleBoard(obj, "fronthalo1", -1.0f, 0.8f, 2.7f, 0.5f);
    VehicleBoard(obj, "fronthalo2", 1.0f, 0.8f, 2.7f, 0.5f);
    VehicleBoard(obj, "torch", 0.0f, 1.7f, 2.3f, 0.3f);
    VehicleBoard(obj, "rearlight", 0.0f, 0.7f, -3.3f, 0.3f);
    VehicleBoard(obj, "rearhalo1", -1.1f, 0.7f, -3.3f, 0.4f);
    VehicleBoard(obj, "rearhalo2", 1.1f, 0.7f, -3.3f, 0.4f);
    obj.Sphere(spotPoint, 3.4f);
    obj.Spot(spotPoint, 0, 40);
    obj.Spot(spotPoint, 6, 0);
    for (float x : {-1.3f, 1.3f}) {
        datakit::ObjPoint wheel;
        wheel.pos = {x, 0.1f, -2.8f};
        obj.points.push_back(wheel);
        obj.Spot(static_cast<uint32_t>(obj.points.size() - 1), 8, 0);
    }
    return obj;
}

// The launcher's turntable behind the cab; it turns about its middle.
ObjectFile LauncherTop() {
    ObjectFile obj;
    AddBox(obj, 0, 1.15f, -1.2f, 0.8f, 0.1f, 0.8f, Rgb3{110, 95, 60});
    obj.Anchor(0, 1.05f, -1.2f);
    return obj;
}

// The rocket pod, its tubes pointing forward (+z); it elevates about its rear pivot.
ObjectFile LauncherGun() {
    ObjectFile obj;
    AddBox(obj, 0, 1.6f, -0.9f, 0.9f, 0.35f, 1.1f, Rgb3{90, 80, 50});
    for (float x : {-0.45f, 0.45f})
        for (float y : {1.45f, 1.75f}) AddBox(obj, x, y, 0.25f, 0.15f, 0.12f, 0.05f, Rgb3{20, 20, 20});
    obj.Anchor(0, 1.3f, -1.9f);
    return obj;
}

// The recoil curve: level (128) until the shot, then a swing back that dies away over the table.
std::vector<uint8_t> LauncherRecoilTable() {
    std::vector<uint8_t> table(256);
    for (int t = 0; t < 256; ++t) {
        const double swing = 60.0 * std::exp(-t / 40.0) * std::cos(t / 9.0);
        table[size_t(t)] = static_cast<uint8_t>(std::lround(128.0 + swing));
    }
    return table;
}

// A launcher's folder (the two sides' launchers are one vehicle in their own colours) and its type's
// recoil table.
bool BuildLauncher(const Context& ctx, const std::string& dir, const char* type, Rgb3 hull) {
    if (!WriteVehicleObject(ctx, dir + "/body", LauncherBody(hull))) return false;
    if (!WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.6f, 0.01f, 3.3f, Rgb3{0, 0, 0}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/top", LauncherTop())) return false;
    if (!WriteVehicleObject(ctx, dir + "/gun", LauncherGun())) return false;
    const struct {
        const char* name;
        float x, z;
    } wheels[] = {{"frwheel", 1.45f, 1.9f},  {"flwheel", -1.45f, 1.9f}, {"mrwheel", 1.45f, -0.9f},
                  {"mlwheel", -1.45f, -0.9f}, {"brwheel", 1.45f, -2.5f}, {"blwheel", -1.45f, -2.5f}};
    for (const auto& w : wheels)
        if (!WriteVehicleObject(ctx, dir + "/" + w.name, GAJeepWheel(w.x, w.z))) return false;
    if (!WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{75, 65, 45}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.4f, 0.4f, 2.9f))) return false;
    if (!datakit::WriteFile(ctx.Path(std::string("AnimTables/") + type + "/recoil"), LauncherRecoilTable())) return false;
    return WriteVehicleFragments(ctx, dir, hull, 9.0f);
}

// ---- The E.M.A. cool jeep: a jeep whose turret ring carries a gun with a rocket pod on either side.

// The body: a low hull with a windscreen; head lights with their halos and the torch, the rear light and
// its halos; smoke and fire spots for a burning hull and a dust spot behind each rear wheel.
ObjectFile CoolJeepBody(Rgb3 hull) {
    ObjectFile obj;
    AddBox(obj, 0, 0.7f, 0, 1.3f, 0.35f, 2.2f, hull);
    AddBox(obj, 0, 1.2f, 1.0f, 1.1f, 0.2f, 0.05f, Rgb3{60, 80, 100});
    const uint32_t spotPoint = static_cast<uint32_t>(obj.points.size());
    datakit::ObjPoint engine;
    engine.pos = {0, 1.0f, 1.6f};
    obj.points.push_back(engine);
    VehicleBoard(obj, "fronthalo1", -0.9f, 0.8f, 2.3f, 0.5f);
    VehicleBoard(obj, "fronthalo2", 0.9f, 0.8f, 2.3f, 0.5f);
    VehicleBoard(obj, "torch", 0.0f, 1.4f, 1.0f, 0.3f);
    VehicleBoard(obj, "rearlight", 0.0f, 0.7f, -2.3f, 0.3f);
    VehicleBoard(obj, "rearhalo1", -1.0f, 0.7f, -2.3f, 0.4f);
    VehicleBoard(obj, "rearhalo2", 1.0f, 0.7f, -2.3f, 0.4f);
    obj.Sphere(spotPoint, 2.8f);
    obj.Spot(spotPoint, 0, 40);
    obj.Spot(spotPoint, 6, 0);
    for (float x : {-1.3f, 1.3f}) {
        datakit::ObjPoint wheel;
        wheel.pos = {x, 0.1f, -1.9f};
        obj.points.push_back(wheel);
        obj.Spot(static_cast<uint32_t>(obj.points.size() - 1), 8, 0);
    }
    return obj;
}

// The turret ring behind the windscreen; it turns about its middle.
ObjectFile CoolJeepTop() {
    ObjectFile obj;
    AddBox(obj, 0, 1.15f, -0.5f, 0.5f, 0.1f, 0.5f, Rgb3{70, 90, 60});
    obj.Anchor(0, 1.05f, -0.5f);
    return obj;
}

// The gun pointing forward (+z) between two rocket pods; it elevates about its breech.
ObjectFile CoolJeepGun() {
    ObjectFile obj;
    AddBox(obj, 0, 1.45f, -0.5f, 0.2f, 0.15f, 0.3f, Rgb3{50, 55, 45});
    AddBox(obj, 0, 1.45f, 0.3f, 0.05f, 0.05f, 0.6f, Rgb3{30, 30, 30});
    for (float x : {-0.55f, 0.55f}) AddBox(obj, x, 1.55f, -0.4f, 0.15f, 0.15f, 0.45f, Rgb3{90, 100, 70});
    obj.Anchor(0, 1.45f, -0.5f);
    return obj;
}

// A cool jeep's folder: with struts the wheels hang from "frsusp" and its three fellows, without them
// from the body.
bool BuildCoolJeep(const Context& ctx, const std::string& dir, bool sprung) {
    const Rgb3 hull{70, 100, 70};
    if (!WriteVehicleObject(ctx, dir + "/body", CoolJeepBody(hull))) return false;
    if (!WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.5f, 0.01f, 2.5f, Rgb3{0, 0, 0}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/top", CoolJeepTop())) return false;
    if (!WriteVehicleObject(ctx, dir + "/gun", CoolJeepGun())) return false;
    const struct {
        const char* name;
        float x, z;
    } corners[] = {{"fr", 1.45f, 1.5f}, {"fl", -1.45f, 1.5f}, {"br", 1.45f, -1.5f}, {"bl", -1.45f, -1.5f}};
    for (const auto& c : corners) {
        if (sprung && !WriteVehicleObject(ctx, dir + "/" + c.name + "susp", GAJeepSusp(c.x, c.z))) return false;
        if (!WriteVehicleObject(ctx, dir + "/" + c.name + "wheel", GAJeepWheel(c.x, c.z))) return false;
    }
    if (!WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{60, 75, 55}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.3f, 0.4f, 2.2f))) return false;
    return WriteVehicleFragments(ctx, dir, hull, 8.0f);
}

// ---- The E.M.A. gun carrier.

// The body: a long, high hull on six wheels; head lights with their halos and the torch, two rear lights
// and their halos; smoke and fire spots and dust behind the rear wheels.
ObjectFile ManticorBody(Rgb3 hull) {
    ObjectFile obj;
    AddBox(obj, 0, 0.85f, -0.2f, 1.35f, 0.45f, 3.0f, hull);
    AddBox(obj, 0, 1.45f, 2.1f, 1.2f, 0.25f, 0.6f, Rgb3{60, 85, 60});
    const uint32_t spotPoint = static_cast<uint32_t>(obj.points.size());
    datakit::ObjPoint engine;
    engine.pos = {0, 1.3f, -2.0f};
    obj.points.push_back(engine);
    VehicleBoard(obj, "fronthalo1", -1.0f, 0.9f, 2.9f, 0.5f);
    VehicleBoard(obj, "fronthalo2", 1.0f, 0.9f, 2.9f, 0.5f);
    VehicleBoard(obj, "torch", 0.0f, 1.8f, 2.4f, 0.3f);
    VehicleBoard(obj, "rearlight1", -0.8f, 0.8f, -3.3f, 0.3f);
    VehicleBoard(obj, "rearlight2", 0.8f, 0.8f, -3.3f, 0.3f);
    VehicleBoard(obj, "rearhalo1", -1.15f, 0.8f, -3.3f, 0.4f);
    VehicleBoard(obj, "rearhalo2", 1.15f, 0.8f, -3.3f, 0.4f);
    obj.Sphere(spotPoint, 3.4f);
    obj.Spot(spotPoint, 0, 40);
    obj.Spot(spotPoint, 6, 0);
    for (float x : {-1.3f, 1.3f}) {
        datakit::ObjPoint wheel;
        wheel.pos = {x, 0.1f, -2.9f};
        obj.points.push_back(wheel);
        obj.Spot(static_cast<uint32_t>(obj.points.size() - 1), 8, 0);
    }
    return obj;
}

// The turret in the middle of the hull, with a search lamp of its own that the lights drive; it turns
// about its middle.
ObjectFile ManticorTop() {
    ObjectFile obj;
    AddBox(obj, 0, 1.55f, -0.6f, 0.8f, 0.25f, 0.9f, Rgb3{65, 90, 65});
    VehicleBoard(obj, "toplamp", 0.6f, 1.9f, -0.1f, 0.3f);
    obj.Anchor(0, 1.3f, -0.6f);
    return obj;
}

// The long barrel pointing forward (+z), with the light that shows the AI holds a target; it elevates
// about its breech.
ObjectFile ManticorBarrel() {
    ObjectFile obj;
    AddBox(obj, 0, 1.65f, -0.2f, 0.18f, 0.15f, 0.3f, Rgb3{45, 50, 45});
    AddBox(obj, 0, 1.65f, 1.4f, 0.07f, 0.07f, 1.4f, Rgb3{30, 30, 30});
    VehicleBoard(obj, "acquire", 0.0f, 1.95f, -0.2f, 0.2f);
    obj.Anchor(0, 1.65f, -0.2f);
    return obj;
}

// A stabiliser flap hinged along the hull's lower edge at x; it swings out about the forward axis.
ObjectFile ManticorFlap(float x) {
    ObjectFile obj;
    AddBox(obj, x + (x > 0 ? 0.05f : -0.05f), 0.55f, -2.2f, 0.05f, 0.35f, 0.6f, Rgb3{55, 75, 55});
    obj.Anchor(x, 0.9f, -2.2f);
    return obj;
}

bool BuildManticor(const Context& ctx) {
    const std::string dir = "ema/manticor";
    const Rgb3 hull{75, 105, 75};
    if (!WriteVehicleObject(ctx, dir + "/body", ManticorBody(hull))) return false;
    if (!WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.6f, 0.01f, 3.4f, Rgb3{0, 0, 0}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/top", ManticorTop())) return false;
    if (!WriteVehicleObject(ctx, dir + "/barrel", ManticorBarrel())) return false;
    if (!WriteVehicleObject(ctx, dir + "/rflap", ManticorFlap(1.4f))) return false;
    if (!WriteVehicleObject(ctx, dir + "/lflap", ManticorFlap(-1.4f))) return false;
    const struct {
        const char* name;
        float x, z;
    } corners[] = {{"fr", 1.45f, 2.0f},  {"fl", -1.45f, 2.0f}, {"mr", 1.45f, -0.4f},
                   {"ml", -1.45f, -0.4f}, {"br", 1.45f, -2.6f}, {"bl", -1.45f, -2.6f}};
    for (const auto& c : corners) {
        if (!WriteVehicleObject(ctx, dir + "/" + c.name + "susp", GAJeepSusp(c.x, c.z))) return false;
        if (!WriteVehicleObject(ctx, dir + "/" + c.name + "wheel", GAJeepWheel(c.x, c.z))) return false;
    }
    if (!WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{55, 75, 55}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.35f, 0.45f, 3.0f))) return false;
    if (!datakit::WriteFile(ctx.Path("AnimTables/EMAManticor/recoil"), LauncherRecoilTable())) return false;
    return WriteVehicleFragments(ctx, dir, hull, 9.0f);
}

// ---- The off-road car: a tall estate on four, six or eight wheels.

// The body: the hull with a cabin; head lights with their halos and the torch, two rear lights and their
// halos; smoke and fire spots and dust behind the rear wheels.
ObjectFile Car4WDBody(Rgb3 paint, float length) {
    ObjectFile obj;
    AddBox(obj, 0, 0.75f, 0, 1.1f, 0.35f, length, paint);
    AddBox(obj, 0, 1.35f, -0.3f, 1.0f, 0.3f, length - 0.8f, paint);
    AddBox(obj, 0, 1.35f, length - 1.08f, 0.95f, 0.25f, 0.02f, Rgb3{60, 80, 100});
    const uint32_t spotPoint = static_cast<uint32_t>(obj.points.size());
    datakit::ObjPoint engine;
    engine.pos = {0, 1.0f, length - 0.6f};
    obj.points.push_back(engine);
    VehicleBoard(obj, "fronthalo1", -0.75f, 0.8f, length + 0.05f, 0.5f);
    VehicleBoard(obj, "fronthalo2", 0.75f, 0.8f, length + 0.05f, 0.5f);
    VehicleBoard(obj, "torch", 0.0f, 1.7f, length - 1.0f, 0.3f);
    VehicleBoard(obj, "rearlight1", -0.7f, 0.8f, -length - 0.05f, 0.3f);
    VehicleBoard(obj, "rearlight2", 0.7f, 0.8f, -length - 0.05f, 0.3f);
    VehicleBoard(obj, "rearhalo1", -0.95f, 0.8f, -length - 0.05f, 0.4f);
    VehicleBoard(obj, "rearhalo2", 0.95f, 0.8f, -length - 0.05f, 0.4f);
    obj.Sphere(spotPoint, length + 0.5f);
    obj.Spot(spotPoint, 0, 40);
    obj.Spot(spotPoint, 6, 0);
    for (float x : {-1.1f, 1.1f}) {
        datakit::ObjPoint wheel;
        wheel.pos = {x, 0.1f, -length + 0.3f};
        obj.points.push_back(wheel);
        obj.Spot(static_cast<uint32_t>(obj.points.size() - 1), 8, 0);
    }
    return obj;
}

// A car's folder: four wheels, a second front pair ("frwheel2", eight wheels) or a second rear pair only
// ("brwheel2", six wheels).
bool BuildCar4WD(const Context& ctx, const std::string& dir, Rgb3 paint, bool secondFront, bool secondRear) {
    const float length = secondFront ? 2.6f : 2.3f;
    if (!WriteVehicleObject(ctx, dir + "/body", Car4WDBody(paint, length))) return false;
    if (!WriteVehicleObject(ctx, dir + "/shad", datakit::BoxObject(1.3f, 0.01f, length + 0.2f, Rgb3{0, 0, 0}))) return false;
    struct Wheel {
        const char* name;
        float x, z;
    };
    const float front = length - 0.7f, back = -length + 0.7f;
    std::vector<Wheel> wheels = {{"frwheel", 1.2f, front}, {"flwheel", -1.2f, front},
                                 {"brwheel", 1.2f, back},  {"blwheel", -1.2f, back}};
    if (secondFront) {
        wheels.push_back({"frwheel2", 1.2f, front - 1.0f});
        wheels.push_back({"flwheel2", -1.2f, front - 1.0f});
    }
    if (secondFront || secondRear) {
        wheels.push_back({"brwheel2", 1.2f, back + 1.0f});
        wheels.push_back({"blwheel2", -1.2f, back + 1.0f});
    }
    for (const Wheel& w : wheels)
        if (!WriteVehicleObject(ctx, dir + "/" + w.name, GAJeepWheel(w.x, w.z))) return false;
    if (!WriteVehicleObject(ctx, dir + "/cockpit", VehicleCockpit(Rgb3{90, 70, 50}))) return false;
    if (!WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(1.1f, 0.4f, length))) return false;
    return WriteVehicleFragments(ctx, dir, paint, 8.0f);
}

}  // namespace

bool BuildWheeledVehicles(const Context& ctx) {
    return BuildGAJeep(ctx) && BuildLauncher(ctx, "ga/launcher", "GALauncher", Rgb3{140, 120, 70}) &&
           BuildLauncher(ctx, "ema/launcher", "EMALauncher", Rgb3{80, 110, 80}) && BuildMERCHummer(ctx) &&
           BuildCoolJeep(ctx, "ema/cooljeep", true) && BuildCoolJeep(ctx, "ema/cooljeepplain", false) &&
           BuildManticor(ctx) && BuildCar4WD(ctx, "civil/car4wd", Rgb3{40, 90, 140}, true, false) &&
           BuildCar4WD(ctx, "civil/car4wd6", Rgb3{150, 140, 120}, false, true);
}

}  // namespace mkdemo
