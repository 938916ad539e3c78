// GAHaubitze: the G.A.'s howitzer. Its gun "gun" is fixed to the hull "body" and only elevates, so the
// whole hull turns to aim. The AI aims by probing its shell's flight and fires when the shell would fall
// near the target; a howitzer of the player's clan driven by the AI shows the shell's path with aiming
// markers. It has no lights, no sensor beam and one projectile thrower.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ChainDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/TrackedFrame.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The AI fires once the probed shell falls this near the target's range (world units).
constexpr int32_t kGAHaubitzeRangeTolerance = 10000;

struct GAHaubitzeBlock {
    VehicleHead head;
    construct* cockpitGun;  // "cp_gun"
    int32_t recoil;         // rule "recoil"
    int32_t keyMultipliers[kKeyMultiplierCount];
    WeaponTurret turret;  // the gun both turns and pitches it; with the aiming markers
    ChainDrive drive;
    PjtThrower weapon0;
    char directory[kVehicleDirectorySize];
};

uintptr_t GAHaubitze_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head, the key multipliers; the turret, the chain drive and the gun.
const VehicleForm& GAHaubitze_form();
const char* GAHaubitze_checkSaved(const uint8_t* block, size_t size);
