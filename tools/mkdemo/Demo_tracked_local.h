// What the demo's tracked vehicle folders share (Demo_tracked.cpp builds the E.M.A.'s, Demo_tracked_ga.cpp
// the G.A.'s and the mercenaries'): chains and their billboards, lights, the hull's spots, the cockpit
// model, barrels, the common files of a folder and the crosshair bitmaps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/ObjectFile.h"
#include "tools/mkdemo/Demo.h"

namespace mkdemo {

using Rgb3 = std::array<uint8_t, 3>;

constexpr Rgb3 kSteel{55, 58, 60};
constexpr Rgb3 kDark{35, 35, 35};

// A folder's path below "Objects/", its hull colour and the wreck's half sizes.
struct Folder {
    std::string dir;
    Rgb3 hull;
    float hx, hz;
};

// A new point of the object.
uint32_t NewPoint(datakit::ObjectFile& obj, float x, float y, float z);
// A chain: a box whose faces show the tread texture running along z; answers the four faces around its
// length, which its billboard scrolls.
std::vector<uint32_t> Tread(datakit::ObjectFile& obj, float cx, float cy, float cz, float hx, float hy, float hz);
// The billboard that scrolls a chain's faces along v by its level word.
void ChainBoard(datakit::ObjectFile& obj, const char* name, std::vector<uint32_t> faces);
// Head lights and the torch at the front (z), with rear lights at the back when asked.
void Lights(datakit::ObjectFile& obj, float front, float rear, float y, float x, bool rearLights);
// The hull's spots: a burning engine, the two track points (kind 7) and a dust emitter behind each track.
void HullSpots(datakit::ObjectFile& obj, float trackX, float rear, float engineY, float radius);
// The cockpit model drawn over the inside view: a dashboard with the two warning lights.
datakit::ObjectFile Cockpit(Rgb3 panel);
// A barrel along +z from its pivot at the origin (the cockpit's gun).
datakit::ObjectFile Barrel(float half, float length);
// The print a track leaves: a dark flat strip.
datakit::ObjectFile TrackMark();
// What every folder holds besides its own body and parts: shadow, cockpit model, track mark, wreck and
// fragments.
bool Common(const Context& ctx, const Folder& f);
// Four chain parts "flchain", "frchain", "blchain", "brchain" about their middles, each with its billboard.
bool WriteChains(const Context& ctx, const std::string& dir, float x, float y, float z, float hx, float hy, float hz);
// A crosshair bitmap of a vehicle type (32 x 32, black is transparent): a ring with ticks.
std::vector<uint8_t> Crosshair(int ticks, double radius, uint32_t colour);
// Objects/ga/dtank, grand, haubitze, medtank and merc/tank, and their crosshairs.
bool BuildGATrackedVehicles(const Context& ctx);
// Objects/ga/mech, its crosshair and the walking paths AnimTables/mech (Demo_mech.cpp).
bool BuildMech(const Context& ctx);

}  // namespace mkdemo
