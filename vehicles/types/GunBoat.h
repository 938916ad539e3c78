// GunBoat: a hull on the boat drive with a turret "top" carrying "barrels" and one projectile thrower on
// the barrels; the turret slides back along its own axis when it fires. No cockpit model, no shadow, no
// lights, no sensor tip, no stealth mode. It leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/BoatDrive.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The gun boat's type data block: the common head, the modules, the recoil, the object directory last.
struct GunBoatBlock {
    VehicleHead head;
    BoatDrive drive;
    WeaponTurret turret;
    PjtThrower weapon0;
    int32_t recoil;  // the unit rule "recoil": how far the turret slides back per tick of fire delay
    // Aligned as the block is, so that it ends the block: the frame finds it in the last 256 bytes.
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(GunBoatBlock, directory) + kVehicleDirectorySize == sizeof(GunBoatBlock));

// The gun boat's saved form: the vehicle head, then the boat drive (what SETITFCDATA copies).
constexpr size_t kGunBoatSavedDrive = kVehicleSavedSize;
constexpr size_t kGunBoatSavedSize = kGunBoatSavedDrive + kBoatDriveSavedSize;

uintptr_t GunBoat_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& GunBoat_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* GunBoat_checkSaved(const uint8_t* block, size_t size);
