// The hover drive: thrust, air flaps, the hull on the points of its collision prim over land and water,
// the shore push-back, friction, rest, the engine-mode ramp, and the AI's steering to a destination or
// at range from a target.
#include "vehicles/modules/HoverDrive.h"

#include <cmath>
#include <cstring>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "platform/DxError.h"
#include "platform/SoundFx.h"
#include "vehicles/modules/HullContact_local.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Terrain.h"

namespace {

constexpr int32_t kHalfTurn = 205887;
constexpr int32_t kFullTurn = 411774;
constexpr int32_t kThrustReturn = 4;            // the thrust returns toward 0 by this per tick
constexpr int32_t kFlapPerAxis = 64;            // flap change per unit of steering-word change
constexpr int32_t kRestVelocity = 256;          // below one world unit a tick the craft may rest
constexpr int32_t kFullSpeedDistance = 120000;  // the AI slows down within it (over water)
constexpr int32_t kTurnBand = 20000;            // attack: turning on the spot within range - this .. range
constexpr int32_t kThrustDeadBand = 11;         // the AI adds thrust only when it wants this much more
constexpr int32_t kFlapDeadBand = 10;           // the AI moves the flaps only when they are this far off
constexpr int32_t kPointSize = 5000;            // attack: the size of an alert point
constexpr int64_t kOne30 = int64_t{1} << 30;

int32_t Narrow(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Clamp(int32_t v, int32_t limit) {
    if (limit < 0) limit = -limit;
    return v > limit ? limit : (v < -limit ? -limit : v);
}

const char* Prefix(const construct* con) {
    return con && con->unit ? (con->unit->rulePrefix ? con->unit->rulePrefix : con->unit->name) : "?";
}

// The points of the first collision prim of the model's first level of detail, or null.
const GeomPatch* Prim(const construct* con) {
    const Geom* g = con ? con->lod[0] : nullptr;
    return g && g->patchCount >= 1 && g->patches ? &g->patches[0] : nullptr;
}

// The steering word's step of this update: axis - word as a signed 16-bit value, no longer than
// TurnRate << k.
int32_t SteeringStep(int16_t axis, int16_t word, int32_t turnRate, int k) {
    int32_t d = static_cast<int16_t>(axis - word);
    const int64_t limit = int64_t{turnRate < 0 ? -turnRate : turnRate} << k;
    if (d > limit) d = static_cast<int32_t>(limit);
    if (d < -limit) d = static_cast<int32_t>(-limit);
    return d;
}

int32_t HorizontalLength(const int32_t v[3]) {
    const double x = v[0], z = v[2];
    return Narrow(static_cast<int64_t>(std::sqrt(x * x + z * z)));
}

// The sine of the bearing x 2^30, the sharpest turn to the goal's side when it lies behind.
int64_t BearingSine(const DriveBearing& b) {
    if (b.cosine < 0) return b.sine < 0 ? -kOne30 : kOne30;
    return static_cast<int64_t>(static_cast<double>(b.sine) * static_cast<double>(kOne30));
}

// The thrust keys and the flaps' axis from the wanted thrust and turn.
void Output(const HoverDrive* d, ControlInput* control, int k) {
    const int64_t e = int64_t{d->wantedThrust} - d->thrust;
    if (e < 0) SetInputKey(control, kInputThrust2, true);
    else if (e >= kThrustDeadBand) SetInputKey(control, kInputThrust1, true);
    const int64_t turn = int64_t{d->wantedTurn} - d->flap;
    const int32_t nudge = 16 << k;
    int16_t& axis = control->axes[kAxisChassis];
    if (turn > kFlapDeadBand) axis = static_cast<int16_t>(axis - nudge);
    else if (turn < -kFlapDeadBand) axis = static_cast<int16_t>(axis + nudge);
}

// The flaps: from the steering word's change, or toward the unit's wanted direction under direct drive.
void MoveFlaps(HoverDrive* d, const UnitShare* rec, int32_t step, int k) {
    const int32_t rate = StepScale(d->flapRecenterRate, k);
    if (!(rec && rec->autopilot)) {
        d->flap = Clamp(Narrow(int64_t{d->flap} - int64_t{kFlapPerAxis} * step), d->maxFlapLock);
        d->flap = TowardZero(d->flap, rate);
        return;
    }
    const construct* con = d->g.con;
    const int64_t x = rec->autopilotDir[0], z = rec->autopilotDir[2];
    const int64_t fx = con->orient[6], fz = con->orient[8];
    float s = static_cast<float>(static_cast<double>(x * fz - z * fx) / 1073741824.0);
    const float c = static_cast<float>(static_cast<double>(x * fx + z * fz) / 1073741824.0);
    if (c < 0.0f) s = SignOrOne(s);
    const int32_t want = TruncateToInt32(-(static_cast<float>(d->maxFlapLock) * s));
    d->flap = Clamp(Narrow(int64_t{d->flap} + (d->flap >= want ? -rate : rate)), d->maxFlapLock);
}

// The contact pass over the prim's points: support over land or water, the shore push-back, contacts,
// land points, the dive sound at the water line; pressed-in points lift and tilt a moving hull.
void TouchSupport(HoverDrive* d, int32_t clearance, int32_t t[3]) {
    static const int32_t kStill[3] = {0, 0, 0};
    construct* con = d->g.con;
    const GeomPatch* prim = Prim(con);
    d->contacts = 0;
    d->landCount = 0;
    if (!prim) return;
    // The box's contact corners push the hull off blocked terrain, as a boat's do.
    hull::PushOffShore(con, d->blockTest, d->blockedMask);
    // Every point is measured from the pose after the push-back; the hull then rises by the deepest.
    int32_t deepest = 0;
    for (int i = 0; i < prim->pointCount; ++i) {
        const GeomPoint* point = prim->points ? prim->points[i] : nullptr;
        if (!point) continue;
        FixVec local{point->pos[0], point->pos[1], point->pos[2]};
        FixVec w;
        RotateVecT13(&w, reinterpret_cast<const FixMatrix*>(con->orient), &local);
        const int32_t p[3] = {Narrow(int64_t{w.x} + con->pos[0]), Narrow(int64_t{w.y} + con->pos[1]),
                              Narrow(int64_t{w.z} + con->pos[2])};
        uint32_t flags = 0;
        const int32_t ground = hull::GroundUnder(p, &flags);
        const int32_t support = HoverSupport(ground, p[0], p[2], clearance);
        const int32_t dy = hull::Depth(p[1], support);
        if (dy < hull::kContactDepth) {
            ++d->contacts;
            // Over land: the ground itself lies above the water surface.
            if (d->landCount < kHoverMostLandPoints && hull::OverLand(ground, p[0], p[2])) ++d->landCount;
        }
        if (d->shoreStates && i < d->shoreCount) {
            const int above = hull::AboveWaterLine(p[0], p[1], p[2]);
            if (above != d->shoreStates[i] && d->g.dive.file[0] && PlaySampleFor(&d->g.dive, kSoundPositional, 0, 0))
                dxgl_SetSoundPosition(&d->g.dive, p, kStill, 0, 0);
            d->shoreStates[i] = above;
        }
        if (dy < 0) {
            if (dy < deepest) deepest = dy;
            if (!d->g.rest) hull::AddCornerTorque(con->orient, point->pos, dy, t);
        }
    }
    con->pos[1] = hull::Lift(con->pos[1], deepest);
}

}  // namespace

int32_t HoverSupport(int32_t ground, int32_t x, int32_t z, int32_t clearance) {
    const int32_t level = WaterLevelAt(x, z);
    if (level == kNoWaterLevel) return ground;
    const int64_t surface = int64_t{level} * 8 - clearance;
    return surface > ground ? Narrow(surface) : ground;
}

void HoverDrive_init(HoverDrive* d, construct* con, int32_t* enginePowerWord) {
    const GeomPatch* prim = Prim(con);
    if (!prim) FatalError("Error(HoverDrive_init): I want 1 prim for scape collision checking");
    if (prim->pointCount <= 0 || !prim->points) FatalError("Error(HoverDrive_init): prim has no points");
    // The forward limit divides the engine sound's pitch: a rule that gives 0 is refused here.
    const Rule* thrust = ModuleUnitRule(con, "ThrustConstraint");
    const int32_t forward = ModuleRuleInt(thrust, 1);
    if (forward == 0)
        FatalErrorF("Error(HoverDrive_init): Rule '%s_ThrustConstraint' value 1 is 0; the hover drive divides by it",
                    Prefix(con));
    // Read every rule before anything is allocated or started, so that a missing one leaves nothing behind.
    const int32_t reverse = ModuleRuleInt(thrust, 0);
    const int32_t acceleration = ModuleRuleInt(ModuleUnitRule(con, "acceleration"), 0);
    const int32_t turnRate = ModuleRuleInt(ModuleUnitRule(con, "TurnRate"), 0);
    const int32_t rollSpeedMin = ModuleRuleInt(ModuleUnitRule(con, "RollSpeedMin"), 0);
    ModuleUnitRule(con, "SpeedConstraint");
    int32_t accessType = 0;
    uint32_t blockedMask = 0;
    DriveAccessType(con, &accessType, &blockedMask);
    const float basicFriction = ModuleRuleValue(ModuleUnitRule(con, "BasicFriction"), 0);
    const float shoreFrictionInc = ModuleRuleValue(ModuleUnitRule(con, "ShoreFrictionInc"), 0);
    const int32_t maxFlapLock = ModuleRuleInt(ModuleUnitRule(con, "MaxFlapLock"), 0);
    const int32_t flapRecenterRate = ModuleRuleInt(ModuleUnitRule(con, "FlapRecenterRate"), 0);
    const int32_t torqueFactor = ModuleRuleInt(ModuleUnitRule(con, "TorqueFactor"), 0);

    GroundDrive_initBlock(&d->g, con, 0, enginePowerWord);
    LookupSound(&d->g.dive, "%s_FX_dive", Prefix(con));
    std::memset(d->velocity, 0, sizeof d->velocity);
    std::memset(d->angles, 0, sizeof d->angles);
    d->push = PendingPush{};
    d->thrust = 0;
    d->verticalVelocity = 0;
    d->thrustConstraint[0] = reverse;
    d->thrustConstraint[1] = forward;
    d->acceleration = acceleration;
    d->turnRate = turnRate;
    d->horizontalSpeed = 0;
    d->rollSpeedMin = rollSpeedMin;
    d->contacts = 0;
    d->landCount = 0;
    d->accessType = accessType;
    d->blockedMask = blockedMask;
    d->blockTest = 1;
    d->basicFriction = basicFriction;
    d->shoreFrictionInc = shoreFrictionInc;
    d->flap = 0;
    d->maxFlapLock = maxFlapLock;
    d->flapRecenterRate = flapRecenterRate;
    d->torqueFactor = torqueFactor;
    d->shoreCount = prim->pointCount;
    d->shoreStates = static_cast<int32_t*>(qzAlloc(d->shoreCount * static_cast<int>(sizeof(int32_t)), "shore state0"));
    for (int i = 0; i < d->shoreCount; ++i) d->shoreStates[i] = 1;
    d->wantedThrust = 0;
    d->wantedTurn = 0;
    d->onTarget = 0;
    ChainDrive_engineView(&d->g, 0);
    ChainDrive_startSound(&d->g);
}

void HoverDrive_release(HoverDrive* d) {
    if (!d->g.ready) return;
    GroundDrive_releaseBlock(&d->g);
    qzFree(d->shoreStates);
    d->shoreStates = nullptr;
    d->shoreCount = 0;
}

void HoverDrive_startSound(HoverDrive* d) { ChainDrive_startSound(&d->g); }

void HoverDrive_stopSound(HoverDrive* d) { WheelDrive_stopSound(&d->g); }

void HoverDrive_push(HoverDrive* d, const int32_t vec[3]) { PendingPush_set(&d->push, vec); }

void HoverDrive_wake(HoverDrive* d) { WheelDrive_wake(&d->g); }

void HoverDrive_setMode(HoverDrive* d, int mode) { WheelDrive_setMode(&d->g, mode); }

void HoverDrive_update(HoverDrive* d, int16_t axis, int16_t* steer, UnitShare* rec, int k, ControlInput* control) {
    k = ClampTickShift(k);
    GroundDriveBlock& g = d->g;
    construct* con = g.con;
    int32_t* m = con->orient;
    int32_t t[3] = {0, 0, 0};  // right, up, forward

    // A push moves the craft along the water; the jump a hit gave the position is no velocity of its own.
    if (d->push.flag) {
        d->velocity[0] = Narrow(int64_t{d->velocity[0]} + (d->push.vec[0] >> 10));
        d->velocity[2] = Narrow(int64_t{d->velocity[2]} + (d->push.vec[2] >> 10));
        if (rec) std::memcpy(rec->lastPos, con->pos, sizeof rec->lastPos);
    }
    EngineSound_follow(&g.engine, con, rec ? rec->velocity : nullptr, EngineBlend(d->thrust, d->thrustConstraint[1]));

    const bool thrust1 = control && InputKeyDown(*control, kInputThrust1);
    const bool ascend = control && InputKeyDown(*control, kInputAscend);
    g.soundState = (thrust1 || ascend) ? 1 : 0;

    int16_t word = steer ? *steer : axis;
    // Stealth: the craft brakes, ignores steering, and its engine stops once the power has run down.
    const int held = GroundDrive_engineMode(&g, control, d->thrust >= 1);
    GroundDrive_rampPower(&g, k);

    if (rec && rec->autopilot) {
        d->thrust = d->thrustConstraint[1];
    } else if (control && InputKeyDown(*control, kInputThrust1) && d->thrust < d->thrustConstraint[1]) {
        d->thrust = Narrow(int64_t{d->thrust} + StepScale(d->acceleration, k));
    } else if (control && InputKeyDown(*control, kInputThrust2) && d->thrust > d->thrustConstraint[0]) {
        d->thrust = Narrow(int64_t{d->thrust} - StepScale(d->acceleration, k));
    } else {
        d->thrust = TowardZero(d->thrust, StepScale(kThrustReturn, k));
    }
    for (int i = 0; i < 3; ++i)
        d->velocity[i] = Narrow(int64_t{d->velocity[i]} + ((int64_t{m[6 + i]} * d->thrust) >> (15 - k)));

    int32_t step = 0;
    if (held) {
        word = axis;
    } else {
        step = SteeringStep(axis, word, d->turnRate, k);
        word = static_cast<int16_t>(word + step);
    }
    if (steer) *steer = word;
    MoveFlaps(d, rec, step, k);

    // The flaps yaw the craft in proportion to its speed; the player's reversing craft steers the other way.
    if (d->contacts != 0) {
        t[1] = Narrow(-(int64_t{d->torqueFactor} * d->horizontalSpeed * (d->flap >> 4)) >> (16 - k));
        if (con == PlayerUnit && d->thrust < 0) t[1] = Narrow(-int64_t{t[1]});
    }

    // Over land the craft sinks by the clearance its tilt gives.
    int32_t clearance = 0;
    if (d->landCount > 0) {
        FixMatrix o;
        std::memcpy(o.m, m, sizeof o.m);
        AnglesFromMatrix(d->angles, &o);
        if (d->angles[0] > kHalfTurn) d->angles[0] -= kFullTurn;
        const int32_t pitch = hull::Abs(d->angles[1]) >> 3, roll = hull::Abs(d->angles[0]) >> 4;
        clearance = pitch > roll ? pitch : roll;
    }

    // Rest, decided on the last update's contacts before this update's pass.
    const GeomPatch* prim = Prim(con);
    const int32_t restContacts = prim && prim->pointCount < 4 ? prim->pointCount : 4;
    g.rest = (d->contacts >= restContacts && d->thrust == 0 && hull::Abs(d->verticalVelocity) < hull::kRestVertical &&
              hull::Abs(t[1]) < hull::kRestTurn && hull::Abs(d->velocity[0]) < kRestVelocity &&
              hull::Abs(d->velocity[2]) < kRestVelocity)
                 ? 1
                 : 0;
    if (g.wake || d->push.flag) g.rest = 0;
    if (g.rest) {
        d->velocity[0] = d->velocity[2] = 0;
        if (d->verticalVelocity < 0) d->verticalVelocity = 0;
    }

    TouchSupport(d, clearance, t);

    if (!g.rest) {
        d->verticalVelocity = hull::VerticalVelocity(d->verticalVelocity, d->contacts != 0, k);
        for (int i = 0; i < 3; ++i) con->pos[i] = Narrow(int64_t{con->pos[i]} + IntegrateStep(d->velocity[i], 8, k));
        con->pos[1] = Narrow(int64_t{con->pos[1]} + IntegrateStep(d->verticalVelocity, 8, k));
        if (rec) d->horizontalSpeed = HorizontalLength(rec->velocity);
        if (d->horizontalSpeed > d->rollSpeedMin)
            t[2] = Narrow(int64_t{t[2]} + (((-int64_t{d->flap}) >> 4) * (int64_t{d->horizontalSpeed} - d->rollSpeedMin) >> 6));
        const float friction = d->basicFriction - static_cast<float>(d->landCount) * d->shoreFrictionInc;
        for (int n = 0; n < (1 << k); ++n)
            for (int32_t& v : d->velocity) v = TruncateToInt32(static_cast<float>(v) * friction);
        t[1] = Narrow(int64_t{t[1]} + hull::kUprightDrift);
        hull::TurnHull(m, t);
    }

    PendingPush_clear(&d->push);
    g.wake = 0;
}

void HoverDrive_steerAI(HoverDrive* d, ControlInput* control, UnitShare* rec, int k) {
    k = ClampTickShift(k);
    construct* con = d->g.con;
    d->wantedThrust = 0;
    d->wantedTurn = 0;
    if (rec && rec->aimPointSet) {
        DriveBearing b;
        DriveAI_bearing(con, rec->aimPoint, &b);
        if (!DriveAI_arrive(con, rec, b.distance)) {
            d->wantedTurn = Narrow(-BearingSine(b) >> 14);
            const int32_t full = d->thrustConstraint[1];
            d->wantedThrust = b.distance <= kFullSpeedDistance && d->landCount == 0
                                  ? TruncateToInt32(static_cast<double>(b.distance) * 8.333333333333334e-6 * full)
                                  : full;
            if (rec->giveWayCountdown != 0 && rec->waiting) d->wantedThrust = 0;
        }
    }
    Output(d, control, k);
}

void HoverDrive_attack(HoverDrive* d, ControlInput* control, UnitShare* rec, int k, const ThreatEntry* aim,
                       int32_t range) {
    k = ClampTickShift(k);
    construct* con = d->g.con;
    int32_t goal[3];
    int32_t distance = 0, size = kPointSize;
    FixVec dir{0, 0, 0};
    bool have = false;
    if (rec && rec->target && aim && !(aim->flags & 0x20)) {
        std::memcpy(goal, aim->pos, sizeof goal);
        distance = aim->distance;
        size = rec->target->sphere.radius;
        dir = FixVec{aim->dir[0], aim->dir[1], aim->dir[2]};
        have = true;
    } else if (rec && rec->alertCountdown > 0) {
        std::memcpy(goal, rec->alertPoint, sizeof goal);
        const FixVec to{Narrow(int64_t{goal[0]} - con->pos[0]), Narrow(int64_t{goal[1]} - con->pos[1]),
                        Narrow(int64_t{goal[2]} - con->pos[2])};
        distance = Length3F(&to);
        NormaliseF(&dir, &to);
        have = true;
    }
    if (have) {
        DriveBearing b;
        DriveAI_bearing(con, goal, &b);
        // Standing on the goal the bearing has no direction: its sine is 0 and the craft does not turn.
        d->wantedTurn = b.distance == 0 ? 0 : Narrow(-BearingSine(b) >> 14);
        const int64_t off = int64_t{distance} - range;
        int64_t want;
        if (off > 0) want = off >> 6;
        else if (off >= -kTurnBand) want = hull::Abs(d->wantedTurn) >> 1;
        else want = (off + kTurnBand) >> 6;
        if (d->landCount > 0 && want > 0) want = d->thrustConstraint[1];
        if (d->landCount > 0 && want < 0) want = d->thrustConstraint[0];
        d->wantedThrust = Narrow(want);

        // On target: the goal's direction in the hull's frame lies within the goal's size seen from here.
        const FixMatrix* o = reinterpret_cast<const FixMatrix*>(con->orient);
        const int64_t x = (int64_t{o->m[0]} * dir.x + int64_t{o->m[1]} * dir.y + int64_t{o->m[2]} * dir.z) >> 15;
        const int64_t y = (int64_t{o->m[3]} * dir.x + int64_t{o->m[4]} * dir.y + int64_t{o->m[5]} * dir.z) >> 15;
        const int64_t z = (int64_t{o->m[6]} * dir.x + int64_t{o->m[7]} * dir.y + int64_t{o->m[8]} * dir.z) >> 15;
        // A craft standing on its goal has no distance to divide by: it counts within a tolerance of 100,
        // as the turret takes a point at distance 0.
        const int64_t tolerance = distance > 0 ? (int64_t{size} * 2048) / distance : 100;
        d->onTarget = ((x >> 4) < tolerance && -(x >> 4) < tolerance && (y >> 4) < tolerance &&
                       -(y >> 4) < tolerance && z > 0)
                          ? 1
                          : 0;
    }
    Output(d, control, k);
}

void HoverDrive_copy(HoverDrive* d, const HoverDrive* src) {
    GroundDriveBlock& g = d->g;
    const GroundDriveBlock& s = src->g;
    g.rest = s.rest;
    g.modeFlag = s.modeFlag;
    g.engineOff = s.engineOff;
    g.speedConstraint[0] = s.speedConstraint[0];
    g.speedConstraint[1] = s.speedConstraint[1];
    g.enginePower = s.enginePower;
    g.modeFactor = s.modeFactor;
    g.soundState = s.soundState;
    std::memcpy(d->velocity, src->velocity, sizeof d->velocity);
    std::memcpy(d->angles, src->angles, sizeof d->angles);
    d->push = src->push;
    d->thrust = src->thrust;
    d->verticalVelocity = src->verticalVelocity;
    d->thrustConstraint[0] = src->thrustConstraint[0];
    d->thrustConstraint[1] = src->thrustConstraint[1];
    d->acceleration = src->acceleration;
    d->turnRate = src->turnRate;
    d->horizontalSpeed = src->horizontalSpeed;
    d->rollSpeedMin = src->rollSpeedMin;
    d->contacts = src->contacts;
    d->landCount = src->landCount;
    d->accessType = src->accessType;
    d->blockedMask = src->blockedMask;
    d->basicFriction = src->basicFriction;
    d->shoreFrictionInc = src->shoreFrictionInc;
    d->flap = src->flap;
    d->maxFlapLock = src->maxFlapLock;
    d->flapRecenterRate = src->flapRecenterRate;
    d->torqueFactor = src->torqueFactor;
    d->wantedThrust = src->wantedThrust;
    d->wantedTurn = src->wantedTurn;
    d->onTarget = src->onTarget;
    EngineSound_reconcile(&g.engine, g.con, s.engine.soundOn);
}

void HoverDrive_status(const HoverDrive* d, AIUnitRecord* ai) { DriveStatus_write(ai, d->g.speedConstraint[1], 1); }
