// GALgCopter: the G.A.'s large helicopter. Its body "body" carries the main rotor "rotor" (turned once per
// drawn frame), the jet billboard "backjet1" that glows with the lift and the muzzle flash "muzzle1"; it
// flies on the flight drive, fires two weapons fixed in the body (fire 1 and fire 2, neither waiting for
// a lock), is slewed and held by hits, and leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/types/FlyFrame.h"

struct construct;

struct GALgCopterBlock {
    FlyerBlock fly;
    int32_t rotorAngle;   // 16.16 radians, grows by 60000 each drawn frame
    uint32_t rotorStamp;  // the view stamp of the frame the rotor last turned in
    int32_t* muzzleFlash;  // the level word of the body's "muzzle1"
    char directory[kVehicleDirectorySize];
};

constexpr int32_t kLgCopterRotorStep = 60000;
// The flash shines for the first eight ticks of weapon 0's reload.
constexpr int32_t kLgCopterFlashTicks = 8;

uintptr_t GALgCopter_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& GALgCopter_form();
const char* GALgCopter_checkSaved(const uint8_t* block, size_t size);
