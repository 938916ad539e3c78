// The hover glide drive (see HoverGlide.h): the cushion's lift, its power ramp, and the flight drive's
// steering, contact and limits over the glider's own thrust and damping; and the AI's glide.
#include "vehicles/modules/HoverGlide.h"

#include <cmath>
#include <cstring>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Rules.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "platform/DxError.h"
#include "vehicles/modules/FlyDrive_local.h"
#include "vehicles/modules/HullContact_local.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Player.h"
#include "world/TickCounter.h"
#include "world/WorldFile.h"

using namespace flydrive;

namespace {

constexpr int32_t kAngleClamp = 10000;
constexpr int32_t kThirtyDegrees = 34314;
constexpr int64_t kOne30 = int64_t{1} << 30;
// The glider's own gravity: 1600 a tick in the air (its velocity is world units x 256 per tick).
constexpr int32_t kGlideGravity = -800;
// What a craft resting on its collision points loses of its vertical velocity each update.
constexpr int32_t kGroundSink = 6400;
// A craft off its cushion faster than this drops its nose by this much each update.
constexpr int32_t kNoseDrop = 200;
// Airspeed from which the craft counts as flying (the damping of the air, not of the ground).
constexpr int32_t kFlyingSpeed = 255;

void Row(const construct* con, int r, int32_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = con->orient[3 * r + i];
}

const char* Prefix(const construct* con) {
    return con && con->unit && con->unit->rulePrefix ? con->unit->rulePrefix : "?";
}

// A rule the cushion's lift divides by: it must be above 0 (a zero divides by zero; a negative one turns
// the table index negative).
int32_t PositiveRule(const construct* con, const char* key) {
    const int32_t v = ModuleRuleInt(ModuleUnitRule(con, key), 0);
    if (v <= 0)
        FatalErrorF("Error(HoverGlide_init): Rule '%s_%s' is %d; the cushion's lift divides by it, it must be above 0",
                    Prefix(con), key, v);
    return v;
}

// A velocity component times a per-tick factor, truncated toward 0.
int32_t Damp(int32_t v, float factor) {
    const double r = std::trunc(static_cast<double>(v) * static_cast<double>(factor));
    return r >= 2147483647.0 ? INT32_MAX : (r <= -2147483647.0 ? -INT32_MAX : static_cast<int32_t>(r));
}

// The steering accumulators (t: pitch, yaw, roll) from the states' changes or the autopilot; the player's
// craft levels its bank by itself when the configuration asks for it.
void Accumulate(HoverGlide* h, const UnitShare* rec, int32_t oldBank, int32_t newBank, int32_t oldPitch,
                int32_t newPitch, int32_t yawChange, int32_t t[3]) {
    FlyDrive* d = &h->fly;
    const construct* con = d->g.con;
    const int32_t bank = Clamp(d->bank, kAngleClamp), pitch = Clamp(d->pitch, kAngleClamp);
    if (rec && rec->autopilot) {
        const int64_t fx = con->orient[6], fz = con->orient[8];
        const int64_t x = rec->autopilotDir[0], z = rec->autopilotDir[2];
        double c = static_cast<double>(fz * x - fx * z) / static_cast<double>(kOne30);
        if (fx * x + fz * z < 0) c = c == 0.0 ? 1.0 : (c < 0 ? -1.0 : 1.0);
        t[2] = Clamp(Narrow(static_cast<int64_t>(std::trunc(d->bank - c * kThirtyDegrees))), kAngleClamp) / 8;
        t[0] += pitch / 8;
        return;
    }
    if (d->landed) return;
    t[2] = Narrow((int64_t{oldBank} - newBank) * 64);
    t[0] = Narrow((int64_t{newPitch} - oldPitch) * 64);
    const int32_t slow = 255 - (d->airspeed < 255 ? d->airspeed : 255);
    t[1] = yawChange == 0 ? 0 : Narrow((int64_t{slow} * yawChange) >> 3);
    if (airborne_auto_recentering && con == PlayerUnit) t[2] = Narrow(int64_t{t[2]} + bank / 20);
}

// The cushion pass over the points of the second patch: each point within the cushion height of the
// surface under it lifts the craft by the table's entry for its depth and tilts it about its right axis.
void Cushion(HoverGlide* h, int k, int32_t t[3]) {
    FlyDrive* d = &h->fly;
    construct* con = d->g.con;
    h->cushionContacts = 0;
    const Geom* geom = con->lod[0];
    if (!geom || geom->patchCount < 2 || !geom->patches) return;
    const int64_t p = int64_t{h->cushionPower} * 256 / h->basePower;
    const GeomPatch& patch = geom->patches[1];
    const int64_t m11 = con->orient[0], m13 = con->orient[2], m31 = con->orient[6], m33 = con->orient[8];
    for (int i = 0; i < patch.pointCount; ++i) {
        const GeomPoint* point = patch.points ? patch.points[i] : nullptr;
        if (!point) continue;
        int32_t world[3], turned[3];
        PointWorld(con, point->pos, world, turned);
        int32_t kind = 1;
        const int32_t surface = SurfaceUnder(world, &kind);
        const int64_t depth = int64_t{h->cushionHeight} - (int64_t{world[1]} - surface);
        if (depth <= 0) continue;
        ++h->cushionContacts;
        // A point deeper than the cushion height (a craft pressed into the ground) takes the last entry:
        // the index would run past the table.
        const int64_t index = 255 * depth / h->cushionHeight;
        const int32_t entry = h->cushion[index > 255 ? 255 : index];
        const int32_t lift = Narrow((int64_t{entry} * h->cushionThrust * p) >> 16);
        h->lastLift = lift;
        // The lift is a per-tick push: an update of 2^k ticks takes it 2^k times, as it takes the gravity.
        d->velocity[1] = Narrow(d->velocity[1] + (int64_t{lift} << k));
        const int64_t sz = point->pos[2] < 0 ? -1 : 1;
        const int64_t arm = ((m33 * m11 * sz) >> 15) - ((m13 * m31 * sz) >> 15);
        t[0] = Narrow(int64_t{t[0]} - ((arm * depth) >> 16));
    }
}

// The damping of the air (off the ground, fast, or lifting) or of the ground.
void Damping(HoverGlide* h, int k, bool ascend) {
    FlyDrive* d = &h->fly;
    int32_t* v = d->velocity;
    if (d->contacts == 0 || d->airspeed >= kFlyingSpeed || ascend) {
        v[1] = Narrow(v[1] + (int64_t{kGlideGravity} << (k + 1)));
        for (int n = 0; n < (1 << k); ++n) {
            v[0] = Damp(v[0], h->speedDampXZ);
            v[2] = Damp(v[2], h->speedDampXZ);
            v[1] = Damp(v[1], h->speedDampY);
        }
        return;
    }
    v[1] = Damp(Narrow(int64_t{v[1]} - kGroundSink), h->speedDampGround);
    for (int n = 0; n < (1 << k); ++n)
        for (int i = 0; i < 3; i += 2) v[i] = Damp(Damp(v[i], h->speedDampGround), h->speedDampXZ);
}

// Angles from the orientation; off the ground the heading turns toward the lowered wing; the accumulated
// turn is applied.
void Turn(HoverGlide* h, int k, const int32_t t[3]) {
    FlyDrive* d = &h->fly;
    construct* con = d->g.con;
    int32_t angles[3];
    AnglesFromMatrix(angles, reinterpret_cast<const FixMatrix*>(con->orient));
    d->bank = angles[0] > kFixHalfTurn ? angles[0] - kFixFullTurn : angles[0];
    d->pitch = angles[1];
    d->heading = angles[2];
    if (d->contacts == 0) {
        int32_t sb = 0, cb = 0, sp = 0, cp = 0;
        FixSinCos(d->bank, &sb, &cb);
        FixSinCos(d->pitch, &sp, &cp);
        const int64_t lean = (int64_t{sb >> 1} * (cp >> 1)) >> 15;
        TurnHeading(con->orient, Narrow((lean * d->turnRate) >> (13 - k)));
    }
    hull::TurnHull(con->orient, t);
}

}  // namespace

void HoverGlide_init(HoverGlide* d, construct* con, int32_t* light1, int32_t* light2, int32_t* light3,
                     int32_t* light4, int32_t* light5, int32_t* light6, int32_t* enginePowerWord) {
    const Geom* geom = con ? con->lod[0] : nullptr;
    if (!geom || geom->patchCount < 2)
        FatalError("Error(HoverGlide_init): HoverGlide wants 2 patches, [0] for collision, [1] for cushion");
    std::memset(d, 0, sizeof *d);
    FlyDrive& f = d->fly;
    GroundDriveBlock& g = f.g;
    g.con = con;
    g.classWord = 1;
    const Rule* speed = ModuleUnitRule(con, "SpeedConstraint");
    g.speedConstraint[0] = ModuleRuleInt(speed, 0);
    g.speedConstraint[1] = ModuleRuleInt(speed, 1);
    g.enginePowerWord = enginePowerWord;
    g.enginePower = kEnginePowerFull;
    g.modeFactor = 0.0f;
    EngineSound_lookup(&g.engine, con->unit);
    g.ready = 1;

    DriveAccessType(con, &d->accessType, &d->blockedMask);
    f.maxThrust = ModuleRuleInt(ModuleUnitRule(con, "MaxThrust"), 0);
    f.acceleration = ModuleRuleInt(ModuleUnitRule(con, "acceleration"), 0);
    d->cushionThrust = ModuleRuleInt(ModuleUnitRule(con, "CushionThrust"), 0);
    d->cushionHeight = PositiveRule(con, "CushionHeight");
    d->speedDampY = ModuleRuleValue(ModuleUnitRule(con, "SpeedDamp_y"), 0);
    d->speedDampXZ = ModuleRuleValue(ModuleUnitRule(con, "SpeedDamp_xz"), 0);
    d->speedDampGround = ModuleRuleValue(ModuleUnitRule(con, "SpeedDamp_ground"), 0);
    f.turnRate = ModuleRuleInt(ModuleUnitRule(con, "TurnRate"), 0);
    const Rule* pitch = ModuleUnitRule(con, "PitchConstraint");
    f.pitchLimits[0] = Divisor(con, "PitchConstraint", pitch, 0, "HoverGlide_init");
    f.pitchLimits[1] = Divisor(con, "PitchConstraint", pitch, 1, "HoverGlide_init");
    const Rule* roll = ModuleUnitRule(con, "RollConstraint");
    f.rollLimits[0] = ModuleRuleInt(roll, 0);
    f.rollLimits[1] = Divisor(con, "RollConstraint", roll, 1, "HoverGlide_init");
    d->basePower = PositiveRule(con, "BasePower");
    d->cushionPower = d->basePower;
    LoadAnimTable(d->cushion, "Viper", "cushion");

    int32_t* const lights[kFlyLights] = {light1, light2, light3, light4, light5, light6};
    std::memcpy(f.lights, lights, sizeof f.lights);
    f.pointCeiling = INT32_MAX;
    f.ceilingHeight = INT32_MAX;
    f.crashFlag = 1;
    f.surfaceKind = 1;
    std::memcpy(f.aiDest, con->pos, sizeof f.aiDest);
    int32_t kind = 1;
    f.groundHeight = SurfaceUnder(con->pos, &kind);
    // The external sample first, then the sound of the current view (outside).
    EngineSound_view(&g.engine, con, 0);
    EngineSound_start(&g.engine, con);
}

void HoverGlide_release(HoverGlide* d) { HoverGlide_stopSound(d); }

void HoverGlide_stopSound(HoverGlide* d) { EngineSound_stop(&d->fly.g.engine); }

void HoverGlide_push(HoverGlide* d, const int32_t vec[3]) { PendingPush_set(&d->fly.push, vec); }

void HoverGlide_setMode(HoverGlide* d, int mode) {
    d->fly.g.modeFlag = mode ? 1 : 0;
    d->fly.g.modeFactor = mode ? -kEngineModeFactor : kEngineModeFactor;
}

void HoverGlide_update(HoverGlide* h, int16_t bankAxis, int16_t pitchAxis, int16_t yawAxis, int32_t* bankState,
                       int32_t* pitchState, int32_t* yawState, UnitShare* rec, int k, ControlInput* control,
                       int blend) {
    k = ClampTickShift(k);
    FlyDrive* d = &h->fly;
    GroundDriveBlock& g = d->g;
    construct* con = g.con;
    int32_t t[3] = {0, 0, 0};  // pitch (right row), yaw (up row), roll (forward row)
    int32_t forward[3];
    Row(con, 2, forward);

    // The push.
    const int pushed = PendingPush_apply(&d->push, d->velocity, 10);
    if (pushed) {
        t[0] = 200;
        d->landed = 0;
    }
    EngineSound_follow(&g.engine, con, rec ? rec->velocity : nullptr, blend);
    const auto key = [control](int bit) { return control && InputKeyDown(*control, bit); };
    g.soundState = (key(kInputThrust1) || key(kInputAscend)) ? 1 : 0;

    // 1. The engine back at full power after the stealth shutdown lifts the craft off again.
    if (!g.modeFlag && g.engineOff && g.enginePower >= kEnginePowerFull && control) {
        SetInputKey(control, kInputAscend, true);
        SetInputKey(control, kInputDescend, false);
    }
    EngineMode(d, control, bankState, pitchState, bankAxis, pitchAxis);
    GroundDrive_rampPower(&g, k);

    // 2. Thrust along the nose: it grows only on a full cushion; the brake takes it back.
    if (rec && rec->autopilot) {
        d->thrust = d->maxThrust / 3;
    } else if (key(kInputThrust1) && d->thrust < d->maxThrust) {
        if (h->cushionPower >= h->basePower) d->thrust += d->acceleration << k;
    } else if (key(kInputThrust2) && d->thrust > 0) {
        d->thrust = d->thrust <= (2 << k) ? 0 : d->thrust - (d->acceleration << k);
        if (d->thrust < 0) d->thrust = 0;
    }
    for (int i = 0; i < 3; ++i)
        d->velocity[i] = Narrow(d->velocity[i] + ((int64_t{forward[i]} * d->thrust) >> (15 - k)));

    // 3. The cushion power ramps with the ascend and descend keys.
    const bool ascend = key(kInputAscend);
    if (ascend) h->powerRate = 1;
    if (key(kInputDescend)) {
        h->powerRate = -1;
        d->thrust = 0;
    }
    h->cushionPower += h->powerRate << k;
    if (h->cushionPower >= h->basePower) {
        h->cushionPower = h->basePower;
        if (h->powerRate > 0) h->powerRate = 0;
    } else if (h->cushionPower <= 0) {
        h->cushionPower = 0;
        if (h->powerRate < 0) h->powerRate = 0;
    }
    int32_t kind = 1;
    d->groundHeight = SurfaceUnder(con->pos, &kind);

    // 4. Glow: thrust and cushion light their billboards, flickering over 16 ticks.
    const int32_t w =
        (FrameCounter & 8) ? static_cast<int32_t>(FrameCounter & 7) : 7 - static_cast<int32_t>(FrameCounter & 7);
    const int32_t thrustGlow = d->thrust <= 0 ? 0 : ((d->thrust >> 3) < 220 ? (d->thrust >> 3) : 220) + 8 * w;
    const int32_t liftGlow = h->cushionPower <= 0 ? 0 : ((d->maxThrust - d->thrust) >> 3) + 8 * w;
    for (int i = 0; i < kFlyLights; ++i)
        if (d->lights[i]) *d->lights[i] = i < 4 ? thrustGlow : liftGlow;

    // 5. The steering states and the accumulators.
    int32_t scratch[3] = {0, 0, 0};
    int32_t* bs = bankState ? bankState : &scratch[0];
    int32_t* ps = pitchState ? pitchState : &scratch[1];
    int32_t* ys = yawState ? yawState : &scratch[2];
    const int32_t oldBank = *bs, oldPitch = *ps, oldYaw = *ys;
    SteerStates(con, bankAxis, pitchAxis, yawAxis, bs, ps, ys, k);
    Accumulate(h, rec, oldBank, *bs, oldPitch, *ps, *ys - oldYaw, t);

    // 6. Landed on four points with no push and little turning.
    Land(d, pushed, t, kHoverLandedTurn);

    // 7 - 10. The cushion, the collision points, the nose dropping off the cushion, the limits.
    Cushion(h, k, t);
    Contact(d, k, t, 6);
    if (h->cushionContacts == 0 && d->airspeed > kCushionNoseDropSpeed) t[0] = Narrow(int64_t{t[0]} + kNoseDrop);
    Limits(d, &t[0], &t[2]);

    // Movement.
    for (int i = 0; i < 3; ++i) con->pos[i] = Narrow(con->pos[i] + (int64_t{d->velocity[i]} >> (8 - k)));
    d->airspeed = rec ? HorizontalLength(rec->velocity) : HorizontalLength(d->velocity);

    // 11, 12. Gravity and damping, the angles and the turn.
    if (!d->landed) {
        Damping(h, k, ascend);
        Turn(h, k, t);
    }
    PendingPush_clear(&d->push);
}

void HoverGlide_steerAI(HoverGlide* h, ControlInput* control, const int32_t* bankState, const int32_t* pitchState,
                        UnitShare* rec, int k, const ThreatEntry* detect, int32_t aimDistance) {
    (void)k;
    FlyDrive* d = &h->fly;
    construct* con = d->g.con;
    d->onTarget = 0;
    int64_t wantThrust = 0;
    const bool target = rec && rec->target && detect && !(detect->flags & 0x20);
    if (rec && (rec->aimPointSet || !target)) {
        // To the aim point itself (or, without one, the last one or the start).
        if (rec->aimPointSet) std::memcpy(d->aiDest, rec->aimPoint, sizeof d->aiDest);
        DriveBearing b;
        DriveAI_bearing(con, d->aiDest, &b);
        const int64_t fx = con->orient[6], fz = con->orient[8];
        const int64_t q = fz * b.dir[0] - fx * b.dir[2];
        const int64_t p = fz * b.dir[2] + fx * b.dir[0];
        const int64_t lock = p < 0 ? (q < 0 ? -kOne30 : kOne30) : q;
        d->aiPitch = 0;
        wantThrust = b.distance > 120000 ? d->maxThrust
                                         : static_cast<int64_t>(std::trunc(b.distance / 120000.0 * d->maxThrust));
        d->aiBank = static_cast<int32_t>(b.distance <= 30000 ? lock >> 13 : lock >> 12);
        if (rec->aimPointSet) DriveAI_arrive(con, rec, b.distance);
    } else if (rec) {
        // At the target, approaching it to the weapon's distance.
        DriveBearing b;
        DriveAI_bearing(con, detect->pos, &b);
        const int64_t fx = con->orient[6], fz = con->orient[8];
        const int64_t q = fz * b.dir[0] - fx * b.dir[2];
        const int64_t p = fz * b.dir[2] + fx * b.dir[0];
        const int64_t lock = p < 0 ? (q < 0 ? -kOne30 : kOne30) : q;
        d->aiBank = static_cast<int32_t>(lock >> 13);
        wantThrust = detect->distance > aimDistance ? (int64_t{detect->distance} - aimDistance) >> 6 : 0;
        d->aiPitch = p < 0 ? 0 : 2 * detect->dir[1];
        if (NoseOnTarget(con, rec->target, detect->distance)) d->onTarget = 1;
    }
    // Off a full cushion the craft does not lean.
    if (h->cushionPower < h->basePower) d->aiBank = d->aiPitch = 0;
    if (!control) return;
    if (wantThrust > d->thrust) SetInputKey(control, kInputThrust1, true);
    else SetInputKey(control, kInputThrust2, true);
    if (rec && rec->status == 0) {
        const int64_t hz = ((int64_t{d->aiBank} - d->bank) >> 8) + (bankState ? *bankState : 0);
        const int64_t v = ((int64_t{d->aiPitch} - d->pitch) >> 6) - (pitchState ? *pitchState : 0);
        control->axes[kAxisTorsoYaw] = static_cast<int16_t>(hz > 32767 ? 32767 : (hz < -32768 ? -32768 : hz));
        control->axes[kAxisTorsoPitch] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
}

void HoverGlide_copy(HoverGlide* d, const HoverGlide* src) {
    FlyDrive& f = d->fly;
    const FlyDrive& s = src->fly;
    GroundDriveBlock& g = f.g;
    g.classWord = s.g.classWord;
    g.modeFlag = s.g.modeFlag;
    g.engineOff = s.g.engineOff;
    g.speedConstraint[0] = s.g.speedConstraint[0];
    g.speedConstraint[1] = s.g.speedConstraint[1];
    g.enginePower = s.g.enginePower;
    g.modeFactor = s.g.modeFactor;
    g.soundState = s.g.soundState;
    std::memcpy(f.velocity, s.velocity, sizeof f.velocity);
    f.bank = s.bank;
    f.pitch = s.pitch;
    f.heading = s.heading;
    f.push = s.push;
    f.thrust = s.thrust;
    f.contacts = s.contacts;
    f.landed = s.landed;
    f.highestGround = s.highestGround;
    std::memcpy(f.pitchLimits, s.pitchLimits, sizeof f.pitchLimits);
    std::memcpy(f.rollLimits, s.rollLimits, sizeof f.rollLimits);
    f.maxThrust = s.maxThrust;
    f.acceleration = s.acceleration;
    f.turnRate = s.turnRate;
    f.airspeed = s.airspeed;
    f.surfaceKind = s.surfaceKind;
    std::memcpy(f.crashDir, s.crashDir, sizeof f.crashDir);
    f.crashFlag = s.crashFlag;
    f.onTarget = s.onTarget;
    std::memcpy(f.aiDest, s.aiDest, sizeof f.aiDest);
    f.aiBank = s.aiBank;
    f.aiPitch = s.aiPitch;
    f.groundHeight = s.groundHeight;
    d->accessType = src->accessType;
    d->blockedMask = src->blockedMask;
    d->cushionHeight = src->cushionHeight;
    d->cushionThrust = src->cushionThrust;
    d->lastLift = src->lastLift;
    d->cushionContacts = src->cushionContacts;
    d->speedDampY = src->speedDampY;
    d->speedDampXZ = src->speedDampXZ;
    d->speedDampGround = src->speedDampGround;
    d->cushionPower = src->cushionPower;
    d->basePower = src->basePower;
    d->powerRate = src->powerRate;
    EngineSound_reconcile(&g.engine, g.con, s.g.engine.soundOn);
}

void HoverGlide_status(HoverGlide* d, AIUnitRecord* ai) { DriveStatus_write(ai, d->fly.g.speedConstraint[1], 1); }

int32_t HoverGlide_heightAboveGround(const HoverGlide* d) {
    return d->fly.g.con ? Narrow(int64_t{d->fly.g.con->pos[1]} - d->fly.groundHeight) : 0;
}
