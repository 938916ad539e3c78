// The beam cannon (see BeamCannon.h).
#include "vehicles/modules/BeamCannon.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Rules.h"
#include "objects/EffectBlocks.h"
#include "objects/Units.h"
#include "vehicles/modules/VehicleModule.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Geom.h"
#include "world/QZEvent.h"
#include "world/TickCounter.h"

namespace {

// Flash level given to the muzzle on every update while warming up or firing; the pausing state
// and the start of each update set it back to 0.
constexpr int32_t kBeamFlash = 255;
constexpr int32_t kSegmentCountdown = 16;
constexpr int32_t kLayMargin = 4000;  // the chain stops short of the target by about this much

int32_t Int(const Rule* r, int i) { return ModuleRuleInt(r, i); }
// Saturates instead of wrapping, so coordinate sums near the int32 limits stay at the limit:
// INT32_MAX + 5 gives INT32_MAX.
int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }

// Looks up the pool named by entry i of the rule's info strings; a missing name is looked up as
// the empty string.
ConstructPool* Pool(const Rule* r, int i) {
    const char* name = r->info[i];
    return NamedConstructPool(name ? name : "");
}

// Lays the segments of one pool from the point along d while more than their pace is left; the point and
// the distance left move on by the pace whether or not a segment was free.
void LayFrom(BeamCannon* w, ConstructPool* pool, int32_t pace, int64_t* left, int32_t point[3], const FixVec& d) {
    // A pace that never advances would walk without end: nothing is laid with it.
    if (pace <= 0) return;
    // d is a fixed-point unit vector with 1.0 = 32768, so each component scales pace by that
    // fraction: d.x = 16384 with pace 1000 gives a step of 500.
    const int32_t step[3] = {static_cast<int32_t>((int64_t(d.x) * pace) >> 15),
                             static_cast<int32_t>((int64_t(d.y) * pace) >> 15),
                             static_cast<int32_t>((int64_t(d.z) * pace) >> 15)};
    // With left 10000 and pace 2000, the test passes at 10000 and at 8000 but not at 6000 (2000 >
    // 2000 fails), so two steps are taken.
    while (*left - kLayMargin > pace) {
        // A null pool is walked as if it never has a free segment.
        construct* seg = pool ? NextFreeInConstructPool(pool) : nullptr;
        int64_t steps = 1;
        if (seg) {
            // A full segment array ends the walk without moving the point or the distance left, so
            // a following pass starts from the same place.
            if (w->segmentCount >= kBeamSegments) return;
            w->segments[w->segmentCount++] = seg;
            seg->effectPhase = 255;
            auto* b = static_cast<BeamSegBlock*>(seg->itfcData);
            b->countdown = kSegmentCountdown;
            b->pace = pace;
            CreateQZEvent(QZEventKind::Buzy2, seg);
            ActivateConstruct(seg);
        } else {
            // None free now is none free for the rest of this walk: its remaining steps are taken at once.
            steps = (*left - kLayMargin - pace + pace - 1) / pace;
        }
        for (int c = 0; c < 3; ++c) point[c] = Clamp32(point[c] + steps * step[c]);
        *left -= steps * pace;
    }
}

// The unit deals its own damage again and names nobody as its owner.
void StopFiring(BeamCannon* w) {
    // The pause counts down again from its full delay; update returns the beam to idle when it
    // reaches 0.
    w->pauseCounter = w->pauseDelay;
    w->beamState = kBeamPausing;
    if (w->unitDamage) *w->unitDamage = w->savedDamage;
    if (w->unit) w->unit->owner = nullptr;
}

// Near-pool segments are laid first, and far-pool segments carry on from the point and the
// distance the near pass left, so the near pace fills the part of the beam next to the muzzle.
void Start(BeamCannon* w, construct* target, const int32_t point[3], const FixVec& d, int64_t distance) {
    WeaponSoundAt(&w->fireSound, w->weaponPart);
    WeaponSoundAt(&w->impactSound, target);
    w->segmentCount = 0;
    int32_t at[3] = {point[0], point[1], point[2]};
    int64_t left = distance;
    LayFrom(w, w->nearPool, w->nearPace, &left, at, d);
    LayFrom(w, w->farPool, w->farPace, &left, at, d);
    // The firing time restarts in full for each beam.
    w->firingCounter = w->firingTime;
    w->beamState = kBeamFiring;
    // The unit's blows are the beam's while it fires.
    if (w->unitDamage) *w->unitDamage = w->beamImpact;
    // StopFiring sets this back to null when the beam ends.
    if (w->unit) w->unit->owner = w->unit;
}

// Every segment along d from the point, each its own pace further.
void Relay(BeamCannon* w, const int32_t point[3], const FixVec& d) {
    // The side axis is d turned a quarter turn in the horizontal plane; a vertical d has no such
    // direction, so the x axis is used in its place.
    FixVec side{-d.y, d.x, 0};
    if (side.x == 0 && side.y == 0) side.x = 32768;
    Normalise(&side, &side);
    // up is side × d in fixed point, giving side, up and d as the three rows of the segment's
    // orientation.
    const FixVec up{static_cast<int32_t>((int64_t(side.y) * d.z - int64_t(side.z) * d.y) >> 15),
                    static_cast<int32_t>((int64_t(side.z) * d.x - int64_t(side.x) * d.z) >> 15),
                    static_cast<int32_t>((int64_t(side.x) * d.y - int64_t(side.y) * d.x) >> 15)};
    const int32_t rows[9] = {side.x, side.y, side.z, up.x, up.y, up.z, d.x, d.y, d.z};
    int32_t at[3] = {point[0], point[1], point[2]};
    // The count is kept within the array's bounds before it is used as a limit.
    const int n = w->segmentCount < 0 ? 0 : (w->segmentCount > kBeamSegments ? kBeamSegments : w->segmentCount);
    for (int i = 0; i < n; ++i) {
        construct* seg = w->segments[i];
        if (!seg) continue;
        // The walk advances by each segment's own pace even when the segment is skipped, so the
        // segments after it keep the places they were laid at.
        const int32_t pace = static_cast<BeamSegBlock*>(seg->itfcData)->pace;
        // A segment that has run out went back to its pool and may serve another beam now.
        if (seg->flags & kConActive) {
            std::memcpy(seg->pos, at, sizeof seg->pos);
            std::memcpy(seg->orient, rows, sizeof seg->orient);
        }
        const int32_t step[3] = {d.x, d.y, d.z};
        for (int c = 0; c < 3; ++c) at[c] = Clamp32(at[c] + ((int64_t(step[c]) * pace) >> 15));
    }
}

// The firing unit enters one of the target's hit slots, at the near side of the target's sphere.
void Strike(BeamCannon* w, construct* target, const FixVec& d) {
    // Refreshes the sphere's world centre: the local centre is rotated by the target's orientation
    // and offset by its position, and the result is stamped with the current frame.
    SphereRecord& s = target->sphere;
    FixMatrix o;
    std::memcpy(o.m, target->orient, sizeof o.m);
    const FixVec local{s.centre[0], s.centre[1], s.centre[2]};
    FixVec c;
    RotateVecT13(&c, &o, &local);
    s.world[0] = Clamp32(int64_t(c.x) + target->pos[0]);
    s.world[1] = Clamp32(int64_t(c.y) + target->pos[1]);
    s.world[2] = Clamp32(int64_t(c.z) + target->pos[2]);
    s.stamp = static_cast<int32_t>(FrameCounter);
    // The first empty of the first three slots is taken; when all three are filled, slot 3 is
    // used.
    int slot = 3;
    for (int i = 0; i < 3; ++i)
        if (!target->hits[i]) {
            slot = i;
            break;
        }
    target->hits[slot] = w->unit;
    target->hitOwners[slot] = w->unit;  // the beam's hit is the firing unit's
    const int32_t dir[3] = {d.x, d.y, d.z};
    // The hit point is the world centre pulled back by the radius along the beam: with radius 1000
    // and d pointing along +x, it lies 1000 short in x.
    for (int k = 0; k < 3; ++k) target->hitPoints[slot][k] = Clamp32(s.world[k] - ((int64_t(s.radius) * dir[k]) >> 15));
}

}  // namespace

// Every setting comes from unit rules named after the index, such as "BeamCannon_2_range" for
// index 2.
void BeamCannon_init(BeamCannon* w, construct* unit, construct* weaponPart, int index, float scale) {
    const Unit* entry = unit ? unit->unit : nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "BeamCannon_%d", index);
    w->active = 1;
    w->unit = unit;
    w->weaponPart = weaponPart;
    const Rule* pools = NamedUnitRule(entry, "%s_pool", name);
    w->nearPool = Pool(pools, 0);
    w->farPool = Pool(pools, 1);
    const Rule* range = NamedUnitRule(entry, "%s_range", name);
    // range[2] is the distance limit update applies when an armed beam would start; all three are
    // reported by BeamCannon_status.
    for (int i = 0; i < 3; ++i) w->range[i] = Int(range, i);
    const Rule* noise = FindUnitRule(entry, "%s_NoiseRange", name);
    // Without a unit-specific noise rule, the shared weapon noise rule is used.
    w->noiseRange = Int(noise ? noise : NamedRule("WeaponNoise_range"), 0);
    w->ammoCapacity = w->ammo = Int(NamedUnitRule(entry, "%s_ammo", name), 0);
    const double degrees = ModuleRuleValue(NamedUnitRule(entry, "%s_aperture", name), 0);
    // The aperture is converted from degrees to radians in 16.16 fixed point: 30 degrees gives
    // about 34315.
    w->aperture = TruncateToInt32(degrees * 65536.0 * 0.0174532925);
    // Stores 1 - cos(aperture) at 1.0 = 32768: for 30 degrees about 4390, so update accepts a
    // target whose direction has a dot product of at least about 28378 (cos 30°) with the part's
    // forward axis.
    w->apertureCosine = TruncateToInt32((1.0 - std::cos(double(w->aperture) / 65536.0)) * 32768.0);
    // Counters start at their full delays.
    w->warmUpDelay = w->warmUpCounter = Int(NamedUnitRule(entry, "%s_WarmUpDelay", name), 0);
    w->firingTime = w->firingCounter = Int(NamedUnitRule(entry, "%s_FiringTime", name), 0);
    w->pauseDelay = w->pauseCounter = Int(NamedUnitRule(entry, "%s_PauseDelay", name), 0);
    const Rule* pace = NamedUnitRule(entry, "%s_pace", name);
    w->nearPace = Int(pace, 0);
    w->farPace = Int(pace, 1);
    LookupRuleSound(entry, &w->fireSound, "%s_FX_fire", name);
    LookupRuleSound(entry, &w->warmUpSound, "%s_FX_warmup", name);
    LookupRuleSound(entry, &w->impactSound, "%s_FX_impact", name);
    w->beamImpact.physical = static_cast<uint8_t>(Int(NamedUnitRule(entry, "%s_ImpactPhysical", name), 0));
    w->beamImpact.shield = static_cast<uint8_t>(Int(NamedUnitRule(entry, "%s_ImpactShield", name), 0));
    w->beamImpact.structure = static_cast<uint8_t>(Int(NamedUnitRule(entry, "%s_ImpactStructure", name), 0));
    MuzzleSet_read(&w->muzzles, entry, name, weaponPart, scale);
    // The unit's damage record is reached through its GETDAMAGE interface; its value at this point
    // is what StopFiring restores.
    w->unitDamage = unit ? reinterpret_cast<DamageRecord*>(CallItfc(unit, ItfcMethod::GETDAMAGE)) : nullptr;
    w->savedDamage = w->unitDamage ? *w->unitDamage : DamageRecord{};
    w->inAperture = 0;
    w->beamState = kBeamIdle;
    w->segmentCount = 0;
    std::memset(w->segments, 0, sizeof w->segments);
}

// A beam still firing is stopped first, so the unit's damage and owner are restored before the
// muzzles are freed.
void BeamCannon_free(BeamCannon* w) {
    if (w->beamState == kBeamFiring) StopFiring(w);
    MuzzleSet_free(&w->muzzles);
    w->active = 0;
}

// Returns 1 only when a new warm-up starts from idle.
int BeamCannon_fire(BeamCannon* w, construct* target, int suppress) {
    if (w->beamState == kBeamIdle) {
        // A weapon without muzzles has nowhere to fire from.
        if (!w->muzzles.muzzles) return 0;
        w->warmUpCounter = w->warmUpDelay;
        w->beamState = kBeamWarming;
        // Each new beam takes the next muzzle of the set.
        w->muzzles.firing = MuzzleSet_next(&w->muzzles);
        if (w->unit && w->weaponPart) AlertUnitsNearPoint(w->unit, w->weaponPart->pos, kBeamAlertDistance);
        return 1;
    }
    if (w->beamState == kBeamArmed && (!target || suppress)) {
        w->beamState = kBeamWarming;
        // A one-tick warm-up: with ticks of 1 the beam is armed again after two updates, and
        // update then drops it to idle if the target is still missing or firing is still
        // suppressed.
        w->warmUpCounter = 1;
    }
    return 0;
}

void BeamCannon_update(BeamCannon* w, construct* target, int suppress, int ticks) {
    if (!w->active || !w->weaponPart) return;
    // At least one tick passes per update, so every counter moves.
    if (ticks < 1) ticks = 1;
    Muzzle* muzzle = w->muzzles.firing;
    // 1.
    MuzzleSet_flash(muzzle, 0);
    // 2. Aim.
    int32_t point[3];
    // The beam starts at the firing muzzle's point; without a target, d stays the part's forward
    // axis.
    MuzzleSet_point(w->weaponPart, muzzle, point);
    FixVec d{w->weaponPart->orient[6], w->weaponPart->orient[7], w->weaponPart->orient[8]};
    int64_t distance = 0;
    w->inAperture = 0;
    const bool aiming = w->beamState == kBeamArmed || w->beamState == kBeamWarming || w->beamState == kBeamFiring;
    if (target && aiming) {
        const FixVec to{Clamp32(int64_t(target->pos[0]) - point[0]), Clamp32(int64_t(target->pos[1]) - point[1]),
                        Clamp32(int64_t(target->pos[2]) - point[2])};
        // d becomes the unit direction to the target, and the returned length is the distance
        // tested against range[2].
        distance = NormaliseF(&d, &to);
        const FixVec fwd{w->weaponPart->orient[6], w->weaponPart->orient[7], w->weaponPart->orient[8]};
        const int64_t dot = (int64_t(fwd.x) * d.x + int64_t(fwd.y) * d.y + int64_t(fwd.z) * d.z) >> 15;
        // The target counts as inside the aperture when the cosine of its angle from forward is at
        // least cos(aperture).
        w->inAperture = dot >= int64_t(32768) - w->apertureCosine ? 1 : 0;
    }
    // 3.
    switch (w->beamState) {
        case kBeamWarming:
            MuzzleSet_flash(muzzle, kBeamFlash);
            // The warm-up sound plays only on the first update, while the counter still holds the
            // full delay.
            if (w->warmUpCounter == w->warmUpDelay) WeaponSoundAt(&w->warmUpSound, w->weaponPart);
            w->warmUpCounter -= ticks;
            // The warm-up must pass below zero: a delay of 10 with ticks of 1 takes 11 updates.
            if (w->warmUpCounter < 0) w->beamState = kBeamArmed;
            break;
        case kBeamArmed:
            if (!target || distance > w->range[2] || !w->inAperture || suppress) {
                w->beamState = kBeamIdle;
                break;
            }
            // After the segments are laid, control falls through, so the first firing tick happens
            // in the same update.
            Start(w, target, point, d, distance);
            [[fallthrough]];
        case kBeamFiring:
            w->firingCounter -= ticks;
            // Losing the target, leaving the aperture or running out of firing time all end the
            // beam through the pause.
            if (!target || !w->inAperture || w->firingCounter < 1) {
                StopFiring(w);
                break;
            }
            MuzzleSet_flash(muzzle, kBeamFlash);
            Relay(w, point, d);
            // Damage is dealt only on frames that are a multiple of kBeamHitEvery, and only when
            // there is a firing unit.
            if (FrameCounter % kBeamHitEvery == 0 && w->unit) Strike(w, target, d);
            break;
        case kBeamPausing:
            MuzzleSet_flash(muzzle, 0);
            w->pauseCounter -= ticks;
            if (w->pauseCounter <= 0) w->beamState = kBeamIdle;
            break;
        default:
            break;
    }
}

// Only settings, counters, state and the muzzle cursor are copied; w keeps its own unit, weapon
// part, pools, sounds, segments, damage pointer and other muzzle data.
void BeamCannon_copy(BeamCannon* w, const BeamCannon* src) {
    w->apertureCosine = src->apertureCosine;
    w->aperture = src->aperture;
    w->firingCounter = src->firingCounter;
    w->firingTime = src->firingTime;
    w->inAperture = src->inAperture;
    w->beamImpact = src->beamImpact;
    std::memcpy(w->range, src->range, sizeof w->range);
    w->active = src->active;
    w->nearPace = src->nearPace;
    w->farPace = src->farPace;
    w->pauseCounter = src->pauseCounter;
    w->pauseDelay = src->pauseDelay;
    w->warmUpCounter = src->warmUpCounter;
    w->warmUpDelay = src->warmUpDelay;
    w->savedDamage = src->savedDamage;
    w->beamState = src->beamState;
    w->muzzles.cursor = src->muzzles.cursor;
    w->ammo = src->ammo;
    w->ammoCapacity = src->ammoCapacity;
    w->noiseRange = src->noiseRange;
}

// Fills 13 entries; the float values are stored bit for bit in their uint32 slots.
void BeamCannon_status(const BeamCannon* w, uint32_t* entry) {
    auto put = [entry](int i, int32_t v) { entry[i] = static_cast<uint32_t>(v); };
    auto putF = [entry](int i, float f) { std::memcpy(&entry[i], &f, sizeof f); };
    put(0, 3);
    put(1, w->beamImpact.shield);
    put(2, 0);
    // A beam whose pause, firing time and warm-up add up to nothing counts one tick per beam.
    int64_t cycle = int64_t(w->pauseDelay) + w->firingTime + w->warmUpDelay;
    if (cycle < 1) cycle = 1;
    // A cycle of 50 ticks reports 2.0.
    putF(3, 100.0f / float(cycle));
    put(4, w->range[0]);
    put(5, w->range[1]);
    put(6, w->range[2]);
    put(7, w->aperture);
    static const int32_t kZero[3] = {0, 0, 0};
    // Without a weapon part, the forward axis is reported as zero.
    const int32_t* fwd = w->weaponPart ? &w->weaponPart->orient[6] : kZero;
    put(8, fwd[0]);
    put(9, fwd[1]);
    put(10, fwd[2]);
    put(11, w->ammo);
    float wait = 0.0f;
    switch (w->beamState) {
        case kBeamWarming: wait = float(w->warmUpCounter); break;
        // While firing, the wait is the firing time left plus a full pause and a full warm-up: 20
        // + 30 + 10 gives 60.
        case kBeamFiring: wait = float(int64_t(w->pauseDelay) + w->firingCounter + w->warmUpDelay); break;
        case kBeamPausing: wait = float(int64_t(w->pauseCounter) + w->warmUpDelay); break;
        default: break;
    }
    putF(12, wait);
}
