// GAMech: the G.A.'s two-legged walker. The walking drive sets the backbone, hip, legs and feet; the type
// turns the head (the turret, yaw and pitch) with the fixed "gun" on it (weapon 0, a projectile thrower
// with two muzzle flashes), unfolds the jointed arm "barm" - "uarm" - "ugun" while the beam cannon on its
// end (weapon 1) is active, and spreads the three toes of each foot. It has the cockpit model, the sensor
// beam and the stealth mode, no lights, and leaves a wreck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "platform/Sound.h"
#include "vehicles/modules/BeamCannon.h"
#include "vehicles/modules/MechDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/SensorTip.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The parts, in the order they are appended.
enum GAMechPart : int {
    kMechBackbone, kMechHipbone, kMechURLeg, kMechBRLeg, kMechRFoot, kMechRFootRToe, kMechRFootLToe, kMechRFootBToe,
    kMechULLeg, kMechBLLeg, kMechLFoot, kMechLFootRToe, kMechLFootLToe, kMechLFootBToe, kMechHead, kMechGun, kMechBArm,
    kMechUArm, kMechUGun, kGAMechParts
};

constexpr int32_t kMechArmFolded = 0;
constexpr int32_t kMechArmUnfolded = 255;
constexpr int32_t kMechArmRate = 10;
constexpr int32_t kMechToeSplay = 35600;

struct GAMechBlock {
    VehicleHead head;
    int32_t* muzzleFlash[2];  // level words of the gun's "muzzle1" and "muzzle2"
    int32_t gunPitch;         // 16.16 radians; a quarter turn (level) from PLACE
    int32_t armAngles[3];     // lower arm, upper arm, upper gun: derived from the extension
    int32_t toeSplay;         // 16.16 radians
    int32_t armExtension;     // 0 folded .. 255 unfolded
    int32_t armRate;          // +10, -10 or 0 per tick
    SensorTip sensor;
    WeaponTurret turret;
    MechDrive drive;
    PjtThrower weapon0;  // the gun
    BeamCannon weapon1;  // on the upper gun
    SoundDesc elevateSound;  // "<prefix>_FX_UpperGun_elevate"
    char directory[kVehicleDirectorySize];
};

uintptr_t GAMech_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head; the gun pitch, the arm's angles, the toe splay, the arm's extension and rate;
// the turret, the walking drive, the gun and the beam cannon.
const VehicleForm& GAMech_form();
const char* GAMech_checkSaved(const uint8_t* block, size_t size);
// One tick of the arm (the beam cannon's state, the time shift): moves toward unfolded while the beam is
// armed, warming or firing, else toward folded; the elevate sound starts with each new movement.
void GAMech_arm(GAMechBlock* b, int32_t beamState, int k);
