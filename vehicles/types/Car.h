// Car: the civilian car. A body on the car drive with, when its folder has them, a front and a rear axle
// that roll with the wheels; six halos (front lights, rear lights and the flashers), a horn, brakes and a
// crash sound; a companion probe ("Eye") kept ahead of it that tells the drive's AI what blocks the road.
// Unarmed; no turret, lights module, sensor tip or cockpit model. Under the AI it follows its track; a
// player can drive it. It leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "platform/Sound.h"
#include "vehicles/modules/CarDrive.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The halos of the body, in the order of their words in the block.
enum CarHalo : int { kFrontHalo1, kFrontHalo2, kRearHalo1, kRearHalo2, kFlashHalo1, kFlashHalo2, kCarHaloCount };

// The car's type data block: the common head, its own words, the drive, the object directory last.
struct CarBlock {
    VehicleHead head;
    int32_t hasAxles;   // the folder holds "faxis" (and "baxis"): two parts that roll with the wheels
    int32_t flash;      // 0..255: the flashers' level, falling by 10 a tick
    int32_t lastCrash;  // the tick the crash sound last played
    construct* eye;     // the probe ahead
    SoundDesc crashSound, hornSound, brakeSound;  // "FX_crash", "FX_horn", "FX_brakes"
    int32_t* halos[kCarHaloCount];                // level words, null for a halo the body lacks
    CarDrive drive;
    // Aligned as the block is, so that it ends the block: the frame finds it in the last 256 bytes.
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(CarBlock, directory) + kVehicleDirectorySize == sizeof(CarBlock));

// The saved form: the vehicle head, the flash level and the last crash tick, the car drive.
constexpr size_t kCarSavedOwn = kVehicleSavedSize;
constexpr size_t kCarSavedDrive = kCarSavedOwn + 8;
constexpr size_t kCarSavedSize = kCarSavedDrive + kCarDriveSavedSize;

// A crash sound plays at most once in this many ticks (either way round the tick counter).
constexpr int32_t kCarCrashSpacing = 200;

uintptr_t Car_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& Car_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* Car_checkSaved(const uint8_t* block, size_t size);
