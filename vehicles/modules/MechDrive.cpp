// The walking drive (see MechDrive.h).
#include "vehicles/modules/MechDrive.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ai/AIRecords.h"
#include "core/Config.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Rules.h"
#include "objects/UnitServices.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "render/Viewport.h"
#include "vehicles/modules/HullContact_local.h"
#include "vehicles/modules/MarkPool.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Terrain.h"
#include "world/WorldFile.h"

namespace {

constexpr int32_t kQuarter = 102943;
constexpr double kFix = 65536.0;
constexpr const char* kPathNames[kMechPathCount] = {"footxpath", "footypath", "chassypath", "chassrpath", "toepath"};
constexpr int32_t kStillVelocity[3] = {0, 0, 0};

int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }

int32_t ToAngle(double radians) { return static_cast<int32_t>(std::lround(radians * kFix)); }

// The body's orientation at a heading: level, sideways (-sin h, 0, cos h), forward (-cos h, 0, -sin h), as
// placement sets it. Worked out in double precision, so that the rows stay orthogonal to the last bit and
// a planted foot keeps its place beside the body however far the body walks along its forward row.
void HeadingMatrix(int32_t heading, int32_t out[9]) {
    const double h = heading / kFix;
    const int32_t s = static_cast<int32_t>(std::lround(std::sin(h) * 32768.0));
    const int32_t c = static_cast<int32_t>(std::lround(std::cos(h) * 32768.0));
    const int32_t rows[9] = {-s, 0, c, 0, 32768, 0, -c, 0, -s};
    std::memcpy(out, rows, sizeof rows);
}

int32_t HeadingOf(const int32_t orient[9]) {
    double h = std::atan2(-static_cast<double>(orient[8]), -static_cast<double>(orient[6]));
    if (h < 0) h += 2 * M_PI;
    return ToAngle(h) % kFixFullTurn;
}

// A world point's offset in the body's frame (x sideways, y up, z forward).
void ToBody(const construct* body, const int32_t p[3], double out[3]) {
    const double v[3] = {double(p[0]) - body->pos[0], double(p[1]) - body->pos[1], double(p[2]) - body->pos[2]};
    for (int r = 0; r < 3; ++r)
        out[r] = (v[0] * body->orient[3 * r] + v[1] * body->orient[3 * r + 1] + v[2] * body->orient[3 * r + 2]) / 32768.0;
}

// A point of the body's frame in the world.
void FromBody(const construct* body, const double local[3], int32_t out[3]) {
    for (int c = 0; c < 3; ++c) {
        const double w = (local[0] * body->orient[c] + local[1] * body->orient[3 + c] + local[2] * body->orient[6 + c]) / 32768.0;
        out[c] = Clamp32(std::llround(w + body->pos[c]));
    }
}

// The ground under a foot plus FootHeight, with the probes for its tilt.
int32_t FootGround(const MechDrive* d, const construct* foot, int32_t probes[3][3]) {
    TransformMountPoints(CurrentMatrix, foot, d->g.con->orient, kMechProbe, probes);
    return Clamp32(int64_t{probes[0][1]} + d->footHeight);
}

int32_t RefreshGround(MechDrive* d, int side) {
    int32_t probes[3][3];
    d->footGround[side] = FootGround(d, d->parts[kMechRightFoot + side], probes);
    return d->footGround[side];
}

// Tilts a foot to the ground under it: the first row from its ground point toward the sideways probe's,
// the third toward the forward probe's, made orthogonal; the second their cross product.
void TiltFoot(MechDrive* d, int side) {
    construct* foot = d->parts[kMechRightFoot + side];
    int32_t p[3][3];
    FootGround(d, foot, p);
    FixVec x{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    FixVec z{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    if (NormaliseF(&x, &x) == 0 || NormaliseF(&z, &z) == 0) return;
    const int64_t along = (int64_t{z.x} * x.x + int64_t{z.y} * x.y + int64_t{z.z} * x.z) >> 15;
    FixVec zo{Clamp32(z.x - ((along * x.x) >> 15)), Clamp32(z.y - ((along * x.y) >> 15)), Clamp32(z.z - ((along * x.z) >> 15))};
    if (NormaliseF(&zo, &zo) == 0) return;
    const FixVec y{static_cast<int32_t>((int64_t{zo.y} * x.z - int64_t{zo.z} * x.y) >> 15),
                   static_cast<int32_t>((int64_t{zo.z} * x.x - int64_t{zo.x} * x.z) >> 15),
                   static_cast<int32_t>((int64_t{zo.x} * x.y - int64_t{zo.y} * x.x) >> 15)};
    const int32_t rows[9] = {x.x, x.y, x.z, y.x, y.y, y.z, zo.x, zo.y, zo.z};
    std::memcpy(foot->orient, rows, sizeof rows);
}

void KeepFeet(MechDrive* d) {
    for (int side = 0; side < 2; ++side) std::memcpy(d->feet[side], d->parts[kMechRightFoot + side]->pos, sizeof d->feet[side]);
}

void SetOnGround(MechDrive* d, int side) {
    construct* foot = d->parts[kMechRightFoot + side];
    foot->pos[1] = RefreshGround(d, side);
}

// A foot sound at the foot: the internal sample while the main view follows the unit.
void FootSound(MechDrive* d, SoundDesc* external, SoundDesc* internal, const construct* foot) {
    if (!d->g.engine.soundOn) return;
    const bool inside = MainViewPort && MainViewPort->follows == d->g.con;
    SoundDesc* s = inside ? internal : external;
    if (s->file[0] && PlaySampleFor(s, 1, 0, 0)) dxgl_SetSoundPosition(s, foot->pos, kStillVelocity, 0, 0);
}

// The length of a leg bone: the offset of the next joint from this one (the geometry's place on its
// parent), in world units.
float BoneLength(const construct* next) {
    const Geom* g = next ? next->lod[0] : nullptr;
    if (!g) return 0.0f;
    const int32_t* at = g->parentOffset[0] != kOffsetUnset ? g->parentOffset : g->anchor;
    return static_cast<float>(std::sqrt(double(at[0]) * at[0] + double(at[1]) * at[1] + double(at[2]) * at[2]));
}

// A part on its parent: at the parent's position plus its offset from the parent (the geometry's place on
// the parent, else its anchor) turned by the parent's orientation, turned in the parent's frame by a pitch
// about the sideways axis and then a roll about the forward axis (0, 0: as the parent).
void PoseOn(const construct* parent, construct* part, int32_t pitch, int32_t roll = 0) {
    const double p = pitch / kFix, r = roll / kFix;
    const double cp = std::cos(p), sp = std::sin(p), cr = std::cos(r), sr = std::sin(r);
    const double pitched[3][3] = {{1, 0, 0}, {0, cp, sp}, {0, -sp, cp}};
    double local[3][3];
    for (int c = 0; c < 3; ++c) {
        local[0][c] = cr * pitched[0][c] + sr * pitched[1][c];
        local[1][c] = -sr * pitched[0][c] + cr * pitched[1][c];
        local[2][c] = pitched[2][c];
    }
    int32_t rows[9];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            double w = 0;
            for (int j = 0; j < 3; ++j) w += local[i][j] * parent->orient[3 * j + c];
            rows[3 * i + c] = Clamp32(std::llround(w));
        }
    const Geom* g = part->lod[0];
    const int32_t* at = !g ? nullptr : (g->parentOffset[0] != kOffsetUnset ? g->parentOffset : g->anchor);
    const double offset[3] = {at ? double(at[0]) : 0.0, at ? double(at[1]) : 0.0, at ? double(at[2]) : 0.0};
    FromBody(parent, offset, part->pos);
    std::memcpy(part->orient, rows, sizeof rows);
}

// Poses one leg from the hip to its foot and answers the hip-to-foot distance.
double PoseLeg(MechDrive* d, int side) {
    construct* chassis = d->parts[kMechChassis];
    construct* upper = d->parts[kMechRightUpper + side];
    construct* lower = d->parts[kMechRightLower + side];
    construct* foot = d->parts[kMechRightFoot + side];
    PoseOn(chassis, upper, 0);
    const float a = BoneLength(lower), b = BoneLength(foot);
    // The foot seen from the hip in the chassis' frame.
    double at[3], hip[3];
    ToBody(chassis, foot->pos, at);
    ToBody(chassis, upper->pos, hip);
    const double dx = at[0] - hip[0], dy = at[1] - hip[1], dz = at[2] - hip[2];
    const double c = std::sqrt(dx * dx + dy * dy + dz * dz);
    int32_t knee = 0, hipAngle = 0;
    MechLegAngles(a, b, static_cast<float>(c), &knee, &hipAngle);
    // The bones point down at rest. The line to the foot leans forward by lean; the knee bends forward,
    // so the upper bone leans further by the hip angle and the lower one comes back by the knee's bend.
    const int32_t lean = c > 0 ? ToAngle(std::atan2(dz, -dy)) : 0;
    const int32_t upperLean = lean + hipAngle;
    d->angles[kAngleHip + side] = kQuarter + upperLean;
    d->angles[kAngleKnee + side] = kQuarter + knee;
    PoseOn(chassis, upper, -upperLean);
    PoseOn(upper, lower, kQuarter - knee);
    return c;
}

}  // namespace

void MechLegAngles(float a, float b, float c, int32_t* knee, int32_t* hip) {
    auto clamp1 = [](double v) { return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v); };
    double k = 0.0, h = 0.0;  // a folded leg: the knee shut, the upper bone along the line to the foot
    if (a > 0.0f && b > 0.0f) k = std::acos(clamp1((double(a) * a - double(c) * c + double(b) * b) / (2.0 * a * b)));
    if (a > 0.0f && c > 0.0f) h = std::acos(clamp1((double(a) * a - double(b) * b + double(c) * c) / (2.0 * a * c)));
    *knee = ToAngle(k) - kQuarter;
    *hip = ToAngle(h);
}

int32_t MechThresholdsPassed(const MechDrive* d) {
    const int64_t s = d->speed < 0 ? -int64_t{d->speed} : d->speed;
    int32_t n = 0;
    for (int i = 0; i < d->stepSpeedCount && i < kMechStepSpeeds; ++i)
        if (s > d->stepSpeeds[i]) ++n;
    return n;
}

int32_t MechStepAmount(int32_t c, int32_t speed) {
    const int64_t base = int64_t{c} * speed / 4096;
    const int64_t mag = c < 0 ? -int64_t{c} : c;
    return Clamp32(base + (base > 0 ? mag : (base < 0 ? -mag : -int64_t{c})));
}

void MechDrive_init(MechDrive* d, construct* unit, construct* const parts[kMechPartCount], int32_t* enginePowerWord,
                    const char* trailFolder) {
    GroundDrive_initBlock(&d->g, unit, 0, enginePowerWord);
    std::memcpy(d->parts, parts, sizeof d->parts);
    d->heading = HeadingOf(unit->orient);
    for (int32_t& a : d->angles) a = kQuarter;
    d->dip = 0;
    d->speed = d->targetSpeed = d->verticalVelocity = 0;
    const Rule* acc = ModuleUnitRule(unit, "acceleration");
    d->acceleration[0] = ModuleRuleInt(acc, 0);
    d->acceleration[1] = ModuleRuleInt(acc, 1);
    d->turnRate = ModuleRuleInt(ModuleUnitRule(unit, "TurnRate"), 0);
    const Rule* steps = ModuleUnitRule(unit, "StepSpeeds");
    d->stepSpeedCount = steps->count < kMechStepSpeeds ? steps->count : kMechStepSpeeds;
    if (d->stepSpeedCount < 0) d->stepSpeedCount = 0;
    for (int i = 0; i < kMechStepSpeeds; ++i) d->stepSpeeds[i] = i < d->stepSpeedCount ? ModuleRuleInt(steps, i) : 0;
    d->footHeight = ModuleRuleInt(ModuleUnitRule(unit, "FootHeight"), 0);
    d->clift = ModuleRuleInt(ModuleUnitRule(unit, "Clift"), 0);
    d->cslam = ModuleRuleInt(ModuleUnitRule(unit, "Cslam"), 0);
    d->centreHeight = ModuleRuleInt(ModuleUnitRule(unit, "CentreHeight"), 0);
    DriveAccessType(unit, &d->accessType, &d->blockedMask);
    d->footState[0] = d->footState[1] = kFootStanding;
    d->stepCounter = 0;
    d->groundCheck = 0;
    std::memset(d->stepStart, 0, sizeof d->stepStart);
    std::memset(d->stepPivot, 0, sizeof d->stepPivot);
    d->aiSpeed = 0;
    for (int side = 0; side < 2; ++side) {
        const Rule* init = ModuleUnitRule(unit, side == 0 ? "RightFootInit" : "LeftFootInit");
        const double local[3] = {ModuleRuleValue(init, 0), ModuleRuleValue(init, 1), ModuleRuleValue(init, 2)};
        construct* foot = d->parts[kMechRightFoot + side];
        FromBody(unit, local, foot->pos);
        std::memcpy(foot->orient, unit->orient, sizeof foot->orient);
        std::memcpy(d->footOrient[side], unit->orient, sizeof d->footOrient[side]);
        SetOnGround(d, side);
        d->lastGround[side] = d->footGround[side];
        d->groundChange[side] = 0;
        d->toeAngle[side] = d->backToeAngle[side] = kQuarter;
    }
    for (int i = 0; i < kMechPathCount; ++i) LoadAnimTable(d->paths[i], "mech", kPathNames[i]);
    const char* prefix = unit->unit && unit->unit->rulePrefix ? unit->unit->rulePrefix : "";
    LookupSound(&d->footLift, "%s_FX_FootLift", prefix);
    LookupSound(&d->footSlam, "%s_FX_FootSlam", prefix);
    LookupSound(&d->footLiftInternal, "%s_FX_FootLift_internal", prefix);
    LookupSound(&d->footSlamInternal, "%s_FX_FootSlam_internal", prefix);
    d->markPool = trailFolder ? MarkPool_create(trailFolder) : nullptr;
    d->lastMark[0] = d->lastMark[1] = nullptr;
    KeepFeet(d);
    d->g.engine.soundOn = 1;
}

void MechDrive_release(MechDrive* d) {
    d->g.engine.soundOn = 0;
    d->g.ready = 0;
    MarkPool_destroy(&d->markPool);
    d->lastMark[0] = d->lastMark[1] = nullptr;
}

void MechDrive_startSound(MechDrive* d) { d->g.engine.soundOn = 1; }
void MechDrive_stopSound(MechDrive* d) { d->g.engine.soundOn = 0; }

void MechDrive_moveFeet(MechDrive* d, int32_t dx, int32_t dz) {
    for (int side = 0; side < 2; ++side) {
        construct* foot = d->parts[kMechRightFoot + side];
        foot->pos[0] = Clamp32(int64_t{foot->pos[0]} + dx);
        foot->pos[2] = Clamp32(int64_t{foot->pos[2]} + dz);
        RefreshGround(d, side);
        if (d->footState[side] != kFootStepping) foot->pos[1] = d->footGround[side];
    }
    KeepFeet(d);
}

void MechDrive_groundFeet(MechDrive* d) { MechDrive_moveFeet(d, 0, 0); }

void MechDrive_setMode(MechDrive* d, int mode) { WheelDrive_setMode(&d->g, mode); }

void MechDrive_engineView(MechDrive* d, int internal) { d->g.engine.view = internal ? 1 : 0; }

void MechDrive_update(MechDrive* d, int16_t axis, int16_t* steer, UnitShare* rec, int /*k*/, ControlInput* control) {
    GroundDriveBlock& g = d->g;
    construct* con = g.con;
    const int k = TickShiftOf(con);
    const bool autopilot = rec && rec->autopilot;

    // 1. Steering: the word follows the axis by at most TurnRate per tick; its change turns the mech.
    const int16_t word = steer ? *steer : axis;
    int32_t e = static_cast<int16_t>(axis - word);
    const int64_t limit = int64_t{d->turnRate < 0 ? -d->turnRate : d->turnRate} << k;
    if (e > limit) e = static_cast<int32_t>(limit);
    if (e < -limit) e = static_cast<int32_t>(-limit);
    if (steer) *steer = static_cast<int16_t>(word + e);
    int32_t h = -32 * e;
    if (autopilot) {
        const int64_t cross = (int64_t{con->orient[8]} * rec->autopilotDir[0] - int64_t{con->orient[6]} * rec->autopilotDir[2]) >> 15;
        h = Clamp32(-cross * 32);
    }

    // 2. Throttle held, stealth mode and engine power.
    const bool thrust1 = control && InputKeyDown(*control, kInputThrust1);
    const bool ascend = control && InputKeyDown(*control, kInputAscend);
    g.soundState = (thrust1 || ascend) ? 1 : 0;
    GroundDrive_engineMode(&g, control, d->speed > 0);
    GroundDrive_rampPower(&g, k);

    // 3. Target speed from the keys, and the speed toward it.
    const int32_t reverse = g.speedConstraint[0], forward = g.speedConstraint[1];
    if (autopilot) {
        d->targetSpeed = static_cast<int32_t>(std::trunc(static_cast<float>(forward) * 0.7f));
    } else if (control && InputKeyDown(*control, kInputThrust1) && d->targetSpeed < forward) {
        d->targetSpeed = Clamp32(int64_t{d->targetSpeed} + (int64_t{d->acceleration[0]} << k));
    } else if (control && InputKeyDown(*control, kInputThrust2) && d->targetSpeed > reverse) {
        d->targetSpeed = Clamp32(int64_t{d->targetSpeed} - (int64_t{d->acceleration[1]} << k));
    } else {
        d->targetSpeed = TowardZero(d->targetSpeed, 100 << k);
    }
    if (d->speed < d->targetSpeed)
        d->speed = static_cast<int32_t>(std::min<int64_t>(d->targetSpeed, int64_t{d->speed} + (int64_t{d->acceleration[0]} << k)));
    else if (d->speed > d->targetSpeed)
        d->speed = static_cast<int32_t>(std::max<int64_t>(d->targetSpeed, int64_t{d->speed} - (int64_t{d->acceleration[1]} << k)));

    // 4. Blocked ground under a box corner pushes the body back, and the feet with it.
    for (int i = 0; i < hull::ContactCount(con); ++i) {
        int32_t corner[3];
        hull::CornerWorld(con, hull::ContactCorner(con, i), corner);
        uint32_t flags = 0;
        hull::GroundUnder(corner, &flags);
        const int32_t before[3] = {con->pos[0], con->pos[1], con->pos[2]};
        if (hull::PushBackFromCorner(con, corner, flags, 1, d->blockedMask))
            MechDrive_moveFeet(d, con->pos[0] - before[0], con->pos[2] - before[2]);
    }

    // 5. The body walks along its forward axis and stands over the mean of its feet.
    for (int c = 0; c < 3; c += 2)
        con->pos[c] = Clamp32(int64_t{con->pos[c]} + ((int64_t{con->orient[6 + c]} * d->speed) >> (23 - k)));
    construct* right = d->parts[kMechRightFoot];
    construct* left = d->parts[kMechLeftFoot];
    // A crouch the legs no longer need is stood up from gradually (the legs' reach lowers it again).
    d->dip = TowardZero(d->dip, 25 << k);
    con->pos[1] = Clamp32((int64_t{right->pos[1]} + left->pos[1]) / 2 + d->centreHeight - d->dip);

    // 6. Falling and recovering.
    const int32_t passed = MechThresholdsPassed(d);
    // A step and a recovery advance by at least one threshold's worth per tick, so that a foot never hangs
    // in mid-step while the mech stands.
    const int32_t advance = (passed > 0 ? passed : 1) << k;
    if (d->footState[0] == kFootFalling) {
        d->verticalVelocity = Clamp32((int64_t{d->verticalVelocity} + (int64_t{hull::kGravity} << k)) * 1020 / 1024);
        for (construct* f : {right, left}) f->pos[1] = Clamp32(int64_t{f->pos[1]} + (d->verticalVelocity >> (8 - k)));
        if (right->pos[1] < d->footGround[0] || left->pos[1] < d->footGround[1]) {
            SetOnGround(d, 0);
            SetOnGround(d, 1);
            d->footState[0] = d->footState[1] = kFootRecovering;
            d->stepCounter = kMechStepCount;
        }
    } else if (d->footState[0] == kFootRecovering) {
        d->stepCounter -= advance;
        if (d->stepCounter <= 0) {
            d->footState[0] = d->footState[1] = kFootStanding;
            d->stepCounter = 0;
        } else {
            d->dip = Clamp32(int64_t{d->paths[kPathFootY][d->stepCounter & 255]} * (-int64_t{d->verticalVelocity} / 32) / 256);
            if (d->dip < 0) d->dip = 0;
            if (d->dip > kMechMaxDip) d->dip = kMechMaxDip;
        }
    } else if (d->footState[0] == kFootStanding && d->footState[1] == kFootStanding &&
               (right->pos[1] != d->footGround[0] || left->pos[1] != d->footGround[1])) {
        d->footState[0] = d->footState[1] = kFootFalling;
        d->verticalVelocity = 0;
    }

    // 7. Torso and chassis: level with the heading, rolled by the feet's height difference.
    HeadingMatrix(d->heading, con->orient);
    const int32_t diff = Clamp32((int64_t{left->pos[1]} - right->pos[1]) / 16);
    d->angles[kAngleTorso] = kQuarter;
    int32_t chassisRoll = kQuarter + diff / 4;

    // 8. While a foot steps the mech turns about the planted foot.
    const bool stepping = d->footState[0] == kFootStepping || d->footState[1] == kFootStepping;
    if (stepping && h != 0) {
        d->heading = static_cast<int32_t>(((int64_t{d->heading} + h) % kFixFullTurn + kFixFullTurn) % kFixFullTurn);
        const double a = static_cast<double>(h) / kFix;
        const double px = double(con->pos[0]) - d->stepPivot[0], pz = double(con->pos[2]) - d->stepPivot[2];
        // The heading turns the forward axis (-cos h, -sin h); the body's place turns the same way.
        const double ca = std::cos(a), sa = std::sin(a);
        con->pos[0] = Clamp32(std::llround(d->stepPivot[0] + px * ca - pz * sa));
        con->pos[2] = Clamp32(std::llround(d->stepPivot[2] + px * sa + pz * ca));
        HeadingMatrix(d->heading, con->orient);
    }

    // 9. The ground under each foot; where a foot lifts and lands at this speed.
    RefreshGround(d, 0);
    RefreshGround(d, 1);
    const int32_t lift = MechStepAmount(d->clift, d->speed);
    const int32_t slam = MechStepAmount(d->cslam, d->speed);

    // 10. The feet, right then left.
    for (int side = 0; side < 2; ++side) {
        construct* foot = d->parts[kMechRightFoot + side];
        construct* other = d->parts[kMechLeftFoot - side];
        const int sign = side == 0 ? -1 : 1;
        if (d->footState[0] == kFootStanding && d->footState[1] == kFootStanding) {
            double off[3];
            ToBody(con, foot->pos, off);
            if ((d->speed > 0 && off[2] < lift) || (d->speed < 0 && off[2] > lift)) {
                d->footState[side] = kFootStepping;
                for (int c = 0; c < 3; ++c) d->stepStart[c] = Clamp32(std::llround(off[c]));
                d->stepCounter = kMechStepCount;
                std::memcpy(d->stepPivot, other->pos, sizeof d->stepPivot);
                FootSound(d, &d->footLift, &d->footLiftInternal, foot);
            }
        } else if (d->footState[side] == kFootStepping) {
            const int64_t dd = (d->speed < 0 ? -int64_t{d->speed} : d->speed) / 64 + 300;
            const int p = d->stepCounter <= 0 ? 255 : (d->stepCounter >= kMechStepCount ? 0 : kMechStepCount - d->stepCounter);
            double off[3];
            ToBody(con, foot->pos, off);
            off[2] = d->stepStart[2] + d->paths[kPathFootX][p] * (double(slam) - d->stepStart[2]) / 256.0;
            off[1] = 0;
            FromBody(con, off, foot->pos);
            const int64_t rise = 2 * (int64_t{d->paths[kPathFootY][p]} * dd / 256);
            foot->pos[1] = Clamp32(int64_t{d->footGround[side]} + rise);
            d->toeAngle[side] = kQuarter + d->paths[kPathToe][p] * 64;
            d->backToeAngle[side] = kQuarter - d->paths[kPathToe][p] * 64;
            chassisRoll = Clamp32(int64_t{chassisRoll} + sign * 16 * (int64_t{d->paths[kPathChassisRoll][p]} * dd / 256));
            // The body bobs with the step (not kept: the next update stands it over the feet again).
            con->pos[1] = Clamp32(int64_t{con->pos[1]} - (int64_t{d->paths[kPathChassisY][p]} * dd / 256) / 4);
            d->stepCounter -= advance;
            if (d->stepCounter < 0) d->footState[side] = kFootLanding;
            // Every 16 updates (fewer at a higher shift) the ground's change under the foot is measured:
            // rough ground slows the mech.
            if (++d->groundCheck >= (16 >> k)) {
                d->groundCheck = 0;
                d->groundChange[side] = d->footGround[side] - d->lastGround[side];
                d->lastGround[side] = d->footGround[side];
                if (d->groundChange[side] > kMechRoughGround || d->groundChange[side] < -kMechRoughGround)
                    for (int n = 0; n < (1 << k); ++n) d->speed = static_cast<int32_t>(int64_t{d->speed} * 254 / 256);
            }
        }
    }
    d->angles[kAngleChassisRoll] = chassisRoll;

    // The torso and the chassis on the body.
    PoseOn(con, d->parts[kMechTorso], 0);
    PoseOn(d->parts[kMechTorso], d->parts[kMechChassis], 0, (chassisRoll - kQuarter) / 4);

    // 11. The legs: a leg that cannot reach its foot makes the body crouch.
    for (int side = 0; side < 2; ++side) {
        const float reach = BoneLength(d->parts[kMechRightLower + side]) + BoneLength(d->parts[kMechRightFoot + side]);
        double c = PoseLeg(d, side);
        while (c > double(reach) - kMechDipStep && d->dip < kMechMaxDip) {
            const int32_t lower = std::min(kMechDipStep, kMechMaxDip - d->dip);
            d->dip += lower;
            con->pos[1] -= lower;
            PoseOn(con, d->parts[kMechTorso], 0);
            PoseOn(d->parts[kMechTorso], d->parts[kMechChassis], 0, (chassisRoll - kQuarter) / 4);
            c = PoseLeg(d, side);
        }
    }
    if (d->dip > 0) {
        // Both legs follow the lowered body.
        PoseLeg(d, 0);
        PoseLeg(d, 1);
    }

    // 12. A landing foot: on the ground, standing, its orientation kept; the slam, the shake and a print.
    for (int side = 0; side < 2; ++side) {
        if (d->footState[side] != kFootLanding) continue;
        construct* foot = d->parts[kMechRightFoot + side];
        SetOnGround(d, side);
        d->footState[side] = kFootStanding;
        d->stepCounter = 0;
        d->toeAngle[side] = d->backToeAngle[side] = kQuarter;
        std::memcpy(d->footOrient[side], con->orient, sizeof d->footOrient[side]);
        FootSound(d, &d->footSlam, &d->footSlamInternal, foot);
        CameraShakeByDistance(foot->pos, 0, 60, 0.14f, kMechShakeRange);
        if (d->markPool && shadows_and_marks)
            if (construct* mark = MarkPool_lay(d->markPool, foot->pos, con->orient, d->lastMark[side]))
                d->lastMark[side] = mark;
    }

    // 13. Each foot tilted to the ground under it.
    TiltFoot(d, 0);
    TiltFoot(d, 1);
    KeepFeet(d);
}

void MechDrive_steerAI(MechDrive* d, ControlInput* control, UnitShare* rec, const ThreatEntry* detect, int k) {
    construct* con = d->g.con;
    k = ClampTickShift(k);
    int16_t& axis = control->axes[kAxisChassis];
    const int32_t turn = 16 << k;
    if (rec && rec->aimPointSet) {
        DriveBearing b;
        DriveAI_bearing(con, rec->aimPoint, &b);
        if (DriveAI_arrive(con, rec, b.distance)) {
            d->aiSpeed = 0;
        } else {
            const int64_t fx = con->orient[6], fz = con->orient[8];
            const int64_t q = fz * b.dir[0] - fx * b.dir[2];
            const int64_t p = fz * b.dir[2] + fx * b.dir[0];
            if (!rec->aimPointFlag) {
                if (q > 4194304) axis = static_cast<int16_t>(axis + turn);
                if (q < -4194304) axis = static_cast<int16_t>(axis - turn);
                d->aiSpeed = p > 16777215 ? static_cast<int32_t>((p - 16777216) / 16384) : 3000;
            } else {
                if (q > 10000) axis = static_cast<int16_t>(axis - turn);
                if (q < -10000) axis = static_cast<int16_t>(axis + turn);
                d->aiSpeed = -30000;
            }
        }
    } else {
        const int32_t* point = nullptr;
        int32_t window = 0;
        if (rec && rec->target && detect && !(detect->flags & 0x20)) {
            point = detect->pos;
            window = detect->distance > 0 && rec->target
                         ? static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{rec->target->sphere.radius} * 2048 / detect->distance))
                         : 0;
        } else if (rec && rec->alertCountdown > 0) {
            point = rec->alertPoint;
            window = 100;
        }
        if (point) {
            double off[3];
            ToBody(con, point, off);
            if (off[2] < 0) window = 0;
            if (std::fabs(off[0]) / 16.0 > 2.0 * window) axis = static_cast<int16_t>(axis + (off[0] > 0 ? turn : -turn));
            d->aiSpeed = -5000;
        } else {
            d->aiSpeed = 0;
        }
    }
    const int32_t want = d->aiSpeed - d->speed;
    SetInputKey(control, kInputThrust1, want > 100);
    SetInputKey(control, kInputThrust2, want < 0);
}

void MechDrive_copy(MechDrive* d, const MechDrive* s) {
    GroundDrive_copyBlock(&d->g, &s->g);
    d->heading = s->heading;
    std::memcpy(d->angles, s->angles, sizeof d->angles);
    d->dip = s->dip;
    d->centreHeight = s->centreHeight;
    d->speed = s->speed;
    d->targetSpeed = s->targetSpeed;
    d->verticalVelocity = s->verticalVelocity;
    std::memcpy(d->acceleration, s->acceleration, sizeof d->acceleration);
    d->turnRate = s->turnRate;
    d->stepSpeedCount = s->stepSpeedCount;
    std::memcpy(d->stepSpeeds, s->stepSpeeds, sizeof d->stepSpeeds);
    std::memcpy(d->footState, s->footState, sizeof d->footState);
    d->stepCounter = s->stepCounter;
    d->groundCheck = s->groundCheck;
    d->footHeight = s->footHeight;
    d->clift = s->clift;
    d->cslam = s->cslam;
    std::memcpy(d->footGround, s->footGround, sizeof d->footGround);
    std::memcpy(d->stepStart, s->stepStart, sizeof d->stepStart);
    std::memcpy(d->stepPivot, s->stepPivot, sizeof d->stepPivot);
    std::memcpy(d->footOrient, s->footOrient, sizeof d->footOrient);
    std::memcpy(d->lastGround, s->lastGround, sizeof d->lastGround);
    std::memcpy(d->groundChange, s->groundChange, sizeof d->groundChange);
    d->accessType = s->accessType;
    d->blockedMask = s->blockedMask;
    d->aiSpeed = s->aiSpeed;
    std::memcpy(d->toeAngle, s->toeAngle, sizeof d->toeAngle);
    std::memcpy(d->backToeAngle, s->backToeAngle, sizeof d->backToeAngle);
    std::memcpy(d->feet, s->feet, sizeof d->feet);
    for (int side = 0; side < 2; ++side)
        if (d->parts[kMechRightFoot + side]) std::memcpy(d->parts[kMechRightFoot + side]->pos, d->feet[side], sizeof d->feet[side]);
    d->g.engine.view = s->g.engine.view;
    if (s->g.engine.soundOn) MechDrive_startSound(d);
    else MechDrive_stopSound(d);
    // The footprints of the state before leave the world; each foot starts a new chain.
    MarkPool_clear(d->markPool);
    d->lastMark[0] = d->lastMark[1] = nullptr;
}

void MechDrive_status(const MechDrive* d, AIUnitRecord* ai) { DriveStatus_write(ai, d->g.speedConstraint[1] / 256, 1); }
