// The walking drive of the two-legged mech. The body moves along its forward axis at the walking speed;
// the two feet are parts of their own that stand on the ground. A foot that falls behind the body (or,
// walking backwards, ahead of it) by more than the lift amount steps: it is carried along five 256-byte
// paths indexed by the step phase (forward travel, lift, the chassis' bob and roll, the toes), lands with
// a slam, a camera shake and a footprint, and then the other foot may step. Each leg is posed from hip to
// foot as a two-bone triangle; the body crouches when a leg cannot reach. Feet that lose the ground fall
// together and the body dips as they recover. Steering, the stealth engine run-down and the AI's steering
// follow the wheeled drive.
//
// The record begins with the ground-drive block (VehicleModule.h) so that the vehicle frame reaches its
// engine view and construct as it reaches every drive; the mech has no engine samples ("<prefix>_FX_engine"
// rules are not given), and uses the block's construct, engine power, mode and "SpeedConstraint".
//
// Fixed point: the body moves by forward x speed >> (23 - k); angles are 16.16 radians; k is the time
// shift, which the drive takes from the unit's busy level.
#pragma once

#include <cstdint>

#include "platform/Sound.h"
#include "vehicles/modules/VehicleModule.h"

struct ConstructPool;
struct ThreatEntry;

constexpr int kMechStepSpeeds = 8;      // "StepSpeeds" values used
constexpr int kMechPathSize = 256;
constexpr int32_t kMechStepCount = 256;  // a step or a recovery counts down from it
constexpr int32_t kMechMaxDip = 3000;
constexpr int32_t kMechDipStep = 100;
constexpr int32_t kMechProbe = 2000;     // the ground probes' distance from a foot
constexpr int32_t kMechRoughGround = 1600;
constexpr int32_t kMechShakeRange = 160000;

// The parts the drive poses, in the order MechDrive_init takes them.
enum MechPart : int {
    kMechTorso, kMechChassis, kMechRightFoot, kMechLeftFoot, kMechRightUpper, kMechLeftUpper, kMechRightLower,
    kMechLeftLower, kMechPartCount
};

// Foot states.
enum : int32_t { kFootStanding = 0, kFootStepping = 1, kFootLanding = 2, kFootFalling = 3, kFootRecovering = 4 };

// The five paths.
enum MechPath : int { kPathFootX, kPathFootY, kPathChassisY, kPathChassisRoll, kPathToe, kMechPathCount };

// The pose angle words (16.16 radians, a quarter turn each when level): the hip and knee of either leg,
// the torso's pitch and the chassis' roll; [right, left] where there are two.
enum MechAngle : int { kAngleHip, kAngleKnee = 2, kAngleTorso = 4, kAngleChassisRoll, kMechAngleCount };

struct MechDrive {
    GroundDriveBlock g;           // construct (the body), engine power and mode, "SpeedConstraint", view
    construct* parts[kMechPartCount];
    int32_t heading;              // 16.16 radians in 0..a full turn; the body's yaw
    int32_t angles[kMechAngleCount];
    int32_t dip;                  // how far the body has crouched, 0..3000
    int32_t centreHeight;         // "CentreHeight": the body above the mean foot height
    int32_t speed;                // signed walking speed
    int32_t targetSpeed;          // what the keys ask for
    int32_t verticalVelocity;     // of both feet while they fall
    int32_t acceleration[2];      // "acceleration": [0] gain, [1] loss per tick
    int32_t turnRate;             // "TurnRate": the most the steering word moves per tick
    int32_t stepSpeedCount;       // "StepSpeeds": how many thresholds (at most 8)
    int32_t stepSpeeds[kMechStepSpeeds];
    int32_t footState[2];         // right, left
    int32_t stepCounter;          // 256 at the start of a step or a recovery, counted down
    int32_t groundCheck;          // updates since the rough-ground check
    int32_t footHeight;           // "FootHeight": the foot's point above the ground
    int32_t clift, cslam;         // "Clift", "Cslam": where a foot lifts and lands along the body
    int32_t footGround[2];        // the ground under each foot plus FootHeight
    int32_t stepStart[3];         // the stepping foot's offset in the body's frame when the step began
    int32_t stepPivot[3];         // the planted foot's position when the step began
    int32_t footOrient[2][9];     // the body's orientation when each foot last landed
    uint8_t paths[kMechPathCount][kMechPathSize];
    int32_t lastGround[2];        // the ground under each foot at the last rough-ground check
    int32_t groundChange[2];      // its change since the check before
    int32_t accessType;           // "AccessType"
    uint32_t blockedMask;
    ConstructPool* markPool;      // the footprints ("trails <serial>"), or null
    construct* lastMark[2];       // each foot's last footprint
    int32_t aiSpeed;              // AI: the desired speed (GETTHROTTLE)
    int32_t toeAngle[2];          // the toes' pitch (toepath while stepping), a quarter turn standing
    int32_t backToeAngle[2];
    int32_t feet[2][3];           // where the feet stood after the last update (what a saved game keeps)
    SoundDesc footLift, footSlam, footLiftInternal, footSlamInternal;
};

// From PLACE: parts in the MechPart order; places each foot at the unit's position plus "RightFootInit" /
// "LeftFootInit" (turned by the unit's orientation) on the ground plus "FootHeight"; reads "acceleration",
// "SpeedConstraint", "TurnRate", "StepSpeeds", "FootHeight", "Clift", "Cslam", "CentreHeight" and
// "AccessType" (all required); loads the five paths from the folder "mech" under the animation-tables root
// (a missing, longer or shorter file is fatal); makes the footprint pool from the trail owner's folder
// (none for a null folder); sound on.
void MechDrive_init(MechDrive* d, construct* unit, construct* const parts[kMechPartCount], int32_t* enginePowerWord,
                    const char* trailFolder);
// From UNPLACE and the death: sound off; destroys the footprints and their pool.
void MechDrive_release(MechDrive* d);
void MechDrive_startSound(MechDrive* d);
void MechDrive_stopSound(MechDrive* d);
// Moves both feet by dx, dz (a hit's push), refreshes the ground under each and sets a foot that is not
// stepping onto it; MechDrive_groundFeet does the same without moving (GROUNDCHANGED).
void MechDrive_moveFeet(MechDrive* d, int32_t dx, int32_t dz);
void MechDrive_groundFeet(MechDrive* d);
void MechDrive_setMode(MechDrive* d, int mode);
void MechDrive_engineView(MechDrive* d, int internal);
// One update (see the top); the time shift is the unit's busy level.
void MechDrive_update(MechDrive* d, int16_t axis, int16_t* steer, UnitShare* rec, int k, ControlInput* control);
// From STEERAI: the desired speed and the chassis axis from the aim point, else the target to face, else
// the alert point.
void MechDrive_steerAI(MechDrive* d, ControlInput* control, UnitShare* rec, const ThreatEntry* detect, int k);
// From SETITFCDATA: the run-time state of src; the sound follows; the footprints leave the world.
void MechDrive_copy(MechDrive* d, const MechDrive* src);
// From UPDATEAIUNIT: the forward limit / 256, 0 and the mobility flag 1.
void MechDrive_status(const MechDrive* d, AIUnitRecord* ai);

// The two-bone leg: with bone lengths a and b and the hip-to-foot distance c, the knee's inner angle
// less a quarter turn and the angle at the hip between the bone and the line to the foot, 16.16
// radians. The cosines are held to -1..1 (a leg that cannot reach is straight; a foot nearer than the
// bones allow folds it) and c = 0 or a bone of length 0 gives the folded leg, never NaN.
void MechLegAngles(float a, float b, float c, int32_t* knee, int32_t* hip);
// How many "StepSpeeds" thresholds |speed| exceeds.
int32_t MechThresholdsPassed(const MechDrive* d);
// Lift (c = Clift) or slam (c = Cslam) amount at the speed: c x speed / 4096 plus c with that product's
// sign (minus c when the product is 0).
int32_t MechStepAmount(int32_t c, int32_t speed);
