// SpeedBoat: an unarmed boat of a single geometry named "SpeedBoat", on the boat drive. No turret, no
// weapon, no lights, no sensor tip, no cockpit model, no stealth mode; it leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/BoatDrive.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

struct SpeedBoatBlock {
    VehicleHead head;  // look[2] is the stored drive axis
    BoatDrive drive;
    // Aligned as the block is, so that it ends the block: the frame finds it in the last 256 bytes.
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(SpeedBoatBlock, directory) + kVehicleDirectorySize == sizeof(SpeedBoatBlock));

// The speed boat's saved form: the vehicle head, then the boat drive.
constexpr size_t kSpeedBoatSavedDrive = kVehicleSavedSize;
constexpr size_t kSpeedBoatSavedSize = kSpeedBoatSavedDrive + kBoatDriveSavedSize;

uintptr_t SpeedBoat_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& SpeedBoat_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* SpeedBoat_checkSaved(const uint8_t* block, size_t size);
