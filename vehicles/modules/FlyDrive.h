// The flight drive of the hovering aircraft: the VTOL jets and the helicopters. It keeps a velocity
// vector, thrust along the nose, lift along the craft's up axis that cancels gravity, an ascend thrust
// with a rotor or engine power that must spin up first, three smoothed steering states (bank, pitch,
// yaw) fed by the control record's axes, pitch and bank limits, ground and water contact through the
// points of the body's collision patch, the crash response, terrain following for the player, engine
// glow levels, vapour trails from two wing tips (kind 1), the stealth engine shutdown, and an AI slot
// that flies to the unit's aim point at cruising height or to its target at fighting height.
//
// The record begins with the ground-drive block (VehicleModule.h) so that the vehicle frame reaches its
// engine view through it; of the block the drive uses the construct, the mode flag and engine-off
// state, the class word (1, reported by the status), "SpeedConstraint", the engine-power word, power and
// mode factor, the engine sounds and the throttle-key flag (soundState). Jolt, wake, rest, the dive
// sound and the four water words stay zero.
#pragma once

#include <cstdint>

#include "vehicles/modules/VehicleModule.h"

struct ThreatEntry;

constexpr int kFlyLights = 6;          // four thrust glow words, then two lift glow words
constexpr int32_t kFlyContact = 150;   // a collision point closer than this to the ground touches it
constexpr int32_t kFlyCrashSpeed = 256;  // airspeed from which a touch is a crash
constexpr int32_t kFlyFollowHeight = 50000;

// The climb states of the AI's flight.
constexpr int32_t kClimbNormal = 0;
constexpr int32_t kClimbBack = 1;     // climbing back to its height
constexpr int32_t kClimbSettle = 2;   // settling (the countdown runs)

struct FlyDrive {
    GroundDriveBlock g;
    int32_t velocity[3];       // position units x 256 per tick
    int32_t bank, pitch, heading;  // 16.16 radians from the orientation after each update; bank in +-half a turn
    PendingPush push;          // the next update adds the vector >> 10 to the velocity
    int32_t* lights[kFlyLights];
    int32_t thrust;            // forward thrust, 0 .. MaxThrust
    int32_t contacts;          // collision points within 150 of the ground in the last update
    int32_t nearGround;        // 1 when a point was within 5000 of the ground, or on water
    int32_t landed;            // resting on four points with no push and little turning
    int32_t highestGround;     // the highest ground or water under the points in the last update
    int32_t pointCeiling;      // 0x7fffffff: no ceiling under the collision points
    int32_t cruisingHeight;    // "CruisingHeight": the AI's height above ground on its way
    int32_t fightingHeight;    // "FightingHeight": the AI's height above ground in a fight
    int32_t followHeight;      // the player's terrain-following height above ground
    uint8_t ascendHeld;        // the ascend and descend keys in the previous update
    uint8_t descendHeld;
    uint8_t recentreBank;      // level the craft's bank (pitch) until the angle is within 400
    uint8_t recentrePitch;
    int32_t kind;              // 1: vapour trails from the two tips
    int32_t vapourTip[2][3];   // "VapourTip0", "VapourTip1": world units from the body's origin
    int32_t vapourPos[2][3];   // the tips' world positions at the last puff
    int32_t vapourTimer;       // updates until the next puff
    int32_t pitchLimits[2];    // "PitchConstraint": lower, upper (height difference of box corners)
    int32_t rollLimits[2];     // "RollConstraint": lower, upper
    int32_t maxHeight;         // "MaxHeight": above it gravity pulls twice as hard
    int32_t maxThrust;         // "MaxThrust"
    int32_t upThrust;          // "UpThrust": the ascend thrust
    int32_t acceleration;      // "acceleration": thrust gained per tick
    int32_t turnRate;          // "TurnRate": turn of the heading by the bank
    int32_t airspeed;          // length of the unit's horizontal velocity
    int32_t upwardBoost;       // grows by 4 a tick while ascending, up to UpwardPower; falls by 2
    int32_t upwardPower;       // "UpwardPower"
    int32_t power;             // rotor power now; BasePower at init
    int32_t basePower;         // "BasePower": the power at which the ascend thrust works
    int32_t powerRate;         // the power's refill per update; 0 when idle
    int32_t surfaceKind;       // 1 ground, 4 water: of the last collision point tested
    int32_t crashDir[3];       // 1.15: the offset of the point that struck the ground at speed
    uint8_t crashDamage[3];    // the crash's damage record: physical 0, shield = the crash strength, structure 0
    uint8_t crashFlag;         // cleared at a crash
    uint8_t onTarget;          // set by the AI when its target lies ahead inside the aiming window
    int32_t aiDest[3];         // the aim point raised by CruisingHeight; the position at init
    int32_t aiBank, aiPitch;   // wanted by the AI
    int32_t groundHeight;      // the ground under the craft
    int32_t ceilingHeight;     // the upper surface over it, 0x7fffffff without one
    int32_t climbState;        // kClimbNormal, kClimbBack, kClimbSettle
    int32_t climbCountdown;    // updates of settling left
};

// The crash strength of the last update (0 without a crash): the second byte of the crash damage.
inline uint8_t FlyDrive_crashStrength(const FlyDrive* d) { return d->crashDamage[1]; }

// From PLACE: reads "MaxThrust", "acceleration", "UpThrust", "MaxHeight", "TurnRate", "PitchConstraint"
// (two), "RollConstraint" (two), "SpeedConstraint" (two), "UpwardPower", "BasePower", "CruisingHeight",
// "FightingHeight" and, for kind 1, "VapourTip0" and "VapourTip1" (three values each) through
// NamedUnitRule (fatal when missing; numbers truncated); a pitch or bank limit the drive divides by may
// not be 0 (fatal, naming the rule). Stores the six light words (null entries skipped) and the
// engine-power word, and starts the engine sound by view.
void FlyDrive_init(FlyDrive* d, construct* con, int32_t kind, int32_t* light1, int32_t* light2, int32_t* light3,
                   int32_t* light4, int32_t* light5, int32_t* light6, int32_t* enginePowerWord);
// From UNPLACE: FlyDrive_stopSound.
void FlyDrive_release(FlyDrive* d);
// Frees both engine samples when live, clears sound on.
void FlyDrive_stopSound(FlyDrive* d);
// The hits' push: applied (>> 10) by the next update.
void FlyDrive_push(FlyDrive* d, const int32_t vec[3]);
// 1: the internal engine sample plays, 0: the external one.
void FlyDrive_engineView(FlyDrive* d, int internal);
// Stealth: mode 1 runs the engine down (factor -0.9) and levels a craft in the air; mode 0 runs it up
// (+0.9) and refills the power at 2^k per update.
void FlyDrive_setMode(FlyDrive* d, int mode);
// One update of 2^k ticks from TICK: the bank, pitch and yaw axes (the control record's torso horizontal,
// torso vertical and chassis axes), the unit's three state words that smooth them, the unit record, the
// time shift, the control record (its keys may be rewritten) and the engine sound's blend value.
void FlyDrive_update(FlyDrive* d, int16_t bankAxis, int16_t pitchAxis, int16_t yawAxis, int32_t* bankState,
                     int32_t* pitchState, int32_t* yawState, UnitShare* rec, int k, ControlInput* control, int blend);
// From STEERAI: fills the control record toward the aim point (cruising height) or the target (fighting
// height, approaching it to aimDistance) and sets the on-target byte.
void FlyDrive_steerAI(FlyDrive* d, ControlInput* control, const int32_t* bankState, const int32_t* pitchState,
                      UnitShare* rec, int k, const ThreatEntry* detect, int32_t aimDistance);
// From SETITFCDATA: the flight state of src; the engine sound is reconciled with it.
void FlyDrive_copy(FlyDrive* d, const FlyDrive* src);
// From UPDATEAIUNIT: the forward speed limit, 0 and the class word 1.
void FlyDrive_status(FlyDrive* d, AIUnitRecord* ai);
// The height of the craft above the ground under it (GETGAUGES2).
int32_t FlyDrive_heightAboveGround(const FlyDrive* d);
// How far the craft would coast on its present horizontal speed without thrust (world units): the drag
// takes 6/1024 of the speed each tick.
int32_t FlyDrive_coastDistance(const FlyDrive* d);
