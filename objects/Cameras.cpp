// The scenery cameras. The satellite camera frames a group of up to 32 units from above, orbits it under
// the player's look axes, follows a unit and flies between views along short key-frame paths that skip
// the stretches under the ground. The static camera watches one unit from a spot on the ground and picks
// a new spot when the unit gets too far or something touches it. The watch camera looks at one object
// from the line toward a second one. All three keep their views above the ground with BoxGroundLimits.
#include "objects/Cameras.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ai/UnitAI.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Memory.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/MovieCamera.h"
#include "objects/UnitSaved.h"
#include "objects/UnitShare.h"
#include "objects/WayPointer.h"
#include "platform/Dxgl.h"
#include "render/View.h"
#include "render/Viewport.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/QZEvent.h"
#include "world/Terrain.h"

namespace {

// Capacity of the targets array. ADDTARGET refuses a new target once this many are held.
constexpr int kMaxTargets = 32;
constexpr int32_t kStartPitch = 128678;
// Upper clamp for the satellite camera's pitch in SatTick, and the limit past which AvoidGround
// stops raising the view.
constexpr int32_t kMaxPitch = 205887;
// FrameTargets stops widening its search at this distance, and SatTick clamps the requested
// distance to it while there are targets.
constexpr int32_t kMaxDistance = 200000;
// Margin kept between the camera's height and the ground below or the upper surface above, in
// FlyPath and AvoidGround.
constexpr int32_t kGroundClearance = 5000;
// When the framing pose lies at least this far from the camera, FrameTargets puts the camera there
// at once instead of flying.
constexpr int32_t kJumpDistance = 550000;
constexpr int32_t kTurretAhead = 308830;
constexpr int32_t kQuarterTurn = 102943;
// The static camera picks a new spot when the target is farther than this along x or z. StatReaim
// accepts only spots within it on both axes.
constexpr int32_t kReaimDistance = 110000;

// Per-camera block in itfcData. CreateCamera zeroes it and SatPlace sets its starting values.
struct SatCameraData {
    // Smoothed look axes. Each tick SatTick moves them 1/32 of the way toward the input, and that
    // step is the delta that drives the rates.
    int32_t look[3];
    uint8_t damage[3];
    uint8_t placed;
    // 0 steers freely, 1 turns with targets[0]'s orientation, 2 turns with the player's view and
    // looks at the turret, 3 to 5 fly a path, 6 holds still. Mode 3 ends in 0; modes 4 and 5 end
    // in 6.
    int32_t mode;
    int32_t pitch, yaw;
    // The nearest the camera may come: its own radius plus the largest target radius, plus 1000
    // when recomputed by ADDTARGET or REMOVETARGET.
    int32_t minDistance;
    // Per-tick changes added at the end of SatTick. Each tick they are cut to 240/256 of their
    // value.
    int32_t yawRate, pitchRate, distanceRate;
    // distance is the requested distance. effectiveDistance is what Frame uses; AvoidGround may
    // pull it in for the current tick.
    int32_t distance, effectiveDistance;
    int32_t reserved;
    // Ticks since the last mode change, reported as modeTicks.
    int32_t ticks;
    int32_t targetCount;
    // The point the camera orbits: the mean of the targets, or the turret position in mode 2.
    int32_t lookAt[3];
    // Each entry is focused while held. Only targets[0] has a special role: it is the followed
    // unit and the mode 1 reference.
    construct* targets[kMaxTargets];
    // Number of valid keys: 0 (no path), 2 or 3.
    int32_t keyCount;
    int32_t keyOrient[3][9];
    int32_t keyPos[3][3];
    float pathParam;  // -1 when no path plays
    // Added to pathParam per step: 0.02 gives 50 steps per leg, 0.01 gives 100.
    float pathStep;
};

// The static and the watch camera.
struct GroundCameraData {
    uint8_t damage[3];
    uint8_t placed;
    construct* watch;   // the watch camera's second object
    construct* target;
};

// These casts do not check which camera con is. Callers must know, while the public functions
// below test with IsSatCamera.
SatCameraData* Sat(construct* con) { return static_cast<SatCameraData*>(con->itfcData); }
GroundCameraData* Ground(construct* con) { return static_cast<GroundCameraData*>(con->itfcData); }

// A null construct counts as radius 0, so Attach(nullptr) leaves minDistance at the camera's own
// radius.
int32_t Radius(const construct* c) { return c ? c->sphere.radius : 0; }

const FixMatrix* Orient(const construct* c) { return reinterpret_cast<const FixMatrix*>(c->orient); }

// Example: camera radius 500, extra 1000 and targets of radius 2000 and 3000 give 500 + 1000 +
// 3000 = 4500.
void RecomputeMinDistance(construct* con, SatCameraData* d, int32_t extra) {
    int32_t largest = 0;
    for (int i = 0; i < d->targetCount; ++i)
        if (Radius(d->targets[i]) > largest) largest = Radius(d->targets[i]);
    d->minDistance = Radius(con) + extra + largest;
}

// The point back from the look-at point along the view: look-at - third row x distance.
void BackFrom(const int32_t lookAt[3], const FixMatrix& m, int32_t distance, int32_t out[3]) {
    // The third row is fixed point with 32768 as one. A row of (0, 0, 32768) with distance 28000
    // gives z = lookAt z - 28000. The 64-bit product keeps large distances from overflowing.
    for (int k = 0; k < 3; ++k) out[k] = lookAt[k] - static_cast<int32_t>((int64_t(m.m[6 + k]) * distance) / 32768);
}

// Orientation from the yaw and pitch, position back from the look-at point along the view.
void Frame(construct* con, SatCameraData* d) {
    // Must run after any change to yaw, pitch or effectiveDistance, or the pose lags behind them.
    FixMatrix m;
    MatrixFromYawPitch(&m, d->yaw, d->pitch);
    std::memcpy(con->orient, m.m, sizeof con->orient);
    BackFrom(d->lookAt, m, d->effectiveDistance, con->pos);
}

// The mean of the targets' positions; false without targets.
bool MeanOfTargets(const SatCameraData* d, int32_t out[3]) {
    if (d->targetCount < 1) return false;
    // Sums are kept in 64 bits so up to 32 large coordinates cannot overflow. The division
    // truncates toward zero.
    int64_t sum[3] = {0, 0, 0};
    for (int i = 0; i < d->targetCount; ++i)
        for (int k = 0; k < 3; ++k) sum[k] += d->targets[i]->pos[k];
    for (int k = 0; k < 3; ++k) out[k] = static_cast<int32_t>(sum[k] / d->targetCount);
    return true;
}

// Releases each focus taken by Attach or ADDTARGET before the count is reset, keeping focus calls
// paired.
void UnfocusAll(SatCameraData* d) {
    for (int i = 0; i < d->targetCount; ++i) UnFocusConstruct(d->targets[i]);
    d->targetCount = 0;
}

// Replaces the whole group with the one unit, or with nothing when unit is null. Unlike ADDTARGET,
// minDistance gets no 1000 margin.
void Attach(construct* con, SatCameraData* d, construct* unit) {
    UnfocusAll(d);
    if (unit) {
        d->targets[d->targetCount++] = unit;
        FocusConstruct(unit);
    }
    d->minDistance = Radius(con) + Radius(unit);
}

void SetKey(SatCameraData* d, int k, const int32_t orient[9], const int32_t pos[3]) {
    std::memcpy(d->keyOrient[k], orient, sizeof d->keyOrient[k]);
    std::memcpy(d->keyPos[k], pos, sizeof d->keyPos[k]);
}

FixVec Vec(const int32_t p[3]) { return FixVec{p[0], p[1], p[2]}; }

// FRAMETARGETS: the framing of the group as key 1 of a path from the camera's place; returns the
// number of targets in view. *jumped tells that the camera stood too far away and jumped there.
int FrameTargets(construct* con, SatCameraData* d, int resetPitch, bool* jumped) {
    // Only FRAMETARGETS can pass a nonzero resetPitch. The follow calls pass 0 and keep the pitch
    // FaceAlong set.
    if (resetPitch) d->pitch = kStartPitch;
    d->keyCount = 2;
    d->pathParam = 0.0f;
    // Key 0 is the camera's present pose, so the flight starts where the camera stands.
    SetKey(d, 0, con->orient, con->pos);
    FixMatrix m;
    MatrixFromYawPitch(&m, d->yaw, d->pitch);
    std::memcpy(d->keyOrient[1], m.m, sizeof d->keyOrient[1]);
    // Without targets there is no mean to take: the look-at point stays.
    MeanOfTargets(d, d->lookAt);
    // Missing focal values fall back to 1024, which makes the scale below 1:1.
    const int32_t focalX = FocalX > 0 ? FocalX : 1024, focalY = FocalY > 0 ? FocalY : 1024;
    int inView = 0;
    int32_t distance = 100000;
    // Widens from 100000 in steps of 500 until every target is inside the frustum or kMaxDistance
    // is reached: at most 201 tries. With no targets, 0 == 0 ends the search at 100000.
    for (;; distance += 500) {
        BackFrom(d->lookAt, m, distance, d->keyPos[1]);
        inView = 0;
        for (int i = 0; i < d->targetCount; ++i) {
            const construct* t = d->targets[i];
            const int64_t v[3] = {int64_t(t->pos[0]) - d->keyPos[1][0], int64_t(t->pos[1]) - d->keyPos[1][1],
                                  int64_t(t->pos[2]) - d->keyPos[1][2]};
            // Projects the target's offset onto matrix row r; >>15 removes the fixed-point scale
            // and gives camera-space x, y or z.
            auto row = [&](int r) { return (v[0] * m.m[3 * r] + v[1] * m.m[3 * r + 1] + v[2] * m.m[3 * r + 2]) >> 15; };
            // x and y are scaled by focal/1024 before the frustum test, so a longer focal length
            // needs a larger distance.
            const FixVec cam{static_cast<int32_t>(row(0) * focalX / 1024), static_cast<int32_t>(row(1) * focalY / 1024),
                             static_cast<int32_t>(row(2))};
            if (!PointOutsideFrustum(&cam)) ++inView;
        }
        if (inView == d->targetCount || distance >= kMaxDistance) break;
    }
    // Both distances are set so that later Frame calls reproduce key 1.
    d->distance = d->effectiveDistance = distance;
    const FixVec a = Vec(d->keyPos[0]), b = Vec(d->keyPos[1]);
    *jumped = Distance3F(&a, &b) >= kJumpDistance;
    // The camera takes key 1 directly and the path is cleared, so FlyPath would end at once. The
    // mode is left as it was.
    if (*jumped) {
        std::memcpy(con->orient, d->keyOrient[1], sizeof con->orient);
        std::memcpy(con->pos, d->keyPos[1], sizeof con->pos);
        d->pathParam = -1.0f;
        d->keyCount = 0;
    } else {
        // Mode 3 flies from the present pose to the framing in 50 steps. SatTick rebuilds key 1
        // every tick, so the end follows the group as it moves.
        d->pathStep = 0.02f;
        d->mode = 3;
        d->ticks = 0;
    }
    // May be less than targetCount when the search stopped at kMaxDistance.
    return inView;
}

// Yaw and pitch behind the unit, looking the way it faces.
void FaceAlong(SatCameraData* d, const construct* unit) {
    // The yaw comes from the unit's forward row (x and z) through FixAtan2, offset by
    // kTurretAhead.
    d->yaw = kTurretAhead - FixAtan2(unit->orient[6], unit->orient[8]);
    d->pitch = kStartPitch;
}

void FollowToggle(construct* con, SatCameraData* d, construct* unit) {
    if (!unit) return;
    // Worked out before Attach, which replaces the group and would make the test always true.
    const bool following = d->targetCount == 1 && d->targets[0] == unit;
    Attach(con, d, unit);
    FaceAlong(d, unit);
    bool jumped = false;
    FrameTargets(con, d, 0, &jumped);
    // The distance of the first leg as the framing laid it out: once the camera has jumped to key 1, keys 0
    // and 1 are the same point, and a leg of no length would hold the camera still for half the flight.
    const FixVec a = Vec(d->keyPos[0]), b = Vec(d->keyPos[1]);
    const bool farLeg = jumped || Distance3F(&a, &b) > kJumpDistance;
    if (jumped) SetKey(d, 0, con->orient, con->pos), SetKey(d, 1, con->orient, con->pos);
    // Three keys: the present pose, the framing and the unit's own pose. In mode 4, SatTick moves
    // the last key to the unit's sensor pose each tick.
    d->keyCount = 3;
    d->pathParam = 0.0f;
    SetKey(d, 2, unit->orient, unit->pos);
    d->pathStep = 0.01f;
    // Toggling on the unit already followed flies straight from the present pose to the unit.
    if (following) {
        SetKey(d, 1, d->keyOrient[2], d->keyPos[2]);
        d->keyCount = 2;
    } else if (farLeg) {
        SetKey(d, 0, d->keyOrient[1], d->keyPos[1]);
        SetKey(d, 1, d->keyOrient[2], d->keyPos[2]);
        d->keyCount = 2;
    }
    // Mode 4 uses the pathStep of 0.01 set above, so each leg takes 100 steps.
    d->mode = 4;
    d->ticks = 0;
}

// Attaches and frames like FollowToggle but keeps the framing as the path's end. Mode 5 flies it;
// a jump means the camera is already there and mode 6 holds it.
void FollowUnit(construct* con, SatCameraData* d, construct* unit) {
    if (!unit) return;
    Attach(con, d, unit);
    FaceAlong(d, unit);
    bool jumped = false;
    FrameTargets(con, d, 0, &jumped);
    if (jumped) {
        d->mode = 6;
    } else {
        d->pathStep = 0.02f;
        d->mode = 5;
    }
    d->ticks = 0;
}

// Step 5 of the tick: flies the path, skipping the stretches that run through the ground. True when the
// path has ended.
bool FlyPath(construct* con, SatCameraData* d) {
    // With nothing to fly, mode 3 returns to free steering and other modes hold.
    if (d->keyCount < 2 || d->pathParam < 0.0f) {
        d->mode = d->mode == 3 ? 0 : 6;
        return true;
    }
    for (;;) {
        // Sets the pose at the current parameter, then advances. The loop repeats while the pose
        // is outside the clearance band, so stretches through the ground pass within one tick.
        CameraPathPoint(d->keyOrient, d->keyPos, d->keyCount, d->pathParam, true, con->orient, con->pos);
        d->pathParam += d->pathStep;
        // With 2 keys and a step of 0.02, the path ends after about 50 advances, when the
        // parameter reaches 1.0. A step of 0 or less also ends it, since the loop could otherwise
        // never move on.
        if (d->pathStep <= 0.0f || d->pathParam >= float(d->keyCount - 1)) {
            d->mode = d->mode == 3 ? 0 : 6;
            d->ticks = 0;
            // With no player unit, the rates are stopped so the camera rests when the path ends.
            if (!PlayerUnit) d->yawRate = d->pitchRate = d->distanceRate = 0;
            return true;
        }
        int32_t low = 0, high = 0;
        BoxGroundLimits(con, CurrentMatrix, &low, &high);
        // Accepted only inside the band. Example: low 10000 needs y >= 15000; with high at
        // kNoUpperBound there is no practical ceiling.
        if (con->pos[1] >= int64_t(low) + kGroundClearance && con->pos[1] <= int64_t(high) - kGroundClearance) return false;
    }
}

// Step 6 in modes 1 and 2: the yaw follows a reference orientation.
void FollowReference(construct* con, SatCameraData* d, const FixMatrix& ref, const int32_t delta[3]) {
    // The zoom axis drives distanceRate only when there is a player unit. The yaw and pitch rates
    // are set regardless.
    if (PlayerUnit) d->distanceRate = delta[2] * 64;
    // k sets the gain: the yaw rate is q >> (30 - k), so mode 2 turns four times faster than mode
    // 1.
    const int k = d->mode == 2 ? 14 : 12;
    // q is the horizontal dot product of the reference's first row with the camera's forward row;
    // its sign tells which way to turn. apart is the horizontal dot product of the two forward
    // rows.
    const int64_t q = int64_t(ref.m[0]) * con->orient[6] + int64_t(ref.m[2]) * con->orient[8];
    const int64_t apart = int64_t(ref.m[6]) * con->orient[6] + int64_t(ref.m[8]) * con->orient[8];
    // Facing 90 degrees or more away gives a full-rate turn of 1 << k. Otherwise, for example, q =
    // 2^29 with k = 12 gives 2^29 / 2^18 = 2048.
    if (apart < 1) d->yawRate = q < 0 ? -(1 << k) : (1 << k);
    else d->yawRate = static_cast<int32_t>(q / (int64_t(1) << (30 - k)));
    int32_t own[3], other[3];
    AnglesFromMatrix(own, Orient(con));
    AnglesFromMatrix(other, &ref);
    // Closes 1/16 of the second-angle difference per tick, plus a fixed offset.
    d->pitchRate = (own[1] - other[1] + 15000) / 16;
}

// Step 8: raises the view (or pulls it in) until the camera is clear of the ground and the upper surface.
// Returns whether the pitch was raised.
bool AvoidGround(construct* con, SatCameraData* d) {
    // The guard caps the loop at 4000 rounds, so a pose that never clears cannot hang the tick.
    bool raised = false;
    for (int guard = 0; guard < 4000; ++guard) {
        int32_t low = 0, high = 0;
        // Without terrain there is nothing to test.
        if (!CurrentMatrix) return raised;
        BoxGroundLimits(con, CurrentMatrix, &low, &high);
        const bool tooLow = con->pos[1] < int64_t(low) + kGroundClearance;
        const bool tooHigh = con->pos[1] > int64_t(high) - kGroundClearance;
        if (!tooLow && !tooHigh) return raised;
        // Too low only, outside mode 2, and either no upper surface or the camera within 8000
        // above the look-at point: the view is raised by 200. Otherwise the camera is pulled 2000
        // closer.
        if (tooLow && !tooHigh && d->mode != 2 &&
            (!TopTileFieldPresent || int64_t(con->pos[1]) - d->lookAt[1] < 8001)) {
            if (d->pitch + 200 > kMaxPitch) return raised;  // the view as it stands is taken
            d->pitch += 200;
            raised = true;
        } else {
            d->effectiveDistance -= 2000;
            // While distanceRate exceeds 500, the requested distance shrinks too, so the pull-in
            // lasts into later ticks.
            if (d->distanceRate > 500) d->distance -= 2000;
            // At the minimum distance no more pulling is possible. The camera is framed there, and
            // if it was only too low its height is set to the clearance.
            if (d->effectiveDistance < d->minDistance) {
                d->effectiveDistance = d->minDistance;
                Frame(con, d);
                if (!tooHigh) con->pos[1] = low + kGroundClearance;
                return raised;
            }
        }
        // Reframes after each change so the next test sees the new position.
        Frame(con, d);
    }
    return raised;
}

// Order per tick: smooth input, update lookAt, stop in mode 6, refresh the path end, then either
// fly or steer, clamp, decay, frame, avoid ground, and apply rates. Rates added after Frame take
// effect next tick.
void SatTick(construct* con, const TickInput* in) {
    SatCameraData* d = Sat(con);
    int32_t delta[3] = {0, 0, 0};
    if (in)
        for (int k = 0; k < 3; ++k) {
            // Example: axis 3200 with look at 0 gives a change of 100; the next tick covers 1/32
            // of the remaining 3100.
            const int32_t change = (in->records[1].axes[3 + k] - d->look[k]) >> 5;
            d->look[k] += change;
            delta[k] = change;
        }
    ++d->ticks;
    if (d->mode == 2 && d->targetCount > 0) {
        // GETTURRETPOS may return null; the target's own position is used then.
        const auto* turret = reinterpret_cast<const int32_t*>(CallItfc(d->targets[0], ItfcMethod::GETTURRETPOS));
        std::memcpy(d->lookAt, turret ? turret : d->targets[0]->pos, sizeof d->lookAt);
    } else {
        MeanOfTargets(d, d->lookAt);
    }
    // Mode 6 still tracks lookAt but leaves the pose untouched.
    if (d->mode == 6) return;
    // In modes 3 and 5, the path end is rebuilt from the current yaw, pitch and distance around
    // the moving lookAt.
    if (d->mode == 3 || d->mode == 5) {
        FixMatrix m;
        MatrixFromYawPitch(&m, d->yaw, d->pitch);
        std::memcpy(d->keyOrient[1], m.m, sizeof d->keyOrient[1]);
        BackFrom(d->lookAt, m, d->distance, d->keyPos[1]);
    } else if (d->mode == 4 && d->targetCount > 0 && d->keyCount > 0) {
        UnitAIInfo info{};
        if (GetUnitAIInfo(d->targets[0], &info, nullptr, nullptr) && info.sensorPoint && info.sensorOrient)
            SetKey(d, d->keyCount - 1, info.sensorOrient, info.sensorPoint);
        else
            SetKey(d, d->keyCount - 1, d->targets[0]->orient, d->targets[0]->pos);
    }
    if (d->mode >= 3 && d->mode <= 5) {
        FlyPath(con, d);
        return;
    }
    // A yaw or pitch input over 200 in one tick drops the follow modes back to free steering.
    if ((d->mode == 1 || d->mode == 2) && (std::abs(delta[0]) > 200 || std::abs(delta[1]) > 200)) d->mode = 0;
    if (d->mode == 1 && d->targetCount > 0) {
        FollowReference(con, d, *Orient(d->targets[0]), delta);
    } else if (d->mode == 2 && PlayerTFView) {
        FollowReference(con, d, *reinterpret_cast<const FixMatrix*>(PlayerTFView->lookMatrix), delta);
    } else if (PlayerUnit) {
        d->yawRate = delta[0] * 64;
        d->pitchRate = delta[1] * 64;
        d->distanceRate = delta[2] * 64;
    }
    // Without targets the distance is not clamped.
    if (d->targetCount > 0) {
        if (d->distance > kMaxDistance) d->distance = kMaxDistance;
        if (d->distance < d->minDistance) d->distance = d->minDistance;
    }
    d->pitch = d->pitch < 0 ? 0 : d->pitch > kMaxPitch ? kMaxPitch : d->pitch;
    // Arithmetic >> rounds down, so -1 * 240 >> 8 stays -1; the +1 lets negative rates decay to 0
    // as positive ones do (1 * 240 >> 8 = 0).
    for (int32_t* r : {&d->yawRate, &d->pitchRate, &d->distanceRate}) {
        *r = static_cast<int32_t>((int64_t(*r) * 240) >> 8);
        if (*r < 0) *r += 1;
    }
    // Each tick starts from the requested distance, so AvoidGround's pull-in lasts one tick unless
    // it also lowered distance.
    d->effectiveDistance = d->distance;
    Frame(con, d);
    const bool raised = AvoidGround(con, d);
    d->yaw += d->yawRate;
    // After the view is raised for the ground, a downward pitch rate would push it back in, so it
    // is dropped.
    if (raised && d->pitchRate < 0) d->pitchRate = 0;
    d->pitch += d->pitchRate;
    d->distance -= d->distanceRate;
}

// Resets the camera to free steering with no targets. look is zeroed, so the first tick's delta
// measures the whole axis.
void SatPlace(construct* con) {
    SatCameraData* d = Sat(con);
    d->placed = 1;
    con->collisionClass = 0;
    d->mode = 0;
    std::memset(d->look, 0, sizeof d->look);
    d->pitch = kStartPitch;
    d->yaw = 0;
    d->minDistance = 0;
    d->targetCount = 0;
    // A fixed starting look-at point.
    d->lookAt[0] = 884736, d->lookAt[1] = 0, d->lookAt[2] = 884736;
    d->yawRate = d->pitchRate = d->distanceRate = 0;
    d->distance = d->effectiveDistance = 28000;
    d->pathParam = -1.0f;
    d->keyCount = 0;
    d->ticks = 0;
    Frame(con, d);
    AvoidGround(con, d);
    MakeBuzy(con, 0);
}

// The cameras that exist (made and not yet freed): they hold other constructs by pointer and forget those
// that are freed.
std::vector<construct*> LiveCameras;

// Drops a freed construct from a satellite camera's group (without touching its focus: it is gone).
void ForgetSatTarget(SatCameraData* d, const construct* gone) {
    // Swap-removes: the last entry moves into slot i and i is not advanced, so the moved entry is
    // tested too. Order changes, so targets[0] may become a different unit.
    for (int i = 0; i < d->targetCount;)
        if (d->targets[i] == gone) d->targets[i] = d->targets[--d->targetCount];
        else ++i;
}

// The construct of a camera without geometry: the camera box and eight ground-test corners.
construct* CreateCamera(ItfcProc itfc, uint32_t flags, int blockSize, const char* purpose) {
    // The block is zeroed, so placed is 0 and every pointer is null until PLACE and ATTACH.
    construct* made = CreateConstruct(0, flags);
    LiveCameras.push_back(made);
    made->itfc = itfc;
    void* d = qzAlloc(blockSize, purpose);
    std::memset(d, 0, size_t(blockSize));
    made->itfcData = d;
    SetCameraBounds(made);
    // The four bottom corners come first, then the four top ones, the same split BoxGroundLimits
    // uses.
    static const uint8_t kCorners[8] = {0, 3, 4, 7, 1, 2, 5, 6};
    std::memcpy(made->sampleCorners, kCorners, sizeof kCorners);
    made->sampleCornerCount = 8;
    return made;
}

// The highest ground or water (x 8) under the construct's eight ground-test corners.
int32_t GroundUnderCorners(const construct* con) {
    // Only the lower limit is used; the upper one is ignored.
    int32_t low = INT32_MIN, high = 0;
    BoxGroundLimits(con, CurrentMatrix, &low, &high);
    return low;
}

// The yaw and pitch from the camera toward a point d away; the camera's orientation looks along it.
void AimAlong(construct* con, int32_t dx, int32_t dy, int32_t dz) {
    // Components are divided by 8 before both angle calls. The pitch comes from the horizontal
    // length against the vertical.
    const int32_t yaw = FixAtan2(dx / 8, dz / 8);
    const double horizontal = std::sqrt(double(dx / 8) * (dx / 8) + double(dz / 8) * (dz / 8));
    const int32_t pitch = FixAtan2(static_cast<int32_t>(horizontal), dy / 8);
    FixMatrix m;
    MatrixFromYawPitch(&m, -kQuarterTurn - yaw, pitch);
    std::memcpy(con->orient, m.m, sizeof con->orient);
}

// Up to 20 random spots around the target, built from its forward (fx, fz) and sideways
// directions. The first 9 keep a >= 0 (in front) with a narrow sideways spread (>> 14); the last
// 11 allow any side with a wider spread (>> 12). If none passes, the last try stays.
void StatReaim(construct* con, const int32_t t[3], const construct* target) {
    const int32_t fx = target->orient[6], fz = target->orient[8];
    for (int n = 19; n >= 0; --n) {
        int32_t a = Random() >> 12;
        int32_t b = Random();
        if (n >= 11) {
            a = std::abs(a);
            b >>= 14;
        } else {
            b >>= 12;
        }
        con->pos[0] = t[0] + static_cast<int32_t>((int64_t(fx / 16) * a) / 2048 + (int64_t(fz / 16) * b) / 2048);
        con->pos[2] = t[2] + static_cast<int32_t>((int64_t(fz / 16) * a) / 2048 - (int64_t(fx / 16) * b) / 2048);
        // Each spot sits 7000 above the highest ground or water under the camera's corners there.
        con->pos[1] = GroundUnderCorners(con) + 7000;
        const bool near = std::abs(int64_t(t[0]) - con->pos[0]) <= kReaimDistance &&
                          std::abs(int64_t(t[2]) - con->pos[2]) <= kReaimDistance;
        bool underRoof = false;
        if (TopTileFieldPresent && CurrentMatrix) {
            int32_t low = 0, high = 0;
            BoxGroundLimits(con, CurrentMatrix, &low, &high);
            // Under an upper surface, a spot within 6000 of it is refused.
            underRoof = int64_t(con->pos[1]) > int64_t(high) - 6000;
        }
        if (near && !underRoof) return;
    }
}

// The target's position comes through its GETPOS method rather than from pos.
void StatTick(construct* con) {
    GroundCameraData* d = Ground(con);
    if (!d->target) return;
    int32_t t[3];
    CallItfc(d->target, ItfcMethod::GETPOS, reinterpret_cast<uintptr_t>(t));
    bool touched = false;
    // Any contact counts as a touch. Slots are cleared so the same contact does not force another
    // re-aim next tick.
    for (construct*& slot : con->hits)
        if (slot) {
            touched = true;
            slot = nullptr;
        }
    if (touched || std::abs(int64_t(t[0]) - con->pos[0]) > kReaimDistance ||
        std::abs(int64_t(t[2]) - con->pos[2]) > kReaimDistance)
        StatReaim(con, t, d->target);
    // The camera aims at the target every tick, whether or not it moved.
    AimAlong(con, t[0] - con->pos[0], t[1] - con->pos[1], t[2] - con->pos[2]);
}

// Sets the camera 37000 from the target on the watch object's side, looking along the line from
// the watch object to the target. It is never lower than 7000 above the ground under its corners.
void WatchTick(construct* con) {
    GroundCameraData* d = Ground(con);
    if (!d->target || !d->watch) return;
    int32_t t[3], w[3];
    CallItfc(d->target, ItfcMethod::GETPOS, reinterpret_cast<uintptr_t>(t));
    CallItfc(d->watch, ItfcMethod::GETPOS, reinterpret_cast<uintptr_t>(w));
    double v[3] = {double(t[0]) - w[0], double(t[1]) - w[1], double(t[2]) - w[2]};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Both objects in one place give no line: the camera looks along the target's own forward row.
    if (length < 1.0) {
        v[0] = d->target->orient[6], v[1] = d->target->orient[7], v[2] = d->target->orient[8];
    }
    // Normalises to a length of 65536. The * 8 below undoes AimAlong's / 8.
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const int32_t dx = static_cast<int32_t>(v[0] / n * 65536), dy = static_cast<int32_t>(v[1] / n * 65536),
                  dz = static_cast<int32_t>(v[2] / n * 65536);
    AimAlong(con, dx * 8, dy * 8, dz * 8);
    FixMatrix m;
    std::memcpy(m.m, con->orient, sizeof m.m);
    BackFrom(t, m, 37000, con->pos);
    const int32_t floor = GroundUnderCorners(con) + 7000;
    if (con->pos[1] < floor) con->pos[1] = floor;
}

// ATTACH of the static and the watch camera: the camera jumps to the target and focuses it.
void GroundAttach(construct* con, GroundCameraData* d, construct* target) {
    // Re-attaching the same target does nothing, so it is never focused twice.
    if (target == d->target) return;
    if (d->target) UnFocusConstruct(d->target);
    d->target = target;
    if (!target) return;
    // The camera starts at the target's position.
    std::memcpy(con->pos, target->pos, sizeof con->pos);
    FocusConstruct(target);
}

// What the static and the watch camera answer alike; 0 and *handled false for the others.
uintptr_t GroundCameraMethod(construct* con, ItfcMethod method, uintptr_t arg, const char* name, bool* handled) {
    // Shared by both ground cameras. The name is only returned for GETNAME.
    GroundCameraData* d = con ? Ground(con) : nullptr;
    *handled = true;
    switch (method) {
        case ItfcMethod::PLACE:
            // Placing again unplaces first, so MakeBuzy and UnMakeBuzy stay paired.
            if (d->placed) CallItfc(con, ItfcMethod::UNPLACE, 0);
            con->collisionClass = 1;
            d->placed = 1;
            if (d->target) UnFocusConstruct(d->target);
            // PLACE drops target and watch, so ATTACH and SETWATCHVALUE must follow PLACE.
            d->target = d->watch = nullptr;
            std::memset(d->damage, 0, sizeof d->damage);
            MakeBuzy(con, 0);
            return 0;
        case ItfcMethod::ATTACH: GroundAttach(con, d, reinterpret_cast<construct*>(arg)); return 0;
        case ItfcMethod::VIEWINSIDE:
        case ItfcMethod::VIEWOUTSIDE:
            SetViewPortTarget(reinterpret_cast<ViewPort*>(arg), con, con->pos, Orient(con), 1);
            return 0;
        case ItfcMethod::GETDAMAGE: return reinterpret_cast<uintptr_t>(d->damage);
        case ItfcMethod::GETSTATE: return 0;
        case ItfcMethod::GETPOS:
            if (arg) std::memcpy(reinterpret_cast<int32_t*>(arg), con->pos, sizeof con->pos);
            return 0;
        case ItfcMethod::GETNAME: return reinterpret_cast<uintptr_t>(name);
        case ItfcMethod::UNPLACE:
            if (d->placed) {
                UnMakeBuzy(con);
                d->placed = 0;
            }
            return 0;
        case ItfcMethod::DESTROY:
            // A placed camera must be unplaced before DESTROY.
            if (d->placed) FatalError("remove first");
            if (d->target) UnFocusConstruct(d->target);
            FreeConstruct(con);
            return 0;
        default: *handled = false; return 0;
    }
}

}  // namespace

// low is the highest of ground and water (times 8) under the four bottom corners. high is the
// lowest upper surface under the four top corners, and is checked only when the top tile field is
// present.
void BoxGroundLimits(const construct* con, matrix* terrain, int32_t* low, int32_t* high) {
    *low = INT32_MIN;
    *high = kNoUpperBound;
    // Without terrain the limits stay at their extremes.
    if (!terrain) return;
    FixMatrix m;
    std::memcpy(m.m, con->orient, sizeof m.m);
    for (int k : {0, 3, 4, 7}) {
        const FixVec local = {con->box.corners[k][0], con->box.corners[k][1], con->box.corners[k][2]};
        FixVec w;
        // Each box corner is turned by the construct's orientation and offset by its position
        // before sampling.
        RotateVecT(&w, &m, &local);
        const int32_t p[3] = {con->pos[0] + w.x, con->pos[1] + w.y, con->pos[2] + w.z};
        int32_t top = kNoUpperBound;
        const int32_t g = InterpGroundHeights(terrain, p, &top, 0, 0);
        const int32_t water = WaterLevelAt(p[0], p[2]);
        if (g > *low) *low = g;
        if (water != kNoWaterLevel && water * 8 > *low) *low = water * 8;
    }
    if (!TopTileFieldPresent) return;
    for (int k : {1, 2, 5, 6}) {
        const FixVec local = {con->box.corners[k][0], con->box.corners[k][1], con->box.corners[k][2]};
        FixVec w;
        RotateVecT(&w, &m, &local);
        const int32_t p[3] = {con->pos[0] + w.x, con->pos[1] + w.y, con->pos[2] + w.z};
        int32_t top = kNoUpperBound;
        InterpGroundHeights(terrain, p, &top, 0, 0);
        if (top < *high) *high = top;
    }
}

// The segment is the integer part of param, clamped to 0..count-2, and s is the fraction. Example:
// count 3, param 1.25 gives segment 1 to 2 with s = 0.25; param 2.0 is clamped to segment 1 with s
// = 1.0, the last key.
void CameraPathPoint(const int32_t orients[][9], const int32_t positions[][3], int count, float param,
                     bool turn, int32_t orientOut[9], int32_t posOut[3]) {
    if (count < 1) return;
    int i = static_cast<int>(param);
    if (i < 0) i = 0;
    if (i > count - 2) i = count > 1 ? count - 2 : 0;
    const float s = count > 1 ? param - float(i) : 0.0f;
    const int next = count > 1 ? i + 1 : i;
    // Orientations are blended by quaternion slerp; with turn false, orientOut is left unchanged.
    if (turn) {
        Quaternion a, b, q;
        FixedToD3DMatrix(&a, reinterpret_cast<const FixMatrix*>(orients[i]));
        FixedToD3DMatrix(&b, reinterpret_cast<const FixMatrix*>(orients[next]));
        QuaternionSlerp(&q, a, b, s);
        D3DToFixedMatrix(reinterpret_cast<FixMatrix*>(orientOut), q);
    }
    // Position tangents are half the difference of the neighbouring keys. The ends reuse their own
    // key, so a 2-key path has equal tangents.
    const int before = i > 0 ? i - 1 : 0;
    const int after = next + 1 < count ? next + 1 : next;
    float p1[3], p2[3], t1[3], t2[3], out[3];
    for (int k = 0; k < 3; ++k) {
        p1[k] = float(positions[i][k]);
        p2[k] = float(positions[next][k]);
        t1[k] = (float(positions[next][k]) - float(positions[before][k])) * 0.5f;
        t2[k] = (float(positions[after][k]) - float(positions[i][k])) * 0.5f;
    }
    Vec3Hermite(out, p1, t1, p2, t2, s);
    for (int k = 0; k < 3; ++k) posOut[k] = static_cast<int32_t>(out[k]);
}

// Every method except CREATE assumes con is a satellite camera with its block.
uintptr_t SatCamera_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE: return reinterpret_cast<uintptr_t>(CreateCamera(SatCamera_itfc, 0x80040000u, sizeof(SatCameraData), "SatCamera data"));
        case ItfcMethod::PLACE:
            // Re-placing unplaces first, keeping the busy state paired.
            if (Sat(con)->placed) SatCamera_itfc(con, ItfcMethod::UNPLACE, 0);
            SatPlace(con);
            return 0;
        case ItfcMethod::TICK: SatTick(con, reinterpret_cast<const TickInput*>(arg)); return 0;
        case ItfcMethod::ATTACH: Attach(con, Sat(con), reinterpret_cast<construct*>(arg)); return 0;
        case ItfcMethod::ADDTARGET: {
            SatCameraData* d = Sat(con);
            auto* c = reinterpret_cast<construct*>(arg);
            // Null, a full group and duplicates are ignored.
            if (!c || d->targetCount >= kMaxTargets) return 0;
            for (int i = 0; i < d->targetCount; ++i)
                if (d->targets[i] == c) return 0;
            d->targets[d->targetCount++] = c;
            FocusConstruct(c);
            RecomputeMinDistance(con, d, 1000);
            return 0;
        }
        case ItfcMethod::REMOVETARGET: {
            SatCameraData* d = Sat(con);
            for (int i = 0; i < d->targetCount; ++i)
                if (d->targets[i] == reinterpret_cast<construct*>(arg)) {
                    UnFocusConstruct(d->targets[i]);
                    d->targets[i] = d->targets[--d->targetCount];
                    RecomputeMinDistance(con, d, 1000);
                    break;
                }
            return 0;
        }
        case ItfcMethod::FRAMETARGETS: {
            bool jumped = false;
            // A nonzero arg resets the pitch. Returns how many targets ended up in view.
            return static_cast<uintptr_t>(FrameTargets(con, Sat(con), arg != 0, &jumped));
        }
        case ItfcMethod::FOLLOWTOGGLE: FollowToggle(con, Sat(con), reinterpret_cast<construct*>(arg)); return 0;
        case ItfcMethod::FOLLOWUNIT: FollowUnit(con, Sat(con), reinterpret_cast<construct*>(arg)); return 0;
        case ItfcMethod::GETLOOKAT:
            if (arg) std::memcpy(reinterpret_cast<int32_t*>(arg), Sat(con)->lookAt, sizeof(int32_t) * 3);
            return 0;
        case ItfcMethod::SETLOOK: {
            SatCameraData* d = Sat(con);
            // Sets the smoothed axes to the current input so the next tick's delta is zero, and
            // stops the rates, so the view does not jump.
            if (const auto* rec = reinterpret_cast<const ControlInput*>(arg))
                for (int k = 0; k < 3; ++k) d->look[k] = rec->axes[3 + k];
            d->yawRate = d->pitchRate = d->distanceRate = 0;
            return 0;
        }
        case ItfcMethod::SETMODE: {
            SatCameraData* d = Sat(con);
            d->mode = static_cast<int32_t>(arg);
            // Modes 3 and 4 restart the path from its first key with the keys as they stand.
            if (d->mode == 3 || d->mode == 4) d->pathParam = 0.0f;
            d->ticks = 0;
            return 0;
        }
        case ItfcMethod::CYCLEMODE: {
            SatCameraData* d = Sat(con);
            const int32_t before = d->mode;
            // From 0, arg picks 2 or 1; 1 and 2 swap; other modes stay unchanged.
            if (d->mode == 0) d->mode = arg ? 2 : 1;
            else if (d->mode == 1) d->mode = 2;
            else if (d->mode == 2) d->mode = 1;
            if (d->mode != before) d->ticks = 0;
            return 0;
        }
        case ItfcMethod::GETMODE: return static_cast<uintptr_t>(Sat(con)->mode);
        case ItfcMethod::VIEWINSIDE:
        case ItfcMethod::VIEWOUTSIDE:
            SetViewPortTarget(reinterpret_cast<ViewPort*>(arg), con, con->pos, Orient(con), 1);
            return 0;
        case ItfcMethod::GETDAMAGE: return reinterpret_cast<uintptr_t>(Sat(con)->damage);
        case ItfcMethod::GETSTATE: return 0;
        case ItfcMethod::GETPOS:
            if (arg) std::memcpy(reinterpret_cast<int32_t*>(arg), con->pos, sizeof con->pos);
            return 0;
        case ItfcMethod::GETNAME: return reinterpret_cast<uintptr_t>("SatCamera");
        case ItfcMethod::UNPLACE:
            if (Sat(con)->placed) {
                UnMakeBuzy(con);
                Sat(con)->placed = 0;
            }
            return 0;
        case ItfcMethod::DESTROY:
            if (Sat(con)->placed) FatalError("remove first");
            // Releases the focus on every target before freeing.
            UnfocusAll(Sat(con));
            FreeConstruct(con);
            return 0;
        default: break;
    }
    return ItfcUnknownMethod("SatCamera", method);
}

// Handles its own tick and passes every other method to GroundCameraMethod.
uintptr_t StatCamera_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(CreateCamera(StatCamera_itfc, 0x80000000u, sizeof(GroundCameraData), "StatCamera data"));
        case ItfcMethod::TICK: StatTick(con); return 0;
        default: {
            bool handled = false;
            const uintptr_t r = GroundCameraMethod(con, method, arg, "StatCamera", &handled);
            return handled ? r : ItfcUnknownMethod("StatCamera", method);
        }
    }
}

uintptr_t WatchCamera_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(CreateCamera(WatchCamera_itfc, 0x80000000u, sizeof(GroundCameraData), "WatchCamera data"));
        case ItfcMethod::TICK: WatchTick(con); return 0;
        // The watch object is held without being focused.
        case ItfcMethod::SETWATCHVALUE: Ground(con)->watch = reinterpret_cast<construct*>(arg); return 0;
        default: {
            bool handled = false;
            const uintptr_t r = GroundCameraMethod(con, method, arg, "WatchCamera", &handled);
            return handled ? r : ItfcUnknownMethod("WatchCamera", method);
        }
    }
}

// Binds each procedure to every slot whose name matches.
void RegisterCameraTypes() {
    const struct {
        const char* name;
        ItfcProc itfc;
    } types[] = {{"WayPointer", WayPointer_itfc}, {"StatCamera", StatCamera_itfc}, {"SatCamera", SatCamera_itfc},
                 {"MovieCamera", MovieCamera_itfc}};
    for (const auto& t : types)
        for (int i = 0; i < kItfcNamedSlotCount; ++i)
            if (std::strcmp(ItfcSlotNames[i], t.name) == 0) ItfcRegistry[i] = t.itfc;
    // Record/replay keeps a movie camera's saved form in its segments: a scene file's copy is checked.
    SetSavedBlockCheck(MovieCamera_itfc, MovieCamera_checkSaved);
}

// Cameras made elsewhere join the list so they also forget freed constructs.
void RegisterCameraConstruct(construct* con) {
    if (con) LiveCameras.push_back(con);
}

// When a construct is freed, it leaves the list if it is a camera, and every remaining camera
// drops its pointers to it.
void ForgetCameraReferences(construct* gone) {
    if (!gone || LiveCameras.empty()) return;
    std::erase(LiveCameras, gone);
    for (construct* cam : LiveCameras) {
        // Cameras without a data block hold no references.
        if (!cam->itfcData) continue;
        if (cam->itfc == SatCamera_itfc) {
            ForgetSatTarget(Sat(cam), gone);
        } else if (cam->itfc == StatCamera_itfc || cam->itfc == WatchCamera_itfc) {
            GroundCameraData* d = Ground(cam);
            if (d->target == gone) d->target = nullptr;
            if (d->watch == gone) d->watch = nullptr;
        } else if (cam->itfc == MovieCamera_itfc) {
            ForgetMovieCameraLock(cam, gone);
        }
    }
}

// Only a satellite camera's block is read or written.
static bool IsSatCamera(const construct* con) { return con && con->itfc == SatCamera_itfc && con->itfcData; }

// Gives 0 for anything that is not a satellite camera.
int32_t SatCameraTargetCount(construct* con) { return IsSatCamera(con) ? Sat(con)->targetCount : 0; }

// The new yaw shows at the next Frame.
void SetSatCameraHeading(construct* con, int32_t heading) {
    if (IsSatCamera(con)) Sat(con)->yaw = heading;
}

// Adds to the rates, which then decay by 240/256 each tick.
void SteerSatCamera(construct* con, int32_t horizontal, int32_t vertical, int32_t inOut) {
    if (!IsSatCamera(con)) return;
    SatCameraData* d = Sat(con);
    d->yawRate += horizontal;
    d->pitchRate += vertical;
    d->distanceRate += inOut;
}

void StopSatCameraSteering(construct* con) {
    if (IsSatCamera(con)) Sat(con)->yawRate = Sat(con)->pitchRate = Sat(con)->distanceRate = 0;
}

// followed is targets[0], or null without targets.
bool GetSatCameraState(construct* con, SatCameraState* out) {
    if (!IsSatCamera(con) || !out) return false;
    const SatCameraData* d = Sat(con);
    out->distance = d->distance;
    out->minDistance = d->minDistance;
    out->zoomSpeed = d->distanceRate;
    out->modeTicks = d->ticks;
    out->followed = d->targetCount > 0 ? d->targets[0] : nullptr;
    return true;
}

// SatTick clamps the value to minDistance..kMaxDistance while there are targets.
void SetSatCameraDistance(construct* con, int32_t distance) {
    if (IsSatCamera(con)) Sat(con)->distance = distance;
}
