// EMAHeli: the E.M.A.'s helicopter. Its body "body" carries the main rotor "rotor" and the tail rotor
// "tailrotor" (turned once per drawn frame); it flies on the flight drive, fires a gun and a lock weapon
// from the body, glows its "backjet" with the lift when the body has one, is slewed and held by hits,
// and leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/types/FlyFrame.h"

struct construct;

struct EMAHeliBlock {
    FlyerBlock fly;
    int32_t rotorAngle;   // 16.16 radians, grows by 60000 each drawn frame
    uint32_t rotorStamp;  // the view stamp of the frame the rotor last turned in
    char directory[kVehicleDirectorySize];
};

constexpr int32_t kHeliRotorStep = 60000;

uintptr_t EMAHeli_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& EMAHeli_form();
const char* EMAHeli_checkSaved(const uint8_t* block, size_t size);
