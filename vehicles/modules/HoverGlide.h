// The hover glide drive of the hover glider: a craft that floats on an air cushion a set height above
// the ground or the water and is steered as the flight drive steers (thrust along the nose, the three
// smoothed steering states, the pitch and bank limits, contact and crashes through the collision patch,
// the stealth shutdown, glow levels and an AI slot). Instead of a lift that cancels gravity it has the
// cushion: each point of the body's second patch that comes within the cushion height of the surface
// under it pushes the craft up by the lift curve of a 256-byte table ("Viper\cushion" under the animation
// tables' root), scaled by the cushion power that the ascend and descend keys ramp up and down. Without
// power the craft settles on its collision points.
//
// The record begins with the flight drive's record, whose steering, contact and limits it shares (and so
// with the ground-drive block through which the vehicle frame reaches its engine view); of the flight
// record the glider leaves the vapour trails, the heights, the upward boost, the rotor power, the
// recentring flags and the climb state unused (zero).
#pragma once

#include <cstdint>

#include "vehicles/modules/FlyDrive.h"

struct ThreatEntry;

// Entries of the cushion's lift table.
constexpr int kCushionTableSize = 256;
// Airspeed above which a craft off its cushion drops its nose.
constexpr int32_t kCushionNoseDropSpeed = 400;
// Each steering accumulator within this lets the craft land.
constexpr int32_t kHoverLandedTurn = 199;

struct HoverGlide {
    FlyDrive fly;              // the flight state the glider shares (velocity, angles, push, thrust, contacts, ...)
    int32_t accessType;        // "AccessType"
    uint32_t blockedMask;      // the terrain kinds the access type may not cross
    int32_t cushionHeight;     // "CushionHeight": how far above the surface the cushion reaches (never 0)
    int32_t cushionThrust;     // "CushionThrust": the lift of a table entry at full power
    int32_t lastLift;          // the lift of the last cushion point in the last update
    int32_t cushionContacts;   // cushion points within the cushion height in the last update
    float speedDampY;          // "SpeedDamp_y": per-tick factor of the vertical velocity in the air
    float speedDampXZ;         // "SpeedDamp_xz": per-tick factor of the horizontal velocity
    float speedDampGround;     // "SpeedDamp_ground": per-tick factor while touching the ground
    int32_t cushionPower;      // 0 .. basePower
    int32_t basePower;         // "BasePower": the full cushion power (never 0)
    int32_t powerRate;         // +1 while the power rises, -1 while it falls, 0 at rest
    uint8_t cushion[kCushionTableSize];  // the lift curve by depth in the cushion (0 at its top edge)
};

// From PLACE: the body's first detail must have two patches, [0] for collision and [1] for the cushion
// (fatal otherwise). Reads "AccessType", "MaxThrust", "acceleration", "CushionThrust", "CushionHeight",
// the three "SpeedDamp" rules, "TurnRate", "PitchConstraint" (two), "RollConstraint" (two),
// "SpeedConstraint" (two) and "BasePower" through NamedUnitRule (fatal when missing); a zero
// "CushionHeight", "BasePower" or limit is fatal naming the rule. Loads the cushion table (fatal when
// missing or not 256 bytes long), stores the six light words and the engine-power word, starts the
// engine sound by view.
void HoverGlide_init(HoverGlide* d, construct* con, int32_t* light1, int32_t* light2, int32_t* light3,
                     int32_t* light4, int32_t* light5, int32_t* light6, int32_t* enginePowerWord);
// From UNPLACE: the engine sound stops.
void HoverGlide_release(HoverGlide* d);
void HoverGlide_stopSound(HoverGlide* d);
// The hits' push: applied (>> 10) by the next update.
void HoverGlide_push(HoverGlide* d, const int32_t vec[3]);
// Stealth: mode 1 runs the engine down (the craft sinks off its cushion), mode 0 runs it up; at full
// engine power the craft lifts off again.
void HoverGlide_setMode(HoverGlide* d, int mode);
// One update of 2^k ticks from TICK, with the arguments of FlyDrive_update.
void HoverGlide_update(HoverGlide* d, int16_t bankAxis, int16_t pitchAxis, int16_t yawAxis, int32_t* bankState,
                       int32_t* pitchState, int32_t* yawState, UnitShare* rec, int k, ControlInput* control,
                       int blend);
// From STEERAI: fills the control record toward the aim point itself or the target (approaching it to
// aimDistance) and sets the on-target byte; no ascend or descend key, no climbing.
void HoverGlide_steerAI(HoverGlide* d, ControlInput* control, const int32_t* bankState, const int32_t* pitchState,
                        UnitShare* rec, int k, const ThreatEntry* detect, int32_t aimDistance);
// From SETITFCDATA: the glide state of src; the engine sound is reconciled with it.
void HoverGlide_copy(HoverGlide* d, const HoverGlide* src);
// From UPDATEAIUNIT: the forward speed limit, 0 and 1 (turns to face).
void HoverGlide_status(HoverGlide* d, AIUnitRecord* ai);
// The height of the craft above the surface under it (GETGAUGES2).
int32_t HoverGlide_heightAboveGround(const HoverGlide* d);
