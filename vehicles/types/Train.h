// Train: a scenery vehicle that stands until a mission starts it (SETMODE with bit 0, the day event
// SWITCHON), then runs straight along the world axis nearest its heading at the constant speed of its rule
// "speed", from one bound of its clan's area to the other, and stops there. No drive, steering, turret,
// weapons, lights or sensor; it takes no control input and never dies (hits wear its state down, nothing
// happens at 0) and leaves no wreck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "platform/Sound.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The train's type data block: the common head, its sounds and run, the object directory last.
struct TrainBlock {
    VehicleHead head;
    SoundDesc engineSound;  // "FX_engine": loops while the train runs
    SoundDesc crashSound;   // "FX_crash"
    int32_t velocity[3];    // per TICK: one of x and z is the rule "speed" (signed), the rest 0
    int32_t running;        // 1 from the start until the far bound
    // Aligned as the block is, so that it ends the block: the frame finds it in the last 256 bytes.
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(TrainBlock, directory) + kVehicleDirectorySize == sizeof(TrainBlock));

// The saved form: the vehicle head, the velocity and the running flag.
constexpr size_t kTrainSavedOwn = kVehicleSavedSize;
constexpr size_t kTrainSavedSize = kTrainSavedOwn + 16;

uintptr_t Train_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& Train_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* Train_checkSaved(const uint8_t* block, size_t size);
// The velocity of a train of that speed facing along the forward row (f.x, f.z): along x when |f.z| < |f.x|
// (negated for f.x <= 0), else along z (the diagonal included; negated for f.z <= 0).
void TrainVelocity(int32_t fx, int32_t fz, int32_t speed, int32_t velocity[3]);
// Whether a train at pos with that velocity still runs within the area (x min, x max, z min, z max).
bool TrainRuns(const int32_t pos[3], const int32_t velocity[3], const int32_t area[4]);
