// GAGrand: the G.A.'s heavy tank. Its body "body" carries the turret "top" with two guns, "gun" and
// "sgun", and six track segments (front, middle and back, left and right) that lean to the ground under
// them. The main gun's shot shakes the turret through a recoil table, throws a muzzle flare and four smoke
// puffs; the turret runs back while the gun reloads. It has no lights; it shows the player's sensor beam
// and leaves a wreck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ChainDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/SensorTip.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/TrackedFrame.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"
#include "world/WorldFile.h"

struct construct;

// The track segments, in slot order after the turret and the guns.
constexpr int kGrandTrackCount = 6;
// The probe points stand this far inside the hull's front and back (world units).
constexpr int32_t kGrandProbeInset = 2800;

struct GAGrandBlock {
    VehicleHead head;
    construct* cockpitGun;  // "cp_gun", drawn by DRAWOVERLAY where the gun stands
    int32_t* acquireLight;  // level word of the top's "acquire"
    int32_t keyMultipliers[kKeyMultiplierCount];
    int32_t recoil;                      // rule "recoil"
    uint8_t recoilTable[kAnimTableSize]; // "Grand\recoil": the turret's shake while the gun reloads
    int32_t trackAngles[kGrandTrackCount];  // pitch of each segment: fl, fr, ml, mr, bl, br
    ChainSupport support;                // the four ground probes under the hull
    MuzzleSmoke smoke;                   // of the main gun's last shot
    ChainDrive drive;
    WeaponTurret turret;
    PjtThrower weapon0;  // the main gun
    PjtThrower weapon1;  // the second gun
    SensorTip sensor;
    char directory[kVehicleDirectorySize];
};

uintptr_t GAGrand_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head; the track angles, the key multipliers, the recoil, the ground probes and the
// main gun's smoke; the turret, the chain drive and both weapons.
const VehicleForm& GAGrand_form();
const char* GAGrand_checkSaved(const uint8_t* block, size_t size);
// The recoil table's entry for the turret's shake: the time since the main gun's shot (world ticks) times
// four, at most 255; a remaining delay above the fire delay (a restored weapon) counts as the shot's tick.
int GAGrand_recoilIndex(const PjtThrower* gun, int k);
