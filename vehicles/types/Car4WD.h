// Car4WD: the unarmed off-road car on four, six or eight wheels. Its body "body" rolls on the wheels
// "frwheel", "flwheel", "brwheel" and "blwheel"; a folder that holds "frwheel2" adds a second front pair
// that steers too and a second rear pair ("frwheel2", "flwheel2", "brwheel2", "blwheel2": eight wheels),
// one that holds only "brwheel2" adds a second rear pair ("brwheel2", "blwheel2": six wheels). It drives
// on the wheel drive, lights its way with head lights and two rear lights, which the drive lights while
// it brakes, and leaves a wreck when it dies. No turret, weapon, sensor beam or stealth.
#pragma once

#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WheelDrive.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The car's type data block: the common head, which wheels it has, the modules, the object directory
// last.
struct Car4WDBlock {
    VehicleHead head;
    int32_t secondFront;  // 1 when the object directory holds "frwheel2": eight wheels
    int32_t secondRear;   // 1 when it holds "brwheel2" but not "frwheel2": six wheels
    UnitLighting lighting;
    WheelDrive drive;
    char directory[kVehicleDirectorySize];
};

// The wheels in their slots: front right, front left, back right, back left; then with eight wheels
// "frwheel2", "flwheel2", "brwheel2", "blwheel2", with six "brwheel2", "blwheel2".
constexpr int kCar4WDMaxWheels = 8;
// How many wheels a folder's files give: eight with "frwheel2" (whether or not "brwheel2" is there), six
// with "brwheel2" alone, else four.
constexpr int Car4WDWheelCount(bool frwheel2, bool brwheel2) {
    return frwheel2 ? 8 : brwheel2 ? 6 : 4;
}
// Whether the wheel of a slot steers: the first front pair, and the second with eight wheels.
constexpr bool Car4WDWheelSteers(int wheels, int slot) {
    return slot < 2 || (wheels == 8 && (slot == 4 || slot == 5));
}

uintptr_t Car4WD_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The car's saved form: the head, then the lighting and the wheel drive.
const VehicleForm& Car4WD_form();
// The check of a saved form of size bytes: null when SETITFCDATA may take it over, else why not.
const char* Car4WD_checkSaved(const uint8_t* block, size_t size);
