// The two six-wheeled rocket launchers, EMALauncher (the E.M.A.'s) and GALauncher (the G.A.'s): one
// vehicle built twice under two names. Its body "body" carries the launcher turret "top" with its
// elevating "gun" and six wheels, the front pair steering. Its one weapon fires at the lock target; each
// shot pushes the vehicle back, and the body rocks about the turret's cross axis along the recoil curve
// of the type's table "<type>\recoil". It drives on wheels, lights its way with front and rear lights,
// shows the player's sensor beam, and leaves a wreck when it dies.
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

// A launcher's type data block: the common head, the recoil and the rocking, the modules, the object
// directory last.
struct LauncherBlock {
    VehicleHead head;
    int32_t recoil;     // unit rule "recoil": how far the turret slides back after a shot
    int32_t restValid;  // restOrient holds the body's orientation before last tick's rocking
    int32_t restOrient[9];
    uint8_t recoilTable[256];  // the rocking after a shot, 128 = level
    int32_t push[3];           // the push back of the last shot (x and z; 16.16 scaled by 256)
    SensorTip sensor;
    UnitLighting lighting;
    WeaponTurret turret;
    WheelDrive drive;
    PjtThrower weapon0;
    char directory[kVehicleDirectorySize];
};

// The parts in their slots: the turret, its gun, then the wheels front, middle and back, right and left.
enum LauncherPart : int {
    kLauncherTop = 0,
    kLauncherGun,
    kLauncherFrWheel,
    kLauncherFlWheel,
    kLauncherMrWheel,
    kLauncherMlWheel,
    kLauncherBrWheel,
    kLauncherBlWheel,
    kLauncherParts
};

// The entry of the recoil table for the gun's fire-delay counter: the ticks since the shot, scaled by
// 2^(k+1), held within the table whatever the counter holds.
int LauncherRecoilIndex(int32_t fireDelay, int32_t counter, int k);
// One tick's push back: what moves the body (push >> (8 - k)), and the push decayed (x 980 >> 10, a
// negative one raised by 1, so that it reaches exactly 0 from either side).
int32_t LauncherPushStep(int32_t push, int k);
int32_t LauncherPushDecay(int32_t push);
// The rocking: each row of the body's orientation turned by angle (16.16 radians) about the top's cross
// axis (its first row).
void LauncherRock(construct* con, const construct* top, int32_t angle);

uintptr_t EMALauncher_itfc(construct* con, ItfcMethod method, uintptr_t arg);
uintptr_t GALauncher_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// A launcher's saved form: the head, the recoil, then the lighting, the turret, the wheel drive and the
// launcher.
const VehicleForm& EMALauncher_form();
const VehicleForm& GALauncher_form();
// The check of a saved form of size bytes: null when SETITFCDATA may take it over, else why not.
const char* EMALauncher_checkSaved(const uint8_t* block, size_t size);
const char* GALauncher_checkSaved(const uint8_t* block, size_t size);
