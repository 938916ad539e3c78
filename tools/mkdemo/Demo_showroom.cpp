// The test mission "Showroom" on the demo island: the player's task force holds one unit of every vehicle
// type that exists, at the E.M.A. base; the G.A. group holds the same types at the G.A. outpost across the
// island, out of sight; a wreck burns beside the task force. The script activates both sides, puts them
// on hold and destroys the wreck's jeep. Besides, the world holds the action units the end-to-end runs
// activate in copies of the script: one unit of each type alone on a test lane at the base
// ("Test_<type>"), and two target dummies ahead of it ("Test_DummyA" of the G.A., "Test_DummyB" of the
// third clan); the boats' lane runs across the lake toward a dummy of their own on its east shore
// ("Test_BoatDummy" of the G.A.).
//
// A new vehicle type is one more row of kShowroomTypes; another folder of a type one more row of
// kShowroomVariants (a test lane "Test_<unit>" of its own).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/datakit/Bytes.h"
#include "tools/datakit/RulesText.h"
#include "tools/datakit/WorldFile.h"
#include "tools/mkdemo/Demo.h"

namespace mkdemo {

namespace {

// The vehicle types the showroom shows, in the task force's order.
constexpr const char* kShowroomTypes[] = {"EMAJeep", "EMATank",   "EMAHaubitze", "EMALinebacker", "EMASnowMob",
                                          "EMALauncher", "EMACoolJeep", "EMAManticor", "GAJeep", "GALauncher",
                                          "MERCHummer", "Car4WD", "GunBoat",
                                          "SpeedBoat", "GADTank", "GAGrand", "GAHaubitze", "GAMedTank", "MERCTank", "GAMech",
                                          "EMAHeli", "EMAHarrier", "GAAirBike", "GAViper", "GALgCopter",
                                          "MERCHarrier", "TransHeli", "CruiserCannon",
                                          "SearchLight", "Car", "Train", "EMAHover", "GAAmph"};
// Units of the same types built from other folders (the cool jeep without struts, the off-road car on six
// wheels): each on a test lane of its own only, so that each side holds every type once.
constexpr const char* kShowroomVariants[] = {"EMACoolJeepPlain", "Car4WD6"};
// The boats float: the task force's on the lake, the G.A. group's on the sea east of the outpost (out of
// sight of the lake), each boat's test lane across the lake toward a dummy at the shore's edge, low enough
// for a level gun to reach over the bank. The gun boat starts 0.75 tiles from it, the faster and unarmed
// speed boat further back; water ahead and to the sides to drive on and turn (a boat has no reverse).
bool IsBoat(const std::string& type) { return type == "GunBoat" || type == "SpeedBoat"; }
// The hovercraft start on the water beside the boats (a tile to the west on the lake, to the east on the
// sea), in the boats' action units; their test lane is the boats' (they may leave the water for the land).
bool IsHover(const std::string& type) { return type == "EMAHover" || type == "GAAmph"; }
// The standing units cannot go to the fight either: each side's stand behind its row.
bool IsStanding(const std::string& type) { return type == "CruiserCannon" || type == "SearchLight"; }
// The civilian vehicles drive their tracks across the island: each side's on a road band of its own
// (the script's "car_trackarea" rules), in action units of their own.
bool IsCivil(const std::string& type) { return type == "Car"; }
constexpr double kEMACarZ = 44.0, kGACarZ = 16.0;
// The trains run along x once the script starts them, in action units of their own.
bool IsRail(const std::string& type) { return type == "Train"; }
constexpr double kEMARailZ = 42.5, kGARailZ = 15.0;
constexpr double kLakeX = 39.7, kLakeZ = 25.1;
constexpr double kBoatLaneZ = 25.6, kBoatDummyX = 42.95;
double BoatLaneX(const std::string& type) { return type == "SpeedBoat" ? 41.5 : 42.2; }
constexpr double kSeaX = 62.0, kSeaZ = 17.0;
constexpr double kViperLakeX = 34.0, kViperLakeZ = 25.9;
// The aircraft stand in a row of their own behind their side's land row, on the flat base and outpost
// (whose ground lies at 6400 and 7200): an aircraft (and the hover glider) is placed at the height its
// record gives.
bool Flies(const std::string& type) {
    return type == "EMAHeli" || type == "EMAHarrier" || type == "GAAirBike" || type == "GAViper" ||
           type == "GALgCopter" || type == "MERCHarrier" || type == "TransHeli";
}
constexpr int32_t kBaseGround = 6400, kOutpostGround = 7200;

// The walker walks slowly (a tenth of a tile a second): each side's stands in an action unit of its own
// behind its land row ("Showroom_EMA_Walker", "Showroom_GA_Walker"), which the land groups' fight leaves
// out (it could not reach the fight before its end), out of the row's spacing and the cars' road bands.
bool Walks(const std::string& type) { return type == "GAMech"; }

// Headings: the task force and the test lane face +x (into the island), the G.A. group -x.
constexpr int32_t kFacingPlusX = 205887;
constexpr int32_t kFacingMinusX = 0;

// A place record (z, y, x, two spare words, heading) at tile coordinates.
std::array<int32_t, 6> Place(double x, double z, int32_t heading, int32_t y = 0) {
    return {int32_t(std::lround(z * 65536)), y, int32_t(std::lround(x * 65536)), 0, 0, heading};
}

datakit::WorldAUDef Group(const char* name, int32_t clan) {
    datakit::WorldAUDef def;
    def.name = name;
    def.abstractClan = clan;
    return def;
}

void AddShowroomUnits(datakit::WorldFile& w) {
    // The task force in a row across the base (tile x 19, z from 44.7); the G.A. group in a row across the
    // outpost (tile x 51, z from 16.4 to 24.2: north of the G.A. car's road along z 16, which a unit standing
    // on it would block, however many units the row holds).
    // The boats and the aircraft are action units of their own: the boats cannot reach the land groups'
    // fight, and a side's land group is gone when its land units are.
    datakit::WorldAUDef ema = Group("Showroom_EMA", 0);
    datakit::WorldAUDef ga = Group("Showroom_GA", 1);
    datakit::WorldAUDef emaBoats = Group("Showroom_EMA_Boats", 0);
    datakit::WorldAUDef gaBoats = Group("Showroom_GA_Boats", 1);
    datakit::WorldAUDef emaAir = Group("Showroom_EMA_Air", 0);
    datakit::WorldAUDef gaAir = Group("Showroom_GA_Air", 1);
    // Units stand 0.8 tiles apart while the rows stop short of the water (the base's at z 54, the
    // outpost's at z 25): more units stand closer.
    int land = 0;
    for (const char* type : kShowroomTypes)
        land += IsBoat(type) || IsHover(type) || Flies(type) || IsStanding(type) || IsCivil(type) || IsRail(type) || Walks(type) ? 0 : 1;
    const double apart = land > 12 ? 8.8 / (land - 1) : 0.8;
    const double gaFirst = kGACarZ + 0.4;
    const double gaApart = land > 1 ? std::min(0.8, (24.2 - gaFirst) / (land - 1)) : 0.8;
    datakit::WorldAUDef emaFixed = Group("Showroom_EMA_Fixed", 0);
    datakit::WorldAUDef gaFixed = Group("Showroom_GA_Fixed", 1);
    datakit::WorldAUDef emaCivil = Group("Showroom_EMA_Civil", 0);
    datakit::WorldAUDef gaCivil = Group("Showroom_GA_Civil", 1);
    datakit::WorldAUDef emaWalker = Group("Showroom_EMA_Walker", 0);
    datakit::WorldAUDef gaWalker = Group("Showroom_GA_Walker", 1);
    datakit::WorldAUDef emaRail = Group("Showroom_EMA_Rail", 0);
    datakit::WorldAUDef gaRail = Group("Showroom_GA_Rail", 1);
    double z = 0, zBoat = 0, zHover = 0, zAir = 0, zFixed = 0;
    for (const char* type : kShowroomTypes) {
        if (IsRail(type)) {
            emaRail.lists[0].push_back({type, 100, Place(15.0, kEMARailZ, kFacingPlusX), std::nullopt});
            gaRail.lists[1].push_back({type, 100, Place(50.0, kGARailZ, kFacingMinusX), std::nullopt});
            continue;
        }
        if (IsCivil(type)) {
            emaCivil.lists[0].push_back({type, 100, Place(17.0, kEMACarZ, kFacingPlusX), std::nullopt});
            gaCivil.lists[1].push_back({type, 100, Place(53.0, kGACarZ, kFacingMinusX), std::nullopt});
            continue;
        }
        if (IsStanding(type)) {
            emaFixed.lists[0].push_back({type, 100, Place(16.3, 46.0 + zFixed, kFacingPlusX), std::nullopt});
            gaFixed.lists[1].push_back({type, 100, Place(53.7, 17.5 + zFixed, kFacingMinusX), std::nullopt});
            zFixed += 1.5;
            continue;
        }
        if (IsBoat(type)) {
            emaBoats.lists[0].push_back({type, 100, Place(kLakeX, kLakeZ + zBoat, kFacingPlusX), std::nullopt});
            gaBoats.lists[1].push_back({type, 100, Place(kSeaX, kSeaZ + zBoat, kFacingMinusX), std::nullopt});
            zBoat += 1.0;
            continue;
        }
        if (IsHover(type)) {
            emaBoats.lists[0].push_back({type, 100, Place(kLakeX - 1.0, kLakeZ + zHover, kFacingPlusX), std::nullopt});
            gaBoats.lists[1].push_back({type, 100, Place(kSeaX + 1.0, kSeaZ + zHover, kFacingMinusX), std::nullopt});
            zHover += 1.0;
            continue;
        }
        if (Walks(type)) {
            emaWalker.lists[0].push_back({type, 100, Place(18.2, 45.5, kFacingPlusX), std::nullopt});
            gaWalker.lists[1].push_back({type, 100, Place(51.8, 18.0, kFacingMinusX), std::nullopt});
            continue;
        }
        if (Flies(type)) {
            emaAir.lists[0].push_back({type, 100, Place(17.5, 46.0 + zAir, kFacingPlusX, kBaseGround), std::nullopt});
            gaAir.lists[1].push_back({type, 100, Place(52.5, 17.0 + zAir, kFacingMinusX, kOutpostGround), std::nullopt});
            zAir += 1.0;
            continue;
        }
        ema.lists[0].push_back({type, 100, Place(19.0, 44.7 + apart * z, kFacingPlusX), std::nullopt});
        ga.lists[1].push_back({type, 100, Place(51.0, gaFirst + gaApart * z, kFacingMinusX), std::nullopt});
        z += 1.0;
    }
    w.AUDef(ema, 7);
    w.AUDef(ga, 7);
    w.AUDef(emaBoats, 7);
    w.AUDef(gaBoats, 7);
    w.AUDef(emaAir, 7);
    w.AUDef(gaAir, 7);
    w.AUDef(emaFixed, 7);
    w.AUDef(gaFixed, 7);
    w.AUDef(emaCivil, 7);
    w.AUDef(gaCivil, 7);
    w.AUDef(emaRail, 7);
    w.AUDef(gaRail, 7);
    w.AUDef(emaWalker, 7);
    w.AUDef(gaWalker, 7);
    // The wreck: a jeep the script destroys at the start.
    datakit::WorldAUDef wreck = Group("Showroom_Wreck", 0);
    wreck.lists[0].push_back({"EMAJeep", 100, Place(15.0, 46.0, kFacingPlusX), std::nullopt});
    w.AUDef(wreck, 7);
    // The test lane along tile z 49.5: each type at its start (x 14), the dummies ahead of it.
    for (const char* type : kShowroomTypes) {
        const std::string name = std::string("Test_") + type;
        datakit::WorldAUDef test = Group(name.c_str(), 0);
        const bool boat = IsBoat(type) || IsHover(type);
        test.lists[0].push_back({type, 100,
                                 boat ? Place(BoatLaneX(type), kBoatLaneZ, kFacingPlusX)
                                      : Place(14.0, 49.5, kFacingPlusX, Flies(type) ? kBaseGround : 0),
                                 std::nullopt});
        w.AUDef(test, 7);
    }
    for (const char* variant : kShowroomVariants) {
        const std::string name = std::string("Test_") + variant;
        datakit::WorldAUDef test = Group(name.c_str(), 0);
        test.lists[0].push_back({variant, 100, Place(14.0, 49.5, kFacingPlusX), std::nullopt});
        w.AUDef(test, 7);
    }
    // The hover glider's lake lane: on the land west of the lake, facing across it along the boats' lane
    // (a little north of it, past the boats' dummy); placed low, its collision points meet the ground at
    // once and its cushion lifts it.
    datakit::WorldAUDef lake = Group("Test_GAViperLake", 0);
    lake.lists[0].push_back({"GAViper", 100, Place(kViperLakeX, kViperLakeZ, kFacingPlusX), std::nullopt});
    w.AUDef(lake, 7);
    datakit::WorldAUDef dummyA = Group("Test_DummyA", 1);
    dummyA.lists[1].push_back({"ShowroomDummy", 100, Place(14.8, 49.5, kFacingMinusX), std::nullopt});
    w.AUDef(dummyA, 7);
    datakit::WorldAUDef dummyB = Group("Test_DummyB", 2);
    dummyB.lists[2].push_back({"ShowroomDummy", 100, Place(15.2, 49.5, kFacingMinusX), std::nullopt});
    w.AUDef(dummyB, 7);
    datakit::WorldAUDef boatDummy = Group("Test_BoatDummy", 1);
    boatDummy.lists[1].push_back({"ShowroomDummy", 100, Place(kBoatDummyX, kBoatLaneZ, kFacingMinusX), std::nullopt});
    w.AUDef(boatDummy, 7);
}

}  // namespace

bool BuildShowroomMission(const Context& ctx) {
    if (!datakit::WriteFile(ctx.Path("Maps/Showroom"), DemoIslandWorldWith(AddShowroomUnits))) return false;
    std::ifstream in(ctx.source + "/Scripts/Showroom.txt", std::ios::binary);
    if (!in) return false;
    const std::string script(std::istreambuf_iterator<char>(in), {});
    return datakit::WriteRulesText(ctx.Path("Scripts/Showroom.txt"), script);
}

}  // namespace mkdemo
