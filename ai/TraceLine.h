// The line probe: a march from a point along a direction that stops before the terrain or the water, at
// an object, or where its length is covered. The turret's aim and the aircraft's aiming line use it.
#pragma once

#include <cstdint>

struct construct;

// Steps from start along the 1.15 direction in steps of one eighth of it (4096 units for a unit vector)
// until length is covered. With stopTerrain it ends before a point where the terrain or water test
// reports anything but free, except a place inside a stacked construct whose ground flags carry 0x800 (it
// does not block a line, as for the AI's lines of sight); with stopObjects at the first construct other
// than own that this tick's collision lists hold within 1000 units of a point (projectiles and effects,
// collision class 1, left out), found through the pool "tmpcollision". Writes the last point into end and
// returns the construct met, else null.
construct* TraceLine(construct* own, const int32_t start[3], const int32_t dir[3], int32_t end[3], int32_t length,
                     int stopTerrain, int stopObjects);
