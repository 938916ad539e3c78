// What the stationary units (CruiserCannon, SearchLight) share on top of the vehicle frame: a body that
// stands where it is placed, on the ground (or on a raised surface where the level has one and the unit's
// klass asks for it), outside the type pools, whose hits never push it, start no impact countdown and make
// no one give way; a "top" turning on the body and a gun or light pitching on the top.
#pragma once

#include <cstdint>

struct construct;
struct VehicleHead;
struct PlacementRecord;

// The body geometry "body" for all four details with its billboards following the construct's effect
// phase and no shadow, the box and spheres of the unit rules, the "top" on the body and the pitching part
// of that name on the top.
void StationaryLoadBody(construct* con, float scale, const char* directory, const char* pitchPart);
// PLACE up to the type's modules: the impact rule checked, a placed unit unplaced first, the body on the
// ground, the unit record, the look values cleared, the combat rules and the cockpit's warning lights.
// The unit does not join the type pools. Returns the scale.
float StationaryPlaceHead(construct* con, VehicleHead* head, const PlacementRecord* place);
// The hits of the four slots, stopping at the first empty one: the impact effect, and for a hitter of
// another clan the damage and its debris; no push, no countdown, no giving way.
void StationaryApplyHits(construct* con, VehicleHead* head);
// The top turned by the turret's yaw on the body, the pitching part by the turret's pitch on the top.
void StationaryPlaceTop(construct* con, int32_t yaw);
void StationaryPlacePitchPart(construct* con, int32_t pitch);
