// GAAirBike: the G.A.'s air bike. Its body "body" (with the billboard "frontjet") carries the turbines
// "rturbine" and "lturbine" (a "jet" and a "halo" each), a rotor and a revolver gun that spins up with
// every shot; it flies on the flight drive with vapour trails from its wing tips, fires a gun and a lock
// weapon from the body, is slewed and held by hits, and leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/types/FlyFrame.h"

struct construct;

struct GAAirBikeBlock {
    FlyerBlock fly;
    int32_t rotorAngle;     // 16.16 radians, grows by 10000 a tick
    int32_t revolverAngle;  // grows by the revolver speed a tick
    int32_t revolverSpeed;  // 8000 after each shot of the gun, running down by 100 a tick
    int32_t spare;          // keeps the directory at the block's end
    char directory[kVehicleDirectorySize];
};

constexpr int32_t kAirBikeRotorStep = 10000;
constexpr int32_t kRevolverSpin = 8000;
constexpr int32_t kRevolverRunDown = 100;

uintptr_t GAAirBike_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& GAAirBike_form();
const char* GAAirBike_checkSaved(const uint8_t* block, size_t size);
