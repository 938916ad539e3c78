// The hover drive on a hand-made map with water, a shore and land: scripted control records checked on
// the position, heading and thrust after a number of ticks; the height at the water surface and over
// land; friction over land; the shore push-back; rest; the AI's steering to a destination and its attack
// steering at range; the rules and models it refuses; the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "vehicles/modules/GroundDriveFixtures.h"
#include "vehicles/modules/HoverDrive.h"
#include "vehicles/modules/HullContact_local.h"
#include "vehicles/modules/ModuleSaved.h"
#include "world/Geom.h"
#include "world/Terrain.h"

namespace {

using drivetest::DriveScene;
using drivetest::kBelow;
using drivetest::kGround;
using drivetest::kSubPoints;

// The water stands at 16000 (level 2000) over the lake bed at 8000 (x below sub-point 64, x 262144); the
// shore rises from there to the land at 20000 by sub-point 72 (x 294912) and the land stays flat to the
// east. The northern strip (z from sub-point 112) carries the access bit 1, which AMPHI may not enter.
constexpr int32_t kWaterLevel = 2000;
constexpr int32_t kSurface = kWaterLevel * 8;
constexpr int32_t kLand = 20000;
constexpr int32_t kShoreStart = 64, kShoreEnd = 72;
constexpr int32_t kShoreX = kShoreStart * 4096;
constexpr int32_t kLandX = kShoreEnd * 4096;
constexpr int32_t kBlockedZ = 112;
constexpr int32_t kForward = 1600, kReverse = -600, kAcceleration = 40;

const char* const kHoverRules =
    "hover_ThrustConstraint -600 1600; hover_acceleration 40; hover_TurnRate 400; hover_RollSpeedMin 150;"
    "hover_SpeedConstraint -150 600; hover_AccessType AMPHI; hover_BasicFriction 0.98;"
    "hover_ShoreFrictionInc 0.02; hover_MaxFlapLock 9000; hover_FlapRecenterRate 150; hover_TorqueFactor 300;";

struct Phase {
    bool thrust1, thrust2;
    int32_t axisRate;  // the chassis axis moves by this per tick
    int ticks;
};

class HoverDriveTest : public DriveScene {
protected:
    HoverDriveTest() {
        Rules(kHoverRules);
        for (int32_t x = 0; x < kSubPoints; ++x)
            for (int32_t z = 0; z < kSubPoints; ++z) {
                int32_t h = kGround;
                if (x >= kShoreEnd) h = kLand;
                else if (x > kShoreStart) h = kGround + (kLand - kGround) * (x - kShoreStart) / (kShoreEnd - kShoreStart);
                terrain_.At(x, z).height = int16_t(h / 8);
                terrain_.At(x, z).access = z >= kBlockedZ ? 1 : 0;
            }
        WaterMark[0] = WaterMark[1] = 0;
        for (int32_t& w : WaterLevel) w = kWaterLevel;
    }
    ~HoverDriveTest() override {
        for (int32_t& w : WaterLevel) w = kNoWaterLevel;
        PlayerUnit = nullptr;
        HoverDrive_release(&d_);
    }
    // A collision prim of n points: the four lower box corners (n 4), none (n 0), or no prim at all (n -1).
    void Prim(construct* con, int n) {
        auto* g = static_cast<Geom*>(qzAlloc(int(sizeof(Geom)), "geom"));
        std::memset(g, 0, sizeof *g);
        g->points = static_cast<GeomPoint*>(qzAlloc(4 * int(sizeof(GeomPoint)), "geom pt list"));
        std::memset(g->points, 0, 4 * sizeof(GeomPoint));
        for (Geom*& slot : con->lod) slot = g;
        if (n < 0) return;
        g->patches = static_cast<GeomPatch*>(qzAlloc(int(sizeof(GeomPatch)), "patch list"));
        std::memset(g->patches, 0, sizeof(GeomPatch));
        g->patches[0].points = static_cast<GeomPoint**>(qzAlloc(4 * int(sizeof(GeomPoint*)), "patch points"));
        g->patchCount = 1;
        g->patches[0].pointCount = n;
        const int corners[4] = {0, 3, 4, 7};
        for (int i = 0; i < 4; ++i) {
            std::memcpy(g->points[i].pos, con->box.corners[corners[i]], sizeof g->points[i].pos);
            g->patches[0].points[i] = &g->points[i];
        }
    }
    // A craft at (x, z) facing +z, its skirt on the water or the ground.
    construct* Craft(int32_t x, int32_t z, const char* name = "hover") {
        con_ = Hull(name, x, z);
        Prim(con_, 4);
        const int32_t ground = GroundAt(x, z);
        con_->pos[1] = (ground > kSurface ? ground : kSurface) + kBelow;
        HoverDrive_release(&d_);
        d_ = HoverDrive{};
        HoverDrive_init(&d_, con_, &power_);
        axis_ = steer_ = 0;
        std::memset(&rec_, 0, sizeof rec_);
        return con_;
    }
    void Face(double degrees) {
        const double a = degrees * M_PI / 180.0;
        const int32_t s = int32_t(std::lround(std::sin(a) * 32767)), c = int32_t(std::lround(std::cos(a) * 32767));
        const int32_t rows[9] = {c, 0, -s, 0, 32767, 0, s, 0, c};
        std::memcpy(con_->orient, rows, sizeof rows);
    }
    void Step(ControlInput& in, int k = 0) {
        const int32_t before[3] = {con_->pos[0], con_->pos[1], con_->pos[2]};
        HoverDrive_update(&d_, in.axes[kAxisChassis], &steer_, &rec_, k, &in);
        // The unit record's velocity as the vehicle frame keeps it: the last update's travel per tick.
        for (int i = 0; i < 3; ++i) rec_.velocity[i] = (con_->pos[i] - before[i]) >> k;
    }
    void Run(const std::vector<Phase>& phases, int k = 0) {
        for (const Phase& p : phases)
            for (int n = 0; n < p.ticks >> k; ++n) {
                ControlInput in{};
                SetInputKey(&in, kInputThrust1, p.thrust1);
                SetInputKey(&in, kInputThrust2, p.thrust2);
                axis_ = int16_t(axis_ + (p.axisRate << k));
                in.axes[kAxisChassis] = axis_;
                Step(in, k);
            }
    }
    // The skirt's height above the water surface.
    int32_t AboveSurface() const { return con_->pos[1] - kBelow - kSurface; }

    HoverDrive d_{};
    construct* con_ = nullptr;
    int16_t axis_ = 0;
    int32_t power_ = -1;
};

TEST_F(HoverDriveTest, ScriptedControlsOverTheWater) {
    struct Case {
        const char* name;
        std::vector<Phase> script;
        int32_t minDz, maxDz;          // travel along z
        double minTurn, maxTurn;       // heading change, degrees (positive toward +x)
        int32_t minThrust, maxThrust;  // at the end
    } cases[] = {
        // 40 a tick up to 1600 (40 ticks): the thrust never passes the limit by a whole step. The velocity
        // approaches 1600 / 0.02 / 256 = about 310 a tick.
        {"full thrust", {{true, false, 0, 300}}, 40000, 100000, -1.0, 1.0, kForward, kForward + kAcceleration - 1},
        // Released, the thrust returns to 0 by 4 a tick and the friction stops the craft.
        {"thrust, then let go", {{true, false, 0, 100}, {false, false, 0, 500}}, 20000, 120000, -1.0, 1.0, 0, 0},
        {"reversing", {{false, true, 0, 200}}, -50000, -5000, -1.0, 1.0, kReverse - kAcceleration + 1, kReverse},
        // The flaps yaw the craft toward the side the axis moves to, in proportion to its speed.
        {"steering right", {{true, false, 0, 80}, {true, false, 60, 30}, {true, false, 0, 60}}, 1000, 90000, 5.0, 180.0,
         kForward, kForward + kAcceleration - 1},
        {"steering left", {{true, false, 0, 80}, {true, false, -60, 30}, {true, false, 0, 60}}, 1000, 90000, -180.0, -5.0,
         kForward, kForward + kAcceleration - 1},
        // Standing still the flaps turn nothing.
        {"steering at a standstill", {{false, false, 60, 30}}, 0, 0, -0.5, 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Craft(3 * 65536, 3 * 65536);
        const int32_t z0 = con_->pos[2];
        Run(c.script);
        const int32_t dz = con_->pos[2] - z0;
        EXPECT_GE(dz, c.minDz);
        EXPECT_LE(dz, c.maxDz);
        EXPECT_GE(Heading(con_), c.minTurn);
        EXPECT_LE(Heading(con_), c.maxTurn);
        EXPECT_GE(d_.thrust, c.minThrust);
        EXPECT_LE(d_.thrust, c.maxThrust);
        EXPECT_EQ(d_.landCount, 0);
        EXPECT_LT(std::abs(AboveSurface()), hull::kContactDepth) << "the skirt rides on the water surface";
    }
}

TEST_F(HoverDriveTest, ReversingThePlayersCraftSteersTheOtherWay) {
    double turned[2];
    for (int player = 0; player < 2; ++player) {
        Craft(3 * 65536, 3 * 65536);
        PlayerUnit = player ? con_ : nullptr;
        Run({{false, true, 0, 100}, {false, true, 60, 30}, {false, true, 0, 40}});
        turned[player] = Heading(con_);
    }
    PlayerUnit = nullptr;
    EXPECT_GT(std::abs(turned[0]), 3.0);
    EXPECT_LT(turned[0] * turned[1], 0.0) << turned[0] << " and " << turned[1];
}

TEST_F(HoverDriveTest, OverLandTheCraftRidesOnTheGroundAndLosesSpeedToFriction) {
    // On the flat land every point is a land point (four): the factor is 0.98 - 4 x 0.02 per tick.
    Craft(kLandX + 3 * 65536, 3 * 65536);
    Run({{false, false, 0, 2}});
    ASSERT_EQ(d_.landCount, 4);
    EXPECT_LT(std::abs(con_->pos[1] - kBelow - kLand), hull::kContactDepth);
    d_.g.rest = 0;
    d_.velocity[0] = 0;
    d_.velocity[2] = 100000;
    Run({{false, false, 0, 1}});
    EXPECT_EQ(d_.velocity[2], TruncateToInt32(100000.0f * (0.98f - 4 * 0.02f)));
    // Over the water the same velocity keeps 0.98 of itself.
    Craft(3 * 65536, 3 * 65536);
    Run({{false, false, 0, 2}});
    d_.g.rest = 0;
    d_.velocity[2] = 100000;
    Run({{false, false, 0, 1}});
    EXPECT_EQ(d_.velocity[2], TruncateToInt32(100000.0f * 0.98f));
    // Full thrust over the land carries the craft a fraction of the way it goes over the water.
    Craft(kLandX + 2 * 65536, 65536);
    Run({{true, false, 0, 300}});
    const int32_t onLand = con_->pos[2] - 65536;
    Craft(2 * 65536, 65536);
    Run({{true, false, 0, 300}});
    const int32_t onWater = con_->pos[2] - 65536;
    EXPECT_LT(onLand, onWater / 2);
    EXPECT_GT(onLand, 0);
}

TEST_F(HoverDriveTest, TheSupportIsTheWaterSurfaceLessTheClearanceWhereTheWaterStandsHigher) {
    struct Case {
        int32_t ground, clearance, expected;
    } cases[] = {
        {kGround, 0, kSurface},          // open water
        {kGround, 800, kSurface - 800},  // tilted on the shore: sunk by the clearance
        {kLand, 800, kLand},             // land above the water
        {kSurface - 300, 800, kSurface - 300},
    };
    for (const Case& c : cases) EXPECT_EQ(HoverSupport(c.ground, 0, 0, c.clearance), c.expected);
    for (int32_t& w : WaterLevel) w = kNoWaterLevel;
    EXPECT_EQ(HoverSupport(kGround, 0, 0, 0), kGround) << "a quadrant without water keeps the ground";
    // Tilted over land, the next update takes its clearance from the tilt: a quarter of the roll's
    // sixteenth part or the pitch's eighth, whichever is larger.
    for (int32_t& w : WaterLevel) w = kWaterLevel;
    Craft(kLandX + 3 * 65536, 3 * 65536);
    Run({{false, false, 0, 2}});
    hull::TurnAboutRow(con_->orient, 0, 8000);
    d_.g.rest = 0;
    Run({{false, false, 0, 1}});
    EXPECT_NEAR(std::abs(d_.angles[1]), 8000, 300);
}

TEST_F(HoverDriveTest, FromLandIntoTheLakeAndOutAgain) {
    // Facing west on the land, the craft crosses the shore into the lake, turns about on the water and
    // comes back onto the land.
    Craft(kLandX + 20000, 3 * 65536);
    Face(-90);
    bool floated = false;
    int tick = 0;
    const auto watch = [&](int ticks, bool t1, int32_t axisRate) {
        for (int n = 0; n < ticks; ++n, ++tick) {
            Run({{t1, false, axisRate, 1}});
            if (d_.landCount == 0 && d_.contacts > 0 && std::abs(AboveSurface()) < hull::kContactDepth) floated = true;
        }
    };
    watch(900, true, 0);
    EXPECT_LT(con_->pos[0], kShoreX) << "into the lake";
    EXPECT_TRUE(floated);
    watch(120, true, 60);   // a hard turn
    watch(400, true, 0);
    for (int n = 0; n < 400 && std::abs(Heading(con_) - 90.0) > 45.0; ++n) watch(1, true, n % 2 ? 20 : 0);
    watch(900, true, 0);
    EXPECT_GT(con_->pos[0], kLandX) << "back on the land after " << tick << " ticks, heading " << Heading(con_);
    EXPECT_GT(d_.landCount, 0);
    EXPECT_LT(std::abs(con_->pos[1] - kBelow - kLand), 2000);
}

TEST_F(HoverDriveTest, BlockedTerrainPushesTheCraftBack) {
    // Corners 4 and 7 (3200 ahead) stand on the blocked strip: each pushes z back by 3200 / 16 and x by
    // -+2000 / 16, which cancel.
    Craft(3 * 65536, kBlockedZ * 4096 - 2000);
    const int32_t x0 = con_->pos[0], z0 = con_->pos[2];
    Run({{false, false, 0, 1}});
    EXPECT_EQ(con_->pos[0], x0);
    EXPECT_LE(con_->pos[2], z0 - 2 * (3200 >> 4));
    // Driven at it the craft never gets its hull onto it.
    Craft(3 * 65536, kBlockedZ * 4096 - 60000);
    Run({{true, false, 0, 600}});
    EXPECT_LT(con_->pos[2], kBlockedZ * 4096);
}

TEST_F(HoverDriveTest, ACraftThatHasStoppedRestsUntilPushedWokenOrDriven) {
    Craft(kLandX + 3 * 65536, 3 * 65536);
    Run({{true, false, 0, 30}, {false, false, 0, 400}});
    ASSERT_EQ(d_.g.rest, 1);
    EXPECT_EQ(d_.thrust, 0);
    EXPECT_EQ(d_.velocity[0], 0);
    EXPECT_EQ(d_.velocity[2], 0);
    const int32_t held[3] = {con_->pos[0], con_->pos[1], con_->pos[2]};
    Run({{false, false, 0, 50}});
    EXPECT_EQ(std::memcmp(held, con_->pos, sizeof held), 0) << "a resting craft is not moved";
    HoverDrive_wake(&d_);
    Run({{false, false, 0, 1}});
    EXPECT_EQ(d_.g.rest, 0);
    EXPECT_EQ(d_.g.wake, 0);
    Run({{false, false, 0, 5}});
    EXPECT_EQ(d_.g.rest, 1);
    const int32_t shove[3] = {1 << 22, 0, 0};
    HoverDrive_push(&d_, shove);
    Run({{false, false, 0, 1}});
    EXPECT_GT(con_->pos[0], held[0]) << "a push moves it";
    Run({{true, false, 0, 1}});
    EXPECT_EQ(d_.g.rest, 0) << "thrust wakes it";
    // On the water too.
    Craft(3 * 65536, 3 * 65536);
    Run({{false, false, 0, 10}});
    EXPECT_EQ(d_.g.rest, 1);
    EXPECT_LT(std::abs(AboveSurface()), hull::kContactDepth);
}

TEST_F(HoverDriveTest, OneUpdateAtBusyLevelThreeCoversEightTicks) {
    Craft(3 * 65536, 65536);
    Run({{true, false, 0, 400}});
    const int32_t dz0 = con_->pos[2] - 65536;
    Craft(3 * 65536, 65536);
    Run({{true, false, 0, 400}}, 3);
    const int32_t dz3 = con_->pos[2] - 65536;
    EXPECT_NEAR(double(dz3), double(dz0), 0.2 * dz0);
}

TEST_F(HoverDriveTest, TheAISteersToItsDestinationAndTheClanHearsOfTheArrival) {
    struct Case {
        const char* name;
        int32_t dx, dz;
    } cases[] = {
        {"ahead and to the right", 60000, 150000},
        {"ahead and to the left", -70000, 120000},
        {"behind", 30000, -120000},
        {"near ahead", 0, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Craft(3 * 65536, 3 * 65536);
        DrainQueues();
        rec_.aimPointSet = 1;
        rec_.aimPoint[0] = con_->pos[0] + c.dx;
        rec_.aimPoint[2] = con_->pos[2] + c.dz;
        int ticks = 0;
        for (; ticks < 3000 && rec_.aimPointSet; ++ticks) {
            ControlInput in{};
            in.axes[kAxisChassis] = steer_;
            HoverDrive_steerAI(&d_, &in, &rec_, 0);
            Step(in);
        }
        EXPECT_EQ(rec_.aimPointSet, 0) << "not there after " << ticks << " ticks";
        EXPECT_EQ(Queued(0), std::vector<int>{10});
    }
    // Without a destination the craft is brought to a stop with its flaps straight.
    Craft(3 * 65536, 3 * 65536);
    d_.thrust = 500;
    d_.flap = 2000;
    ControlInput in{};
    HoverDrive_steerAI(&d_, &in, &rec_, 0);
    EXPECT_TRUE(InputKeyDown(in, kInputThrust2));
    EXPECT_EQ(in.axes[kAxisChassis], 16) << "the axis moves to bring the flap back";
}

TEST_F(HoverDriveTest, TheAttackHoldsTheCraftAtItsWeaponsRange) {
    constexpr int32_t kRange = 100000;
    // One STEERAI toward a target ahead at each distance: closing in beyond the range, turning on the
    // spot (a thrust of half the wanted turn) within the band, backing off nearer.
    struct Case {
        const char* name;
        int32_t dx, dz;
        bool thrust1, thrust2;
        bool onTarget;
    } cases[] = {
        {"far ahead", 0, 200000, true, false, true},
        {"within the band, off to the side", 85000, 30000, true, false, false},
        {"within the band, dead ahead", 0, 90000, false, false, true},
        {"too near", 0, 50000, false, true, true},
        {"behind", 0, -150000, true, false, false},
        // Standing on the goal (the target's sphere around the craft, its direction ahead): no bearing to
        // turn to and no distance to divide the tolerance by.
        {"on the goal", 0, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Craft(3 * 65536, 3 * 65536);
        construct* target = Hull("target", con_->pos[0] + c.dx, con_->pos[2] + c.dz);
        rec_.target = target;
        ThreatEntry aim{};
        aim.con = target;
        std::memcpy(aim.pos, target->pos, sizeof aim.pos);
        aim.pos[1] = con_->pos[1];
        const double len = std::hypot(double(c.dx), double(c.dz));
        aim.distance = int32_t(len);
        aim.dir[0] = len > 0 ? int32_t(c.dx / len * 32767) : 0;
        aim.dir[2] = len > 0 ? int32_t(c.dz / len * 32767) : 32767;
        ControlInput in{};
        HoverDrive_attack(&d_, &in, &rec_, 0, &aim, kRange);
        EXPECT_EQ(InputKeyDown(in, kInputThrust1), c.thrust1) << "wanted thrust " << d_.wantedThrust;
        EXPECT_EQ(InputKeyDown(in, kInputThrust2), c.thrust2) << "wanted thrust " << d_.wantedThrust;
        EXPECT_EQ(d_.onTarget, c.onTarget ? 1 : 0);
        if (c.dx == 0 && c.dz == 0) {
            EXPECT_EQ(d_.wantedTurn, 0);
        }
    }
    // Run against a target far ahead and a little aside, the craft closes in and then holds near its range.
    Craft(3 * 65536, 65536);
    construct* target = Hull("target", 3 * 65536 + 20000, 65536 + 300000);
    rec_.target = target;
    int32_t nearest = INT32_MAX;
    for (int tick = 0; tick < 2500; ++tick) {
        ThreatEntry aim{};
        aim.con = target;
        std::memcpy(aim.pos, target->pos, sizeof aim.pos);
        const double dx = target->pos[0] - con_->pos[0], dz = target->pos[2] - con_->pos[2];
        const double len = std::hypot(dx, dz);
        aim.distance = int32_t(len);
        aim.dir[0] = int32_t(dx / len * 32767);
        aim.dir[2] = int32_t(dz / len * 32767);
        ControlInput in{};
        in.axes[kAxisChassis] = steer_;
        HoverDrive_attack(&d_, &in, &rec_, 0, &aim, kRange);
        Step(in);
        if (tick > 1500 && aim.distance < nearest) nearest = aim.distance;
    }
    const double dx = target->pos[0] - con_->pos[0], dz = target->pos[2] - con_->pos[2];
    EXPECT_NEAR(std::hypot(dx, dz), double(kRange), 30000.0);
    EXPECT_GT(nearest, kRange - 40000) << "it backs off rather than ramming";
}

TEST_F(HoverDriveTest, ModelsAndRulesItRefuses) {
    Rules("zero_ThrustConstraint -600 0.5; zero_acceleration 1; zero_TurnRate 1; zero_RollSpeedMin 1;"
          "zero_SpeedConstraint 0 1; zero_AccessType AMPHI; zero_BasicFriction 0.9; zero_ShoreFrictionInc 0;"
          "zero_MaxFlapLock 1; zero_FlapRecenterRate 1; zero_TorqueFactor 1;"
          "part_ThrustConstraint -600 100; part_acceleration 1;");
    struct Case {
        const char* name;
        const char* unit;
        int points;
        const char* expected;
    } cases[] = {
        {"no prim", "hover", -1, "Error(HoverDrive_init): I want 1 prim for scape collision checking"},
        {"empty prim", "hover", 0, "Error(HoverDrive_init): prim has no points"},
        {"zero forward thrust", "zero", 4,
         "Error(HoverDrive_init): Rule 'zero_ThrustConstraint' value 1 is 0; the hover drive divides by it"},
        {"a rule missing", "part", 4, "Error(NamedUnitRule): Rule 'part_TurnRate' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        construct* con = Hull(c.unit, 65536, 65536);
        Prim(con, c.points);
        HoverDrive d{};
        EXPECT_EQ(FatalText([&] { HoverDrive_init(&d, con, nullptr); }), c.expected);
        EXPECT_EQ(d.shoreStates, nullptr) << "nothing allocated before the refusal";
    }
}

TEST_F(HoverDriveTest, StatusSoundStealthAndRelease) {
    Craft(3 * 65536, 3 * 65536);
    AIUnitRecord ai{};
    HoverDrive_status(&d_, &ai);
    EXPECT_EQ(ai.driveValue, 600);
    EXPECT_EQ(ai.driveWord, 0);
    EXPECT_EQ(ai.driveByte, 1);
    EXPECT_EQ(d_.g.engine.soundOn, 1);
    EXPECT_EQ(d_.shoreCount, 4);
    // The stealth mode brakes the craft and runs the engine down; thrust is refused until it is off.
    Run({{true, false, 0, 60}});
    HoverDrive_setMode(&d_, 1);
    Run({{true, false, 0, 200}});
    EXPECT_EQ(d_.g.engineOff, 1);
    EXPECT_EQ(power_, 0);
    EXPECT_LE(d_.thrust, 0);
    HoverDrive_setMode(&d_, 0);
    Run({{false, false, 0, 200}});
    EXPECT_EQ(d_.g.engineOff, 0);
    EXPECT_EQ(power_, 100);
    HoverDrive_release(&d_);
    EXPECT_EQ(d_.g.ready, 0);
    EXPECT_EQ(d_.g.engine.soundOn, 0);
    EXPECT_EQ(d_.shoreStates, nullptr);
    HoverDrive_release(&d_);
}

TEST_F(HoverDriveTest, TheSavedFormCarriesTheStateAndDamagedOnesAreRefused) {
    Craft(3 * 65536, 3 * 65536);
    Run({{true, false, 40, 50}});
    d_.wantedTurn = -3000;
    d_.onTarget = 1;
    uint8_t form[kHoverDriveSavedSize];
    HoverDrive_putSaved(&d_, form);
    ASSERT_EQ(HoverDrive_checkSaved(form), nullptr);

    HoverDrive first = d_;
    Craft(5 * 65536, 5 * 65536);
    HoverDrive other = d_;
    HoverDrive_getSaved(&other, form);
    EXPECT_EQ(other.g.con, con_) << "the own construct stays";
    EXPECT_EQ(other.shoreStates, d_.shoreStates) << "the own shore states stay";
    EXPECT_EQ(other.blockedMask, 1u);
    EXPECT_EQ(other.thrust, first.thrust);
    EXPECT_EQ(other.flap, first.flap);
    uint8_t again[kHoverDriveSavedSize];
    HoverDrive_putSaved(&other, again);
    EXPECT_EQ(std::memcmp(form, again, sizeof form), 0);

    struct Damage {
        const char* name;
        size_t at;
        uint32_t value;
    } damages[] = {
        {"zero forward thrust limit", kHoverDriveSavedThrustConstraint + 4, 0},
        {"unknown access type", kHoverDriveSavedAccessType, 9},
        {"runaway thrust", kHoverDriveSavedThrust, 0x40000000},
        {"five land points", kHoverDriveSavedLandCount, 5},
        {"friction past 1", kHoverDriveSavedFriction, 0x40000000},  // 2.0f
        {"friction not a number", kHoverDriveSavedFriction, 0x7fc00000},
        {"flap past its lock", kHoverDriveSavedFlap, 20000},
        {"engine power 200", kHoverDriveSavedEnginePower, 0x43480000},
        {"rest flag 2", 0, 2},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        uint8_t bad[kHoverDriveSavedSize];
        std::memcpy(bad, form, sizeof bad);
        for (int i = 0; i < 4; ++i) bad[d.at + size_t(i)] = uint8_t(d.value >> (8 * i));
        EXPECT_NE(HoverDrive_checkSaved(bad), nullptr);
    }
}

TEST_F(HoverDriveTest, CopyTakesTheStateAndReconcilesTheSound) {
    Craft(3 * 65536, 3 * 65536);
    Run({{true, false, 10, 30}});
    HoverDrive src = d_;
    Craft(4 * 65536, 4 * 65536);
    int32_t* own = d_.shoreStates;
    HoverDrive_stopSound(&d_);
    HoverDrive_copy(&d_, &src);
    EXPECT_EQ(d_.thrust, src.thrust);
    EXPECT_EQ(d_.velocity[2], src.velocity[2]);
    EXPECT_EQ(d_.flap, src.flap);
    EXPECT_EQ(d_.g.con, con_);
    EXPECT_EQ(d_.shoreStates, own);
    EXPECT_EQ(d_.g.engine.soundOn, 1) << "the source's running engine starts the copy's";
    src.g.engine.soundOn = 0;
    HoverDrive_copy(&d_, &src);
    EXPECT_EQ(d_.g.engine.soundOn, 0);
}

}  // namespace
