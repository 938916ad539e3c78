// CruiserCannon: a gun emplacement. A fixed body with a "top" that turns and "barrels" that pitch on it,
// one projectile thrower on the barrels, a cockpit model; no drive, no lights, no sensor tip, no stealth
// mode. A player can take it over and aim and fire it from the turret view; the AI aims and fires it at
// its target. It leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The emplacement's type data block: the common head, the recoil, the modules, the object directory last.
struct CruiserCannonBlock {
    VehicleHead head;
    int32_t recoil;  // the unit rule "recoil": how far the top slides back per tick of fire delay
    WeaponTurret turret;
    PjtThrower weapon0;
    // Aligned as the block is, so that it ends the block: the frame finds it in the last 256 bytes.
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(CruiserCannonBlock, directory) + kVehicleDirectorySize == sizeof(CruiserCannonBlock));

// The saved form: the vehicle head, the turret and the gun, in the order SETITFCDATA copies them.
constexpr size_t kCruiserCannonSavedTurret = kVehicleSavedSize;
constexpr size_t kCruiserCannonSavedWeapon0 = kCruiserCannonSavedTurret + kTurretSavedSize;
constexpr size_t kCruiserCannonSavedSize = kCruiserCannonSavedWeapon0 + kPjtThrowerSavedSize;

uintptr_t CruiserCannon_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& CruiserCannon_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* CruiserCannon_checkSaved(const uint8_t* block, size_t size);
