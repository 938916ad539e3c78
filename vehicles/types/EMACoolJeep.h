// EMACoolJeep: the E.M.A.'s four-wheeled jeep with two weapons on its turret. Its body "body" carries the
// turret "top", the elevating "gun" on the top, and four wheels, the front pair steering; a folder that
// holds "frsusp" gives each wheel a suspension part of its own to hang from. The gun fires the first
// weapon by the first fire key and the guided second weapon by the second, at the lock target and only
// while the lock is complete. It drives on wheels, lights its way with front and rear lights, shows the
// player's sensor beam from the gun, and leaves a wreck when it dies.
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

// The cool jeep's type data block: the common head, the suspension flag, the modules, the object
// directory last.
struct EMACoolJeepBlock {
    VehicleHead head;
    uint32_t suspension;  // 1 when the object directory holds "frsusp": the wheels hang from their struts
    PjtThrower weapon0;   // on the gun, by the first fire key
    PjtThrower weapon1;   // on the gun, by the second fire key, at the completed lock
    UnitLighting lighting;
    WeaponTurret turret;
    WheelDrive drive;
    SensorTip sensor;
    char directory[kVehicleDirectorySize];
};

// The parts in their slots: the top and its gun, then the wheels front right, front left, back right,
// back left; with suspension each wheel follows its own strut ("frsusp", "frwheel", "flsusp", ...).
constexpr int kCoolJeepTop = 0;
constexpr int kCoolJeepGun = 1;
constexpr int kCoolJeepPlainParts = 6;
constexpr int kCoolJeepSprungParts = 10;
// The slot of wheel n (0 front right, 1 front left, 2 back right, 3 back left), and of its strut.
constexpr int CoolJeepWheelSlot(bool suspension, int n) {
    return suspension ? 3 + 2 * n : 2 + n;
}
constexpr int CoolJeepStrutSlot(int n) {
    return 2 + 2 * n;
}

uintptr_t EMACoolJeep_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The cool jeep's saved form: the head, then the lighting, the turret, the wheel drive and both weapons.
const VehicleForm& EMACoolJeep_form();
// The check of a saved form of size bytes: null when SETITFCDATA may take it over, else why not.
const char* EMACoolJeep_checkSaved(const uint8_t* block, size_t size);
