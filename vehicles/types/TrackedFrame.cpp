// What the tracked types share on top of the vehicle frame (see TrackedFrame.h).
#include "vehicles/types/TrackedFrame.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Keys.h"
#include "core/Rules.h"
#include "objects/ConstructRes.h"
#include "objects/EffectBlocks.h"
#include "objects/Projectile.h"
#include "objects/SharedPools.h"
#include "objects/UnitSaved.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "vehicles/modules/ChainDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/WeaponTurret.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

namespace {

// The next-target key's index, in the form SetInputKey takes it.
constexpr int kKeyNextTarget = static_cast<int>(PilotKey::NEXTTARGET);
// Pins the axis table at six entries, so TrackedExportDrive's loop sets every axis scale and
// writes none past the end.
static_assert(std::size(AxisBindings) == kKeyMultiplierCount);
// The corners of the box the four chains stand for.
constexpr int32_t kChainCorners[4] = {4, 7, 0, 3};
// A support point lies within the reach of the hull's box (quarter units: 64 tiles).
constexpr int32_t kMostSupportOffset = 1 << 22;

// The main gun's flare flies ahead; its smoke is a grey puff growing from 5000 by 30 a tick for 128 ticks.
constexpr int32_t kFlareRange = 18000;
constexpr int32_t kFlareSpeed = 600;
constexpr int32_t kPuffSize = 5000;
constexpr int32_t kPuffGrowth = 30;
constexpr int32_t kPuffLife = 128;
constexpr uint8_t kPuffGrey = 80;

// Gives 0 for a null rule or for one with no values, so TrackedRecoil then yields 0.
float FirstValue(const Rule* r) { return r && r->count > 0 ? r->values[0] : 0.0f; }

}  // namespace

// Values past the rule's count become 0; each value is scaled by 256 and truncated, so 1.5 becomes
// 384 and -0.25 becomes -64.
void TrackedReadKeyMultipliers(const construct* con, int32_t out[kKeyMultiplierCount]) {
    const Rule* r = NamedUnitRule(con->unit, "KeyMultipliers");
    for (int i = 0; i < kKeyMultiplierCount; ++i)
        out[i] = TruncateToInt32((i < r->count ? r->values[i] : 0.0f) * 256.0f);
}

void TrackedExportDrive(const int32_t multipliers[kKeyMultiplierCount]) {
    // Writes the shared AxisBindings table, so the scales of the last unit to export are the ones
    // that stay in force.
    for (int i = 0; i < kKeyMultiplierCount; ++i) AxisBindings[i].scale = multipliers[i];
}

// Truncation drops the fraction: a recoil of 2.7 gives 2.
int32_t TrackedRecoil(const construct* con) { return TruncateToInt32(FirstValue(NamedUnitRule(con->unit, "recoil"))); }

void TrackedRecoilPart(construct* part, int32_t counter, int32_t recoil, int shift) {
    // A negative shift counts as 0, because shifting by a negative count is undefined behaviour in
    // C++.
    if (shift < 0) shift = 0;
    for (int c = 0; c < 3; ++c) {
        // For example, a forward component of 16384 with counter 2, recoil 3 and shift 14 gives
        // 16384*2*3 >> 14 = 6, so that coordinate drops by 6.
        const int64_t back = (int64_t{part->orient[6 + c]} * counter * recoil) >> shift;
        part->pos[c] = static_cast<int32_t>(part->pos[c] - back);
    }
}

void TrackedNextTargetKey(const UnitShare* rec, ControlInput* in) {
    // Bit 5 of the frame counter is set for 32 frames of every 64, so the key is held in alternate
    // 32-frame spans.
    if ((FrameCounter & 32) && rec->lockTarget != rec->target) SetInputKey(in, kKeyNextTarget, true);
}

void ChainSupport_init(ChainSupport* s, const construct* con, int32_t d) {
    // The box is held at a quarter of the world scale, as the points are.
    const int32_t q = d / 4;
    for (int i = 0; i < 4; ++i) {
        s->corners[i] = kChainCorners[i];
        for (int c = 0; c < 3; ++c) s->points[i][c] = con->box.corners[kChainCorners[i]][c];
        // Points 0 and 1 (corners 4 and 7) lose q on z and points 2 and 3 gain it, drawing the
        // front and rear points inward along the hull.
        s->points[i][2] += i < 2 ? -q : q;
        // Ground heights stay 0 until the first ChainSupport_angles call fills them in.
        s->ground[i] = 0;
    }
}

void ChainSupport_angles(ChainSupport* s, const construct* con, const ChainDrive* drive, int32_t angles[4],
                         int32_t middle[2]) {
    const auto* m = reinterpret_cast<const FixMatrix*>(con->orient);
    for (int i = 0; i < 4; ++i) {
        const FixVec local{s->points[i][0], s->points[i][1], s->points[i][2]};
        FixVec off;
        // Each point is turned by the hull's matrix and added to the hull's position, giving the
        // spot where the ground is sampled.
        RotateVecT13(&off, m, &local);
        const int32_t at[3] = {con->pos[0] + off.x, con->pos[1] + off.y, con->pos[2] + off.z};
        // Without a current matrix, the point's own height serves as its ground.
        s->ground[i] = CurrentMatrix ? GroundHeight(CurrentMatrix, at, 0, 0, nullptr) : at[1];
    }
    int32_t euler[3];
    AnglesFromMatrix(euler, m);
    // The slope's two legs fit the arc tangent's words: both are well within a tile.
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(v > (1 << 30) ? (1 << 30) : (v < -(1 << 30) ? -(1 << 30) : v)); };
    // For example, a hull pitch of 10000 gives a lean of 6000.
    const int32_t lean = TruncateToInt32(0.6 * euler[1]);
    for (int i = 0; i < 4; ++i) {
        // Masking keeps the corner index within 0..7, both for the drive's heights and for the
        // box.
        const int32_t c = s->corners[i] & 7;
        int64_t a = int64_t{drive->groundHeight[c]} - s->ground[i];
        // The box corner and the point are both in quarter units, so their z distance is
        // multiplied by 4 to match the world units of the height difference.
        int64_t b = 4 * (int64_t{con->box.corners[c][2]} - s->points[i][2]);
        // The front chains face the other way, so both legs change sign for them.
        if (i < 2) a = -a, b = -b;
        angles[i] = lean - FixAtan2(clamp(a), clamp(b)) - 102943;
    }
    if (!middle) return;
    for (int side = 0; side < 2; ++side) {
        // Side 0 pairs points 0 and 2 and side 1 pairs points 1 and 3; the z leg is scaled by 4 as
        // in the loop above.
        const int64_t a = int64_t{s->ground[side + 2]} - s->ground[side];
        const int64_t b = 4 * (int64_t{s->points[side + 2][2]} - s->points[side][2]);
        middle[side] = lean - FixAtan2(clamp(a), clamp(b)) - 102943;
    }
}

const char* ChainSupport_check(const ChainSupport* s) {
    for (int i = 0; i < 4; ++i) {
        // The message of the first failing check is returned, and later points are not examined.
        if (s->corners[i] < 0 || s->corners[i] > 7) return "a chain's box corner is not one of the box's eight";
        for (int32_t v : s->points[i])
            if (std::abs(int64_t{v}) > kMostSupportOffset) return "a chain's support point lies far off the hull";
        if (std::abs(int64_t{s->ground[i]}) > (int64_t{1} << 30)) return "a chain's ground height is out of range";
    }
    return nullptr;
}

uintptr_t TrackedGauges(const ChainDrive* drive, uintptr_t arg) {
    *reinterpret_cast<int32_t*>(arg) = drive->g.speedConstraint[1];
    // Going through uint32 keeps a negative speed to the low 32 bits instead of sign-extending it
    // into the uintptr_t.
    return static_cast<uintptr_t>(static_cast<uint32_t>(drive->speed));
}

void TrackedThrottle(const ChainDrive* drive, uintptr_t arg) {
    *reinterpret_cast<int32_t*>(arg) = static_cast<int32_t>(std::trunc(drive->wantedThrottle));
}

TurretShot TrackedShot(const PjtThrower* w) {
    TurretShot shot{};
    // Without muzzles, the muzzle offset stays zeroed.
    if (w->muzzleCount > 0 && w->muzzles) std::memcpy(shot.muzzle, w->muzzles[0].offset, sizeof shot.muzzle);
    shot.speed = w->speed;
    shot.gravity = w->gravity;
    return shot;
}

void NextMuzzleOffset(const PjtThrower* w, int32_t out[3]) {
    if (w->muzzleCount > 0 && w->muzzles) {
        // A cursor outside 0..muzzleCount-1 falls back to muzzle 0.
        const int i = w->muzzleCursor >= 0 && w->muzzleCursor < w->muzzleCount ? w->muzzleCursor : 0;
        std::memcpy(out, w->muzzles[i].offset, 3 * sizeof(int32_t));
    } else {
        std::memset(out, 0, 3 * sizeof(int32_t));
    }
}

bool MuzzleSmoke_shot(MuzzleSmoke* s, construct* owner, construct* gun, const int32_t offset[3]) {
    // Taken busy from its pool, the flare ticks and returns to it.
    construct* flare = SpawnEffect(gun, SharedPoolId::ShellFlare);
    // When no flare is free, the smoke is left as it was and false is returned.
    if (!flare) return false;
    PlaceRelativeToOwner(gun, flare, offset);
    flare->owner = owner;
    LaunchRecord launch{};
    launch.range = kFlareRange;
    launch.speed = kFlareSpeed;
    launch.weaponPart = owner;
    CallItfc(flare, ItfcMethod::LAUNCH, reinterpret_cast<uintptr_t>(&launch));
    s->puffs = kMuzzleSmokePuffs;
    // A countdown of 0 goes negative on the next MuzzleSmoke_tick, so the first puff rises on that
    // call.
    s->countdown = 0;
    // memmove still gives the right result when offset overlaps s->offset.
    std::memmove(s->offset, offset, sizeof s->offset);
    return true;
}

void MuzzleSmoke_tick(MuzzleSmoke* s, construct* gun, int k) {
    if (s->puffs <= 0) return;
    // At k = 0 the countdown goes from 16 to -1 on the 17th call, so puffs come 17 calls apart; at
    // k = 3 it goes 16, 8, 0, -8, so they come three calls apart.
    s->countdown -= 1 << k;
    if (s->countdown >= 0) return;
    s->countdown = kMuzzleSmokeInterval;
    --s->puffs;
    construct* puff = SpawnEffect(gun, SharedPoolId::Dust);
    // The puff has already been counted off, even when the Dust pool has none free.
    if (!puff) return;
    PlaceRelativeToOwner(gun, puff, s->offset);
    if (bboard* bb = PjtFirstBBoard(puff)) {
        bb->size1 = kPuffSize;
        std::memset(bb->colour, kPuffGrey, 3);
    }
    auto* d = static_cast<DustBlock*>(puff->itfcData);
    d->growth = kPuffGrowth;
    d->life = kPuffLife;
    // The puff drifts at half the gun's forward axis in each coordinate.
    for (int c = 0; c < 3; ++c) d->velocity[c] = gun->orient[6 + c] >> 1;
}

void MuzzleSmoke_walk(SavedWords& w, MuzzleSmoke* s) {
    // The order puffs, countdown, offset makes the five 4-byte words of kMuzzleSmokeWords and must
    // stay in step with that size.
    w.I32(&s->puffs);
    w.I32(&s->countdown);
    w.I32s(s->offset, 3);
}

const char* MuzzleSmoke_check(const MuzzleSmoke* s) {
    // MuzzleSmoke_shot sets at most kMuzzleSmokePuffs and ticks only count down, so any other
    // value is rejected.
    if (s->puffs < 0 || s->puffs > kMuzzleSmokePuffs) return "the gun's smoke puffs are outside 0..4";
    // The countdown runs from 16 down past 0 by at most a busy level's eight ticks.
    if (s->countdown < -8 || s->countdown > kMuzzleSmokeInterval) return "the smoke's countdown is out of range";
    for (int32_t v : s->offset)
        if (v < -(1 << 20) || v > (1 << 20)) return "the gun's muzzle lies far off the gun";
    return nullptr;
}
