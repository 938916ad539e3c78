// What the boats (GunBoat, SpeedBoat) share on top of the vehicle frame: the body they are built on, the
// probe corners the boat drive pushes back from the shore with, and the hits of their tick, which push a
// boat along the water and wake its drive.
#pragma once

#include <cstdint>

struct construct;
struct VehicleHead;
struct BoatDrive;

// The body geometry of that name for all four details, with its spheres, billboards (following the
// construct's effect phase) and, when asked, its spots; the four lower box corners as probe points.
void BoatLoadBody(construct* con, float scale, const char* directory, const char* bodyName, bool spots);
// The hits of the four slots as every vehicle takes them (a push of the hitter's impact over the own one,
// >> 12); each hit above 5 wakes the drive with a zero push instead of a jolt.
void BoatApplyHits(construct* con, VehicleHead* head, BoatDrive* drive);
