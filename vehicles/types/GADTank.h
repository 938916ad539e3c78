// GADTank: the G.A.'s double tank. Its body "body" carries the turret "top", and on the top the gun "gun"
// and the launcher "launcher", which both pitch with the turret. It runs on chains, fires its gun (the
// turret part recoils) and its launcher at the lock target, lights its way, shows the player's sensor
// beam and leaves a wreck.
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

struct GADTankBlock {
    VehicleHead head;
    int32_t recoil;         // rule "recoil"
    int32_t* acquireLight;  // level word of the top's "acquire"
    int32_t keyMultipliers[kKeyMultiplierCount];
    WeaponTurret turret;
    UnitLighting lighting;
    ChainDrive drive;
    PjtThrower weapon0;  // the gun
    PjtThrower weapon1;  // the launcher
    SensorTip sensor;
    char directory[kVehicleDirectorySize];
};

uintptr_t GADTank_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head, the key multipliers; the lighting, the turret, the chain drive and both weapons.
const VehicleForm& GADTank_form();
const char* GADTank_checkSaved(const uint8_t* block, size_t size);
