// The demo's G.A. and mercenary tracked vehicles: the folders ga\dtank, ga\grand, ga\haubitze, ga\medtank
// and merc\tank (body with its two track points and dust emitters, shadow, parts, cockpit model and
// cockpit gun, the track mark "trail", the wreck and the fragments) and the crosshair bitmap of each type
// ("<type>_xh"). Built from boxes in file units as the E.M.A.'s are (Demo_tracked.cpp).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/Bytes.h"
#include "tools/datakit/ObjectFile.h"
#include "tools/mkdemo/Demo.h"
#include "tools/mkdemo/Demo_tracked_local.h"
#include "tools/mkdemo/Demo_vehicles_local.h"

namespace mkdemo {

namespace {

using datakit::AddBox;
using datakit::ObjectFile;

// A hull on two tracks: the body's first two billboards scroll them ("leftchain", "rightchain").
ObjectFile TrackedHull(Rgb3 hull, float hx, float hy, float hz, float trackX, float trackHalf) {
    ObjectFile body;
    AddBox(body, 0, 0.5f + hy, 0, hx, hy, hz, hull);
    ChainBoard(body, "leftchain", Tread(body, -trackX, 0.55f, 0, trackHalf, 0.55f, hz + 0.3f));
    ChainBoard(body, "rightchain", Tread(body, trackX, 0.55f, 0, trackHalf, 0.55f, hz + 0.3f));
    return body;
}

// ---- GADTank: a hull on two tracks, a turret "top" with the gun on its right and the launcher on its
// left, both pitching about the turret's anchor.
bool BuildDTank(const Context& ctx) {
    const Folder f{"ga/dtank", Rgb3{140, 120, 80}, 2.4f, 3.6f};
    ObjectFile body = TrackedHull(f.hull, 1.55f, 0.45f, 3.2f, 2.0f, 0.45f);
    AddBox(body, 0, 0.8f, 3.35f, 1.5f, 0.3f, 0.2f, f.hull);
    Lights(body, 3.6f, -3.3f, 1.1f, 1.2f, false);
    HullSpots(body, 2.0f, -3.5f, 1.5f, 4.6f);
    ObjectFile top;
    AddBox(top, 0, 1.75f, -0.4f, 1.3f, 0.35f, 1.6f, f.hull);
    AddBox(top, 0, 2.15f, -1.2f, 0.5f, 0.1f, 0.5f, Rgb3{110, 95, 60});
    VehicleBoard(top, "acquire", 0.0f, 2.3f, 0.6f, 0.12f);
    top.Anchor(0, 1.4f, -0.4f);
    ObjectFile gun;
    AddBox(gun, 0.55f, 1.8f, 1.3f, 0.3f, 0.25f, 0.25f, f.hull);
    AddBox(gun, 0.55f, 1.8f, 3.0f, 0.1f, 0.1f, 1.6f, kSteel);
    gun.Anchor(0.55f, 1.8f, 1.1f);
    ObjectFile launcher;
    AddBox(launcher, -0.75f, 1.85f, 1.0f, 0.3f, 0.25f, 0.6f, Rgb3{95, 85, 55});
    AddBox(launcher, -0.75f, 1.85f, 1.62f, 0.2f, 0.15f, 0.04f, kDark);
    launcher.Anchor(-0.75f, 1.85f, 0.5f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) && WriteVehicleObject(ctx, f.dir + "/top", top) &&
           WriteVehicleObject(ctx, f.dir + "/gun", gun) && WriteVehicleObject(ctx, f.dir + "/launcher", launcher) &&
           Common(ctx, f);
}

// ---- GAGrand: a broad hull, a turret "top" with the main gun and the second gun beside it, six track
// segments (front, middle, back on either side) about their middles, each with its billboard.
bool WriteSixTracks(const Context& ctx, const std::string& dir, float x, float y, float z, float hx, float hy, float hz) {
    const struct {
        const char* name;
        float sx, sz;
    } tracks[] = {{"flchain", -1, 1}, {"frchain", 1, 1}, {"mlchain", -1, 0},
                  {"mrchain", 1, 0},  {"blchain", -1, -1}, {"brchain", 1, -1}};
    for (const auto& t : tracks) {
        ObjectFile part;
        ChainBoard(part, t.name, Tread(part, t.sx * x, y, t.sz * z, hx, hy, hz));
        part.Anchor(t.sx * x, y, t.sz * z);
        if (!WriteVehicleObject(ctx, dir + "/" + t.name, part)) return false;
    }
    return true;
}

// The turret's shake after a main-gun shot: a swing that starts at its widest and dies away over the table.
std::vector<uint8_t> GrandRecoil() {
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint8_t(std::lround(128 + 40 * std::cos(i * 2 * M_PI / 32) * (255 - i) / 255.0));
    return table;
}

bool BuildGrand(const Context& ctx) {
    const Folder f{"ga/grand", Rgb3{125, 110, 75}, 2.7f, 4.2f};
    ObjectFile body;
    AddBox(body, 0, 1.0f, 0, 1.75f, 0.5f, 3.9f, f.hull);
    AddBox(body, 0, 0.85f, 4.0f, 1.7f, 0.3f, 0.2f, f.hull);
    HullSpots(body, 2.25f, -4.1f, 1.6f, 5.6f);
    ObjectFile top;
    AddBox(top, 0, 1.95f, -0.5f, 1.5f, 0.45f, 1.9f, f.hull);
    AddBox(top, -0.8f, 2.5f, -1.5f, 0.4f, 0.1f, 0.4f, Rgb3{95, 85, 55});
    VehicleBoard(top, "acquire", 0.8f, 2.5f, 0.6f, 0.12f);
    top.Anchor(0, 1.5f, -0.5f);
    ObjectFile gun;
    AddBox(gun, 0.25f, 2.0f, 1.55f, 0.35f, 0.3f, 0.2f, f.hull);
    AddBox(gun, 0.25f, 2.0f, 3.5f, 0.13f, 0.13f, 1.9f, kSteel);
    gun.Anchor(0.25f, 2.0f, 1.4f);
    ObjectFile sgun;
    AddBox(sgun, -0.85f, 2.05f, 1.5f, 0.2f, 0.18f, 0.15f, f.hull);
    AddBox(sgun, -0.85f, 2.05f, 2.8f, 0.07f, 0.07f, 1.2f, kSteel);
    sgun.Anchor(-0.85f, 2.05f, 1.4f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) && WriteVehicleObject(ctx, f.dir + "/top", top) &&
           WriteVehicleObject(ctx, f.dir + "/gun", gun) && WriteVehicleObject(ctx, f.dir + "/sgun", sgun) &&
           WriteSixTracks(ctx, f.dir, 2.25f, 0.55f, 2.7f, 0.45f, 0.55f, 1.3f) &&
           WriteVehicleObject(ctx, f.dir + "/cp_gun", Barrel(0.13f, 3.8f)) && Common(ctx, f) &&
           datakit::WriteFile(ctx.Path("AnimTables/Grand/recoil"), GrandRecoil());
}

// ---- GAHaubitze: a long hull on two tracks with the gun fixed to it; no lights.
bool BuildHaubitze(const Context& ctx) {
    const Folder f{"ga/haubitze", Rgb3{135, 120, 80}, 2.0f, 4.1f};
    ObjectFile body = TrackedHull(f.hull, 1.4f, 0.45f, 3.9f, 1.75f, 0.4f);
    AddBox(body, 0, 1.6f, -2.2f, 1.2f, 0.35f, 1.5f, f.hull);
    AddBox(body, 0, 0.7f, -4.2f, 1.3f, 0.25f, 0.15f, kSteel);
    HullSpots(body, 1.75f, -3.9f, 1.9f, 5.0f);
    ObjectFile gun;
    AddBox(gun, 0, 1.9f, -0.5f, 0.4f, 0.35f, 0.6f, f.hull);
    AddBox(gun, 0, 1.9f, 2.6f, 0.16f, 0.16f, 2.6f, kSteel);
    AddBox(gun, 0, 1.9f, 5.0f, 0.22f, 0.22f, 0.2f, kDark);
    gun.Anchor(0, 1.9f, -0.3f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) && WriteVehicleObject(ctx, f.dir + "/gun", gun) &&
           WriteVehicleObject(ctx, f.dir + "/cp_gun", Barrel(0.16f, 5.2f)) && Common(ctx, f);
}

// ---- GAMedTank: a hull whose tracks run on under the fixed "tail" at its back (the body's two
// billboards scroll the front of the tracks, the tail's two their rear), a rocket pod on the tail, the
// turret "turret" on the tail and the "cannon" on the turret with its lights, its lock light and its muzzle
// flash.
bool BuildMedTank(const Context& ctx) {
    const Folder f{"ga/medtank", Rgb3{150, 125, 85}, 2.3f, 3.5f};
    ObjectFile body;
    AddBox(body, 0, 0.95f, 0, 1.5f, 0.45f, 3.1f, f.hull);
    AddBox(body, 0, 0.8f, 3.2f, 1.4f, 0.3f, 0.2f, f.hull);
    ChainBoard(body, "leftchain", Tread(body, -1.95f, 0.55f, 1.15f, 0.45f, 0.55f, 2.35f));
    ChainBoard(body, "rightchain", Tread(body, 1.95f, 0.55f, 1.15f, 0.45f, 0.55f, 2.35f));
    HullSpots(body, 1.95f, -3.4f, 1.5f, 4.5f);
    ObjectFile tail;
    ChainBoard(tail, "leftchain", Tread(tail, -1.95f, 0.55f, -2.35f, 0.45f, 0.55f, 1.15f));
    ChainBoard(tail, "rightchain", Tread(tail, 1.95f, 0.55f, -2.35f, 0.45f, 0.55f, 1.15f));
    AddBox(tail, 0, 1.55f, -2.4f, 1.3f, 0.2f, 0.8f, f.hull);
    AddBox(tail, -1.0f, 2.05f, -2.1f, 0.3f, 0.3f, 0.7f, Rgb3{110, 95, 65});
    AddBox(tail, -1.0f, 2.05f, -1.38f, 0.22f, 0.22f, 0.03f, kDark);
    tail.Anchor(0, 0, 0);
    ObjectFile turret;
    AddBox(turret, 0, 1.75f, 0.3f, 1.1f, 0.35f, 1.3f, f.hull);
    turret.Anchor(0, 1.4f, 0.3f);
    ObjectFile cannon;
    AddBox(cannon, 0, 1.8f, 1.75f, 0.3f, 0.22f, 0.2f, f.hull);
    AddBox(cannon, 0, 1.8f, 3.3f, 0.09f, 0.09f, 1.4f, kSteel);
    VehicleBoard(cannon, "acquire", 0.3f, 2.05f, 1.75f, 0.12f);
    VehicleBoard(cannon, "muzzle", 0, 1.8f, 4.8f, 0.6f);
    VehicleBoard(cannon, "torch", 0, 2.1f, 1.9f, 0.3f);
    VehicleBoard(cannon, "fronthalo1", 0.3f, 1.8f, 1.95f, 0.5f);
    cannon.Anchor(0, 1.8f, 1.6f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) && WriteVehicleObject(ctx, f.dir + "/tail", tail) &&
           WriteVehicleObject(ctx, f.dir + "/turret", turret) && WriteVehicleObject(ctx, f.dir + "/cannon", cannon) &&
           Common(ctx, f);
}

// ---- MERCTank: a hull on two tracks, a turret "top" carrying the second weapon's pod, and the gun on the
// top.
bool BuildMercTank(const Context& ctx) {
    const Folder f{"merc/tank", Rgb3{70, 75, 80}, 2.4f, 3.5f};
    ObjectFile body = TrackedHull(f.hull, 1.5f, 0.45f, 3.1f, 1.95f, 0.45f);
    AddBox(body, 0, 0.8f, 3.25f, 1.45f, 0.3f, 0.2f, f.hull);
    Lights(body, 3.5f, -3.2f, 1.1f, 1.1f, false);
    HullSpots(body, 1.95f, -3.4f, 1.5f, 4.5f);
    ObjectFile top;
    AddBox(top, 0, 1.75f, -0.3f, 1.15f, 0.35f, 1.5f, f.hull);
    AddBox(top, -1.0f, 2.2f, -0.6f, 0.25f, 0.2f, 0.6f, Rgb3{50, 55, 60});
    VehicleBoard(top, "acquire", 0.6f, 2.2f, 0.8f, 0.12f);
    top.Anchor(0, 1.4f, -0.3f);
    ObjectFile gun;
    AddBox(gun, 0, 1.8f, 1.3f, 0.35f, 0.25f, 0.2f, f.hull);
    AddBox(gun, 0, 1.8f, 3.0f, 0.11f, 0.11f, 1.7f, kSteel);
    gun.Anchor(0, 1.8f, 1.2f);
    ObjectFile cpGun = Barrel(0.11f, 3.4f);
    return WriteVehicleObject(ctx, f.dir + "/body", body) && WriteVehicleObject(ctx, f.dir + "/top", top) &&
           WriteVehicleObject(ctx, f.dir + "/gun", gun) && WriteVehicleObject(ctx, f.dir + "/cp_gun", cpGun) &&
           Common(ctx, f);
}

bool WriteCrosshairs(const Context& ctx) {
    const struct {
        const char* type;
        int ticks;
        double radius;
        uint32_t colour;
    } kinds[] = {{"GADTank", 4, 8, 0xffa040u}, {"GAGrand", 5, 9, 0xffc070u}, {"GAHaubitze", 3, 10, 0xffb060u}, {"GAMedTank", 4, 6, 0xffe080u}, {"MERCTank", 6, 7, 0xc0c0c0u}};
    for (const auto& k : kinds)
        if (!datakit::WriteFile(ctx.Path(std::string("Bitmaps/") + k.type + "_xh"), Crosshair(k.ticks, k.radius, k.colour)))
            return false;
    return true;
}

}  // namespace

bool BuildGATrackedVehicles(const Context& ctx) {
    return BuildDTank(ctx) && BuildGrand(ctx) && BuildHaubitze(ctx) && BuildMedTank(ctx) && BuildMercTank(ctx) && WriteCrosshairs(ctx) &&
           BuildMech(ctx);
}

}  // namespace mkdemo
