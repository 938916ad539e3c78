// The car drive of the civilian car: a kinematic car that keeps level and stays on the ground, turns by
// its front-wheel angle in proportion to its speed, is shoved sideways and spun by collisions, and, under
// the AI, drives along its track (a band of the map along x given by a mission rule "car_trackarea_<n>")
// from one end of its clan's area to the other, honking and flashing at armed units that block it,
// stopping for unarmed ones and reversing out of dead ends.
//
// The record begins with the ground-drive block (VehicleModule.h) so that the vehicle frame reaches the
// engine view and the engine sound the same way as every drive; the car uses the block's construct,
// engine sound, ready flag and "SpeedConstraint" ([0] the reverse speed, [1] the cruising speed drawn for
// its track) and leaves its other fields zero.
//
// Fixed point: the speed moves the car along its forward axis by forward x speed >> (15 - k); the sideways
// velocity is in 1/256 world units per tick; angles are 16.16 radians; k is the time shift (busy level).
#pragma once

#include <cstdint>

#include "vehicles/modules/VehicleModule.h"

struct ControlInput;

// The AI's state of the car drive.
struct CarDriveAI {
    int32_t wantedSpeed;     // the target speed (GETHEADING answers it)
    int32_t wantedTurn;      // the wheel angle wanted
    uint8_t reverseAttempts; // forward and reverse changes made within 60000 of the goal
    uint8_t forward;         // the car is in forward mode
    int32_t reverseTimer;    // ticks of backing up left
    uint8_t blocked;         // the last call found the road blocked
};

struct CarDrive {
    GroundDriveBlock g;          // construct, engine sound, ready, "SpeedConstraint" (reverse, cruising)
    int32_t heading;             // 0..411774
    int32_t wheelAngle;          // the front wheels' angle, within +-"MaxWheelLock"
    int32_t speed;               // along the forward axis
    int32_t acceleration[2];     // "acceleration": forward step, braking step per tick
    int32_t maxWheelLock;        // "MaxWheelLock"
    int32_t wheelRecenterRate;   // "WheelRecenterRate": the wheels' return per tick
    int32_t torqueFactor;        // "TorqueFactor": turn per wheel angle and speed
    int32_t turnRate;            // "TurnRate": the steering word's step per tick
    int32_t velocity[3];         // sideways velocity from shoves, 1/256 world units per tick
    int32_t yawImpulse;          // spin from a collision, decays by impulseDecay / 1024 per update
    int32_t impulseDecay;        // 910
    float damping;               // 0.985 per tick on the sideways velocity
    PendingPush push;            // a shove, added (>> 10) at the start of the next update
    int32_t contacts;            // probe corners within 500 of the ground at the last update
    int32_t accessType;          // "AccessType"
    uint32_t blockedMask;        // terrain flags the access type may not enter
    int32_t spin;                // the wheels' roll angle, 0..411774
    int32_t trackStart, trackEnd;  // the track's z bounds (16.16)
    uint8_t eastWest;            // the car drives toward the lower x bound
    int32_t hornCounter, lightsCounter;  // -1: off
    int32_t hornLength, lightsLength;
    CarDriveAI ai;
};

// The largest shove a hit hands the drive along x or z: the hitter's impact byte (at most 255) times 256
// over the car's own "impactphysical" (at least 1, PLACE refuses less), along a direction of length 32768.
constexpr int32_t kCarMostPush = 255 * 256 * 32768;
// The most sideways velocity shoves build up: one of the largest shoves (>> 10) in every update against the
// damping of 0.985 a tick settles at 0.985 / 0.015 (under 66) times that shove.
constexpr int32_t kCarMostVelocity = 66 * (kCarMostPush >> 10);

// The track of a car at z (16.16): the first of the mission rules "car_trackarea_0" to "car_trackarea_99"
// that exists and whose values 2 and 3 hold z / 65536 strictly between them. A rule with fewer than four
// values is fatal, naming it. Returns the rule's number, or -1 when none holds z.
int CarDrive_findTrack(int32_t z);
// From PLACE: reads "TurnRate", "acceleration" (two values), "MaxWheelLock", "WheelRecenterRate",
// "TorqueFactor", "SpeedConstraint" (two values) and "AccessType"; finds the car's track ("Error(CarDrive_
// init): car is on no track" when none holds it): the cruising speed a random value between its values 0
// and 1, its z bounds, its direction ("eastwest" drives toward the lower x bound); speed -1, wheels
// straight, signals off; the engine sound starts from outside.
void CarDrive_init(CarDrive* d, construct* con, int32_t heading);
// From UNPLACE: stops the engine sound; a second call does nothing.
void CarDrive_release(CarDrive* d);
void CarDrive_startSound(CarDrive* d);
void CarDrive_stopSound(CarDrive* d);
// VIEWINSIDE (1), VIEWOUTSIDE and VIEWRELEASE (0).
void CarDrive_engineView(CarDrive* d, int view);
// From TICK's hit handling: the shove (its x and z words) and the spin about the contact point with the
// strength k; hit by another car the car takes that car's cruising speed (its CARHIT), hit by anything
// else it loses half its speed.
void CarDrive_collide(CarDrive* d, construct* other, const int32_t push[3], const int32_t point[3], int32_t k);
// One update of 2^k ticks from TICK: axis is the control record's steering axis, steer the car's stored
// steering word, control the control record (its thrust keys).
void CarDrive_update(CarDrive* d, int16_t axis, int32_t* steer, UnitShare* rec, int k, const ControlInput* control);
// From STEERAI: the AI's keys (thrust, brake, horn, lights, the brake signal) and steering axis (axis 0,
// which holds the stored steering word) for the control record, along the track within the clan's area;
// eye is the probe ahead of the car, whose hit slots tell what blocks the road.
void CarDrive_followTrack(CarDrive* d, ControlInput* control, UnitShare* rec, construct* eye, int k);
// From SETITFCDATA: copies the run-time state of src, the heading included (not the construct,
// "TorqueFactor", the decay and damping factors or the view), and reconciles the engine sound with it.
void CarDrive_copy(CarDrive* d, const CarDrive* src);
// From UPDATEAIUNIT: the cruising speed, 0 and the mobility flag 1.
void CarDrive_status(const CarDrive* d, AIUnitRecord* ai);

// Parts of the update and the AI, for the tests.
// The heading after an update: heading - ((-(TorqueFactor x wheel x speed) >> (20 - k)) + impulse),
// wrapped into 0..411774.
int32_t CarDriveHeading(int32_t heading, int32_t torqueFactor, int32_t wheel, int32_t speed, int32_t impulse, int k);
// The spin a collision gives: the cross product of (other - car) and (point - car) in x, z, >> 15, times
// strength >> 7, times (speed - 44) >> 8 above a speed of 300.
int32_t CarDriveCollisionSpin(const int32_t car[3], const int32_t other[3], const int32_t point[3], int32_t strength,
                              int32_t speed);
