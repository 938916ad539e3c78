// The boat drive of the gun boat and the speed boat. The hull floats at the water level of its map
// quadrant, is driven forward by a thrust value along its forward axis, turns by banking (the steering
// rolls the hull and the roll turns it about the world vertical), pitches with speed, is pushed back from
// the shore by its contact corners and is righted by the centring key. Its AI slot drives toward the
// unit's destination and reports the arrival.
//
// The record begins with the ground-drive block (VehicleModule.h) so that the vehicle frame reaches the
// engine view, the wake and the rest word of every drive the same way; the boat uses the block's
// construct, engine sound, ready flag and "SpeedConstraint" and leaves its other fields zero.
//
// Fixed point: the velocity is in 1/256 world units per tick (the position moves by v >> (8 - k)); the
// speed moves the velocity by forward x speed >> (15 - k); angles are 16.16 radians; k is the time shift
// (busy level) of the update.
#pragma once

#include <cstdint>

#include "vehicles/modules/VehicleModule.h"

struct BoatDrive {
    GroundDriveBlock g;          // construct, engine sound, ready, "SpeedConstraint" ([1] the top speed)
    int32_t velocity[3];         // 1/256 world units per tick
    int32_t angles[3];           // roll (-205887..205887), pitch, heading of the hull, from the last update
    PendingPush push;            // added to the velocity (>> 10) at the start of the next update
    int32_t speed;               // the thrust along the forward axis
    int32_t rollConstraint[2];   // "RollConstraint": height difference across the hull, [0] low, [1] high
    int32_t maxThrust;           // "MaxThrust": the throttle stops adding at it (never 0)
    int32_t acceleration;        // "acceleration": thrust gained or lost per tick
    int32_t turnRate;            // "TurnRate": turn per unit of bank
    int32_t horizontalSpeed;     // length of the unit's x, z velocity, stored each update
    uint8_t righting;            // the centring key rights the hull until the roll is within +-500
    uint8_t centred;             // set with the righting flag by the centring key
    uint8_t blockTest;           // 1: blocked terrain under a contact corner pushes the hull back (1 at init)
    int32_t accessType;          // "AccessType"
    uint32_t blockedMask;        // terrain flags the access type may not enter
    float pitchFactor;           // "PitchFactor": nose lift per unit of speed
    DriveAIState ai;             // destination (the position at init) and the wanted turn
};

// From PLACE: reads "AccessType", "MaxThrust", "acceleration", "TurnRate", "PitchFactor",
// "RollConstraint" (two values) and "SpeedConstraint" (two values) through NamedUnitRule (fatal when
// missing); a "MaxThrust" or a second "RollConstraint" value of 0 (both divide) is fatal, naming the rule.
// Clears velocity, push and flags; the AI destination is the construct's position; starts the engine
// sound from outside.
void BoatDrive_init(BoatDrive* d, construct* con);
// From UNPLACE and the unit's death: stops both engine samples; a second call does nothing.
void BoatDrive_release(BoatDrive* d);
// Plays the sample of the current view and sets the sound-on flag.
void BoatDrive_startSound(BoatDrive* d);
// Frees both samples and clears the sound-on flag.
void BoatDrive_stopSound(BoatDrive* d);
// From TICK's hit handling: a pending push of the vector (the zero vector wakes the drive).
void BoatDrive_push(BoatDrive* d, const int32_t vec[3]);
// VIEWINSIDE (1), VIEWOUTSIDE and VIEWRELEASE (0) on the main viewport.
void BoatDrive_engineView(BoatDrive* d, int view);
// One update of 2^k ticks from TICK: axis is the chassis axis of the control record, steer the unit's
// smoothed steering word, rec the unit record (its velocity), control the control record.
void BoatDrive_update(BoatDrive* d, int16_t axis, int16_t* steer, UnitShare* rec, int k, const ControlInput* control);
// From STEERAI: the thrust keys and the chassis axis of the control record from the unit's destination
// (steer: the unit's current steering word). With no destination pending while the unit has a target the
// boat comes to a stop (wanted speed 0) and keeps its last wanted turn.
void BoatDrive_steerAI(BoatDrive* d, ControlInput* control, int16_t steer, UnitShare* rec);
// From SETITFCDATA: copies the run-time state of src (not the construct, the sounds or "PitchFactor") and
// reconciles the engine sound with it.
void BoatDrive_copy(BoatDrive* d, const BoatDrive* src);
// From UPDATEAIUNIT: the top speed ("SpeedConstraint" value 1), 0 and the mobility flag 1.
void BoatDrive_status(const BoatDrive* d, AIUnitRecord* ai);

// The water surface under (x, z): 8 x the water level of its quadrant; a quadrant without water keeps
// the given height.
int32_t BoatSurfaceHeight(int32_t x, int32_t z, int32_t height);
// The roll limit of an update: the torque with the height difference h (box corner 4 less corner 7)
// against "RollConstraint" (low, high; high never 0).
int32_t BoatRollLimit(int32_t torque, int32_t h, const int32_t rollConstraint[2]);
