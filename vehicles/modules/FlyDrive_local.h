// What the flight drive shares with the drives that steer as it does (the hover glide drive): the
// world points of the collision patch, the surface under a point, the engine-off handling, the contact
// pass, the pitch and bank limits and the turn of the heading. Only the drives' own files include it.
#pragma once

#include <cstdint>

#include "vehicles/modules/FlyDrive.h"

struct Rule;

namespace flydrive {

int32_t Narrow(int64_t v);
int32_t Abs(int32_t v);
int32_t Clamp(int32_t v, int32_t limit);
// A rule value that the limits divide by: 0 is fatal, naming the rule and the init (who).
int32_t Divisor(const construct* con, const char* key, const Rule* r, int i, const char* who);
// The local point turned into the world (quarter units, like the box corners) and moved by the position;
// turned receives the offset alone.
void PointWorld(const construct* con, const int32_t local[3], int32_t out[3], int32_t turned[3]);
// Length of the horizontal part of a vector, held to the 32-bit range.
int32_t HorizontalLength(const int32_t v[3]);
// The ground or water under a world point: the higher of the two; kind 4 on water, else 1.
int32_t SurfaceUnder(const int32_t p[3], int32_t* kind);
// The engine-off handling: while the mode flag or the engine-off state is set the craft brakes, sinks and
// lets go of the stick; at power 0 on the ground the engine stops. Back at full power it runs again.
void EngineMode(FlyDrive* d, ControlInput* control, int32_t* bankState, int32_t* pitchState, int16_t bankAxis,
                int16_t pitchAxis);
// The pitch and bank limits: an accumulator that would lean the craft further than its limit is dropped,
// and it weakens as the lean nears the limit.
void Limits(const FlyDrive* d, int32_t* pitch, int32_t* roll);
// The contact pass over the points of the body's collision patch (patch 0): contacts, near ground, the
// highest ground; a point in the ground lifts and tilts the craft, at airspeed 256 or more as a crash of
// strength (airspeed - 255) >> crashShift (held to a byte).
void Contact(FlyDrive* d, int k, int32_t t[3], int crashShift);
// The three smoothed steering states follow their axes over 2^k ticks: bank and yaw smoothed, pitch
// integrated (the other way round for the player with "mouse_invert_aircraft").
void SteerStates(const construct* con, int16_t bankAxis, int16_t pitchAxis, int16_t yawAxis, int32_t* bank,
                 int32_t* pitch, int32_t* yaw, int k);
// Landed: on four or more points, unpushed, every accumulator within turn; the horizontal velocity and a
// falling vertical one stop.
void Land(FlyDrive* d, bool pushed, const int32_t t[3], int32_t turn);
// Turns the orientation's rows about the vertical by the angle.
void TurnHeading(int32_t orient[9], int32_t angle);
// Whether the craft's nose points at the target at the given distance: within the target's own size seen
// from the craft (its bounding sphere). Right over the target (distance 0) it never is.
bool NoseOnTarget(const construct* con, const construct* target, int32_t distance);

}  // namespace flydrive
