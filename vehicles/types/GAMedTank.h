// GAMedTank: the G.A.'s medium tank. Its body "body" carries the fixed "tail", the tail the turret
// "turret" and the turret the "cannon". The cannon fires the first weapon (its muzzle flashes after a
// shot), the tail the second, a lock-on weapon that fires only at a completed lock, so that the hull
// itself turns to face its target. It runs on chains, lights its way from the cannon, shows the player's
// sensor beam and leaves a wreck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ChainDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/SensorTip.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/TrackedFrame.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The cannon's muzzle flash shines for this many ticks after a shot.
constexpr int32_t kMedTankFlashTicks = 8;

struct GAMedTankBlock {
    VehicleHead head;
    int32_t* acquireLight;  // level word of the cannon's "acquire"
    int32_t keyMultipliers[kKeyMultiplierCount];
    int32_t* muzzleFlash;  // level word of the cannon's "muzzle"
    WeaponTurret turret;
    UnitLighting lighting;
    ChainDrive drive;
    PjtThrower weapon0;  // the cannon
    PjtThrower weapon1;  // the tail's lock-on weapon
    SensorTip sensor;
    char directory[kVehicleDirectorySize];
};

uintptr_t GAMedTank_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head, the key multipliers; the lighting, the turret, the chain drive and both weapons.
const VehicleForm& GAMedTank_form();
const char* GAMedTank_checkSaved(const uint8_t* block, size_t size);
