// TransHeli: the unarmed transport helicopter. Its body "body" carries the main rotor "rotor" and the
// tail rotor "tailrotor" (both turned once per drawn frame) and the two front halos "fronthalo1" and
// "fronthalo2" of its lights; it flies on the flight drive, is slewed and held by hits, and leaves a wreck
// when it dies. It has no weapon and draws no aiming marks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/types/FlyFrame.h"

struct construct;

struct TransHeliBlock {
    FlyerBlock fly;  // its weapons stay inactive
    int32_t rotorAngle;   // 16.16 radians, grows by 60000 each drawn frame
    uint32_t rotorStamp;  // the view stamp of the frame the rotors last turned in
    UnitLighting lighting;
    char directory[kVehicleDirectorySize];
};

constexpr int32_t kTransHeliRotorStep = 60000;

uintptr_t TransHeli_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& TransHeli_form();
const char* TransHeli_checkSaved(const uint8_t* block, size_t size);
