// The hover drive of the two hovercraft types. The hull rides on the points of the first collision prim
// of its model, above the ground or above the water surface, is driven along its forward axis by an
// integer thrust, steers with air flaps that yaw it (and bank it above a minimum speed), loses speed to a
// friction that grows with every point over land, is pushed back from blocked terrain by its box's
// contact corners, and switches its engine off and on through the ground drives' engine-mode ramp. Its
// AI either drives it to the unit's destination or holds it at its weapon's range from a target.
//
// The record begins with the ground-drive block (VehicleModule.h), as every drive's does: the frame
// reaches the engine view, the wake and the rest word through it, and the block's engine-mode ramp and
// power word serve the stealth mode. The block's class word, jolt and "FX_dive" stay unused (the dive is
// the type's own "<prefix>_FX_dive").
//
// Rest: a hovercraft rests once at least four points (every point of a smaller prim) touch their
// support, the thrust is 0, its vertical velocity and its turn are small (as a tracked hull's) and its
// horizontal velocity has run down below one world unit a tick (|x| and |z| below 256). A resting craft
// has its horizontal velocity cleared (a falling one too) and is not moved; a push, a wake, thrust or a
// turn wakes it.
//
// Fixed point: the velocity is in 1/256 world units per tick (the position moves by v >> (8 - k)); the
// thrust moves the velocity by forward x thrust >> (15 - k); angles are 16.16 radians; k is the time shift
// (busy level) of the update.
#pragma once

#include <cstdint>

#include "vehicles/modules/VehicleModule.h"

struct ThreatEntry;

// A hovercraft is held over land by at most this many points for its friction.
constexpr int32_t kHoverMostLandPoints = 4;

struct HoverDrive {
    GroundDriveBlock g;          // construct, wake, rest, engine mode and power, engine sound, ready,
                                 // soundState: the throttle-key flag (THRUST1 or ASCEND held)
    int32_t velocity[3];         // 1/256 world units per tick
    int32_t angles[3];           // roll (-205887..205887), pitch, heading, taken while points are over land
    PendingPush push;            // added to the velocity's x and z (>> 10) at the start of the next update
    int32_t thrust;              // along the forward axis
    int32_t verticalVelocity;    // 1/256 world units per tick
    int32_t thrustConstraint[2]; // "ThrustConstraint": [0] the reverse limit, [1] the forward limit (never 0)
    int32_t acceleration;        // "acceleration": thrust gained or lost per tick
    int32_t turnRate;            // "TurnRate": the most the steering word moves per tick
    int32_t horizontalSpeed;     // length of the unit's x, z velocity (world units per tick)
    int32_t rollSpeedMin;        // "RollSpeedMin": above this speed the flaps bank the hull
    int32_t contacts;            // prim points touching their support in the last update
    int32_t landCount;           // of them over land (0..4)
    int32_t accessType;          // "AccessType"
    uint32_t blockedMask;        // terrain flags the access type may not enter
    uint8_t blockTest;           // 1: blocked terrain under a contact corner pushes the hull back (1 at init)
    float basicFriction;         // "BasicFriction": velocity factor per tick over water
    float shoreFrictionInc;      // "ShoreFrictionInc": taken off the factor for every point over land
    int32_t flap;                // flap angle: negative turns toward +x (right), positive toward -x
    int32_t maxFlapLock;         // "MaxFlapLock"
    int32_t flapRecenterRate;    // "FlapRecenterRate": per tick
    int32_t torqueFactor;        // "TorqueFactor": turn per unit of speed and flap
    int32_t* shoreStates;        // one per prim point: 1 above the water line ("shore state0")
    int32_t shoreCount;
    int32_t wantedThrust;        // AI
    int32_t wantedTurn;          // AI: the flap angle it steers toward
    uint8_t onTarget;            // AI: the goal lies ahead within its size (attack steering)
};

// From PLACE: fatal without a collision prim in the model's first level of detail ("Error(HoverDrive_init):
// I want 1 prim for scape collision checking") or with an empty one ("Error(HoverDrive_init): prim has no
// points"); reads "ThrustConstraint" (a forward limit of 0, by which the engine sound divides, is fatal,
// naming the rule), "acceleration", "TurnRate", "RollSpeedMin", "SpeedConstraint", "AccessType",
// "BasicFriction", "ShoreFrictionInc", "MaxFlapLock", "FlapRecenterRate" and "TorqueFactor" through
// NamedUnitRule; allocates the shore states; engine power 100; starts the engine sound from outside.
// enginePowerWord (may be null) receives the engine power each update.
void HoverDrive_init(HoverDrive* d, construct* con, int32_t* enginePowerWord);
// From UNPLACE and the unit's death: stops the sound and frees the shore states; a second call does nothing.
void HoverDrive_release(HoverDrive* d);
void HoverDrive_startSound(HoverDrive* d);
void HoverDrive_stopSound(HoverDrive* d);
// From TICK's hit handling: a pending push of the vector (its x and z >> 10 go to the velocity).
void HoverDrive_push(HoverDrive* d, const int32_t vec[3]);
// GROUNDCHANGED: the next update does not rest.
void HoverDrive_wake(HoverDrive* d);
// The stealth mode: set runs the engine power down, cleared up again.
void HoverDrive_setMode(HoverDrive* d, int mode);
// One update of 2^k ticks from TICK: axis is the chassis axis of the control record, steer the unit's
// smoothed steering word, rec the unit record (its velocity, direct drive and last position), control the
// control record (the engine mode may change its thrust keys).
void HoverDrive_update(HoverDrive* d, int16_t axis, int16_t* steer, UnitShare* rec, int k, ControlInput* control);
// From STEERAI: the thrust keys and the chassis axis toward the unit's pending destination (arrival posts
// message 10 to the clan); without one the craft slows to a stop and straightens its flaps.
void HoverDrive_steerAI(HoverDrive* d, ControlInput* control, UnitShare* rec, int k);
// From STEERAI while fighting: toward the target (its aim record: point, distance, direction) or, without
// one, the unit's alert point, holding the craft at range from it: closing in from beyond, turning on the
// spot within the last 20000, backing off when nearer than range - 20000.
void HoverDrive_attack(HoverDrive* d, ControlInput* control, UnitShare* rec, int k, const ThreatEntry* aim,
                       int32_t range);
// From SETITFCDATA: copies the state and the rule values (not the construct, ready, wake, the power word's
// address, the shore states or the sounds) and reconciles the engine sound.
void HoverDrive_copy(HoverDrive* d, const HoverDrive* src);
// From UPDATEAIUNIT: the top speed ("SpeedConstraint" value 1), 0 and the mobility flag 1.
void HoverDrive_status(const HoverDrive* d, AIUnitRecord* ai);

// The support of a prim point: the ground, raised to the water surface less the clearance where the
// water stands higher (a quadrant without water keeps the ground).
int32_t HoverSupport(int32_t ground, int32_t x, int32_t z, int32_t clearance);
