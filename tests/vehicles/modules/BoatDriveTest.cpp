// The boat drive on a hand-made map with water, a shore and land: scripted control records checked on the
// position, heading, pitch and roll after a number of ticks; the height at the water surface; the shore
// push-back; the centring key; the roll limit; the AI's steering to a destination and the speed it
// wants while fighting; the rules it refuses; the saved form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/AIRecords.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "vehicles/modules/BoatDrive.h"
#include "vehicles/modules/GroundDriveFixtures.h"
#include "vehicles/modules/HullContact_local.h"
#include "vehicles/modules/ModuleSaved.h"
#include "world/Terrain.h"

namespace {

using drivetest::DriveScene;
using drivetest::kSubPoints;

// The water stands at 16000 (level 2000) over the flat ground at 8000; from sub-point X 96 on (x 393216)
// the land rises to 24000 and carries the access bit 1, which the boat's access type AMPHI may not enter.
constexpr int32_t kWaterLevel = 2000;
constexpr int32_t kSurface = kWaterLevel * 8;
constexpr int32_t kShoreSubPoint = 96;
constexpr int32_t kShoreX = kShoreSubPoint * 4096;
constexpr int32_t kMaxThrust = 1200, kAcceleration = 40;

const char* const kBoatRules =
    "boat_MaxThrust 1200; boat_acceleration 40; boat_TurnRate 600; boat_PitchFactor 2.5;"
    "boat_RollConstraint -2000 2000; boat_SpeedConstraint 0 2500; boat_AccessType AMPHI;";

class BoatDriveTest : public DriveScene {
protected:
    BoatDriveTest() {
        Rules(kBoatRules);
        for (int32_t x = kShoreSubPoint; x < kSubPoints; ++x)
            for (int32_t z = 0; z < kSubPoints; ++z) {
                terrain_.At(x, z).height = int16_t(24000 / 8);
                terrain_.At(x, z).access = 1;
            }
        WaterMark[0] = WaterMark[1] = 0;
        for (int32_t& w : WaterLevel) w = kWaterLevel;
    }
    // A boat on the water at (x, z), facing +z.
    construct* Boat(int32_t x = 3 * 65536, int32_t z = 65536) {
        con_ = Hull("boat", x, z);
        con_->pos[1] = kSurface;
        d_ = BoatDrive{};
        BoatDrive_init(&d_, con_);
        return con_;
    }
    struct Step {
        bool thrust1, thrust2, centre;
        int32_t axisRate;  // the chassis axis moves by this per tick
        int ticks;
    };
    void Run(const std::vector<Step>& steps, int k = 0) {
        for (const Step& s : steps)
            for (int n = 0; n < s.ticks >> k; ++n) {
                ControlInput in{};
                SetInputKey(&in, kInputThrust1, s.thrust1);
                SetInputKey(&in, kInputThrust2, s.thrust2);
                SetInputKey(&in, kInputCenterTorso, s.centre);
                axis_ = int16_t(axis_ + (s.axisRate << k));
                in.axes[kAxisChassis] = axis_;
                BoatDrive_update(&d_, axis_, &steer_, &rec_, k, &in);
                // The unit record's velocity as the unit's tick leaves it (world units per tick).
                for (int i = 0; i < 3; ++i) rec_.velocity[i] = d_.velocity[i] >> 8;
            }
    }
    static int32_t Roll(const construct* c) {
        FixMatrix o;
        std::memcpy(o.m, c->orient, sizeof o.m);
        int32_t a[3];
        AnglesFromMatrix(a, &o);
        return a[0] > 205887 ? a[0] - 411774 : a[0];
    }
    BoatDrive d_{};
    construct* con_ = nullptr;
    int16_t axis_ = 0;
};

TEST_F(BoatDriveTest, ScriptedControlsOnTheWater) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        int32_t minDz, maxDz;        // travel along z
        double minTurn, maxTurn;     // heading change, degrees (positive toward +x)
        int32_t minSpeed, maxSpeed;  // thrust at the end
        double minPitch, maxPitch;   // rise of the bow per unit of travel at the end
    } cases[] = {
        // 40 per tick up to 1200 (30 ticks), where the throttle stops adding: the thrust never passes
        // the limit by a whole step. The velocity approaches 64 x 1200 / 256 = 300 a tick.
        {"full thrust", {{true, false, false, 0, 300}}, 50000, 90000, -0.5, 0.5, kMaxThrust, kMaxThrust + kAcceleration - 1,
         0.01, 0.2},
        {"thrust, then braking to a stop", {{true, false, false, 0, 100}, {false, true, false, 0, 40}}, 15000, 40000,
         -0.5, 0.5, -kAcceleration + 1, 0, -0.05, 0.05},
        // The steering bank turns the hull toward the side the axis moves to.
        {"steering right", {{true, false, false, 0, 60}, {true, false, false, 200, 40}, {true, false, false, 0, 100}}, 1000,
         90000, 10.0, 180.0, kMaxThrust, kMaxThrust + kAcceleration - 1, -0.2, 0.2},
        {"steering left", {{true, false, false, 0, 60}, {true, false, false, -200, 40}, {true, false, false, 0, 100}}, 1000,
         90000, -180.0, -10.0, kMaxThrust, kMaxThrust + kAcceleration - 1, -0.2, 0.2},
        {"standing still", {{false, false, false, 0, 100}}, 0, 0, -0.01, 0.01, 0, 0, -0.001, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boat();
        axis_ = steer_ = 0;
        const int32_t z0 = con_->pos[2];
        Run(c.script);
        const int32_t dz = con_->pos[2] - z0;
        EXPECT_GE(dz, c.minDz);
        EXPECT_LE(dz, c.maxDz);
        EXPECT_GE(Heading(con_), c.minTurn);
        EXPECT_LE(Heading(con_), c.maxTurn);
        EXPECT_GE(d_.speed, c.minSpeed);
        EXPECT_LE(d_.speed, c.maxSpeed);
        EXPECT_GE(Pitch(con_), c.minPitch);
        EXPECT_LE(Pitch(con_), c.maxPitch);
        EXPECT_EQ(con_->pos[1], kSurface) << "the hull floats at the water surface";
    }
}

TEST_F(BoatDriveTest, OneUpdateAtBusyLevelThreeCoversEightTicks) {
    Boat();
    Run({{true, false, false, 0, 480}});
    const int32_t dz0 = con_->pos[2] - 65536;
    Boat();
    Run({{true, false, false, 0, 480}}, 3);
    const int32_t dz3 = con_->pos[2] - 65536;
    // Not closer: at level 3 one throttle step is 8 ticks' worth, so the thrust passes its limit by up to
    // 7 x 40 more (about 7 %), and the velocity a whole update adds is damped only after it has moved the
    // boat (about 5 %).
    EXPECT_NEAR(double(dz3), double(dz0), 0.2 * dz0);
    EXPECT_GT(dz3, dz0);
}

TEST_F(BoatDriveTest, TheHeightIsTheWaterSurfaceWhateverTheVelocity) {
    Boat();
    d_.velocity[1] = -900000;
    con_->pos[1] = -50000;
    Run({{true, false, false, 0, 3}});
    EXPECT_EQ(con_->pos[1], kSurface);
    // A quadrant without water (the marker word, 8 x which would overflow) keeps the height.
    for (int32_t& w : WaterLevel) w = kNoWaterLevel;
    con_->pos[1] = 12345;
    Run({{true, false, false, 0, 3}});
    EXPECT_EQ(con_->pos[1], 12345);
    EXPECT_EQ(BoatSurfaceHeight(0, 0, 777), 777);
    for (int32_t& w : WaterLevel) w = -3;
    EXPECT_EQ(BoatSurfaceHeight(0, 0, 777), -24);
}

TEST_F(BoatDriveTest, AContactCornerOnTheShoreIsPushedBackBySixteenthOfItsOffset) {
    // The right corners (box x +500 quarter units: 2000 world units) stand in a cell that touches the land
    // (whose flags they read), the left ones in open water.
    Boat(kShoreX - 4096, 2 * 65536);
    const int32_t x0 = con_->pos[0], z0 = con_->pos[2];
    Run({{false, false, false, 0, 1}});
    // Corners 3 and 7 lie 2000 to +x, 3200 behind and ahead: each pushes x back by 2000 / 16 and z by
    // -+3200 / 16, which cancel.
    EXPECT_EQ(con_->pos[0], x0 - 2 * (2000 >> 4));
    EXPECT_EQ(con_->pos[2], z0);
    // Driven at the shore with the bow turned toward it, the boat never gets its hull onto the land.
    Boat(kShoreX - 40000, 2 * 65536);
    const int32_t rows[9] = {0, 0, -32768, 0, 32768, 0, 32768, 0, 0};  // facing +x
    std::memcpy(con_->orient, rows, sizeof rows);
    Run({{true, false, false, 0, 600}});
    EXPECT_LT(con_->pos[0], kShoreX);
    // Without the contact test nothing pushes.
    EXPECT_EQ(hull::PushBackFromCorner(con_, con_->pos, 1, 0, 1), 0);
}

// The boats' own access type SEA blocks no terrain flag: the land itself, above the water surface,
// must hold the hull back, against a thrust that carries it further per update than a corner's push.
TEST_F(BoatDriveTest, ABoatDrivenOrSentAtTheLandStaysOnTheWater) {
    Rules("seaboat_MaxThrust 2400; seaboat_acceleration 30; seaboat_TurnRate 850; seaboat_PitchFactor 1.2;"
          "seaboat_RollConstraint -2000 2000; seaboat_SpeedConstraint 0 600; seaboat_AccessType SEA;");
    const int32_t facingX[9] = {0, 0, -32768, 0, 32768, 0, 32768, 0, 0};
    struct Case {
        const char* name;
        bool ai;            // sent by the AI to a point on the land; else the throttle held
        int32_t dx, dz;     // the AI's destination from the start
        bool faceLand;      // the bow turned toward the shore at the start
        int k;
    } cases[] = {
        {"full thrust at the shore", false, 0, 0, true, 0},
        {"full thrust at the shore, busy level 3", false, 0, 0, true, 3},
        {"the AI sent straight over the shore", true, 200000, 0, true, 0},
        {"the AI sent at a point on the land ahead and to the side", true, 150000, 200000, false, 0},
        {"the AI sent at a point on the land, busy level 3", true, 150000, 60000, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        con_ = Hull("seaboat", kShoreX - 60000, 3 * 65536);
        con_->pos[1] = kSurface;
        if (c.faceLand) std::memcpy(con_->orient, facingX, sizeof facingX);
        d_ = BoatDrive{};
        BoatDrive_init(&d_, con_);
        std::memset(&rec_, 0, sizeof rec_);
        steer_ = axis_ = 0;
        rec_.aimPointSet = c.ai ? 1 : 0;
        rec_.aimPoint[0] = con_->pos[0] + c.dx;
        rec_.aimPoint[2] = con_->pos[2] + c.dz;
        int32_t nearest = INT32_MIN;
        for (int n = 0; n < 1600 >> c.k; ++n) {
            ControlInput in{};
            if (c.ai) BoatDrive_steerAI(&d_, &in, steer_, &rec_);
            else SetInputKey(&in, kInputThrust1, true);
            BoatDrive_update(&d_, in.axes[kAxisChassis], &steer_, &rec_, c.k, &in);
            for (int i = 0; i < 3; ++i) rec_.velocity[i] = d_.velocity[i] >> 8;
            ASSERT_EQ(hull::OverLand(GroundAt(con_->pos[0], con_->pos[2]), con_->pos[0], con_->pos[2]), 0)
                << "the hull's middle is on the land after " << (n << c.k) << " ticks, at " << con_->pos[0] << ", "
                << con_->pos[2];
            nearest = std::max(nearest, con_->pos[0]);
        }
        EXPECT_GT(nearest, kShoreX - 20000) << "the boat never reached the shore";
        EXPECT_EQ(con_->pos[1], kSurface);
    }
}

TEST_F(BoatDriveTest, TheCentringKeyRightsARolledHull) {
    for (int32_t roll : {-30000, 30000}) {
        SCOPED_TRACE(roll);
        Boat();
        hull::TurnAboutRow(con_->orient, 2, roll);
        Run({{false, false, false, 0, 1}});
        ASSERT_GT(std::abs(Roll(con_)), 5000);
        Run({{false, false, true, 0, 1}, {false, false, false, 0, 60}});
        EXPECT_LE(std::abs(Roll(con_)), 500 + 1000);
        Run({{false, false, false, 0, 5}});
        EXPECT_EQ(d_.righting, 0) << "the flag clears once the hull is upright";
        EXPECT_EQ(d_.centred, 1);
    }
}

TEST_F(BoatDriveTest, TheRollLimitStopsAndFadesTheTorque) {
    const int32_t limits[2] = {-2000, 2000};
    const int32_t wide[2] = {-40000, 40000};
    struct Case {
        int32_t torque, h;
        const int32_t* limit;
        int32_t expected;
    } cases[] = {
        {-1000, 2001, limits, 0},     // past the high limit: no more torque that way
        {-1000, 2000, limits, (-1000 * FixCos(102943)) >> 16},
        {-1000, 1000, limits, int32_t((int64_t{-1000} * FixCos(102943 / 2)) >> 16)},
        {-1000, 0, limits, -1000},
        {-1000, -1900, limits, -1000},  // rolling back is never limited
        {1000, -2001, limits, 0},
        {1000, -1000, limits, int32_t((int64_t{1000} * FixCos(-102943 / 2)) >> 16)},
        {0, -2001, limits, 0},
        {1000, 1500, limits, 1000},
        // 102943 x 30000 does not fit in 32 bits.
        {-1000, 30000, wide, int32_t((int64_t{-1000} * FixCos(int32_t(int64_t{102943} * 30000 / 40000))) >> 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.torque << " at " << c.h);
        EXPECT_EQ(BoatRollLimit(c.torque, c.h, c.limit), c.expected);
    }
    // Steering hard one way banks the hull up to its limit and no further.
    Boat();
    Run({{true, false, false, 600, 50}, {true, false, false, 0, 50}});
    const int32_t held = Roll(con_);
    Run({{true, false, false, 300, 20}});
    EXPECT_NEAR(Roll(con_), held, 2000);
    EXPECT_GT(std::abs(held), 1000);
}

TEST_F(BoatDriveTest, TheAISteersToItsDestinationAndTheClanHearsOfTheArrival) {
    struct Case {
        const char* name;
        int32_t dx, dz;
    } cases[] = {
        {"ahead and to the right", 60000, 200000},
        {"ahead and to the left", -80000, 150000},
        {"behind", 30000, -150000},
        {"near ahead", 0, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boat(3 * 65536, 3 * 65536);
        DrainQueues();
        std::memset(&rec_, 0, sizeof rec_);
        steer_ = 0;
        rec_.aimPointSet = 1;
        rec_.aimPoint[0] = con_->pos[0] + c.dx;
        rec_.aimPoint[2] = con_->pos[2] + c.dz;
        int ticks = 0;
        for (; ticks < 3000 && rec_.aimPointSet; ++ticks) {
            ControlInput in{};
            BoatDrive_steerAI(&d_, &in, steer_, &rec_);
            BoatDrive_update(&d_, in.axes[kAxisChassis], &steer_, &rec_, 0, &in);
            for (int i = 0; i < 3; ++i) rec_.velocity[i] = d_.velocity[i] >> 8;
        }
        EXPECT_EQ(rec_.aimPointSet, 0) << "not there after " << ticks << " ticks";
        EXPECT_EQ(Queued(0), std::vector<int>{10});
        EXPECT_EQ(d_.ai.dest[0], rec_.aimPoint[0]);
    }
}

TEST_F(BoatDriveTest, WhileFightingWithoutADestinationTheBoatStopsAndKeepsItsTurn) {
    Boat();
    rec_.aimPointSet = 1;
    rec_.aimPoint[0] = con_->pos[0] + 50000;
    rec_.aimPoint[2] = con_->pos[2] + 200000;
    ControlInput in{};
    BoatDrive_steerAI(&d_, &in, steer_, &rec_);
    EXPECT_TRUE(InputKeyDown(in, kInputThrust1));
    const int32_t turn = d_.ai.wantedTurn;
    EXPECT_GT(turn, 0);
    rec_.aimPointSet = 0;
    rec_.target = con_;
    d_.speed = 600;
    ControlInput fight{};
    BoatDrive_steerAI(&d_, &fight, steer_, &rec_);
    EXPECT_FALSE(InputKeyDown(fight, kInputThrust1));
    EXPECT_TRUE(InputKeyDown(fight, kInputThrust2)) << "the wanted speed is 0";
    EXPECT_EQ(d_.ai.wantedTurn, turn);
    for (int i = 0; i < 40; ++i) {
        ControlInput step{};
        BoatDrive_steerAI(&d_, &step, steer_, &rec_);
        BoatDrive_update(&d_, step.axes[kAxisChassis], &steer_, &rec_, 0, &step);
    }
    EXPECT_LE(d_.speed, 0);
    EXPECT_GT(d_.speed, -kAcceleration);
}

TEST_F(BoatDriveTest, ARuleThatDividesMayNotBeZero) {
    Rules("nothrust_MaxThrust 0.5; nothrust_acceleration 1; nothrust_TurnRate 1; nothrust_PitchFactor 0;"
          "nothrust_RollConstraint -1 1; nothrust_SpeedConstraint 0 1; nothrust_AccessType SEA;"
          "noroll_MaxThrust 10; noroll_acceleration 1; noroll_TurnRate 1; noroll_PitchFactor 0;"
          "noroll_RollConstraint -1 0; noroll_SpeedConstraint 0 1; noroll_AccessType SEA;"
          "half_MaxThrust 10; half_acceleration 1; half_TurnRate 1; half_RollConstraint -1 1;");
    BoatDrive d{};
    EXPECT_EQ(FatalText([&] { BoatDrive_init(&d, Hull("nothrust", 65536, 65536)); }),
              "Error(BoatDrive_init): Rule 'nothrust_MaxThrust' value 0 is 0; the boat drive divides by it");
    EXPECT_EQ(FatalText([&] { BoatDrive_init(&d, Hull("noroll", 65536, 65536)); }),
              "Error(BoatDrive_init): Rule 'noroll_RollConstraint' value 1 is 0; the boat drive divides by it");
    EXPECT_EQ(FatalText([&] { BoatDrive_init(&d, Hull("half", 65536, 65536)); }),
              "Error(NamedUnitRule): Rule 'half_AccessType' not found");
}

TEST_F(BoatDriveTest, StatusPushAndSound) {
    Boat();
    AIUnitRecord ai{};
    BoatDrive_status(&d_, &ai);
    EXPECT_EQ(ai.driveValue, 2500);
    EXPECT_EQ(ai.driveWord, 0);
    EXPECT_EQ(ai.driveByte, 1);
    EXPECT_EQ(d_.g.engine.soundOn, 1);
    EXPECT_EQ(d_.g.ready, 1);
    // A zero push wakes the drive and is consumed by the next update; a real one moves the boat.
    const int32_t zero[3] = {0, 0, 0};
    BoatDrive_push(&d_, zero);
    EXPECT_EQ(d_.push.flag, 1);
    Run({{false, false, false, 0, 1}});
    EXPECT_EQ(d_.push.flag, 0);
    EXPECT_EQ(d_.velocity[0], 0);
    const int32_t shove[3] = {1 << 20, 0, 0};
    BoatDrive_push(&d_, shove);
    const int32_t x0 = con_->pos[0];
    Run({{false, false, false, 0, 1}});
    EXPECT_EQ(con_->pos[0], x0 + ((1 << 10) >> 8));
    BoatDrive_release(&d_);
    EXPECT_EQ(d_.g.ready, 0);
    EXPECT_EQ(d_.g.engine.soundOn, 0);
    BoatDrive_release(&d_);
}

TEST_F(BoatDriveTest, TheSavedFormCarriesTheStateAndDamagedOnesAreRefused) {
    Boat();
    Run({{true, false, false, 40, 50}});
    d_.righting = 1;
    d_.ai.wantedTurn = 0x7fffffff;
    uint8_t form[kBoatDriveSavedSize];
    BoatDrive_putSaved(&d_, form);
    ASSERT_EQ(BoatDrive_checkSaved(form), nullptr);

    Boat(5 * 65536, 5 * 65536);
    BoatDrive other = d_;
    BoatDrive_getSaved(&other, form);
    EXPECT_EQ(other.g.con, con_) << "the own construct stays";
    EXPECT_EQ(other.blockedMask, 1u);
    uint8_t again[kBoatDriveSavedSize];
    BoatDrive_putSaved(&other, again);
    EXPECT_EQ(std::memcmp(form, again, sizeof form), 0);

    struct Damage {
        const char* name;
        size_t at;
        uint32_t value;
    } damages[] = {
        {"zero thrust limit", kBoatDriveSavedMaxThrust, 0},
        {"unknown access type", kBoatDriveSavedAccessType, 9},
        {"runaway speed", kBoatDriveSavedSpeed, 0x40000000},
        {"push flag 2", 24, 2},
        {"roll limit 0", 56, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        uint8_t bad[kBoatDriveSavedSize];
        std::memcpy(bad, form, sizeof bad);
        for (int i = 0; i < 4; ++i) bad[d.at + size_t(i)] = uint8_t(d.value >> (8 * i));
        EXPECT_NE(BoatDrive_checkSaved(bad), nullptr);
    }
    uint8_t flags[kBoatDriveSavedSize];
    std::memcpy(flags, form, sizeof flags);
    flags[76] = 3;
    EXPECT_NE(BoatDrive_checkSaved(flags), nullptr);
}

TEST_F(BoatDriveTest, CopyTakesTheStateAndReconcilesTheSound) {
    Boat();
    Run({{true, false, false, 10, 30}});
    BoatDrive src = d_;
    Boat(4 * 65536, 4 * 65536);
    BoatDrive_stopSound(&d_);
    const float ownPitchFactor = d_.pitchFactor = 7.0f;
    BoatDrive_copy(&d_, &src);
    EXPECT_EQ(d_.speed, src.speed);
    EXPECT_EQ(d_.velocity[2], src.velocity[2]);
    EXPECT_EQ(d_.g.con, con_);
    EXPECT_EQ(d_.pitchFactor, ownPitchFactor) << "the pitch factor stays the own one";
    EXPECT_EQ(d_.g.engine.soundOn, 1) << "the source's running engine starts the copy's";
    src.g.engine.soundOn = 0;
    BoatDrive_copy(&d_, &src);
    EXPECT_EQ(d_.g.engine.soundOn, 0);
}

}  // namespace
