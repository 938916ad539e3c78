// The boat drive: thrust, banking turns, pitch with speed, the water surface, the shore push-back, the
// centring key, and the AI's steering toward the unit's destination.
#include "vehicles/modules/BoatDrive.h"

#include <cmath>
#include <cstring>

#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "vehicles/modules/HullContact_local.h"
#include "world/Construct.h"
#include "world/Terrain.h"

namespace {

constexpr int32_t kHalfTurn = 205887;
constexpr int32_t kFullTurn = 411774;
constexpr int32_t kRightingTorque = 1000;  // per update, while the centring key rights the hull
constexpr int32_t kRightedRoll = 500;      // a roll within +-this counts as upright
constexpr int32_t kDamping = 1008;         // x / 1024 per tick on each velocity component
constexpr int32_t kPitchDivisor = 80;
// Box corners across the hull between which the roll is measured (left and right, low, at the bow).
constexpr int kRollCornerLeft = 4;
constexpr int kRollCornerRight = 7;
// AI distances (world units).
constexpr int32_t kFullSpeedDistance = 120000;  // slower within it
constexpr int32_t kSharpTurnDistance = 30000;   // beyond it the wanted turn is four times as sharp
constexpr int32_t kBehindDistance = 60000;      // a destination behind and nearer than this: stop and level
constexpr int64_t kOne30 = int64_t{1} << 30;
constexpr int32_t kLevelOut = 0x7fffffff;       // the wanted turn that only levels the hull out

int32_t Narrow(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A rule value as an integer that is refused when it is 0 (the drive divides by it).
int32_t NonZeroRule(const construct* con, const char* key, int i) {
    const int32_t v = ModuleRuleInt(ModuleUnitRule(con, key), i);
    if (v == 0) {
        const char* prefix = con && con->unit && con->unit->rulePrefix ? con->unit->rulePrefix : "?";
        FatalErrorF("Error(BoatDrive_init): Rule '%s_%s' value %d is 0; the boat drive divides by it", prefix, key, i);
    }
    return v;
}

// Turns the rows of the orientation about the world vertical by the angle: each row's x and z become
// x c - z s and z c + x s (sine and cosine in 1.15).
void TurnAboutVertical(int32_t orient[9], int32_t angle) {
    int32_t s16 = 0, c16 = 0;
    FixSinCos(angle, &s16, &c16);
    const int64_t s = s16 >> 1, c = c16 >> 1;
    for (int r = 0; r < 3; ++r) {
        const int64_t x = orient[3 * r], z = orient[3 * r + 2];
        orient[3 * r] = Narrow((x * c - z * s) >> 15);
        orient[3 * r + 2] = Narrow((z * c + x * s) >> 15);
    }
}

int32_t HorizontalLength(const int32_t v[3]) {
    const double x = v[0], z = v[2];
    return Narrow(static_cast<int64_t>(std::sqrt(x * x + z * z)));
}

bool OverLandAt(int32_t x, int32_t z) {
    const int32_t p[3] = {x, 0, z};
    return hull::OverLand(hull::GroundUnder(p, nullptr), x, z) != 0;
}

// Moves the hull by its velocity for the update. The contact corners hold it off the shore, but an update
// of a busy level carries it further than the corners reach ahead of its middle: a move that would take
// the middle from the water onto dry land is not made, and the velocity stops. (A hull whose middle
// already stands on land moves freely, so that it can get off it.)
void MoveOnTheWater(construct* con, int32_t velocity[3], int k) {
    const int32_t x = Narrow(int64_t{con->pos[0]} + IntegrateStep(velocity[0], 8, k));
    const int32_t z = Narrow(int64_t{con->pos[2]} + IntegrateStep(velocity[2], 8, k));
    if (OverLandAt(x, z) && !OverLandAt(con->pos[0], con->pos[2])) {
        velocity[0] = velocity[2] = 0;
        return;
    }
    con->pos[0] = x;
    con->pos[2] = z;
}

}  // namespace

int32_t BoatSurfaceHeight(int32_t x, int32_t z, int32_t height) {
    const int32_t level = WaterLevelAt(x, z);
    // A quadrant without water holds the marker word, which is no level: the boat keeps its height.
    if (level == kNoWaterLevel) return height;
    return Narrow(int64_t{level} * 8);
}

int32_t BoatRollLimit(int32_t torque, int32_t h, const int32_t rollConstraint[2]) {
    const int64_t high = rollConstraint[1] != 0 ? rollConstraint[1] : 1;
    // 102943 x h is wide: a steep roll's height difference overflows it in 32 bits.
    const auto fade = [&](int32_t t) {
        const int32_t angle = Narrow(int64_t{102943} * h / high);
        return Narrow((int64_t{t} * FixCos(angle)) >> 16);
    };
    if (torque < 0) {
        if (h > rollConstraint[1]) return 0;
        if (h > 0) return fade(torque);
        return torque;
    }
    if (h < rollConstraint[0]) return 0;
    if (h < 0) return fade(torque);
    return torque;
}

void BoatDrive_init(BoatDrive* d, construct* con) {
    std::memset(d->velocity, 0, sizeof d->velocity);
    std::memset(d->angles, 0, sizeof d->angles);
    d->push = PendingPush{};
    d->righting = d->centred = 0;
    d->g = GroundDriveBlock{};
    d->g.con = con;
    DriveAccessType(con, &d->accessType, &d->blockedMask);
    d->maxThrust = NonZeroRule(con, "MaxThrust", 0);
    d->acceleration = ModuleRuleInt(ModuleUnitRule(con, "acceleration"), 0);
    d->turnRate = ModuleRuleInt(ModuleUnitRule(con, "TurnRate"), 0);
    d->pitchFactor = ModuleRuleValue(ModuleUnitRule(con, "PitchFactor"), 0);
    d->rollConstraint[0] = ModuleRuleInt(ModuleUnitRule(con, "RollConstraint"), 0);
    d->rollConstraint[1] = NonZeroRule(con, "RollConstraint", 1);
    const Rule* speed = ModuleUnitRule(con, "SpeedConstraint");
    d->g.speedConstraint[0] = ModuleRuleInt(speed, 0);
    d->g.speedConstraint[1] = ModuleRuleInt(speed, 1);
    d->speed = 0;
    d->horizontalSpeed = 0;
    d->blockTest = 1;
    std::memcpy(d->ai.dest, con->pos, sizeof d->ai.dest);
    d->ai.wantedTurn = 0;
    EngineSound_lookup(&d->g.engine, con->unit);
    d->g.engine.view = 0;
    d->g.ready = 1;
    BoatDrive_startSound(d);
}

void BoatDrive_release(BoatDrive* d) { GroundDrive_releaseBlock(&d->g); }

void BoatDrive_startSound(BoatDrive* d) { EngineSound_start(&d->g.engine, d->g.con); }

void BoatDrive_stopSound(BoatDrive* d) { EngineSound_stop(&d->g.engine); }

void BoatDrive_push(BoatDrive* d, const int32_t vec[3]) { PendingPush_set(&d->push, vec); }

void BoatDrive_engineView(BoatDrive* d, int view) { EngineSound_view(&d->g.engine, d->g.con, view); }

void BoatDrive_update(BoatDrive* d, int16_t axis, int16_t* steer, UnitShare* rec, int k, const ControlInput* control) {
    k = ClampTickShift(k);
    construct* con = d->g.con;
    int32_t* m = con->orient;

    PendingPush_apply(&d->push, d->velocity, 10);
    EngineSound_follow(&d->g.engine, con, rec ? rec->velocity : nullptr, EngineBlend(d->speed, d->maxThrust));

    // Throttle: no clamping after the step, so one step may pass the limit.
    if (control && InputKeyDown(*control, kInputThrust1) && d->speed < d->maxThrust) d->speed += StepScale(d->acceleration, k);
    if (control && InputKeyDown(*control, kInputThrust2) && d->speed > 0) d->speed -= StepScale(d->acceleration, k);
    for (int i = 0; i < 3; ++i)
        d->velocity[i] = Narrow(int64_t{d->velocity[i]} + ((int64_t{m[6 + i]} * d->speed) >> (15 - k)));

    if (control && InputKeyDown(*control, kInputCenterTorso)) d->righting = d->centred = 1;

    // The steering word follows the axis; its change banks the hull.
    const int16_t old = steer ? *steer : axis;
    const int16_t now = static_cast<int16_t>(SmoothSteering(old, axis, k));
    if (steer) *steer = now;
    int32_t torque = 0;
    if (d->righting) {
        if (d->angles[0] < -kRightedRoll) torque = -kRightingTorque;
        else if (d->angles[0] > kRightedRoll) torque = kRightingTorque;
        else d->righting = 0;
    } else {
        torque = (int32_t{old} - now) * 64;
    }

    // The hull floats only on water: dry land under a contact corner pushes it back as blocked terrain
    // does (the boats' access type blocks no terrain flag), and the thrust loses its part toward it.
    hull::ShoreRule shore;
    shore.dryIsShore = true;
    shore.velocity = d->velocity;
    hull::PushOffShore(con, d->blockTest, d->blockedMask, shore);

    int32_t left[3], right[3];
    hull::CornerWorld(con, kRollCornerLeft, left);
    hull::CornerWorld(con, kRollCornerRight, right);
    torque = BoatRollLimit(torque, Narrow(int64_t{left[1]} - right[1]), d->rollConstraint);

    MoveOnTheWater(con, d->velocity, k);
    con->pos[1] = BoatSurfaceHeight(con->pos[0], con->pos[2], con->pos[1]);

    if (rec) d->horizontalSpeed = HorizontalLength(rec->velocity);
    DampTicks3(d->velocity, kDamping, 10, k);

    FixMatrix o;
    std::memcpy(o.m, m, sizeof o.m);
    AnglesFromMatrix(d->angles, &o);
    if (d->angles[0] > kHalfTurn) d->angles[0] -= kFullTurn;
    const int32_t roll = d->angles[0], pitch = d->angles[1];

    const int32_t pitchCorrection =
        static_cast<int32_t>((int64_t{pitch} - TruncateToInt32(static_cast<float>(d->speed) * d->pitchFactor)) / kPitchDivisor);

    // The bank turns the hull about the world vertical.
    const int64_t bank = (-(int64_t{FixSin(roll)} >> 1) * (int64_t{FixCos(pitch)} >> 1)) >> 15;
    TurnAboutVertical(m, Narrow((bank * d->turnRate) >> (13 - k)));

    // Up about right by the pitch correction, forward about up (orthonormalising only), right about
    // forward by the roll torque.
    hull::TurnAboutRow(m, 0, pitchCorrection);
    hull::TurnAboutRow(m, 1, 0);
    hull::TurnAboutRow(m, 2, torque);

    PendingPush_clear(&d->push);
}

void BoatDrive_steerAI(BoatDrive* d, ControlInput* control, int16_t steer, UnitShare* rec) {
    construct* con = d->g.con;
    const int pending = DriveAI_takeDestination(&d->ai, rec);
    int32_t wantedSpeed = 0;
    if (pending || !(rec && rec->target)) {
        DriveBearing b;
        DriveAI_bearing(con, d->ai.dest, &b);
        int64_t sine = static_cast<int64_t>(static_cast<double>(b.sine) * static_cast<double>(kOne30));
        // A destination behind the hull: the sharpest turn to its side.
        if (b.cosine < 0) sine = b.sine < 0 ? -kOne30 : kOne30;
        if (b.cosine > 0 || b.distance > kBehindDistance) {
            wantedSpeed = b.distance <= kFullSpeedDistance
                              ? TruncateToInt32(static_cast<double>(b.distance) * 8.333333333333334e-6 * d->maxThrust)
                              : d->maxThrust;
            d->ai.wantedTurn = static_cast<int32_t>(b.distance <= kSharpTurnDistance ? sine >> 15 : sine >> 13);
        } else {
            wantedSpeed = 0;
            d->ai.wantedTurn = kLevelOut;
        }
        DriveAI_arrive(con, rec, b.distance);
    }
    // Without a destination while fighting the boat stops where it is; the wanted turn stays the last one.
    SetInputKey(control, kInputThrust1, d->speed < wantedSpeed);
    SetInputKey(control, kInputThrust2, d->speed >= wantedSpeed);
    const int64_t turn = ((int64_t{d->ai.wantedTurn} - d->angles[0]) >> 8) + steer;
    control->axes[kAxisChassis] = static_cast<int16_t>(static_cast<uint16_t>(turn & 0xffff));
}

void BoatDrive_copy(BoatDrive* d, const BoatDrive* src) {
    std::memcpy(d->velocity, src->velocity, sizeof d->velocity);
    std::memcpy(d->angles, src->angles, sizeof d->angles);
    d->push = src->push;
    d->speed = src->speed;
    d->g.speedConstraint[0] = src->g.speedConstraint[0];
    d->g.speedConstraint[1] = src->g.speedConstraint[1];
    d->rollConstraint[0] = src->rollConstraint[0];
    d->rollConstraint[1] = src->rollConstraint[1];
    d->maxThrust = src->maxThrust;
    d->acceleration = src->acceleration;
    d->turnRate = src->turnRate;
    d->horizontalSpeed = src->horizontalSpeed;
    d->righting = src->righting;
    d->centred = src->centred;
    d->ai = src->ai;
    d->accessType = src->accessType;
    d->blockedMask = src->blockedMask;
    EngineSound_reconcile(&d->g.engine, d->g.con, src->g.engine.soundOn);
}

void BoatDrive_status(const BoatDrive* d, AIUnitRecord* ai) { DriveStatus_write(ai, d->g.speedConstraint[1], 1); }
