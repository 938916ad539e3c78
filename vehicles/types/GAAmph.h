// GAAmph: the G.A.'s amphibian. Its body "body" rides on the hover drive; the turret "top" turns in yaw
// and carries the two guns, "lgun" (a guided rocket launcher that fires at the locked target and flashes
// its "muzzle" billboard) and "rgun" (a gun), which pitch with the turret. It has no lights; it shows the
// player's sensor beam, has a stealth mode and leaves a wreck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/HoverDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/SensorTip.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The muzzle flash shows while the launcher's fire delay has run less than this many ticks.
constexpr int32_t kAmphFlashTicks = 8;

// The amphibian's type data block: the common head, its own fields, the modules, the object directory last.
struct GAAmphBlock {
    VehicleHead head;
    int32_t* muzzleLight;  // level word of the billboard "muzzle" of "lgun"
    WeaponTurret turret;
    SensorTip sensor;
    HoverDrive drive;
    PjtThrower weapon0;  // the guided rockets on "lgun"
    PjtThrower weapon1;  // the gun on "rgun"
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(GAAmphBlock, directory) + kVehicleDirectorySize == sizeof(GAAmphBlock));

uintptr_t GAAmph_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head; the turret, the hover drive and both weapons.
const VehicleForm& GAAmph_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* GAAmph_checkSaved(const uint8_t* block, size_t size);
// The muzzle light of a launcher whose fire delay counter stands at counter: 255 for the first
// kAmphFlashTicks ticks after a shot, else 0.
int32_t AmphMuzzleLight(int32_t counter, int32_t fireDelay);
