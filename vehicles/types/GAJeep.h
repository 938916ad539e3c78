// GAJeep: the G.A.'s four-wheeled jeep. Its body "body" carries the turret "top", which both turns and
// elevates and carries the one gun, and four sprung wheels, each hanging from its own suspension part;
// the front pair steers, the rear pair steers half as far the other way. It drives on wheels, fires one
// projectile thrower, lights its way with one lamp (the body's billboards follow it), shows the player's
// sensor beam, and leaves a wreck when it dies.
#pragma once

#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/SensorTip.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/modules/WheelDrive.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The G.A. jeep's type data block: the common head, the modules, the object directory last.
struct GAJeepBlock {
    VehicleHead head;
    UnitLighting lighting;
    WeaponTurret turret;
    WheelDrive drive;
    SensorTip sensor;
    PjtThrower weapon0;
    char directory[kVehicleDirectorySize];
};

// The parts in their slots: the turret, then suspension and wheel for each corner (front right, front
// left, back right, back left).
enum GAJeepPart : int { kGAJeepTop = 0, kGAJeepFrSusp, kGAJeepFrWheel, kGAJeepFlSusp, kGAJeepFlWheel,
                        kGAJeepBrSusp, kGAJeepBrWheel, kGAJeepBlSusp, kGAJeepBlWheel, kGAJeepParts };

// The rear suspensions' yaw for a steering angle: they turn half as far the other way (an arithmetic
// shift, so an odd negative angle turns them one step further).
constexpr int32_t GAJeepRearSteer(int32_t steer) { return -kQuarterTurn - (steer >> 1); }

uintptr_t GAJeep_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The G.A. jeep's saved form: the head, then the lighting, the turret, the wheel drive and the gun.
const VehicleForm& GAJeep_form();
// The check of a saved form of size bytes: null when SETITFCDATA may take it over, else why not.
const char* GAJeep_checkSaved(const uint8_t* block, size_t size);
