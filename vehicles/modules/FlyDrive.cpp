// The flight drive (see FlyDrive.h): thrust, lift and the ascend thrust, the smoothed steering states,
// contact and crashes through the body's collision patch, the limits, terrain following, glow, vapour
// trails, the stealth run-down, and the AI's flight.
#include "vehicles/modules/FlyDrive.h"

#include <cmath>
#include <cstring>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Config.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "objects/EffectBlocks.h"
#include "objects/Projectile.h"
#include "objects/SharedPools.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "platform/DxError.h"
#include "vehicles/modules/FlyDrive_local.h"
#include "vehicles/modules/HullContact_local.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

namespace flydrive {

constexpr int32_t kQuarter = 102943;
constexpr int32_t kHalfTurn = 205887;
constexpr int32_t kFullTurn = 411774;
constexpr int32_t kAngleClamp = 10000;
constexpr int32_t kLevelled = 400;        // a recentred angle within this clears its flag
constexpr int32_t kLandedTurn = 49;       // accumulators within this allow landing
constexpr int32_t kCrashBounce = 25000;
constexpr int32_t kWaterPush = 4096;
constexpr int32_t kNearGround = 5000;
constexpr int32_t kLiftOff = 1000;        // a touching craft is lifted by this before the ascend thrust
constexpr int32_t kVapourSpeed = 700;
constexpr int32_t kThirtyDegrees = 34314;
constexpr int64_t kOne30 = int64_t{1} << 30;
constexpr int32_t kLeastLiftUp = 8192;   // the up axis's height below which the lift stops growing

int32_t Narrow(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }
int32_t Clamp(int32_t v, int32_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }
int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

void Row(const construct* con, int r, int32_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = con->orient[3 * r + i];
}

// A rule value that the limits divide by: 0 is refused with the rule's name.
int32_t Divisor(const construct* con, const char* key, const Rule* r, int i, const char* who) {
    const int32_t v = ModuleRuleInt(r, i);
    if (v == 0) {
        const char* prefix = con->unit && con->unit->rulePrefix ? con->unit->rulePrefix : "?";
        FatalErrorF("Error(%s): Rule '%s_%s' gives the limit 0; the craft's limits divide by it", who, prefix,
                    key);
    }
    return v;
}

// The local point turned into the world (quarter units, like the box corners) and moved by the position.
void PointWorld(const construct* con, const int32_t local[3], int32_t out[3], int32_t turned[3]) {
    FixVec l{local[0], local[1], local[2]};
    FixVec w;
    RotateVecT13(&w, reinterpret_cast<const FixMatrix*>(con->orient), &l);
    turned[0] = w.x;
    turned[1] = w.y;
    turned[2] = w.z;
    out[0] = Narrow(int64_t{w.x} + con->pos[0]);
    out[1] = Narrow(int64_t{w.y} + con->pos[1]);
    out[2] = Narrow(int64_t{w.z} + con->pos[2]);
}

// A tip offset (world units) turned by the orientation and moved by the position.
void TipWorld(const construct* con, const int32_t tip[3], int32_t out[3]) {
    FixVec l{tip[0], tip[1], tip[2]};
    FixVec w;
    RotateVecT(&w, reinterpret_cast<const FixMatrix*>(con->orient), &l);
    out[0] = Narrow(int64_t{w.x} + con->pos[0]);
    out[1] = Narrow(int64_t{w.y} + con->pos[1]);
    out[2] = Narrow(int64_t{w.z} + con->pos[2]);
}

int32_t HorizontalLength(const int32_t v[3]) {
    const double l = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[2]) * v[2]);
    return l >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(l);
}

// The ground or water under a world point: the higher of the two; kind 4 on water, else 1.
int32_t SurfaceUnder(const int32_t p[3], int32_t* kind) {
    const int32_t ground = hull::GroundUnder(p, nullptr);
    const int32_t level = WaterLevelAt(p[0], p[2]);
    *kind = 1;
    if (level != kNoWaterLevel && int64_t{level} * 8 > ground) {
        *kind = 4;
        return Narrow(int64_t{level} * 8);
    }
    return ground;
}

// The engine-off handling: while the mode flag or the engine-off state is set the craft brakes, sinks and
// lets go of the stick; at power 0 on the ground the engine stops. Back at full power it runs again.
void EngineMode(FlyDrive* d, ControlInput* control, int32_t* bankState, int32_t* pitchState, int16_t bankAxis,
                int16_t pitchAxis) {
    GroundDriveBlock& g = d->g;
    if (g.modeFlag || g.engineOff) {
        if (control) {
            SetInputKey(control, kInputThrust1, false);
            SetInputKey(control, kInputThrust2, d->thrust > 0);
            SetInputKey(control, kInputAscend, false);
            if (d->contacts == 0) SetInputKey(control, kInputDescend, true);
        }
        if (bankState) *bankState = bankAxis;
        if (pitchState) *pitchState = pitchAxis;
        if (g.enginePower <= 0.0f && d->landed) {
            g.engineOff = 1;
            FreeSample(&g.engine.external);
            FreeSample(&g.engine.internal);
        }
    }
    if (!g.modeFlag && g.enginePower >= kEnginePowerFull) {
        g.engineOff = 0;
        if (!SampleLive(g.engine.view ? &g.engine.internal : &g.engine.external))
            EngineSound_view(&g.engine, g.con, g.engine.view);
    }
}

// Orients a vapour puff along the line from it back to the tip's last puff.
void OrientPuff(construct* puff, const int32_t last[3]) {
    FixVec d{puff->orient[6], puff->orient[7], puff->orient[8]};
    const FixVec back{Narrow(int64_t{last[0]} - puff->pos[0]), Narrow(int64_t{last[1]} - puff->pos[1]),
                      Narrow(int64_t{last[2]} - puff->pos[2])};
    NormaliseF(&d, &back);
    FixVec s{-d.y, d.x, 0};
    if (s.x == 0 && s.y == 0) s.x = 32768;
    Normalise(&s, &s);
    const FixVec up{Narrow((int64_t{s.y} * d.z - int64_t{s.z} * d.y) >> 15),
                    Narrow((int64_t{d.x} * s.z - int64_t{s.x} * d.z) >> 15),
                    Narrow((int64_t{s.x} * d.y - int64_t{d.x} * s.y) >> 15)};
    const FixVec rows[3] = {s, up, d};
    for (int r = 0; r < 3; ++r) {
        puff->orient[3 * r] = rows[r].x;
        puff->orient[3 * r + 1] = rows[r].y;
        puff->orient[3 * r + 2] = rows[r].z;
    }
}

// A puff from each wing tip every 16 ticks while the craft flies faster than 700.
void VapourTrails(FlyDrive* d, int k) {
    construct* con = d->g.con;
    if (d->vapourTimer == 0) {
        if (d->airspeed > kVapourSpeed) {
            for (int tip = 0; tip < 2; ++tip) {
                construct* puff = SpawnEffect(con, SharedPoolId::Vapour);
                if (!puff) continue;
                TipWorld(con, d->vapourTip[tip], puff->pos);
                OrientPuff(puff, d->vapourPos[tip]);
                if (auto* v = static_cast<VapourBlock*>(puff->itfcData)) {
                    v->age = 0;
                    v->opacityFactor = 2 * d->airspeed - 2 * kVapourSpeed;
                }
                puff->effectPhase = 0;
                if (bboard* bb = PjtFirstBBoard(puff)) {
                    bb->alpha = 0;
                    bb->size1 = 8000;
                    bb->size2 = 300;
                }
            }
        }
        for (int tip = 0; tip < 2; ++tip) TipWorld(con, d->vapourTip[tip], d->vapourPos[tip]);
        d->vapourTimer = 16 >> k;
    }
    if (d->vapourTimer != 0) --d->vapourTimer;
}

// Scales an accumulator by the cosine of how far the craft already leans toward its limit.
int32_t Lean(int32_t acc, int32_t lean, int32_t limit) {
    const int64_t angle = int64_t{lean} * kQuarter / limit;
    return static_cast<int32_t>((int64_t{acc} * FixCos(static_cast<int32_t>(angle))) >> 16);
}

// The pitch and bank limits: an accumulator that would lean the craft further than its limit is dropped,
// and it weakens as the lean nears the limit.
void Limits(const FlyDrive* d, int32_t* pitch, int32_t* roll) {
    const construct* con = d->g.con;
    int32_t c0[3], c4[3], c7[3];
    hull::CornerWorld(con, 0, c0);
    hull::CornerWorld(con, 4, c4);
    hull::CornerWorld(con, 7, c7);
    const int32_t dp = Narrow(int64_t{c4[1]} - c0[1]);
    const int32_t dr = Narrow(int64_t{c4[1]} - c7[1]);
    if (*pitch < 0) {
        if (dp > d->pitchLimits[1]) *pitch = 0;
        else if (dp > 0) *pitch = Lean(*pitch, dp, d->pitchLimits[1]);
    } else {
        if (dp < d->pitchLimits[0]) *pitch = 0;
        else if (dp < 0) *pitch = Lean(*pitch, dp, d->pitchLimits[0]);
    }
    if (*roll < 0) {
        if (dr > d->rollLimits[1]) *roll = 0;
        else if (dr > 0) *roll = Lean(*roll, Abs(dr), d->rollLimits[1]);
    } else {
        if (dr < d->rollLimits[0]) *roll = 0;
        else if (dr < 0) *roll = Lean(*roll, Abs(dr), d->rollLimits[1]);
    }
}


void Contact(FlyDrive* d, int k, int32_t t[3], int crashShift) {
    construct* con = d->g.con;
    d->contacts = 0;
    d->nearGround = 0;
    d->highestGround = INT32_MIN;
    d->crashDamage[0] = d->crashDamage[1] = d->crashDamage[2] = 0;
    const Geom* geom = con->lod[0];
    if (!geom || geom->patchCount < 1 || !geom->patches) return;
    const GeomPatch& patch = geom->patches[0];
    for (int i = 0; i < patch.pointCount; ++i) {
        const GeomPoint* point = patch.points ? patch.points[i] : nullptr;
        if (!point) continue;
        int32_t world[3], turned[3];
        PointWorld(con, point->pos, world, turned);
        int32_t kind = 1;
        const int32_t g = SurfaceUnder(world, &kind);
        d->surfaceKind = kind;
        if (g > d->highestGround) d->highestGround = g;
        int32_t clearance = hull::Depth(world[1], g);
        if (clearance < kFlyContact) {
            ++d->contacts;
            if (kind == 4) {
                clearance = -1000;
                d->velocity[1] = kWaterPush << k;
                d->nearGround = 1;
            }
        }
        if (kind == 1 && clearance < kNearGround) d->nearGround = 1;
        if (d->landed || clearance >= 0) continue;
        con->pos[1] = hull::Lift(con->pos[1], clearance);
        if (d->airspeed < kFlyCrashSpeed) {
            hull::AddCornerTorque(con->orient, point->pos, clearance, t, 14);
            continue;
        }
        // A crash: the craft bounces off the point that struck.
        d->velocity[0] = Narrow(int64_t{d->velocity[0]} - turned[0]);
        d->velocity[2] = Narrow(int64_t{d->velocity[2]} - turned[2]);
        d->velocity[1] = Narrow(int64_t{d->velocity[1]} + kCrashBounce);
        hull::AddCornerTorque(con->orient, point->pos, clearance, t, 10);
        // The strength is kept in a byte: a fast crash saturates at 255 instead of wrapping to a weak one.
        const int32_t strength = (d->airspeed - 255) >> crashShift;
        d->crashDamage[1] = static_cast<uint8_t>(strength > 255 ? 255 : strength);
        FixVec dir{0, 0, 0};
        const FixVec off{turned[0], turned[1], turned[2]};
        NormaliseF(&dir, &off);
        d->crashDir[0] = dir.x;
        d->crashDir[1] = dir.y;
        d->crashDir[2] = dir.z;
        d->crashFlag = 0;
        std::memcpy(con->hitPoints[0], world, sizeof world);
    }
}

// Turns the orientation's rows about the vertical by the angle.
void SteerStates(const construct* con, int16_t bankAxis, int16_t pitchAxis, int16_t yawAxis, int32_t* bank,
                 int32_t* pitch, int32_t* yaw, int k) {
    *bank = SmoothSteering(*bank, bankAxis, k);
    const int sh = IntegrationShift(5, k);
    if (mouse_invert_aircraft && con == PlayerUnit)
        *pitch += static_cast<int16_t>(pitchAxis - *pitch) >> sh;
    else
        *pitch = Narrow(*pitch + ((-(int64_t{pitchAxis} + *pitch)) >> sh));
    *yaw = SmoothSteering(*yaw, yawAxis, k);
}

void Land(FlyDrive* d, bool pushed, const int32_t t[3], int32_t turn) {
    if (d->contacts >= 4 && !pushed && Abs(t[0]) <= turn && Abs(t[1]) <= turn && Abs(t[2]) <= turn) {
        d->landed = 1;
        d->velocity[0] = d->velocity[2] = 0;
        if (d->velocity[1] < 0) d->velocity[1] = 0;
    } else {
        d->landed = 0;
    }
}

void TurnHeading(int32_t orient[9], int32_t angle) {
    int32_t s16 = 0, c16 = 0;
    FixSinCos(angle, &s16, &c16);
    const int64_t s = s16 >> 1, c = c16 >> 1;
    for (int r = 0; r < 3; ++r) {
        const int64_t x = orient[3 * r], z = orient[3 * r + 2];
        orient[3 * r] = Narrow((x * c + z * s) >> 15);
        orient[3 * r + 2] = Narrow((z * c - x * s) >> 15);
    }
}

bool NoseOnTarget(const construct* con, const construct* target, int32_t distance) {
    if (distance <= 0) return false;
    // The offset is taken as a direction (length 32768), so that x / 16 against radius x 2048 / distance
    // compares two angles. Compared in world units, the window shrank with the square of the distance:
    // at a gun's reach it was a seventh of the target, and an attacking craft whose nose lay on its
    // target still never fired.
    const FixVec off{Narrow(int64_t{target->pos[0]} - con->pos[0]), Narrow(int64_t{target->pos[1]} - con->pos[1]),
                     Narrow(int64_t{target->pos[2]} - con->pos[2])};
    FixVec turned, local;
    RotateVec(&turned, reinterpret_cast<const FixMatrix*>(con->orient), &off);
    if (NormaliseF(&local, &turned) == 0) local = turned;
    const int64_t window = int64_t{target->sphere.radius} * 2048 / distance;
    return Abs(local.x / 16) <= window && Abs(local.y / 16) <= window && local.z > 0;
}


// The steering accumulators (t: pitch, yaw, roll) from the states' changes, the autopilot or levelling.
void Accumulate(FlyDrive* d, const UnitShare* rec, int32_t oldBank, int32_t newBank, int32_t oldPitch,
                int32_t newPitch, int32_t yawChange, int32_t t[3]) {
    const construct* con = d->g.con;
    const int32_t bank = Clamp(d->bank, kAngleClamp), pitch = Clamp(d->pitch, kAngleClamp);
    if (d->recentreBank || d->recentrePitch) {
        t[1] = 0;
        t[2] = bank / 8;
        if (Abs(d->bank) < kLevelled) d->recentreBank = 0;
        t[0] = pitch / 8;
        if (Abs(d->pitch) < kLevelled) d->recentrePitch = 0;
        return;
    }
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
    if (airborne_auto_recentering && con == PlayerUnit) t[2] = Narrow(int64_t{t[2]} + bank / 24);
}

}  // namespace flydrive

using namespace flydrive;

void FlyDrive_init(FlyDrive* d, construct* con, int32_t kind, int32_t* light1, int32_t* light2, int32_t* light3,
                   int32_t* light4, int32_t* light5, int32_t* light6, int32_t* enginePowerWord) {
    std::memset(d, 0, sizeof *d);
    GroundDriveBlock& g = d->g;
    g.con = con;
    g.classWord = 1;
    const Rule* speed = ModuleUnitRule(con, "SpeedConstraint");
    g.speedConstraint[0] = ModuleRuleInt(speed, 0);
    g.speedConstraint[1] = ModuleRuleInt(speed, 1);
    g.enginePowerWord = enginePowerWord;
    g.enginePower = kEnginePowerFull;
    g.modeFactor = 0.0f;
    EngineSound_lookup(&g.engine, con ? con->unit : nullptr);
    g.ready = 1;

    d->kind = kind ? 1 : 0;
    if (d->kind) {
        const Rule* tips[2] = {ModuleUnitRule(con, "VapourTip0"), ModuleUnitRule(con, "VapourTip1")};
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < 3; ++i) d->vapourTip[t][i] = ModuleRuleInt(tips[t], i);
    }
    d->maxThrust = ModuleRuleInt(ModuleUnitRule(con, "MaxThrust"), 0);
    d->acceleration = ModuleRuleInt(ModuleUnitRule(con, "acceleration"), 0);
    d->upThrust = ModuleRuleInt(ModuleUnitRule(con, "UpThrust"), 0);
    d->maxHeight = ModuleRuleInt(ModuleUnitRule(con, "MaxHeight"), 0);
    d->turnRate = ModuleRuleInt(ModuleUnitRule(con, "TurnRate"), 0);
    const Rule* pitch = ModuleUnitRule(con, "PitchConstraint");
    d->pitchLimits[0] = Divisor(con, "PitchConstraint", pitch, 0, "FlyDrive_init");
    d->pitchLimits[1] = Divisor(con, "PitchConstraint", pitch, 1, "FlyDrive_init");
    const Rule* roll = ModuleUnitRule(con, "RollConstraint");
    d->rollLimits[0] = ModuleRuleInt(roll, 0);
    d->rollLimits[1] = Divisor(con, "RollConstraint", roll, 1, "FlyDrive_init");
    d->upwardPower = ModuleRuleInt(ModuleUnitRule(con, "UpwardPower"), 0);
    d->basePower = ModuleRuleInt(ModuleUnitRule(con, "BasePower"), 0);
    d->cruisingHeight = ModuleRuleInt(ModuleUnitRule(con, "CruisingHeight"), 0);
    d->fightingHeight = ModuleRuleInt(ModuleUnitRule(con, "FightingHeight"), 0);

    int32_t* const lights[kFlyLights] = {light1, light2, light3, light4, light5, light6};
    std::memcpy(d->lights, lights, sizeof d->lights);
    d->power = d->basePower;
    d->pointCeiling = INT32_MAX;
    d->followHeight = kFlyFollowHeight;
    d->vapourTimer = 4;
    d->crashFlag = 1;
    d->surfaceKind = 1;
    if (con) {
        std::memcpy(d->aiDest, con->pos, sizeof d->aiDest);
        d->groundHeight = Narrow(int64_t{con->pos[1]} - 10000);
        for (int t = 0; t < 2; ++t) TipWorld(con, d->vapourTip[t], d->vapourPos[t]);
    }
    d->ceilingHeight = INT32_MAX;
    d->climbState = kClimbSettle;
    d->climbCountdown = 100;
    // The external sample first, then the sound of the current view (outside).
    EngineSound_view(&g.engine, con, 0);
    EngineSound_start(&g.engine, con);
}

void FlyDrive_release(FlyDrive* d) { FlyDrive_stopSound(d); }

void FlyDrive_stopSound(FlyDrive* d) { EngineSound_stop(&d->g.engine); }

void FlyDrive_push(FlyDrive* d, const int32_t vec[3]) { PendingPush_set(&d->push, vec); }

void FlyDrive_engineView(FlyDrive* d, int internal) { EngineSound_view(&d->g.engine, d->g.con, internal); }

void FlyDrive_setMode(FlyDrive* d, int mode) {
    d->g.modeFlag = mode ? 1 : 0;
    if (mode) {
        d->g.modeFactor = -kEngineModeFactor;
        if (d->contacts == 0) d->recentreBank = d->recentrePitch = 1;
    } else {
        d->g.modeFactor = kEngineModeFactor;
        d->powerRate = 1 << TickShiftOf(d->g.con);
    }
}

void FlyDrive_update(FlyDrive* d, int16_t bankAxis, int16_t pitchAxis, int16_t yawAxis, int32_t* bankState,
                     int32_t* pitchState, int32_t* yawState, UnitShare* rec, int k, ControlInput* control, int blend) {
    k = ClampTickShift(k);
    const int32_t n = 1 << k;
    GroundDriveBlock& g = d->g;
    construct* con = g.con;
    int32_t t[3] = {0, 0, 0};  // pitch (right row), yaw (up row), roll (forward row)
    int32_t forward[3], up[3];
    Row(con, 2, forward);
    Row(con, 1, up);

    // 1. The push.
    const int pushed = PendingPush_apply(&d->push, d->velocity, 10);
    if (pushed) {
        t[0] = 200;
        d->landed = 0;
    }
    // 2. The engine samples, the throttle.
    EngineSound_follow(&g.engine, con, rec ? rec->velocity : nullptr, blend);
    const auto key = [control](int bit) { return control && InputKeyDown(*control, bit); };
    g.soundState = (key(kInputThrust1) || key(kInputAscend)) ? 1 : 0;

    // 3. Stealth: the engine runs down, the craft brakes and sinks.
    EngineMode(d, control, bankState, pitchState, bankAxis, pitchAxis);
    GroundDrive_rampPower(&g, k);
    const bool fullPower = g.enginePower >= kEnginePowerFull;

    // 4. Thrust along the nose.
    if (key(kInputThrust1) && d->thrust < d->maxThrust) {
        if (fullPower) d->thrust += d->acceleration << k;
    } else if (d->thrust > 0 && fullPower) {
        d->thrust -= d->acceleration << k;
    }
    if (d->contacts != 0) d->thrust = 0;
    if (rec && rec->autopilot) d->thrust = d->maxThrust / 3;
    for (int i = 0; i < 3; ++i)
        d->velocity[i] = Narrow(d->velocity[i] + ((int64_t{forward[i]} * d->thrust) >> (15 - k)));

    // 5. Terrain following for the player: holds the height above ground the keys last left.
    const bool ascendNow = key(kInputAscend), descendNow = key(kInputDescend);
    if (auto_terrain_following && con == PlayerUnit && control) {
        const int32_t h = FlyDrive_heightAboveGround(d);
        if ((d->ascendHeld && !ascendNow) || (d->descendHeld && !descendNow)) d->followHeight = h;
        if (h < d->followHeight && !descendNow) SetInputKey(control, kInputAscend, true);
        if (int64_t{h} > int64_t{d->followHeight} + 10000 && !ascendNow) SetInputKey(control, kInputDescend, true);
        d->climbState = kClimbNormal;
    }
    d->ascendHeld = ascendNow ? 1 : 0;
    d->descendHeld = descendNow ? 1 : 0;
    const bool ascend = key(kInputAscend), descend = key(kInputDescend);

    // 6. Lift along the up axis that cancels gravity. A craft on its side or upside down has none, and a
    // steeply banked one at most four times gravity: the quotient by the up axis's height would grow
    // without bound as the axis levels.
    if (!d->landed && !descend && up[1] > 0) {
        const int64_t lift = (int64_t{-hull::kGravity} << 15) / (up[1] > kLeastLiftUp ? up[1] : kLeastLiftUp);
        for (int i = 0; i < 3; ++i) d->velocity[i] = Narrow(d->velocity[i] + ((up[i] * lift) >> (15 - k)));
    }
    // 7. The ascend thrust, once the power has spun up.
    if (ascend) {
        if (d->power < d->basePower) {
            d->powerRate = n;
        } else {
            if (d->contacts != 0) con->pos[1] = Narrow(int64_t{con->pos[1]} + kLiftOff);
            for (int i = 0; i < 3; ++i)
                d->velocity[i] = Narrow(d->velocity[i] + ((int64_t{up[i]} * d->upThrust) >> (15 - k)));
            if (d->upwardBoost < d->upwardPower) d->upwardBoost += 4 << k;
        }
    }
    if (d->upwardBoost > 0) d->upwardBoost -= 2 << k;
    // 8. The power spins down on the ground, and up at its rate.
    if (d->landed && d->powerRate == 0 && d->power > 0 && !ascend) d->power -= n;
    if (d->powerRate != 0) {
        d->power += d->powerRate;
        if (d->power > d->basePower) {
            d->power = d->basePower;
            if (!d->landed) d->powerRate = 0;
        }
    }

    // 9. The ground and the ceiling ahead; above MaxHeight gravity pulls twice as hard.
    const int32_t ahead[3] = {Narrow(con->pos[0] + (int64_t{d->velocity[0]} >> 1)), con->pos[1],
                              Narrow(con->pos[2] + (int64_t{d->velocity[2]} >> 1))};
    const int32_t ground = hull::GroundUnder(ahead, nullptr);
    if (d->climbState == kClimbNormal || ground > d->groundHeight) d->groundHeight = ground;
    d->ceilingHeight = INT32_MAX;
    if (CurrentMatrix && CurrentMatrix->topTileField) {
        int32_t top = INT32_MAX;
        InterpGroundHeights(CurrentMatrix, ahead, &top, 0, 0);
        d->ceilingHeight = top;
    }
    d->pointCeiling = INT32_MAX;
    if (con->pos[1] > d->maxHeight) d->velocity[1] = Narrow(d->velocity[1] + (int64_t{hull::kGravity} << (k + 1)));

    // 10. Glow: the thrust and the lift light their billboards, flickering over 16 ticks.
    const int32_t w = (FrameCounter & 8) ? static_cast<int32_t>(FrameCounter & 7) : 7 - static_cast<int32_t>(FrameCounter & 7);
    const int32_t thrustGlow = d->thrust <= 0 ? 0 : ((d->thrust >> 2) < 220 ? (d->thrust >> 2) : 220) + 8 * w;
    const int32_t liftGlow = d->power <= 0 ? 0 : ((d->maxThrust - d->thrust) >> 3) + 8 * w;
    for (int i = 0; i < kFlyLights; ++i)
        if (d->lights[i]) *d->lights[i] = i < 4 ? thrustGlow : liftGlow;

    // 11. Vapour trails.
    if (d->kind == 1) VapourTrails(d, k);

    // 12, 13. Recentring, the steering states.
    if (key(kInputCenterTorso)) d->recentreBank = d->recentrePitch = 1;
    int32_t scratch[3] = {0, 0, 0};
    int32_t* bs = bankState ? bankState : &scratch[0];
    int32_t* ps = pitchState ? pitchState : &scratch[1];
    int32_t* ys = yawState ? yawState : &scratch[2];
    const int32_t oldBank = *bs, oldPitch = *ps, oldYaw = *ys;
    SteerStates(con, bankAxis, pitchAxis, yawAxis, bs, ps, ys, k);

    // 14, 15. The accumulators; landing.
    Accumulate(d, rec, oldBank, *bs, oldPitch, *ps, *ys - oldYaw, t);
    Land(d, pushed, t, kLandedTurn);

    // 16, 17. Contact and crashes; the limits.
    Contact(d, k, t, 5);
    Limits(d, &t[0], &t[2]);

    // 18. Movement.
    for (int i = 0; i < 3; ++i) con->pos[i] = Narrow(con->pos[i] + (int64_t{d->velocity[i]} >> (8 - k)));
    d->airspeed = rec ? HorizontalLength(rec->velocity) : HorizontalLength(d->velocity);

    // 19. Gravity, damping and turning in the air.
    if (!d->landed) {
        if (d->contacts == 0 || d->airspeed >= 255 || ascend) {
            d->velocity[1] = Narrow(d->velocity[1] + (int64_t{hull::kGravity} << k));
            DampTicks3(d->velocity, 1018, 10, k);
        } else {
            d->velocity[1] = Narrow(((int64_t{d->velocity[1]} + 8 * hull::kGravity) * 940) >> 10);
            for (int i = 0; i < 3; i += 2) {
                d->velocity[i] = DampTicks(d->velocity[i], 940, 10, k);
                d->velocity[i] = DampTicks(d->velocity[i], 1018, 10, k);
            }
        }
        int32_t angles[3];
        AnglesFromMatrix(angles, reinterpret_cast<const FixMatrix*>(con->orient));
        d->bank = angles[0] > kHalfTurn ? angles[0] - kFullTurn : angles[0];
        d->pitch = angles[1];
        d->heading = angles[2];
        if (d->contacts == 0) {
            int32_t sb = 0, cb = 0, sp = 0, cp = 0;
            FixSinCos(d->bank, &sb, &cb);
            FixSinCos(d->pitch, &sp, &cp);
            // The heading turns toward the lowered wing (a bank to the right, right wing down, is a
            // positive bank angle and turns the nose to the right).
            const int64_t lean = (int64_t{sb >> 1} * (cp >> 1)) >> 15;
            TurnHeading(con->orient, Narrow((lean * d->turnRate) >> (13 - k)));
        }
        hull::TurnHull(con->orient, t);
    }
    // 20.
    PendingPush_clear(&d->push);
}

// The cosine of the widest angle between the nose and the AI destination at which the AI pushes.
constexpr float kThrustCone = 0.7071f;

void FlyDrive_steerAI(FlyDrive* d, ControlInput* control, const int32_t* bankState, const int32_t* pitchState,
                      UnitShare* rec, int k, const ThreatEntry* detect, int32_t aimDistance) {
    k = ClampTickShift(k);
    construct* con = d->g.con;
    d->onTarget = 0;
    int64_t wantThrust = 0;
    int64_t targetHeight = con->pos[1];
    const bool target = rec && rec->target && detect && !(detect->flags & 0x20);
    if (rec && (rec->aimPointSet || !target)) {
        // To the aim point (or, without one, the last one or the start) at cruising height.
        if (rec->aimPointSet) {
            std::memcpy(d->aiDest, rec->aimPoint, sizeof d->aiDest);
            d->aiDest[1] = Narrow(int64_t{d->aiDest[1]} + d->cruisingHeight);
        }
        DriveBearing b;
        DriveAI_bearing(con, d->aiDest, &b);
        const int64_t fx = con->orient[6], fz = con->orient[8];
        const int64_t q = fz * b.dir[0] - fx * b.dir[2];
        const int64_t p = fz * b.dir[2] + fx * b.dir[0];
        const int64_t lock = p < 0 ? (q < 0 ? -kOne30 : kOne30) : q;
        if (p <= 0 && b.distance <= 60000) {
            // Behind or beside and near: turn on the spot.
            d->aiPitch = b.distance / 2;
            d->aiBank = 0;
            wantThrust = 0;
        } else {
            d->aiPitch = 0;
            wantThrust = b.distance > 120000
                             ? d->maxThrust
                             : static_cast<int64_t>(std::trunc(b.distance / 120000.0 * d->maxThrust));
            d->aiBank = static_cast<int32_t>(b.distance <= 30000 ? lock >> 15 : lock >> 13);
        }
        // Thrust speeds the craft up along its nose and only the air's drag slows it down, while the bank
        // turns the nose slowly: pushed on whatever its nose pointed at until the destination was near,
        // the craft flew past it by the tiles it coasts and circled it for ever, never arriving. It
        // pushes only while its nose points within 45 degrees of the destination, and not at all once
        // the way it would coast reaches it; meanwhile the drag slows it and the bank brings it round.
        if (b.cosine < kThrustCone || FlyDrive_coastDistance(d) >= b.distance) wantThrust = 0;
        const int64_t room = (int64_t{d->ceilingHeight} - d->groundHeight) / 2;
        targetHeight = int64_t{d->groundHeight} + (d->cruisingHeight < room ? d->cruisingHeight : room);
        if (targetHeight < int64_t{d->highestGround} + d->cruisingHeight)
            targetHeight = int64_t{d->highestGround} + d->cruisingHeight;
        if (d->climbState == kClimbBack) {
            d->aiBank = d->aiPitch = 0;
            wantThrust = 0;
            if (con->pos[1] >= targetHeight - 3000) {
                d->climbState = kClimbSettle;
                d->climbCountdown = 700 >> k;
            }
        } else if (d->climbState == kClimbSettle) {
            if (d->climbCountdown > 0) --d->climbCountdown;
            if (d->climbCountdown <= 0) d->climbState = kClimbNormal;
        }
        if (con->pos[1] < targetHeight - 20000) d->climbState = kClimbBack;
        if (rec->aimPointSet) DriveAI_arrive(con, rec, b.distance);
    } else if (rec) {
        // At the target from fighting height, approaching it to the weapon's distance.
        DriveBearing b;
        DriveAI_bearing(con, detect->pos, &b);
        const int64_t fx = con->orient[6], fz = con->orient[8];
        const int64_t q = fz * b.dir[0] - fx * b.dir[2];
        const int64_t p = fz * b.dir[2] + fx * b.dir[0];
        const int64_t lock = p < 0 ? (q < 0 ? -kOne30 : kOne30) : q;
        d->aiBank = static_cast<int32_t>(lock >> 13);
        wantThrust = detect->distance > aimDistance ? (int64_t{detect->distance} - aimDistance) >> 6 : 0;
        // As on the way to a point: pushed until the weapon's distance was reached, the craft coasted
        // some tiles past it, over the target and beyond, and its nose never came onto it. It pushes
        // only while its nose points within 45 degrees of the target and the way it would coast ends
        // short of the weapon's distance.
        if (b.cosine < kThrustCone || FlyDrive_coastDistance(d) >= int64_t{detect->distance} - aimDistance)
            wantThrust = 0;
        d->aiPitch = p < 0 ? 0 : 2 * detect->dir[1];
        targetHeight = int64_t{d->highestGround} + d->fightingHeight;
        if (targetHeight < rec->target->pos[1]) targetHeight = rec->target->pos[1];
        d->climbState = kClimbNormal;
        if (NoseOnTarget(con, rec->target, detect->distance)) d->onTarget = 1;
    }
    if (!control) return;
    if (wantThrust > d->thrust) SetInputKey(control, kInputThrust1, true);
    else SetInputKey(control, kInputThrust2, true);
    if (con->pos[1] < targetHeight - 3000) SetInputKey(control, kInputAscend, true);
    else if (con->pos[1] > targetHeight + 3000) SetInputKey(control, kInputDescend, true);
    if (rec && rec->status == 0) {
        const int64_t h = ((int64_t{d->aiBank} - d->bank) >> 8) + (bankState ? *bankState : 0);
        const int64_t v = ((int64_t{d->aiPitch} - d->pitch) >> 6) - (pitchState ? *pitchState : 0);
        control->axes[kAxisTorsoYaw] = static_cast<int16_t>(h > 32767 ? 32767 : (h < -32768 ? -32768 : h));
        control->axes[kAxisTorsoPitch] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
}

void FlyDrive_copy(FlyDrive* d, const FlyDrive* src) {
    GroundDriveBlock& g = d->g;
    const GroundDriveBlock& s = src->g;
    g.classWord = s.classWord;
    g.modeFlag = s.modeFlag;
    g.engineOff = s.engineOff;
    g.speedConstraint[0] = s.speedConstraint[0];
    g.speedConstraint[1] = s.speedConstraint[1];
    g.enginePower = s.enginePower;
    g.modeFactor = s.modeFactor;
    g.soundState = s.soundState;
    std::memcpy(d->velocity, src->velocity, sizeof d->velocity);
    d->bank = src->bank;
    d->pitch = src->pitch;
    d->heading = src->heading;
    d->push = src->push;
    d->thrust = src->thrust;
    d->contacts = src->contacts;
    d->nearGround = src->nearGround;
    d->landed = src->landed;
    d->highestGround = src->highestGround;
    d->pointCeiling = src->pointCeiling;
    d->kind = src->kind;
    std::memcpy(d->vapourTip, src->vapourTip, sizeof d->vapourTip);
    std::memcpy(d->vapourPos, src->vapourPos, sizeof d->vapourPos);
    d->vapourTimer = src->vapourTimer;
    std::memcpy(d->pitchLimits, src->pitchLimits, sizeof d->pitchLimits);
    std::memcpy(d->rollLimits, src->rollLimits, sizeof d->rollLimits);
    d->maxHeight = src->maxHeight;
    d->maxThrust = src->maxThrust;
    d->upThrust = src->upThrust;
    d->acceleration = src->acceleration;
    d->turnRate = src->turnRate;
    d->airspeed = src->airspeed;
    d->recentreBank = src->recentreBank;
    d->recentrePitch = src->recentrePitch;
    std::memcpy(d->aiDest, src->aiDest, sizeof d->aiDest);
    d->aiBank = src->aiBank;
    d->aiPitch = src->aiPitch;
    d->climbCountdown = src->climbCountdown;
    d->groundHeight = src->groundHeight;
    d->ceilingHeight = src->ceilingHeight;
    d->climbState = src->climbState;
    d->upwardBoost = src->upwardBoost;
    d->upwardPower = src->upwardPower;
    d->power = src->power;
    d->basePower = src->basePower;
    d->powerRate = src->powerRate;
    d->cruisingHeight = src->cruisingHeight;
    d->fightingHeight = src->fightingHeight;
    d->followHeight = src->followHeight;
    d->ascendHeld = src->ascendHeld;
    d->descendHeld = src->descendHeld;
    EngineSound_reconcile(&g.engine, g.con, s.engine.soundOn);
}

void FlyDrive_status(FlyDrive* d, AIUnitRecord* ai) { DriveStatus_write(ai, d->g.speedConstraint[1], 1); }

int32_t FlyDrive_heightAboveGround(const FlyDrive* d) {
    return d->g.con ? Narrow(int64_t{d->g.con->pos[1]} - d->groundHeight) : 0;
}

int32_t FlyDrive_coastDistance(const FlyDrive* d) {
    // The velocity is in 256ths of a world unit a tick: the sum of v (1018/1024)^t / 256 over the ticks
    // is v x 2/3.
    return Narrow(int64_t{HorizontalLength(d->velocity)} * 2 / 3);
}
