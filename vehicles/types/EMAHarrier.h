// EMAHarrier: the E.M.A.'s VTOL jet. Its body "body" (with the billboard "frontjet") carries the right and
// left turbines "rturbine" and "lturbine", each with a "jet" and a "halo" billboard, tilted with the
// thrust and the bank; it flies on the flight drive, fires a gun and a lock weapon from the body, is
// slewed by hits, and leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/types/FlyFrame.h"

struct construct;

struct EMAHarrierBlock {
    FlyerBlock fly;
    char directory[kVehicleDirectorySize];
};

uintptr_t EMAHarrier_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& EMAHarrier_form();
const char* EMAHarrier_checkSaved(const uint8_t* block, size_t size);
