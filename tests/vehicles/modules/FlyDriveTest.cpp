// The flight drive on hand-made terrain: scripted control records (power spin-up, climb and descent,
// bank and turn, the height limit, landing, water, crashes, terrain following), the lift of a craft on
// its side, the refused zero limits, the AI's climb states and approach, copying and the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "support/Fatal.h"
#include "vehicles/modules/FlyDrive.h"
#include "vehicles/modules/GroundDriveFixtures.h"
#include "vehicles/modules/ModuleSaved.h"
#include "world/Geom.h"
#include "world/Terrain.h"

namespace {

using drivetest::DriveScene;

constexpr const char* kFlyRules =
    "heli_MaxThrust 2000; heli_acceleration 40; heli_UpThrust 1400; heli_MaxHeight 400000; heli_TurnRate 200;"
    "heli_PitchConstraint -3000 3000; heli_RollConstraint -3000 3000; heli_SpeedConstraint 0 2000;"
    "heli_UpwardPower 200; heli_BasePower 100; heli_CruisingHeight 30000; heli_FightingHeight 20000;"
    "heli_VapourTip0 -4000 0 0; heli_VapourTip1 4000 0 0;"
    "flat_MaxThrust 2000; flat_acceleration 40; flat_UpThrust 1400; flat_MaxHeight 400000; flat_TurnRate 2000;"
    "flat_PitchConstraint 0 3000; flat_RollConstraint -3000 3000; flat_SpeedConstraint 0 2000;"
    "flat_UpwardPower 200; flat_BasePower 100; flat_CruisingHeight 30000; flat_FightingHeight 20000;";

// Keys and axes held for a number of ticks.
struct FlyPhase {
    bool thrust, ascend, descend;
    int16_t bankAxis;
    int ticks;
};

class FlyDriveTest : public DriveScene {
protected:
    FlyDriveTest() {
        Rules(kFlyRules);
        for (int32_t& w : WaterLevel) w = kNoWaterLevel;
    }
    ~FlyDriveTest() override {
        PlayerUnit = nullptr;
        auto_terrain_following = 0;
        for (int32_t& w : WaterLevel) w = kNoWaterLevel;
    }

    // A craft whose collision patch is the four lower box corners, hovering `height` above the ground.
    construct* Craft(int32_t height, const char* name = "heli", int kind = 0) {
        con_ = Hull(name, 4 * 65536, 4 * 65536);
        auto* g = static_cast<Geom*>(qzAlloc(int(sizeof(Geom)), "geom"));
        std::memset(g, 0, sizeof *g);
        g->points = static_cast<GeomPoint*>(qzAlloc(4 * int(sizeof(GeomPoint)), "geom pt list"));
        std::memset(g->points, 0, 4 * sizeof(GeomPoint));
        g->patches = static_cast<GeomPatch*>(qzAlloc(int(sizeof(GeomPatch)), "patch list"));
        std::memset(g->patches, 0, sizeof(GeomPatch));
        g->patchCount = 1;
        g->patches[0].points = static_cast<GeomPoint**>(qzAlloc(4 * int(sizeof(GeomPoint*)), "patch points"));
        g->patches[0].pointCount = 4;
        const int corners[4] = {0, 3, 4, 7};
        for (int i = 0; i < 4; ++i) {
            std::memcpy(g->points[i].pos, con_->box.corners[corners[i]], sizeof g->points[i].pos);
            g->patches[0].points[i] = &g->points[i];
        }
        for (Geom*& slot : con_->lod) slot = g;
        con_->pos[1] += height;
        std::memset(&d_, 0, sizeof d_);
        FlyDrive_init(&d_, con_, kind, &glow_[0], nullptr, nullptr, nullptr, &glow_[1], nullptr, &power_);
        bank_ = pitch_ = yaw_ = 0;
        return con_;
    }
    // The craft's lowest points above the ground.
    int32_t Clearance() const { return con_->pos[1] - drivetest::kBelow - GroundAt(con_->pos[0], con_->pos[2]); }

    void Step(ControlInput& in, int k = 0) {
        const int32_t before[3] = {con_->pos[0], con_->pos[1], con_->pos[2]};
        FlyDrive_update(&d_, in.axes[kAxisTorsoYaw], in.axes[kAxisTorsoPitch], in.axes[kAxisChassis], &bank_,
                        &pitch_, &yaw_, &rec_, k, &in, 0);
        // The unit record's velocity as the vehicle frame keeps it: the last update's travel per tick.
        for (int i = 0; i < 3; ++i) rec_.velocity[i] = (con_->pos[i] - before[i]) >> k;
    }
    void Run(const std::vector<FlyPhase>& phases, int k = 0) {
        for (const FlyPhase& p : phases)
            for (int n = 0; n < p.ticks >> k; ++n) {
                ControlInput in{};
                SetInputKey(&in, kInputThrust1, p.thrust);
                SetInputKey(&in, kInputAscend, p.ascend);
                SetInputKey(&in, kInputDescend, p.descend);
                in.axes[kAxisTorsoYaw] = p.bankAxis;
                Step(in, k);
            }
    }
    static double Heading(const construct* con) {
        return std::atan2(double(con->orient[6]), double(con->orient[8])) * 180.0 / M_PI;
    }

    FlyDrive d_{};
    construct* con_ = nullptr;
    int32_t bank_ = 0, pitch_ = 0, yaw_ = 0;
    int32_t glow_[2] = {-1, -1};
    int32_t power_ = -1;
};

TEST_F(FlyDriveTest, ScriptedFlights) {
    struct Case {
        const char* name;
        int32_t height;          // above the ground at the start
        std::vector<FlyPhase> script;
        int32_t minRise, maxRise;      // change of height
        int32_t minTravel, maxTravel;  // along z
        double minTurn, maxTurn;       // heading change, degrees
    } cases[] = {
        // Lift cancels gravity: a hovering craft stays where it is.
        {"hovering", 20000, {{false, false, false, 0, 200}}, -2000, 2000, -100, 100, -0.5, 0.5},
        {"climbing", 20000, {{false, true, false, 0, 100}}, 15000, 40000, -100, 100, -0.5, 0.5},
        {"descending", 60000, {{false, false, true, 0, 100}}, -40000, -8000, -100, 100, -0.5, 0.5},
        // Thrust along the nose carries it forward.
        {"forward", 20000, {{true, false, false, 0, 200}}, -5000, 5000, 50000, 500000, -0.5, 0.5},
        // A banked craft turns its heading.
        // A bank to the right (the axis up) turns the nose to the right (toward +x), and the other way.
        {"banking right", 40000, {{true, false, false, 3000, 200}}, -40000, 40000, 10000, 400000, 5.0, 180.0},
        {"banking left", 40000, {{true, false, false, -3000, 200}}, -40000, 40000, 10000, 400000, -180.0, -5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Craft(c.height);
        const int32_t y0 = con_->pos[1], z0 = con_->pos[2];
        const double h0 = Heading(con_);
        Run(c.script);
        EXPECT_GE(con_->pos[1] - y0, c.minRise);
        EXPECT_LE(con_->pos[1] - y0, c.maxRise);
        EXPECT_GE(con_->pos[2] - z0, c.minTravel);
        EXPECT_LE(con_->pos[2] - z0, c.maxTravel);
        EXPECT_GE(Heading(con_) - h0, c.minTurn);
        EXPECT_LE(Heading(con_) - h0, c.maxTurn);
    }
}

// On the ground the rotor spins down; ascend then spins it up to BasePower first, without lift, and only
// then does the craft rise.
TEST_F(FlyDriveTest, PowerSpinsUpBeforeTheCraftRises) {
    Craft(0);
    Run({{false, false, false, 0, 300}});
    ASSERT_EQ(d_.landed, 1);
    EXPECT_GE(d_.contacts, 4);
    EXPECT_EQ(d_.power, 0);
    const int32_t y0 = con_->pos[1];
    Run({{false, true, false, 0, 99}});
    EXPECT_EQ(con_->pos[1], y0);
    EXPECT_EQ(d_.power, 99);
    Run({{false, true, false, 0, 60}});
    EXPECT_EQ(d_.power, d_.basePower);
    EXPECT_GT(con_->pos[1], y0 + 5000);
    EXPECT_EQ(d_.landed, 0);
}

TEST_F(FlyDriveTest, LandsOnFourPointsAndGlowsWithThrustAndLift) {
    Craft(3000);
    Run({{false, false, true, 0, 40}, {false, false, false, 0, 100}});
    EXPECT_EQ(d_.landed, 1);
    EXPECT_EQ(d_.contacts, 4);
    EXPECT_NEAR(Clearance(), 0, 200);
    EXPECT_EQ(d_.velocity[0], 0);
    EXPECT_EQ(d_.velocity[2], 0);
    EXPECT_EQ(glow_[0], 0);  // no thrust
    Craft(20000);
    Run({{true, false, false, 0, 20}});
    EXPECT_GT(glow_[0], 0);
    EXPECT_GT(glow_[1], 0);
}

// Above MaxHeight gravity pulls twice: the craft sinks even with full lift.
TEST_F(FlyDriveTest, AboveMaxHeightTheCraftSinks) {
    Craft(20000);
    d_.maxHeight = con_->pos[1] - 1000;
    const int32_t y0 = con_->pos[1];
    Run({{false, false, false, 0, 100}});
    EXPECT_LT(con_->pos[1], y0 - 5000);
}

// Water counts as ground at its surface and pushes the craft up by 4096 a tick.
TEST_F(FlyDriveTest, WaterPushesTheCraftUp) {
    Craft(100);
    const int32_t surface = con_->pos[1] - drivetest::kBelow + 2000;
    for (int32_t& w : WaterLevel) w = surface / 8;
    Run({{false, false, true, 0, 1}});
    EXPECT_EQ(d_.surfaceKind, 4);
    EXPECT_EQ(d_.nearGround, 1);
    EXPECT_GE(d_.contacts, 1);
    Run({{false, false, true, 0, 20}});
    EXPECT_GT(con_->pos[1] - drivetest::kBelow, surface - 1500);
}

// A touch at airspeed 256 or more is a crash: the craft bounces, the strength (airspeed - 255) / 32 is
// recorded (saturating in its byte) with the direction of the point that struck.
TEST_F(FlyDriveTest, ACrashAtSpeedRecordsItsStrengthAndDirection) {
    struct Case {
        int32_t airspeed;
        int strength;
    } cases[] = {{200, 0}, {1000, (1000 - 255) >> 5}, {9000, 255}, {60000, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.airspeed);
        Craft(-500);  // the lower points 500 in the ground
        d_.airspeed = c.airspeed;
        const int32_t vy = d_.velocity[1];
        ControlInput in{};
        FlyDrive_update(&d_, 0, 0, 0, &bank_, &pitch_, &yaw_, nullptr, 0, &in, 0);
        EXPECT_EQ(FlyDrive_crashStrength(&d_), c.strength);
        EXPECT_EQ(d_.crashDamage[0], 0);
        EXPECT_EQ(d_.crashDamage[2], 0);
        if (c.strength) {
            EXPECT_GT(d_.velocity[1], vy + 20000);
            const double len = std::sqrt(double(d_.crashDir[0]) * d_.crashDir[0] +
                                         double(d_.crashDir[1]) * d_.crashDir[1] +
                                         double(d_.crashDir[2]) * d_.crashDir[2]);
            EXPECT_NEAR(len, 32768, 40);
            EXPECT_LT(d_.crashDir[1], 0);  // a lower point struck
            EXPECT_EQ(d_.crashFlag, 0);
        }
    }
}

// A craft on its side or upside down gets no lift, a steeply banked one at most four times gravity (the
// quotient by its up axis's height would explode).
TEST_F(FlyDriveTest, ACraftOnItsSideGetsNoLift) {
    for (int32_t upY : {0, 1, -32768}) {
        SCOPED_TRACE(upY);
        Craft(100000);
        std::memset(con_->orient, 0, sizeof con_->orient);
        con_->orient[8] = 32768;  // nose along z
        if (upY == -32768) {
            con_->orient[0] = -32768;
            con_->orient[4] = -32768;
        } else {
            con_->orient[1] = -32768;  // right row down, up row along x
            con_->orient[3] = 32768;
            con_->orient[4] = upY;
        }
        ControlInput in{};
        FlyDrive_update(&d_, 0, 0, 0, &bank_, &pitch_, &yaw_, &rec_, 0, &in, 0);
        EXPECT_LE(d_.velocity[1], 0);
        EXPECT_LE(std::abs(d_.velocity[0]), upY == 1 ? 4 * 700 : 0);
    }
}

// The player's terrain following holds the height the keys last left (50000 at first).
TEST_F(FlyDriveTest, TerrainFollowingHoldsItsHeight) {
    auto_terrain_following = 1;
    Craft(20000);
    PlayerUnit = con_;
    d_.climbState = kClimbNormal;
    Run({{false, false, false, 0, 400}});
    EXPECT_GE(FlyDrive_heightAboveGround(&d_), 45000);
    EXPECT_LE(FlyDrive_heightAboveGround(&d_), 65000);
    Run({{true, false, false, 0, 300}});
    EXPECT_GE(FlyDrive_heightAboveGround(&d_), 40000);
    EXPECT_LE(FlyDrive_heightAboveGround(&d_), 70000);
}

TEST_F(FlyDriveTest, AZeroLimitIsRefusedNamingItsRule) {
    kvtest::FatalCatcher fatal;
    try {
        Craft(0, "flat");
        FAIL() << "a zero pitch limit was taken";
    } catch (const kvtest::FatalExit& e) {
        EXPECT_NE(std::string(e.what()).find("flat_PitchConstraint"), std::string::npos) << e.what();
    }
}

// The AI: to the aim point at cruising height (climbing back when it falls far below, settling once
// there), and to its target at fighting height up to the weapon's distance, on target inside the window.
TEST_F(FlyDriveTest, TheAIClimbsToItsHeightAndApproachesItsTarget) {
    Craft(5000);
    d_.climbState = kClimbNormal;
    d_.highestGround = GroundAt(con_->pos[0], con_->pos[2]);
    d_.groundHeight = d_.highestGround;
    rec_.aimPointSet = 1;
    rec_.aimPoint[0] = con_->pos[0];
    rec_.aimPoint[1] = d_.groundHeight;
    rec_.aimPoint[2] = con_->pos[2] + 200000;
    ControlInput in{};
    FlyDrive_steerAI(&d_, &in, &bank_, &pitch_, &rec_, 0, &rec_.detect, 50000);
    EXPECT_EQ(d_.climbState, kClimbBack);  // far below its cruising height
    EXPECT_TRUE(InputKeyDown(in, kInputAscend));
    EXPECT_EQ(d_.aiDest[1], d_.groundHeight + 30000);
    for (int n = 0; n < 400 && d_.climbState == kClimbBack; ++n) {
        ControlInput ai{};
        FlyDrive_steerAI(&d_, &ai, &bank_, &pitch_, &rec_, 0, &rec_.detect, 50000);
        Step(ai);
    }
    EXPECT_EQ(d_.climbState, kClimbSettle);
    EXPECT_GE(FlyDrive_heightAboveGround(&d_), 30000 - 3000);
    ControlInput fly{};
    FlyDrive_steerAI(&d_, &fly, &bank_, &pitch_, &rec_, 0, &rec_.detect, 50000);
    EXPECT_TRUE(InputKeyDown(fly, kInputThrust1));  // the aim point lies ahead, far

    // A target straight ahead: approach while farther than the weapon's distance; on target.
    construct* foe = Hull("heli", con_->pos[0], con_->pos[2] + 100000);
    foe->sphere.radius = 4000;
    foe->pos[1] = con_->pos[1];
    std::memset(con_->orient, 0, sizeof con_->orient);
    con_->orient[0] = con_->orient[4] = con_->orient[8] = 32768;
    rec_.aimPointSet = 0;
    rec_.target = foe;
    rec_.detect = ThreatEntry{};
    rec_.detect.distance = 100000;
    std::memcpy(rec_.detect.pos, foe->pos, sizeof foe->pos);
    rec_.detect.dir[2] = 32768;
    d_.thrust = 0;
    ControlInput attack{};
    FlyDrive_steerAI(&d_, &attack, &bank_, &pitch_, &rec_, 0, &rec_.detect, 50000);
    EXPECT_TRUE(InputKeyDown(attack, kInputThrust1));  // (100000 - 50000) >> 6 wanted
    EXPECT_EQ(d_.onTarget, 1);
    rec_.detect.distance = 40000;
    ControlInput near{};
    FlyDrive_steerAI(&d_, &near, &bank_, &pitch_, &rec_, 0, &rec_.detect, 50000);
    EXPECT_TRUE(InputKeyDown(near, kInputThrust2));  // close enough: no thrust wanted
    // Right over the target the window has no width: no division by the zero distance.
    rec_.detect.distance = 0;
    ControlInput over{};
    FlyDrive_steerAI(&d_, &over, &bank_, &pitch_, &rec_, 0, &rec_.detect, 50000);
    EXPECT_EQ(d_.onTarget, 0);
    rec_.target = nullptr;
}

// The AI flies to an aim point and arrives there within 12 seconds, whichever way the point lies from the
// nose: thrust only speeds the craft up, so the AI pushes toward the point and stops pushing once it would
// coast there. (Pushed on whatever the nose pointed at until near, the craft flew past the point and
// circled it, here for up to 39 seconds; the demo's large helicopter never arrived.)
TEST_F(FlyDriveTest, TheAIArrivesAtItsAimPointWhereverItLies) {
    struct Case {
        const char* name;
        double dx, dz;  // the aim point from the craft, tiles (the nose points along +z)
    } cases[] = {{"ahead", 0.0, 2.5}, {"beside", 2.5, 0.0}, {"behind", 0.0, -2.5}, {"behind aside", -2.0, -2.0}};
    for (const Case& c : cases) {
        Craft(30000);
        d_.climbState = kClimbNormal;
        d_.highestGround = d_.groundHeight = GroundAt(con_->pos[0], con_->pos[2]);
        rec_ = UnitShare{};
        rec_.aimPointSet = 1;
        rec_.aimPoint[0] = con_->pos[0] + int32_t(c.dx * 65536);
        rec_.aimPoint[1] = d_.groundHeight;
        rec_.aimPoint[2] = con_->pos[2] + int32_t(c.dz * 65536);
        for (int ticks = 0; ticks < 1200 && rec_.aimPointSet; ++ticks) {
            ControlInput ai{};
            FlyDrive_steerAI(&d_, &ai, &bank_, &pitch_, &rec_, 0, &rec_.detect, 50000);
            Step(ai);
        }
        const double left = std::hypot(double(con_->pos[0] - rec_.aimPoint[0]), double(con_->pos[2] - rec_.aimPoint[2]));
        EXPECT_EQ(rec_.aimPointSet, 0) << c.name << ": still " << left / 65536.0 << " tiles away";
    }
}

// Attacking, the AI is on target while its nose points within the target's own size seen from the craft
// (radius / distance), near and far, beside and below the nose alike.
TEST_F(FlyDriveTest, TheAttackIsOnTargetWhileTheNosePointsWithinTheTargetsSize) {
    struct Case {
        int32_t distance;
        double aside, below;  // the target off the nose, in units of its angular radius
        int onTarget;
    } cases[] = {{40000, 0.5, 0.0, 1},  {40000, 1.5, 0.0, 0},  {100000, 0.5, 0.0, 1}, {100000, 0.0, 0.5, 1},
                 {100000, 0.0, 1.5, 0}, {240000, 0.7, 0.0, 1}, {240000, 0.7, 0.7, 1}, {240000, 1.5, 0.0, 0},
                 {240000, 0.0, -1.5, 0}};
    for (const Case& c : cases) {
        Craft(30000);
        d_.climbState = kClimbNormal;
        std::memset(con_->orient, 0, sizeof con_->orient);
        con_->orient[0] = con_->orient[4] = con_->orient[8] = 32768;
        construct* foe = Hull("heli", con_->pos[0], con_->pos[2]);
        foe->sphere.radius = 4000;
        const double a = 4000.0 / c.distance;  // the target's angular radius
        foe->pos[0] = con_->pos[0] + int32_t(c.distance * std::tan(c.aside * a));
        foe->pos[1] = con_->pos[1] - int32_t(c.distance * std::tan(c.below * a));
        foe->pos[2] = con_->pos[2] + c.distance;
        rec_ = UnitShare{};
        rec_.target = foe;
        rec_.detect.distance = c.distance;
        std::memcpy(rec_.detect.pos, foe->pos, sizeof foe->pos);
        rec_.detect.dir[2] = 32768;
        ControlInput in{};
        FlyDrive_steerAI(&d_, &in, &bank_, &pitch_, &rec_, 0, &rec_.detect, 60000);
        EXPECT_EQ(d_.onTarget, c.onTarget) << c.distance << " aside " << c.aside << " below " << c.below;
        rec_.target = nullptr;
    }
}

// Attacking, the AI pushes toward its target only while the nose points near it and the craft would not
// coast past its weapon's distance anyway (pushed until there, it flew on over the target).
TEST_F(FlyDriveTest, TheAttackPushesOnlyTowardTheTargetAndShortOfTheWeaponsDistance) {
    struct Case {
        const char* name;
        double dx, dz;       // the target from the craft, tiles (the nose points along +z)
        int32_t velocityZ;   // the craft's speed along its nose
        bool push;
    } cases[] = {{"ahead, standing", 0.0, 3.0, 0, true},
                 {"ahead, coasting there", 0.0, 3.0, 250000, false},
                 {"beside", 3.0, 0.3, 0, false},
                 {"behind", 0.0, -3.0, 0, false}};
    for (const Case& c : cases) {
        Craft(30000);
        d_.climbState = kClimbNormal;
        std::memset(con_->orient, 0, sizeof con_->orient);
        con_->orient[0] = con_->orient[4] = con_->orient[8] = 32768;
        d_.velocity[0] = d_.velocity[1] = 0;
        d_.velocity[2] = c.velocityZ;
        d_.thrust = 0;
        construct* foe = Hull("heli", con_->pos[0] + int32_t(c.dx * 65536), con_->pos[2] + int32_t(c.dz * 65536));
        foe->sphere.radius = 4000;
        foe->pos[1] = con_->pos[1];
        rec_ = UnitShare{};
        rec_.target = foe;
        rec_.detect.distance = int32_t(std::hypot(c.dx, c.dz) * 65536);
        std::memcpy(rec_.detect.pos, foe->pos, sizeof foe->pos);
        ControlInput in{};
        FlyDrive_steerAI(&d_, &in, &bank_, &pitch_, &rec_, 0, &rec_.detect, 60000);
        EXPECT_EQ(InputKeyDown(in, kInputThrust1), c.push) << c.name;
        rec_.target = nullptr;
    }
}

// Stealth: the engine runs down, the craft sinks to the ground and its engine stops there.
TEST_F(FlyDriveTest, StealthRunsTheEngineDownAndLandsTheCraft) {
    Craft(6000);
    FlyDrive_setMode(&d_, 1);
    EXPECT_EQ(d_.recentreBank, 1);
    Run({{true, true, false, 0, 400}});
    EXPECT_EQ(d_.g.engineOff, 1);
    EXPECT_EQ(power_, 0);
    EXPECT_EQ(d_.landed, 1);
    FlyDrive_setMode(&d_, 0);
    Run({{false, false, false, 0, 200}});
    EXPECT_EQ(d_.g.engineOff, 0);
    EXPECT_EQ(power_, 100);
}

// The copy and the saved form carry the flight; a damaged form is refused.
TEST_F(FlyDriveTest, CopyAndSavedFormCarryTheFlight) {
    Craft(20000, "heli", 1);
    Run({{true, true, false, 2000, 50}});
    std::vector<uint8_t> form(kFlyDriveSavedSize);
    FlyDrive_putSaved(&d_, form.data());
    EXPECT_EQ(FlyDrive_checkSaved(form.data()), nullptr);
    FlyDrive other{};
    other.g.con = con_;
    FlyDrive held = other;
    FlyDrive_getSaved(&held, form.data());
    FlyDrive_copy(&other, &held);
    EXPECT_EQ(std::memcmp(other.velocity, d_.velocity, sizeof d_.velocity), 0);
    EXPECT_EQ(other.thrust, d_.thrust);
    EXPECT_EQ(other.power, d_.power);
    EXPECT_EQ(other.kind, 1);
    EXPECT_EQ(other.climbState, d_.climbState);
    std::vector<uint8_t> again(kFlyDriveSavedSize);
    FlyDrive_putSaved(&other, again.data());
    // The crash record and the on-target byte are not part of the copy; the rest is the same.
    FlyDrive_putSaved(&d_, form.data());
    EXPECT_EQ(FlyDrive_checkSaved(again.data()), nullptr);

    struct Bad {
        size_t at;
        int32_t value;
        const char* why;
    } bad[] = {
        {kFlyDriveSavedEnginePower, 0x7fc00000, "the engine power is outside 0..100"},
        {kFlyDriveSavedPitchLimits, 0, "a pitch or bank limit of the flight drive is 0"},
        {4, 2, "a flight drive flag is neither 0 nor 1"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.why);
        std::vector<uint8_t> damaged = form;
        for (int i = 0; i < 4; ++i) damaged[b.at + i] = uint8_t(uint32_t(b.value) >> (8 * i));
        ASSERT_NE(FlyDrive_checkSaved(damaged.data()), nullptr);
        EXPECT_STREQ(FlyDrive_checkSaved(damaged.data()), b.why);
    }
    FlyDrive_release(&other);
}

}  // namespace
