// MERCTank: the mercenaries' tank. Its body "body" carries the turret "top" with the gun "gun"; a second
// weapon sits on the top itself and fires at a completed lock. It runs on chains, fires its gun (the gun
// recoils, a muzzle flare and smoke puffs follow), lights its way, shows the player's sensor beam and
// leaves a wreck.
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

struct MERCTankBlock {
    VehicleHead head;
    construct* cockpitGun;  // "cp_gun", drawn by DRAWOVERLAY where the gun stands
    int32_t recoil;         // rule "recoil"
    int32_t* acquireLight;  // level word of the top's "acquire"
    int32_t keyMultipliers[kKeyMultiplierCount];
    WeaponTurret turret;
    UnitLighting lighting;
    ChainDrive drive;
    MuzzleSmoke smoke;   // of the gun's last shot
    PjtThrower weapon0;  // the gun
    PjtThrower weapon1;  // on the top, at a completed lock
    SensorTip sensor;
    char directory[kVehicleDirectorySize];
};

uintptr_t MERCTank_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head; the key multipliers and the gun's smoke; the lighting, the turret, the chain
// drive and both weapons.
const VehicleForm& MERCTank_form();
const char* MERCTank_checkSaved(const uint8_t* block, size_t size);
