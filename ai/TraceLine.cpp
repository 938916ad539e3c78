// The line probe against the terrain matrix and this tick's collision lists: the turret's aim and the
// aircraft's aiming line.
#include "ai/TraceLine.h"

#include <cstring>

#include "ai/AI_local.h"
#include "world/Collide.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"

namespace {

constexpr int32_t kTraceStep = 4096;
// The probe's sphere about each point and the class it leaves out (the projectiles' and effects').
constexpr int32_t kNearRadius = 1000;
constexpr int kProbeKindMask = 1;

construct* ObjectAt(const construct* own, const int32_t p[3]) {
    ConstructPool* near = ai::ObjectsNearPoint(p, kProbeKindMask);
    for (int i = 0; near && i < near->count; ++i)
        if (near->constructs[i] != own) return near->constructs[i];
    return nullptr;
}

}  // namespace

namespace ai {

ConstructPool* ObjectsNearPoint(const int32_t p[3], int kindMask) {
    SphereRecord probe{};
    std::memcpy(probe.world, p, sizeof probe.world);
    probe.radius = kNearRadius;
    FindObjectsNearPoint(&probe, kindMask);
    return FindConstructPool("tmpcollision");
}

}  // namespace ai

construct* TraceLine(construct* own, const int32_t start[3], const int32_t dir[3], int32_t end[3], int32_t length,
                     int stopTerrain, int stopObjects) {
    int32_t p[3] = {start[0], start[1], start[2]};
    construct* met = nullptr;
    for (int64_t covered = 0; covered < length; covered += kTraceStep) {
        const int32_t next[3] = {p[0] + (dir[0] >> 3), p[1] + (dir[1] >> 3), p[2] + (dir[2] >> 3)};
        // The line ends before a point the terrain or the water obstructs, never inside it.
        if (stopTerrain && ai::PointObstructed(next)) break;
        std::memcpy(p, next, sizeof p);
        if (stopObjects && (met = ObjectAt(own, p)) != nullptr) break;
    }
    std::memcpy(end, p, sizeof p);
    return met;
}
