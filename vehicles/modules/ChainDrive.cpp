// The tracked drive: throttle and track differential, the hull on its contact corners, rest, the engine
// power ramp of the stealth mode, and the AI's steering toward a destination or a point to face.
#include "vehicles/modules/ChainDrive.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/AIRecords.h"
#include "core/Fix3D.h"
#include "core/Config.h"
#include "core/FixMath.h"
#include "core/Rules.h"
#include "objects/EffectTypes.h"
#include "objects/WeaponTypes.h"
#include "objects/UnitServices.h"
#include "objects/UnitShare.h"
#include "vehicles/modules/HullContact_local.h"
#include "vehicles/modules/MarkPool.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/QZEvent.h"
#include "world/Level.h"
#include "world/Terrain.h"

namespace {

float Clamp1(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

// The steering word's step of this update: axis - word as a signed 16-bit value, no longer than
// TurnRate << k.
int32_t SteeringStep(int16_t axis, int16_t word, int32_t turnRate, int k) {
    // The cast wraps the difference into 16 bits so the word takes the short way round: axis 32000
    // and word -32000 give 64000, which wraps to -1536, not a step of 64000.
    int32_t d = static_cast<int16_t>(axis - word);
    // The limit is widened to 64 bits before the shift so TurnRate << k cannot overflow, and a
    // negative TurnRate limits by its magnitude.
    const int64_t limit = int64_t{turnRate < 0 ? -turnRate : turnRate} << k;
    if (d > limit) d = static_cast<int32_t>(limit);
    if (d < -limit) d = static_cast<int32_t>(-limit);
    return d;
}

// The AI's turn toward a point: s and c of the bearing of the horizontal direction dir (1.15) against
// the heading (hx, hz) (1.15), each x 2^-30.
void Bearing(int64_t hx, int64_t hz, const FixVec& dir, float* s, float* c) {
    *s = static_cast<float>(static_cast<double>(hz * dir.x - hx * dir.z) / 1073741824.0);
    *c = static_cast<float>(static_cast<double>(hz * dir.z + hx * dir.x) / 1073741824.0);
}

constexpr int32_t kTrackPointKind = 7;  // the anchors of the two tracks

// The track point's place in the world now.
void TrackPointNow(const construct* con, const int32_t local[3], int32_t out[3]) {
    const FixVec v{local[0], local[1], local[2]};
    FixVec w;
    // The hull's orientation turns the hull-frame offset before the position is added, so the
    // point follows both the hull's turning and its travel.
    RotateVecTSafe(&w, reinterpret_cast<const FixMatrix*>(con->orient), &v);
    out[0] = w.x + con->pos[0];
    out[1] = w.y + con->pos[1];
    out[2] = w.z + con->pos[2];
}

// With two track points the drive gets a pool of marks made from the type's object folder.
void CreateMarkPool(ChainDrive* d, construct* con, const char* objectFolder) {
    // Cleared first so a construct without two track points keeps a null pool, which makes
    // ChainDrive_update skip the marks entirely.
    d->markPool = nullptr;
    d->lastMark[0] = d->lastMark[1] = nullptr;
    int found = 0;
    // Takes the first two kind-7 spots in spot order and ignores any further ones; a null spots
    // array ends the search at once.
    for (int i = 0; i < con->spotCount && con->spots && found < 2; ++i)
        if (con->spots[i].kind == kTrackPointKind) std::memcpy(d->trackPoint[found++], con->spots[i].offset, sizeof d->trackPoint[0]);
    if (found < 2) return;
    d->markPool = MarkPool_create(objectFolder);
    // The last-marked places start at the points' present world places, so the first mark is laid
    // only after a track has moved more than kTrackMarkSpacing.
    for (int t = 0; t < 2; ++t) TrackPointNow(con, d->trackPoint[t], d->lastMarked[t]);
}

// A mark where a track has moved far enough from its last one, flat along the way it came, linked in as
// the newest of its track's chain.
void LayTrackMarks(ChainDrive* d, construct* con) {
    for (int t = 0; t < 2; ++t) {
        TrackPointNow(con, d->trackPoint[t], d->trackNow[t]);
        const FixVec back{d->lastMarked[t][0] - d->trackNow[t][0], d->lastMarked[t][1] - d->trackNow[t][1],
                          d->lastMarked[t][2] - d->trackNow[t][2]};
        // At most one mark per track per update, however far the track moved since the last one.
        if (Length3F(&back) <= kTrackMarkSpacing) continue;
        int32_t at[3];
        PlacePointRelativeToOwner(con, at, d->trackPoint[t]);
        FixVec f{0, 0, 32768};
        NormaliseF(&f, &back);
        // r is horizontal and perpendicular to f, since (-f.z)·f.x + f.x·f.z = 0; it is
        // renormalised because dropping f.y shortens it.
        FixVec r{-f.z, 0, f.x};
        Normalise(&r, &r);
        // up is r × f in 1.15, with 64-bit products before the >> 15, so the rows below form
        // right, up and forward axes.
        const FixVec up{static_cast<int32_t>((int64_t(r.y) * f.z - int64_t(r.z) * f.y) >> 15),
                        static_cast<int32_t>((int64_t(r.z) * f.x - int64_t(r.x) * f.z) >> 15),
                        static_cast<int32_t>((int64_t(r.x) * f.y - int64_t(r.y) * f.x) >> 15)};
        const int32_t rows[9] = {r.x, r.y, r.z, up.x, up.y, up.z, f.x, f.y, f.z};
        // When no mark comes back, lastMarked is kept, so the next update tries again from the
        // same, still too distant, place.
        construct* mark = MarkPool_lay(d->markPool, at, rows, d->lastMark[t]);
        if (!mark) continue;
        // The next distance is measured from the mark's own position, not from trackNow.
        std::memcpy(d->lastMarked[t], mark->pos, sizeof d->lastMarked[t]);
        d->lastMark[t] = mark;
    }
}

}  // namespace

void ChainDrive_init(ChainDrive* d, construct* con, int32_t classWord, int32_t* enginePowerWord,
                     const char* objectFolder) {
    (void)objectFolder;  // names the track marks' object folder once the marks are laid
    // The block is set up first because engineView and startSound below work on &d->g.
    GroundDrive_initBlock(&d->g, con, classWord, enginePowerWord);
    d->turnRate = ModuleRuleInt(ModuleUnitRule(con, "TurnRate"), 0);
    d->lockRecenterRate = ModuleRuleValue(ModuleUnitRule(con, "LockRecenterRate"), 0);
    const Rule* inc = ModuleUnitRule(con, "ThrottleInc");
    d->throttleInc[0] = ModuleRuleValue(inc, 0);
    d->throttleInc[1] = ModuleRuleValue(inc, 1);
    DriveAccessType(con, &d->accessType, &d->blockedMask);
    d->chainAnimScale = ModuleRuleValue(ModuleUnitRule(con, "ChainAnimScale"), 0);
    d->speed = 0;
    d->verticalVelocity = 0;
    d->throttle = 0.0f;
    d->differential = 0.0f;
    d->wantedThrottle = 0.0f;
    d->wantedDifferential = 0.0f;
    d->aligned = 0;
    // A nonzero count lets the first update apply the throttle before TouchGround has counted
    // anything; rest, which needs exactly 4, cannot start on that update.
    d->contacts = 10;
    d->dustCounter = 0;
    std::memset(d->groundHeight, 0, sizeof d->groundHeight);
    d->trackStep[0] = d->trackStep[1] = 0;
    d->blockTest = 1;
    CreateMarkPool(d, con, objectFolder);
    ChainDrive_engineView(&d->g, 0);
    ChainDrive_startSound(&d->g);
}

void ChainDrive_release(ChainDrive* d) {
    if (!d->g.ready) return;
    GroundDrive_releaseBlock(&d->g);
    // The pool is destroyed through its address, and the chain heads are cleared so no pointer
    // into the destroyed pool survives.
    MarkPool_destroy(&d->markPool);
    d->lastMark[0] = d->lastMark[1] = nullptr;
}

void ChainDrive_update(ChainDrive* d, int16_t axis, int16_t* steer, UnitShare* rec, int k, ControlInput* control) {
    k = ClampTickShift(k);
    GroundDriveBlock& g = d->g;
    construct* con = g.con;
    const float ticks = static_cast<float>(1 << k);
    // t gathers this update's turn of the hull; a jolt seeds its up (yaw) part with a random
    // amount.
    int32_t t[3] = {0, g.jolt ? (Random() >> 25) : 0, 0};  // right, up, forward

    EngineSound_follow(&g.engine, con, rec ? rec->velocity : nullptr,
                       static_cast<int>(std::fabs(d->throttle) * 256.0f));

    // Without a stored word the axis itself is the word, so the step is 0.
    int16_t word = steer ? *steer : axis;
    const int32_t step = SteeringStep(axis, word, d->turnRate, k);
    word = static_cast<int16_t>(word + step);

    const bool autopilot = rec && rec->autopilot;
    if (!autopilot) {
        // Manual steering: each unit of step moves the differential by -0.002 (a step of -100 adds
        // 0.2), and the differential then decays toward 0 by ticks × LockRecenterRate.
        d->differential = Clamp1(d->differential - 0.002f * static_cast<float>(step));
        d->differential = TowardZeroF(d->differential, ticks * d->lockRecenterRate);
    } else {
        const int64_t x = rec->autopilotDir[0], z = rec->autopilotDir[2];
        const int64_t fx = con->orient[6], fz = con->orient[8];
        // s and c are the cross and dot products of the autopilot direction with the forward row
        // (orient 6 and 8), both 1.15, so each carries the 2^-30 factor.
        float s = static_cast<float>(static_cast<double>(x * fz - z * fx) / 1073741824.0);
        const float c = static_cast<float>(static_cast<double>(x * fx + z * fz) / 1073741824.0);
        // With the target behind, the sign alone is used, so the hull turns at full strength
        // instead of by a small sine near 180 degrees.
        if (c < 0.0f) s = SignOrOne(s);
        const float rate = ticks * d->lockRecenterRate;
        // The differential steps by one rate toward -s each update and then hovers within one rate
        // of it.
        d->differential += d->differential >= -s ? -rate : rate;
        d->differential = Clamp1(d->differential);
    }

    const bool thrust1 = control && InputKeyDown(*control, kInputThrust1);
    const bool ascend = control && InputKeyDown(*control, kInputAscend);
    g.soundState = (thrust1 || ascend) ? 1 : 0;

    // Stealth: the unit brakes, ignores steering, and its engine stops once the power has run down.
    if (GroundDrive_engineMode(&g, control, d->throttle > 0.0f)) word = axis;
    GroundDrive_rampPower(&g, k);
    if (steer) *steer = word;

    // Computed from the throttle before this update changes it; TurnRate 200, differential 0.5 and
    // throttle 1 give a turn of -100.
    const float turn = std::trunc(-(static_cast<float>(d->turnRate) * d->differential * d->throttle));
    float trackStep = 0.0f;
    // contacts is the previous update's count, so an airborne hull keeps its throttle and gets
    // neither a speed-driven track step nor a yaw from turning.
    if (d->contacts != 0) {
        if (autopilot) {
            d->throttle = 1.0f;
        } else if (control && InputKeyDown(*control, kInputThrust1)) {
            d->throttle = std::fmin(1.0f, d->throttle + ticks * d->throttleInc[1]);
        } else if (control && InputKeyDown(*control, kInputThrust2)) {
            d->throttle = std::fmax(-1.0f, d->throttle - ticks * d->throttleInc[0]);
        } else if (std::fabs(d->differential) < 0.3f) {
            d->throttle = TowardZeroF(d->throttle, ticks * 0.01f);
        }
        trackStep = std::trunc(static_cast<float>(d->speed) * static_cast<float>(3 << k) * d->chainAnimScale);
        t[1] += static_cast<int32_t>(turn) * (1 << k);
    }
    // The two tracks differ by the turn, so turning on the spot still animates them in opposite
    // directions, even without contacts.
    d->trackStep[0] = static_cast<int32_t>(std::trunc(trackStep + turn * d->chainAnimScale * ticks));
    d->trackStep[1] = static_cast<int32_t>(std::trunc(trackStep - turn * d->chainAnimScale * ticks));

    const float limit = d->throttle > 0.0f ? static_cast<float>(g.speedConstraint[1])
                                           : -static_cast<float>(g.speedConstraint[0]);
    // SpeedConstraint[1] 1000, differential 0.2 and throttle 0.5 give (1 - 0.2) × 1000 × 0.5 =
    // 400; a full differential gives speed 0.
    d->speed = static_cast<int32_t>(std::trunc((1.0f - std::fabs(d->differential)) * limit * d->throttle));

    g.rest = (d->contacts == 4 && d->speed == 0 && hull::Abs(d->verticalVelocity) < hull::kRestVertical &&
              hull::Abs(t[1]) < hull::kRestTurn)
                 ? 1
                 : 0;
    if (g.jolt || g.wake) g.rest = 0;

    // Ground contact is tested after the rest decision, so rest rests on the previous update's
    // count of four contacts.
    d->contacts = hull::TouchGround(&d->g, d->blockTest, d->blockedMask, d->groundHeight, t);

    // A resting hull skips gravity, driving and turning altogether.
    if (!g.rest) {
        d->verticalVelocity = hull::VerticalVelocity(d->verticalVelocity, d->contacts != 0, k);
        hull::DriveAlongHull(con, d->speed, d->contacts, k);
        // The shift grows with k: v = 512 moves the height by 2 at k 0 and by 4 at k 1.
        con->pos[1] += d->verticalVelocity >> (8 - k);
        t[1] += hull::kUprightDrift;
        hull::TurnHull(con->orient, t);
    }

    if (d->markPool && shadows_and_marks) LayTrackMarks(d, con);

    // Dust while the throttle is well open, every sixth such update (not without marks and dust).
    if (d->throttle > 0.6f && shadows_and_marks && LevelDustEmission() && ++d->dustCounter > 5) {
        d->dustCounter = 0;
        EmitDust(con);
    }

    // Jolt and wake act for one update only; both were already used to cancel rest above.
    g.jolt = 0;
    g.wake = 0;
}

void ChainDrive_steerAI(ChainDrive* d, ControlInput* control, UnitShare* rec, int k, const ThreatEntry* aim,
                        const FixVec* heading) {
    k = ClampTickShift(k);
    construct* con = d->g.con;
    // A shortfall above 0.01 presses Thrust1, while any excess at all presses Thrust2.
    const float dt = d->wantedThrottle - d->throttle;
    if (dt > 0.01f) SetInputKey(control, kInputThrust1, true);
    else if (dt < 0.0f) SetInputKey(control, kInputThrust2, true);
    const float dd = d->wantedDifferential - d->differential;
    // Lowering the axis makes the update's step negative, which raises the differential: at k 0 a
    // nudge of 16 adds up to 0.032.
    const int32_t nudge = 16 << k;
    if (dd > 0.01f) control->axes[kAxisChassis] = static_cast<int16_t>(control->axes[kAxisChassis] - nudge);
    else if (dd < -0.01f) control->axes[kAxisChassis] = static_cast<int16_t>(control->axes[kAxisChassis] + nudge);

    if (!rec) return;
    if (rec->aimPointSet) {
        d->aligned = 0;
        DriveBearing b;
        DriveAI_bearing(con, rec->aimPoint, &b);
        // On arrival it returns keeping the wanted values of the previous call.
        if (DriveAI_arrive(con, rec, b.distance)) return;
        float turnValue;
        if (!rec->aimPointFlag) {
            d->wantedThrottle = 1.0f;
            turnValue = b.cosine >= 0.0f ? b.sine : SignOrOne(b.sine);
        } else {
            d->wantedThrottle = -1.0f;
            turnValue = b.cosine >= 0.0f ? SignOrOne(b.sine) : b.sine;
        }
        // ChainDrive_update clamps the differential to -1..1, so a turn value of 0.5 or more
        // already asks for full lock.
        d->wantedDifferential = -2.0f * turnValue;
        // Giving way stops the throttle but keeps turning toward the destination.
        if (rec->giveWayCountdown != 0 && rec->waiting) d->wantedThrottle = 0.0f;
        return;
    }

    d->wantedThrottle = 0.0f;
    d->wantedDifferential = 0.0f;
    d->aligned = 0;
    if (!d->g.classWord) return;
    const int32_t* point = nullptr;
    // An aim whose flag 0x20 is set is passed over, and the alert point is used while its
    // countdown runs.
    if (rec->target && aim && !(aim->flags & 0x20)) point = aim->pos;
    else if (rec->alertCountdown > 0) point = rec->alertPoint;
    if (!point) return;
    DriveBearing b;
    DriveAI_bearing(con, point, &b);
    if (b.distance == 0) return;  // standing on the point: no direction to turn to
    const FixVec dir{b.dir[0], 0, b.dir[2]};
    const int64_t hx = heading ? heading->x : con->orient[6];
    const int64_t hz = heading ? heading->z : con->orient[8];
    float s, c;
    Bearing(hx, hz, dir, &s, &c);
    if (c < 0.0f) s = SignOrOne(s);
    // A gain of 4 reaches full lock at |s| 0.25; the throttle target backs off with misalignment,
    // so |s| 0.2 asks for -0.6.
    d->wantedDifferential = 4.0f * s;
    d->wantedThrottle = -3.0f * std::fabs(s);
    // Aligned means in front and within a sine of 0.1, about 5.7 degrees.
    if (c >= 0.0f && std::fabs(s) < 0.1f) d->aligned = 1;
}

void ChainDrive_copy(ChainDrive* d, const ChainDrive* src) {
    GroundDriveBlock& g = d->g;
    const GroundDriveBlock& s = src->g;
    GroundDrive_copyBlock(&g, &s);
    d->speed = src->speed;
    d->verticalVelocity = src->verticalVelocity;
    d->throttle = src->throttle;
    d->throttleInc[0] = src->throttleInc[0];
    d->throttleInc[1] = src->throttleInc[1];
    d->differential = src->differential;
    d->lockRecenterRate = src->lockRecenterRate;
    d->turnRate = src->turnRate;
    d->contacts = src->contacts;
    d->accessType = src->accessType;
    d->blockedMask = src->blockedMask;
    d->chainAnimScale = src->chainAnimScale;
    d->wantedThrottle = src->wantedThrottle;
    d->wantedDifferential = src->wantedDifferential;
    // Copying lastMarked makes the next mark fall one spacing from where src last marked; aligned,
    // trackStep, groundHeight and dustCounter keep this drive's own values.
    std::memcpy(d->lastMarked, src->lastMarked, sizeof d->lastMarked);
    // The sound follows whether src's engine sound is on, not this drive's previous state.
    EngineSound_reconcile(&g.engine, g.con, s.engine.soundOn);
    // The marks of the state before leave the world; each track starts a new chain.
    d->lastMark[0] = d->lastMark[1] = nullptr;
    MarkPool_clear(d->markPool);
}
