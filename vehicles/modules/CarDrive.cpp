// The car drive: steering, speed, the heading and the sideways shove, the ground under the car, and the
// AI that follows the car's track with its horn, lights and reversing manoeuvres.
#include "vehicles/modules/CarDrive.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "objects/Itfc.h"
#include "objects/UnitRecord.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "vehicles/modules/HullContact_local.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/Terrain.h"

namespace {

constexpr int32_t kFullTurn = 411774;
constexpr int32_t kCarLevelPitch = 102943;  // a level orientation
constexpr int32_t kImpulseDecay = 910;       // per 1024 per update
constexpr float kDamping = 0.985f;           // per tick on the sideways velocity
static_assert(kCarMostVelocity >= (kCarMostPush >> 10) * (kDamping / (1.0f - kDamping)),
              "the saved form's bound on the sideways velocity holds what the largest shoves build up");
constexpr int kTrackRules = 100;             // "car_trackarea_0" .. "car_trackarea_99"
constexpr int32_t kTile = 65536;
// The AI's distances (world units) and times (ticks).
constexpr int32_t kNearGoal = 60000;         // closer than this a goal behind makes the car back up
constexpr int32_t kAttemptsReset = 30000;    // farther than this the reversing attempts start over
constexpr int kMaxAttempts = 4;
constexpr int32_t kReverseTicks = 130;
constexpr int32_t kCrashSpeed = 750;         // a relative speed above it raises the crash signal
constexpr int32_t kSpeedSlack = 11;          // the speed error that opens the throttle
constexpr int32_t kTurnSlack = 10;           // the turn error that moves the steering axis
constexpr int32_t kSteerStep = 16;           // the steering axis' step per tick
constexpr int64_t kOne30 = int64_t{1} << 30;
// A shove halves the car's speed unless the other is a car; above this speed the spin grows with it.
constexpr int32_t kSpinSpeed = 300;

int32_t Narrow(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t WrapTurn(int64_t a) {
    a %= kFullTurn;
    if (a < 0) a += kFullTurn;
    return static_cast<int32_t>(a);
}

int32_t RandomBetween(int32_t low, int32_t high) { return TruncateToInt32(RandomInRange(float(low), float(high))); }

// The probe corners less than 500 above the ground under them.
int32_t CountContacts(const construct* con) {
    int32_t contacts = 0;
    for (int i = 0, n = hull::ContactCount(con); i < n; ++i) {
        const int corner = hull::ContactCorner(con, i);
        if (corner < 0) continue;
        int32_t p[3];
        hull::CornerWorld(con, corner, p);
        if (hull::Depth(p[1], hull::GroundUnder(p, nullptr)) < hull::kContactDepth) ++contacts;
    }
    return contacts;
}

bool IsCar(construct* c) { return c && c->itfc && std::strcmp(ItfcName(c->itfc), "Car") == 0; }

// Step 1 of the AI: the horn sounds twice (at the counts 40 and 60) and the lights flash twice (below 10
// and from 21 to 39) while their counters run.
void Signals(CarDrive* d, ControlInput* control) {
    if (d->hornCounter >= 0) {
        ++d->hornCounter;
        if (d->hornCounter == 40 || d->hornCounter == 60) SetInputKey(control, kInputFire1, true);
        if (d->hornCounter > d->hornLength) d->hornCounter = -1;
    }
    if (d->lightsCounter >= 0) {
        ++d->lightsCounter;
        if (d->lightsCounter < 10 || (d->lightsCounter >= 21 && d->lightsCounter <= 39))
            SetInputKey(control, kInputFire2, true);
        if (d->lightsCounter > d->lightsLength) d->lightsCounter = -1;
    }
}

// Step 2: past its clan area's x bound the car starts again at the other; the goal lies a tile beyond the
// bound it drives toward, on the middle of its track.
void Track(CarDrive* d, UnitShare* rec) {
    construct* con = d->g.con;
    if (!con->clan) return;
    const int32_t lower = con->clan->area[0], upper = con->clan->area[1];
    bool renew = !rec->aimPointSet;
    int32_t goalX;
    if (d->eastWest) {
        if (con->pos[0] < lower) {
            con->pos[0] = upper;
            renew = true;
        }
        goalX = Narrow(int64_t{lower} - kTile);
    } else {
        if (con->pos[0] > upper) {
            con->pos[0] = lower;
            renew = true;
        }
        goalX = Narrow(int64_t{upper} + kTile);
    }
    if (!renew) return;
    // The unit's aim point, as SetUnitAimPoint gives it.
    rec->aimPoint[0] = goalX;
    rec->aimPoint[1] = con->pos[1];
    rec->aimPoint[2] = Narrow((int64_t{d->trackStart} + d->trackEnd) / 2);
    rec->aimPointSet = 1;
    rec->aimPointFlag = 0;
}

// Step 3: toward the goal, backing up out of dead ends.
void Steer(CarDrive* d, UnitShare* rec, int k) {
    construct* con = d->g.con;
    CarDriveAI& ai = d->ai;
    DriveBearing b;
    DriveAI_bearing(con, rec->aimPoint, &b);
    if (DriveAI_arrive(con, rec, b.distance)) {
        ai.reverseAttempts = 0;
        return;
    }
    int64_t s = static_cast<int64_t>(static_cast<double>(b.sine) * static_cast<double>(kOne30));
    if (b.cosine < 0) s = b.sine < 0 ? -kOne30 : kOne30;
    const bool ahead = b.cosine > 0;
    const bool far = b.distance >= kNearGoal;
    const int32_t reverse = d->g.speedConstraint[0];
    if ((ahead || far) && (ai.reverseAttempts < kMaxAttempts || far)) {
        if (!ahead && ai.reverseTimer == 0) ai.reverseTimer = kReverseTicks;
        if (ai.reverseTimer == 0) {
            ai.wantedSpeed = d->g.speedConstraint[1];
            ai.wantedTurn = static_cast<int32_t>(-s >> 14);
            if (!ai.forward) {
                ai.forward = 1;
                ++ai.reverseAttempts;
            }
        } else {
            ai.wantedTurn = static_cast<int32_t>(s >> 14);
            ai.wantedSpeed = reverse;
            ai.reverseTimer -= 1 << k;
            if (ai.reverseTimer < 0) ai.reverseTimer = 0;
        }
    } else {
        ai.wantedTurn = static_cast<int32_t>(ai.reverseAttempts < kMaxAttempts ? -s >> 14 : s >> 14);
        ai.wantedSpeed = reverse;
        if (ai.forward) {
            ai.forward = 0;
            ++ai.reverseAttempts;
        }
    }
    if (b.distance > kAttemptsReset) ai.reverseAttempts = 0;
    if (rec->giveWayCountdown != 0 && rec->waiting) ai.wantedSpeed = 0;
}

// Step 4: what the eye ahead met blocks the road; an armed blocker is honked and flashed at, a fast
// meeting raises the crash signal once.
void Blocking(CarDrive* d, ControlInput* control, const UnitShare* rec, construct* eye) {
    const construct* con = d->g.con;
    construct* blocker = nullptr;
    if (eye) {
        const bool inside = CurrentMatrix && eye->pos[0] >= 0 && eye->pos[2] >= 0 &&
                            eye->pos[0] < int64_t{MatrixTilesX(CurrentMatrix)} * kTile &&
                            eye->pos[2] < int64_t{MatrixTilesZ(CurrentMatrix)} * kTile;
        for (construct*& h : eye->hits) {
            if (h && (h->flags & kConActive) && h != con && inside) blocker = h;
            h = nullptr;
        }
    }
    const bool wasBlocked = d->ai.blocked;
    d->ai.blocked = blocker ? 1 : 0;
    if (!blocker) return;
    d->ai.wantedSpeed = 0;
    if (!wasBlocked) {
        // A blocker without a unit record (scenery, a building) stands still.
        const UnitShare* other = GetUnitShare(blocker);
        const int32_t* v = other ? other->velocity : nullptr;
        const double dx = double(rec ? rec->velocity[0] : 0) - (v ? v[0] : 0);
        const double dz = double(rec ? rec->velocity[2] : 0) - (v ? v[2] : 0);
        if (std::sqrt(dx * dx + dz * dz) > kCrashSpeed) SetInputKey(control, kInputDescend, true);
    }
    if (blocker->itfc && GetUnitAmmo(blocker, 0) > 0) {
        if (d->hornCounter < 0) {
            d->hornCounter = 0;
            d->hornLength = RandomBetween(150, 210);
        }
        if (d->lightsCounter < 0) {
            d->lightsCounter = 0;
            d->lightsLength = RandomBetween(30, 60);
        }
    }
}

}  // namespace

int CarDrive_findTrack(int32_t z) {
    const double tiles = double(z) / kTile;
    for (int n = 0; n < kTrackRules; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "car_trackarea_%d", n);
        const Rule* r = FindRule(name);
        if (!r) continue;
        // Values 0 and 1 give the cruising speeds, 2 and 3 the band; a rule short of them is refused
        // rather than read as zeros.
        if (r->count < 4) FatalErrorF("Error(CarDrive_init): rule '%s' has %d values; it needs 4", name, r->count);
        if (r->values[2] < tiles && tiles < r->values[3]) return n;
    }
    return -1;
}

void CarDrive_init(CarDrive* d, construct* con, int32_t heading) {
    const int n = CarDrive_findTrack(con->pos[2]);
    if (n < 0) FatalError("Error(CarDrive_init): car is on no track");
    std::memset(d, 0, sizeof *d);
    d->g.con = con;
    d->heading = WrapTurn(heading);
    d->turnRate = ModuleRuleInt(ModuleUnitRule(con, "TurnRate"), 0);
    const Rule* acc = ModuleUnitRule(con, "acceleration");
    d->acceleration[0] = ModuleRuleInt(acc, 0);
    d->acceleration[1] = ModuleRuleInt(acc, 1);
    d->maxWheelLock = ModuleRuleInt(ModuleUnitRule(con, "MaxWheelLock"), 0);
    d->wheelRecenterRate = ModuleRuleInt(ModuleUnitRule(con, "WheelRecenterRate"), 0);
    d->torqueFactor = ModuleRuleInt(ModuleUnitRule(con, "TorqueFactor"), 0);
    const Rule* speed = ModuleUnitRule(con, "SpeedConstraint");
    d->g.speedConstraint[0] = ModuleRuleInt(speed, 0);
    d->g.speedConstraint[1] = ModuleRuleInt(speed, 1);
    d->impulseDecay = kImpulseDecay;
    d->damping = kDamping;
    d->speed = -1;
    char name[32];
    std::snprintf(name, sizeof name, "car_trackarea_%d", n);
    const Rule* track = FindRule(name);
    d->g.speedConstraint[1] = RandomBetween(TruncateToInt32(track->values[0]), TruncateToInt32(track->values[1]));
    d->trackStart = Narrow(static_cast<int64_t>(double(track->values[2]) * kTile));
    d->trackEnd = Narrow(static_cast<int64_t>(double(track->values[3]) * kTile));
    d->eastWest = track->info[0] && std::strcmp(track->info[0], "eastwest") == 0 ? 1 : 0;
    DriveAccessType(con, &d->accessType, &d->blockedMask);
    d->hornCounter = d->lightsCounter = -1;
    EngineSound_lookup(&d->g.engine, con->unit);
    d->g.engine.view = 0;
    d->g.ready = 1;
    CarDrive_startSound(d);
}

void CarDrive_release(CarDrive* d) { GroundDrive_releaseBlock(&d->g); }

void CarDrive_startSound(CarDrive* d) { EngineSound_start(&d->g.engine, d->g.con); }

void CarDrive_stopSound(CarDrive* d) { EngineSound_stop(&d->g.engine); }

void CarDrive_engineView(CarDrive* d, int view) { EngineSound_view(&d->g.engine, d->g.con, view); }

int32_t CarDriveCollisionSpin(const int32_t car[3], const int32_t other[3], const int32_t point[3], int32_t strength,
                              int32_t speed) {
    const int64_t cross = ((int64_t{other[2]} - car[2]) * (int64_t{point[0]} - car[0]) -
                           (int64_t{point[2]} - car[2]) * (int64_t{other[0]} - car[0])) >> 15;
    int64_t spin = (cross * strength) >> 7;
    if (speed > kSpinSpeed) spin *= (int64_t{speed} - 44) >> 8;
    return Narrow(spin);
}

void CarDrive_collide(CarDrive* d, construct* other, const int32_t push[3], const int32_t point[3], int32_t k) {
    construct* con = d->g.con;
    PendingPush_set(&d->push, push);
    d->yawImpulse = CarDriveCollisionSpin(con->pos, other->pos, point, k, d->speed);
    if (!IsCar(other)) {
        d->speed /= 2;
        return;
    }
    int32_t motion[2] = {0, 0};
    CallItfc(other, ItfcMethod::CARHIT, reinterpret_cast<uintptr_t>(motion));
    d->g.speedConstraint[1] = motion[1];
}

int32_t CarDriveHeading(int32_t heading, int32_t torqueFactor, int32_t wheel, int32_t speed, int32_t impulse, int k) {
    const int64_t turn = (-(int64_t{torqueFactor} * wheel * speed)) >> (20 - ClampTickShift(k));
    return WrapTurn(int64_t{heading} - (turn + impulse));
}

void CarDrive_update(CarDrive* d, int16_t axis, int32_t* steer, UnitShare* rec, int k, const ControlInput* control) {
    k = ClampTickShift(k);
    construct* con = d->g.con;
    EngineSound_follow(&d->g.engine, con, rec ? rec->velocity : nullptr, EngineBlend(d->speed, d->g.speedConstraint[1]));

    // 1, 2. The spin decays; a pending shove joins the sideways velocity.
    d->yawImpulse = static_cast<int32_t>((int64_t{d->yawImpulse} * d->impulseDecay) >> 10);
    PendingPush_apply(&d->push, d->velocity, 10);

    // 3, 4. The steering word follows the axis by at most TurnRate per tick; its change turns the wheels,
    // which return toward straight ahead.
    const int16_t word = steer ? static_cast<int16_t>(*steer) : axis;
    int32_t e = static_cast<int16_t>(axis - word);
    const int64_t limit = int64_t{d->turnRate < 0 ? -d->turnRate : d->turnRate} << k;
    if (e > limit) e = static_cast<int32_t>(limit);
    if (e < -limit) e = static_cast<int32_t>(-limit);
    if (steer) *steer = static_cast<int16_t>(word + e);
    int64_t wheel = int64_t{d->wheelAngle} - 64 * int64_t{e};
    if (wheel > d->maxWheelLock) wheel = d->maxWheelLock;
    if (wheel < -d->maxWheelLock) wheel = -d->maxWheelLock;
    d->wheelAngle = TowardZero(static_cast<int32_t>(wheel), StepScale(d->wheelRecenterRate, k));

    // 5. Throttle, brake and reverse; a car rolling backward without either key comes to rest.
    const bool thrust = control && InputKeyDown(*control, kInputThrust1);
    const bool brake = control && InputKeyDown(*control, kInputThrust2);
    if (thrust && d->speed < d->g.speedConstraint[1])
        d->speed += StepScale(d->acceleration[0], k);
    else if (brake && d->speed > d->g.speedConstraint[0])
        d->speed -= StepScale(d->acceleration[1], k);
    else if (d->speed < 0)
        d->speed = TowardZero(d->speed, StepScale(2, k));

    // 6, 7. The heading turns with the wheels and the speed, and by the spin; the wheels roll.
    d->heading = CarDriveHeading(d->heading, d->torqueFactor, d->wheelAngle, d->speed, d->yawImpulse, k);
    d->spin = WrapTurn(int64_t{d->spin} + (int64_t{d->speed} << (k + 5)));

    // 8. Blocked terrain under a probe corner pushes the car back.
    hull::PushOffShore(con, 1, d->blockedMask);
    d->contacts = CountContacts(con);

    // 9, 10. Along the heading by the speed, sideways by the shove, which dies away; the car stays on the
    // ground under it.
    int32_t* m = con->orient;
    for (int i : {0, 2})
        con->pos[i] = Narrow(int64_t{con->pos[i]} + ((int64_t{m[6 + i]} * d->speed) >> (15 - k)) +
                             IntegrateStep(d->velocity[i], 8, k));
    if (CurrentMatrix) con->pos[1] = hull::GroundUnder(con->pos, nullptr);
    for (int t = 0; t < (1 << k); ++t)
        for (int32_t& v : d->velocity) v = static_cast<int32_t>(static_cast<float>(v) * d->damping);

    // 11. Level, facing the heading.
    FixMatrix o;
    MatrixFromYawPitch(&o, d->heading, kCarLevelPitch);
    std::memcpy(con->orient, o.m, sizeof o.m);

    // 12.
    PendingPush_clear(&d->push);
}

void CarDrive_followTrack(CarDrive* d, ControlInput* control, UnitShare* rec, construct* eye, int k) {
    k = ClampTickShift(k);
    Signals(d, control);
    if (rec) {
        Track(d, rec);
        if (rec->aimPointSet) Steer(d, rec, k);
    }
    Blocking(d, control, rec, eye);
    // 5. The keys and the steering axis toward the wanted speed and turn.
    const int32_t speedError = d->ai.wantedSpeed - d->speed;
    if (speedError < 0) SetInputKey(control, kInputThrust2, true);
    if (speedError >= kSpeedSlack) SetInputKey(control, kInputThrust1, true);
    const int64_t turnError = int64_t{d->ai.wantedTurn} - d->wheelAngle;
    const int32_t step = kSteerStep << k;
    if (turnError > kTurnSlack) control->axes[kAxisChassis] = static_cast<int16_t>(control->axes[kAxisChassis] - step);
    if (turnError < -kTurnSlack) control->axes[kAxisChassis] = static_cast<int16_t>(control->axes[kAxisChassis] + step);
}

void CarDrive_copy(CarDrive* d, const CarDrive* src) {
    // The heading is carried too: the update rebuilds the orientation from it, so a car restored without
    // it would turn back to where it was placed facing.
    d->heading = src->heading;
    d->wheelAngle = src->wheelAngle;
    d->speed = src->speed;
    std::memcpy(d->acceleration, src->acceleration, sizeof d->acceleration);
    d->maxWheelLock = src->maxWheelLock;
    d->wheelRecenterRate = src->wheelRecenterRate;
    d->g.speedConstraint[0] = src->g.speedConstraint[0];
    d->g.speedConstraint[1] = src->g.speedConstraint[1];
    d->turnRate = src->turnRate;
    std::memcpy(d->velocity, src->velocity, sizeof d->velocity);
    d->yawImpulse = src->yawImpulse;
    d->push = src->push;
    d->contacts = src->contacts;
    d->accessType = src->accessType;
    d->blockedMask = src->blockedMask;
    d->spin = src->spin;
    d->trackStart = src->trackStart;
    d->trackEnd = src->trackEnd;
    d->eastWest = src->eastWest;
    d->hornCounter = src->hornCounter;
    d->lightsCounter = src->lightsCounter;
    d->hornLength = src->hornLength;
    d->lightsLength = src->lightsLength;
    d->ai = src->ai;
    EngineSound_reconcile(&d->g.engine, d->g.con, src->g.engine.soundOn);
}

void CarDrive_status(const CarDrive* d, AIUnitRecord* ai) { DriveStatus_write(ai, d->g.speedConstraint[1], 1); }
