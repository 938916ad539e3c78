// EMAManticor: the E.M.A.'s six-wheeled gun carrier. Its body "body" carries the turret "top" with its
// elevating "barrel" (whose billboard "acquire" shines while the AI holds a target), two stabiliser flaps
// "rflap" and "lflap" that open while the carrier stands or reverses and close while it drives forward,
// and six wheels, each hanging from its own suspension part: the front pair steers, the rear pair steers
// the other way. Each shot shakes the view of a camera nearby, pushes the carrier back, slides the top
// back and rocks the body along the recoil curve of the table "EMAManticor\recoil". It lights its way
// with front and rear lights, shows the player's sensor beam from the barrel, and leaves a wreck.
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

// The carrier's type data block: the common head, the acquire light, the recoil and the rocking, the
// flaps, the modules, the object directory last.
struct EMAManticorBlock {
    VehicleHead head;
    int32_t* acquireLight;  // level word of the barrel's "acquire"
    int32_t recoil;         // unit rule "recoil": how far the top slides back after a shot
    int32_t restValid;      // restOrient holds the body's orientation before last tick's rocking
    int32_t restOrient[9];
    int32_t rockedOrient[9];   // the body's orientation after the rocking, kept each tick
    uint8_t recoilTable[256];  // the rocking after a shot, 128 = level
    int32_t push[3];           // the push back of the last shot (x and z)
    int32_t flapBase[2];       // right and left flap's closed angle (16.16 radians)
    int32_t flapRate;          // the flaps' turn this tick: opening (+) or closing (-)
    int32_t flapAngle;         // how far the flaps stand open: 0 to kManticorFlapOpen
    UnitLighting lighting;
    WeaponTurret turret;
    WheelDrive drive;
    SensorTip sensor;
    PjtThrower weapon0;
    char directory[kVehicleDirectorySize];
};

// The parts in their slots: the top, its barrel, the two flaps, then suspension and wheel for each of the
// six corners (front, middle, back; right before left).
enum ManticorPart : int {
    kManticorTop = 0,
    kManticorBarrel,
    kManticorRFlap,
    kManticorLFlap,
    kManticorFirstSusp,
    kManticorParts = kManticorFirstSusp + 12
};
constexpr int ManticorStrutSlot(int n) {
    return kManticorFirstSusp + 2 * n;
}
constexpr int ManticorWheelSlot(int n) {
    return kManticorFirstSusp + 2 * n + 1;
}

// The flaps stand fully open at an eighth of a turn; they move 200 a tick (scaled by 2^k).
constexpr int32_t kManticorFlapOpen = 51471;
constexpr int32_t kManticorFlapStep = 200;
// The flaps' closed angles: a quarter turn less and more 4000.
constexpr int32_t kManticorRightFlapBase = kQuarterTurn - 4000;
constexpr int32_t kManticorLeftFlapBase = kQuarterTurn + 4000;

// One tick of the flaps: closing while the carrier drives forward (speed above 0), opening otherwise,
// stopped (rate 0) at either end.
void ManticorFlapStep(int32_t* angle, int32_t* rate, int32_t speed, int k);
// The yaw of a wheel's part for the steering angle: the front pair (n 0, 1) with it, the middle pair
// straight, the rear pair (n 4, 5) against it.
constexpr int32_t ManticorWheelYaw(int n, int32_t steer) {
    return n < 2 ? steer - kQuarterTurn : n < 4 ? -kQuarterTurn : -kQuarterTurn - steer;
}

uintptr_t EMAManticor_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The carrier's saved form: the head, its own words (recoil, the flaps' bases, rate and angle), then the
// lighting, the turret, the wheel drive and the gun.
const VehicleForm& EMAManticor_form();
// The check of a saved form of size bytes: null when SETITFCDATA may take it over, else why not.
const char* EMAManticor_checkSaved(const uint8_t* block, size_t size);
