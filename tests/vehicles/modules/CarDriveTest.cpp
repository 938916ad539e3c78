// The car drive on a hand-made flat map: scripted control records (speed bounds, steering and the wheels'
// return, the heading's wrap, the shove and its damping), the track rules (the lower-numbered of two
// bands, no band, a short rule), the collision's spin and what it does to the speed, and the AI over a
// straight road: the goal at each end and the wrap to the other, the reversing attempts, an armed and an
// unarmed blocker, the crash signal; the status and the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "objects/Itfc.h"
#include "objects/UnitRecord.h"
#include "vehicles/modules/CarDrive.h"
#include "vehicles/modules/GroundDriveFixtures.h"
#include "vehicles/modules/ModuleSaved.h"
#include "world/Terrain.h"

namespace {

using drivetest::DriveScene;

constexpr int32_t kTile = 65536;
constexpr int32_t kCruise = 800;   // both bounds of band 2's cruising speed
constexpr int32_t kReverse = -300;
constexpr int32_t kAccel = 20, kBrake = 40;
constexpr int32_t kWheelLock = 20000, kRecentre = 400, kTurnRate = 300;
// Headings that face along x: a level car's forward axis is (-cos h, 0, -sin h).
constexpr int32_t kFacingEast = 205887, kFacingWest = 0;

// Band 2 holds z between 1 and 3 tiles (x along the whole map), band 5 between 2 and 6 and drives west;
// nothing holds z beyond 6.
const char* const kCarRules =
    "car_TurnRate 300; car_acceleration 20 40; car_MaxWheelLock 20000; car_WheelRecenterRate 400;"
    "car_TorqueFactor 30; car_SpeedConstraint -300 900; car_AccessType LAND0;"
    "car_trackarea_2 \"\" 800 800 1 3; car_trackarea_5 \"eastwest\" 500 600 2 6;";

// A stand-in for a unit met on the road: answers UPDATEAIUNIT with ammunition in its first weapon group
// when armed, and is a "Car" when asked to be; CARHIT gives its cruising speed.
int gArmedAmmo = 0;
uintptr_t ArmedItfc(construct*, ItfcMethod method, uintptr_t arg) {
    if (method == ItfcMethod::GETNAME) return reinterpret_cast<uintptr_t>("Blocker");
    if (method != ItfcMethod::UPDATEAIUNIT) return 0;
    auto* ai = reinterpret_cast<AIUnitRecord*>(arg);
    ai->weaponPresent[0] = 1;
    ai->weapon[0][kAIWeaponAmmoWord] = uint32_t(gArmedAmmo);
    return 1;
}
uintptr_t OtherCarItfc(construct*, ItfcMethod method, uintptr_t arg) {
    if (method == ItfcMethod::GETNAME) return reinterpret_cast<uintptr_t>("Car");
    if (method == ItfcMethod::CARHIT) {
        auto* w = reinterpret_cast<int32_t*>(arg);
        w[0] = -100;
        w[1] = 1234;
    }
    return 0;
}

class CarDriveTest : public DriveScene {
protected:
    CarDriveTest() {
        Rules(kCarRules);
        // The car's clan drives between x 1 and 6 tiles.
        Clan* clan = ema();
        clan->area[0] = 1 * kTile;
        clan->area[1] = 6 * kTile;
        clan->area[2] = 0;
        clan->area[3] = 8 * kTile;
    }
    construct* Car(int32_t x, int32_t z, int32_t heading = 0) {
        con_ = Hull("car", x, z);
        d_ = CarDrive{};
        CarDrive_init(&d_, con_, heading);
        steer_ = 0;
        return con_;
    }
    // Forward axis of the car, per unit.
    double Forward(int i) const { return con_->orient[6 + i] / 32768.0; }
    // One update with the keys and the steering axis.
    void Update(bool thrust, bool brake, int16_t axis, int k = 0) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, thrust);
        SetInputKey(&in, kInputThrust2, brake);
        in.axes[kAxisChassis] = axis;
        CarDrive_update(&d_, axis, &steerWord_, &rec_, k, &in);
    }
    // The AI's turn: STEERAI's record (axis 0 holding the stored steering word), then the update with it.
    ControlInput AITick(construct* eye = nullptr, int k = 0) {
        ControlInput in{};
        in.axes[kAxisChassis] = int16_t(steerWord_);
        CarDrive_followTrack(&d_, &in, &rec_, eye, k);
        CarDrive_update(&d_, in.axes[kAxisChassis], &steerWord_, &rec_, k, &in);
        return in;
    }
    CarDrive d_{};
    construct* con_ = nullptr;
    int32_t steerWord_ = 0;
};

TEST_F(CarDriveTest, ScriptedControls) {
    struct Case {
        const char* name;
        int32_t startSpeed;
        bool thrust, brake;
        int16_t axisRate;  // the steering axis moves by this per tick
        int ticks;
        int32_t minSpeed, maxSpeed;
        int32_t minWheel, maxWheel;
    } cases[] = {
        // The throttle stops adding at the cruising speed (by at most one step past it).
        {"thrust to the cruising speed", 0, true, false, 0, 100, kCruise, kCruise + kAccel - 1, 0, 0},
        {"braking into reverse stops at the reverse speed", 200, false, true, 0, 40, kReverse - kBrake + 1, kReverse, 0, 0},
        {"rolling back without keys comes to rest", -100, false, false, 0, 60, 0, 0, 0, 0},
        {"rolling back slows by 2 a tick", -100, false, false, 0, 10, -80, -80, 0, 0},
        {"a forward speed is kept", 500, false, false, 0, 60, 500, 500, 0, 0},
        // The axis moving right by 300 a tick turns the wheels by 64 x 300 less the 400 of their return,
        // up to the lock.
        // (The return follows the clamp: held at the lock the wheels stand a return short of it.)
        {"steering right reaches the lock", 0, false, false, 300, 10, 0, 0, -kWheelLock + kRecentre,
         -kWheelLock + kRecentre},
        {"steering left reaches the lock", 0, false, false, -300, 10, 0, 0, kWheelLock - kRecentre,
         kWheelLock - kRecentre},
        // A slow axis turns the wheels by 64 x 5 = 320 a tick, less than their return: they stay straight.
        {"a slow axis is recentred", 0, false, false, 5, 20, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Car(3 * kTile, 2 * kTile);
        d_.speed = c.startSpeed;
        int16_t axis = 0;
        steerWord_ = 0;
        for (int t = 0; t < c.ticks; ++t) {
            axis = int16_t(axis + c.axisRate);
            Update(c.thrust, c.brake, axis);
        }
        EXPECT_GE(d_.speed, c.minSpeed);
        EXPECT_LE(d_.speed, c.maxSpeed);
        EXPECT_GE(d_.wheelAngle, c.minWheel);
        EXPECT_LE(d_.wheelAngle, c.maxWheel);
        EXPECT_EQ(con_->pos[1], GroundAt(con_->pos[0], con_->pos[2])) << "on the ground";
        EXPECT_EQ(con_->orient[7], 0) << "level";
    }
}

// Driving moves the car along its forward axis by speed >> 15 of it a tick; the wheels turn the heading
// with the speed, and the wheels' roll follows the speed.
TEST_F(CarDriveTest, TheCarMovesAlongItsHeadingAndTurnsWithItsWheels) {
    Car(3 * kTile, 2 * kTile, 100000);
    // The first update turns the car to its heading; the move of an update follows the orientation the
    // update began with.
    Update(false, false, 0);
    d_.speed = 600;
    const int32_t x0 = con_->pos[0], z0 = con_->pos[2];
    Update(false, false, 0);
    EXPECT_NEAR(con_->pos[0] - x0, Forward(0) * 600, 2.0);
    EXPECT_NEAR(con_->pos[2] - z0, Forward(2) * 600, 2.0);
    EXPECT_EQ(d_.spin, 600 << 5);
    EXPECT_EQ(d_.heading, 100000);
    // Wheels turned: the heading changes by TorqueFactor x wheel x speed >> 20 a tick (172: the shift of
    // the negated product rounds toward minus infinity).
    d_.wheelAngle = 10000 + kRecentre;
    Update(false, false, 0);
    EXPECT_EQ(d_.heading, 100000 + 172);
    // At level 3 one update covers eight ticks.
    Car(3 * kTile, 2 * kTile, 100000);
    Update(false, false, 0);
    d_.speed = 600;
    Update(false, false, 0, 3);
    EXPECT_EQ(d_.spin, 600 << 8);
    EXPECT_NEAR(std::hypot(double(con_->pos[0] - x0), double(con_->pos[2] - z0)), 8 * 600, 16.0);
}

TEST(CarDriveHeading, TurnsByWheelAndSpeedAndWrapsIntoATurn) {
    const struct {
        int32_t heading, torque, wheel, speed, impulse;
        int k;
        int32_t expected;
    } cases[] = {
        // 30 x 10000 x 600 >> 20 is 171.7: the negated product shifted rounds toward minus infinity.
        {1000, 30, 10000, 600, 0, 0, 1000 + 172},
        {1000, 30, -10000, 600, 0, 0, 1000 - 171},
        {1000, 30, 10000, 600, 0, 3, 1000 + 1374},
        {1000, 0, 0, 0, 300, 0, 700},                          // the spin turns the other way
        {100, 30, -10000, 600, 0, 0, 411774 + 100 - 171},      // below 0: wrapped up
        {411700, 30, 10000, 600, 0, 0, 411700 + 172 - 411774},  // past a turn: wrapped down
        {0, 30, 20000, -300, 0, 0, 411774 - 171},              // backing up turns the other way
    };
    for (const auto& c : cases)
        EXPECT_EQ(CarDriveHeading(c.heading, c.torque, c.wheel, c.speed, c.impulse, c.k), c.expected)
            << c.heading << " " << c.wheel << " " << c.speed << " " << c.k;
}

TEST(CarDriveCollisionSpin, TheCrossProductOfTheOtherAndTheContactScaledByStrengthAndSpeed) {
    const int32_t car[3] = {0, 0, 0};
    const struct {
        int32_t other[3], point[3], strength, speed, expected;
    } cases[] = {
        // Other ahead (+z), hit on the right (+x): (65536 x 32768 - 0) >> 15 = 65536, x 128 >> 7.
        {{0, 0, 65536}, {32768, 0, 0}, 128, 0, 65536},
        {{0, 0, 65536}, {-32768, 0, 0}, 128, 0, -65536},
        {{0, 0, 65536}, {32768, 0, 0}, 64, 300, 32768},            // at 300 not yet scaled
        {{0, 0, 65536}, {32768, 0, 0}, 64, 556, 32768 * 2},        // (556 - 44) >> 8 = 2
        {{0, 0, 65536}, {32768, 0, 0}, 64, 400, 32768 * 1},        // (400 - 44) >> 8 = 1
        {{0, 0, 65536}, {0, 0, 32768}, 128, 0, 0},                 // the contact on the line to the other
    };
    for (const auto& c : cases) EXPECT_EQ(CarDriveCollisionSpin(car, c.other, c.point, c.strength, c.speed), c.expected);
}

// Hit by anything but a car, the car loses half its speed; by a car, it takes that car's cruising speed.
// Either way the shove moves it sideways and dies away, and the spin decays by 910 / 1024 an update.
TEST_F(CarDriveTest, ACollisionShovesSpinsAndChangesTheSpeed) {
    construct* other = Hull("car", 3 * kTile, 2 * kTile + 30000);
    const int32_t push[3] = {4096 * 256, 0, 0};
    for (bool isCar : {false, true}) {
        SCOPED_TRACE(isCar ? "another car" : "a wall");
        other->itfc = isCar ? OtherCarItfc : ArmedItfc;
        Car(3 * kTile, 2 * kTile);
        d_.speed = 600;
        const int32_t point[3] = {con_->pos[0] + 8000, con_->pos[1], con_->pos[2] + 3000};
        CarDrive_collide(&d_, other, push, point, 100);
        EXPECT_EQ(d_.speed, isCar ? 600 : 300);
        EXPECT_EQ(d_.g.speedConstraint[1], isCar ? 1234 : kCruise);
        const int32_t spin = CarDriveCollisionSpin(con_->pos, other->pos, point, 100, 600);
        EXPECT_EQ(d_.yawImpulse, spin);
        EXPECT_NE(spin, 0);
        const int32_t x0 = con_->pos[0];
        d_.speed = 0;
        Update(false, false, 0);
        // The shove: 4096 x 256 >> 10 = 1024 in 1/256 units, 4 world units this tick; then damped.
        EXPECT_EQ(con_->pos[0] - x0, 4);
        EXPECT_EQ(d_.velocity[0], int32_t(1024 * 0.985f));
        EXPECT_EQ(d_.yawImpulse, int32_t((int64_t(spin) * 910) >> 10));
        Update(false, false, 0);
        EXPECT_EQ(d_.push.flag, 0) << "the shove is taken once";
    }
}

// The car's track: the first band that holds its z strictly; a car on none or a rule short of values
// stops the program with a text that says why.
TEST_F(CarDriveTest, TheTrackIsTheLowerNumberedBandThatHoldsTheCar) {
    const struct {
        double zTiles;
        int track;
        uint8_t eastWest;
        int32_t minCruise, maxCruise;
    } cases[] = {
        {1.5, 2, 0, 800, 800},
        {2.5, 2, 0, 800, 800},   // in both bands: the lower-numbered
        {3.0, 5, 1, 500, 600},   // on band 2's edge: not strictly inside it
        {5.5, 5, 1, 500, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zTiles);
        const int32_t z = int32_t(c.zTiles * kTile);
        EXPECT_EQ(CarDrive_findTrack(z), c.track);
        Car(3 * kTile, z);
        EXPECT_EQ(d_.eastWest, c.eastWest);
        EXPECT_GE(d_.g.speedConstraint[1], c.minCruise);
        EXPECT_LE(d_.g.speedConstraint[1], c.maxCruise);
        EXPECT_EQ(d_.g.speedConstraint[0], kReverse);
        EXPECT_EQ(d_.speed, -1);
        EXPECT_EQ(d_.hornCounter, -1);
        EXPECT_EQ(d_.lightsCounter, -1);
        EXPECT_EQ(d_.g.engine.soundOn, 1);
    }
    EXPECT_EQ(CarDrive_findTrack(7 * kTile), -1);
    EXPECT_EQ(FatalText([&] { Car(3 * kTile, 7 * kTile); }), "Error(CarDrive_init): car is on no track");
    Rules("car_trackarea_1 900 900 1;");
    EXPECT_EQ(FatalText([&] { Car(3 * kTile, 2 * kTile); }),
              "Error(CarDrive_init): rule 'car_trackarea_1' has 3 values; it needs 4");
}

// The AI on the straight road of band 2 (middle z 2 tiles): it drives toward one tile beyond the clan
// area's upper x bound; once past the bound it starts again at the lower one.
TEST_F(CarDriveTest, TheAIDrivesTheRoadToItsEndAndStartsAgain) {
    for (bool west : {false, true}) {
        SCOPED_TRACE(west ? "west" : "east");
        // A car on band 5 drives west, on band 2 east.
        const int32_t z = west ? 4 * kTile + 100 : 2 * kTile + 100;
        Car(3 * kTile, z, west ? kFacingWest : kFacingEast);
        Update(false, false, 0);  // turned to its heading, as PLACE leaves a car
        rec_.aimPointSet = 0;
        ControlInput in = AITick();
        ASSERT_EQ(rec_.aimPointSet, 1);
        const int32_t middle = west ? 4 * kTile : 2 * kTile;
        EXPECT_EQ(rec_.aimPoint[0], west ? 0 : 7 * kTile);
        EXPECT_EQ(rec_.aimPoint[2], middle);
        EXPECT_TRUE(InputKeyDown(in, kInputThrust1));
        // Drive until the car passes the bound and is put back at the other.
        int wraps = 0;
        int32_t last = con_->pos[0];
        for (int t = 0; t < 4000 && wraps == 0; ++t) {
            AITick();
            if (std::abs(con_->pos[0] - last) > kTile) ++wraps;
            last = con_->pos[0];
        }
        ASSERT_EQ(wraps, 1);
        // Put at the other bound, then driven on by the update of the same tick.
        EXPECT_NEAR(double(con_->pos[0]), double(west ? 6 * kTile : 1 * kTile), 1500.0);
        EXPECT_EQ(rec_.aimPoint[0], west ? 0 : 7 * kTile) << "the goal is the same end again";
        EXPECT_NEAR(double(con_->pos[2]), double(middle), 6000.0) << "the car keeps to the middle of its band";
    }
}

// A goal close behind the car: it backs up and goes forward in turn, at most four times while within
// 60000 of the goal.
TEST_F(CarDriveTest, ACarStuckBehindItsGoalTriesAtMostFourManoeuvres) {
    Car(3 * kTile, 2 * kTile, 102943);
    // The goal 40000 behind the car, a little to its side.
    rec_.aimPointSet = 1;
    rec_.aimPoint[0] = con_->pos[0] - int32_t(Forward(0) * 40000) + 5000;
    rec_.aimPoint[1] = con_->pos[1];
    rec_.aimPoint[2] = con_->pos[2] - int32_t(Forward(2) * 40000);
    // Keep the goal from being renewed: the car stays within its clan area.
    int most = 0, changes = 0;
    int32_t lastSign = 0;
    for (int t = 0; t < 3000 && rec_.aimPointSet; ++t) {
        AITick();
        most = std::max(most, int(d_.ai.reverseAttempts));
        const int32_t sign = d_.speed > 0 ? 1 : (d_.speed < 0 ? -1 : 0);
        if (sign != 0 && sign != lastSign) ++changes, lastSign = sign;
    }
    EXPECT_LE(most, 4);
    EXPECT_GE(changes, 2) << "it went back and forth";
}

// Something met by the eye ahead blocks the road: the car stops; an armed blocker is honked at twice and
// flashed at twice, an unarmed one not; a fast meeting raises the crash signal once.
TEST_F(CarDriveTest, BlockersStopTheCarAndArmedOnesAreHonkedAndFlashedAt) {
    construct* eye = Hull("car", 3 * kTile, 2 * kTile);
    construct* blocker = Hull("car", 3 * kTile, 2 * kTile);
    blocker->itfc = ArmedItfc;
    blocker->flags |= kConActive;
    struct Case {
        int ammo;
        bool honks;
    };
    for (const Case& c : {Case{0, false}, Case{20, true}}) {
        SCOPED_TRACE(c.ammo);
        gArmedAmmo = c.ammo;
        Car(3 * kTile, 2 * kTile, kFacingEast);
        d_.speed = 600;
        rec_.velocity[0] = 800;
        int horns = 0, flashes = 0, crashes = 0;
        for (int t = 0; t < 260; ++t) {
            eye->hits[0] = blocker;
            const ControlInput in = AITick(eye);
            EXPECT_EQ(eye->hits[0], nullptr) << "the slots are cleared";
            horns += InputKeyDown(in, kInputFire1);
            flashes += InputKeyDown(in, kInputFire2);
            crashes += InputKeyDown(in, kInputDescend);
            rec_.velocity[0] = 0;
        }
        EXPECT_EQ(d_.ai.wantedSpeed, 0);
        EXPECT_LE(d_.speed, 0) << "stopped";
        EXPECT_EQ(crashes, 1);
        // Honked at 40 and 60; flashed below 10 and from 21 to 39 (29 calls); once each: the counters
        // start again only after they ran out, which the blocker's presence restarts.
        if (c.honks) {
            EXPECT_GE(horns, 2);
            EXPECT_GE(flashes, 9 + 19);
        } else {
            EXPECT_EQ(horns, 0);
            EXPECT_EQ(flashes, 0);
        }
    }
    // The road clear again: the car drives on.
    eye->hits[0] = nullptr;
    for (int t = 0; t < 60; ++t) AITick(eye);
    EXPECT_GT(d_.speed, 0);
}

TEST_F(CarDriveTest, StatusSoundAndSavedForm) {
    Car(3 * kTile, 2 * kTile, 5000);
    AIUnitRecord ai{};
    CarDrive_status(&d_, &ai);
    EXPECT_EQ(ai.driveValue, kCruise);
    EXPECT_EQ(ai.driveWord, 0);
    EXPECT_EQ(ai.driveByte, 1);
    CarDrive_stopSound(&d_);
    EXPECT_EQ(d_.g.engine.soundOn, 0);
    CarDrive_startSound(&d_);
    EXPECT_EQ(d_.g.engine.soundOn, 1);

    d_.speed = 432;
    d_.wheelAngle = -1234;
    d_.hornCounter = 12;
    d_.hornLength = 170;
    d_.ai.reverseAttempts = 3;
    d_.heading = 222222;
    uint8_t form[kCarDriveSavedSize];
    CarDrive_putSaved(&d_, form);
    EXPECT_EQ(CarDrive_checkSaved(form), nullptr);
    CarDrive other = d_;
    other.speed = 0;
    other.heading = 0;
    CarDrive_getSaved(&other, form);
    CarDrive target{};
    target.g.con = con_;
    CarDrive_copy(&target, &other);
    EXPECT_EQ(target.speed, 432);
    EXPECT_EQ(target.wheelAngle, -1234);
    EXPECT_EQ(target.hornCounter, 12);
    EXPECT_EQ(target.ai.reverseAttempts, 3);
    EXPECT_EQ(target.heading, 222222) << "a restored car keeps facing where it drove";
    EXPECT_EQ(target.g.engine.soundOn, 1);

    const struct {
        size_t at;
        int32_t value;
    } damages[] = {
        {kCarDriveSavedAccessType, 77},
        {kCarDriveSavedSpeed, 1 << 20},
        {kCarDriveSavedMaxWheelLock, 1000},  // the wheels stand past the lock
        {kCarDriveSavedHeading, 411774},
        {kCarDriveSavedHeading, -1},
        {kCarDriveSavedPush, INT32_MIN},  // past the largest shove a hit can give
        {kCarDriveSavedVelocity + 8, kCarMostVelocity + 1},
    };
    for (const auto& dmg : damages) {
        uint8_t bad[kCarDriveSavedSize];
        std::memcpy(bad, form, sizeof bad);
        std::memcpy(&bad[dmg.at], &dmg.value, 4);
        EXPECT_NE(CarDrive_checkSaved(bad), nullptr) << dmg.at;
    }
    CarDrive_release(&d_);
}

}  // namespace
