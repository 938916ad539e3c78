// MERCHarrier: the mercenaries' VTOL jet. A one-piece craft: its body "body" holds the two collision
// prims and six missile patches (each shown while its missile hangs under the wing and hidden when the
// missile leaves its muzzle) and six jet billboards, "backjet1", "backjet2", "medjet1", "medjet2",
// "bottomjet1" and "bottomjet2", which glow with the thrust and the lift; vapour trails stream from its
// wing tips. It flies on the flight drive, fires a gun (fire 1) and the missiles at a locked target
// (fire 2), is slewed and held by hits, and leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/types/FlyFrame.h"

struct construct;

struct MERCHarrierBlock {
    FlyerBlock fly;
    char directory[kVehicleDirectorySize];
};

// The body's patches: the two collision prims, then one for each missile.
constexpr int kHarrierPatches = 8;
constexpr int kHarrierMissilePatches = 6;
// The jets in the drive's light order: the four thrust glows, then the two lift glows.
extern const char* const kHarrierJets[kFlyLights];

uintptr_t MERCHarrier_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& MERCHarrier_form();
const char* MERCHarrier_checkSaved(const uint8_t* block, size_t size);
