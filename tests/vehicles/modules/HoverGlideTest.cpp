// The hover glide drive on hand-made terrain: the cushion's lift by depth and power (the deepest point
// held to the table's last entry), scripted control records (floating at the cushion, settling without
// power, lifting off again, gliding forward), the nose dropping off the cushion above speed 400, the
// damping of the air and of the ground, the refused geometries, rules and tables, the AI's glide, and the
// copy and saved form.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "host/Fs.h"
#include "support/Fatal.h"
#include "support/TempDir.h"
#include "tools/datakit/Bytes.h"
#include "vehicles/modules/GroundDriveFixtures.h"
#include "vehicles/modules/HoverGlide.h"
#include "vehicles/modules/ModuleSaved.h"
#include "world/Geom.h"
#include "world/Terrain.h"
#include "world/WorldFile.h"

namespace {

using drivetest::DriveScene;

// "viper" as the demo's glider (with damping factors that binary fractions hold exactly); "zeroh", "zerop" and "negh" with a cushion the lift cannot divide by.
constexpr const char* kGlideRules =
    "viper_AccessType AMPHI; viper_MaxThrust 1500; viper_acceleration 40; viper_CushionThrust 800;"
    "viper_CushionHeight 4000; viper_SpeedDamp_y 0.875; viper_SpeedDamp_xz 0.984375; viper_SpeedDamp_ground 0.875;"
    "viper_BasePower 100; viper_TurnRate 420; viper_PitchConstraint -2500 2500; viper_RollConstraint -2500 2500;"
    "viper_SpeedConstraint 0 3000;"
    "zeroh_AccessType AMPHI; zeroh_MaxThrust 1500; zeroh_acceleration 40; zeroh_CushionThrust 800;"
    "zeroh_CushionHeight 0; zeroh_SpeedDamp_y 0.9; zeroh_SpeedDamp_xz 0.985; zeroh_SpeedDamp_ground 0.9;"
    "zeroh_BasePower 100; zeroh_TurnRate 420; zeroh_PitchConstraint -2500 2500; zeroh_RollConstraint -2500 2500;"
    "zeroh_SpeedConstraint 0 3000;"
    "zerop_AccessType AMPHI; zerop_MaxThrust 1500; zerop_acceleration 40; zerop_CushionThrust 800;"
    "zerop_CushionHeight 4000; zerop_SpeedDamp_y 0.9; zerop_SpeedDamp_xz 0.985; zerop_SpeedDamp_ground 0.9;"
    "zerop_BasePower 0; zerop_TurnRate 420; zerop_PitchConstraint -2500 2500; zerop_RollConstraint -2500 2500;"
    "zerop_SpeedConstraint 0 3000;"
    "negh_AccessType AMPHI; negh_MaxThrust 1500; negh_acceleration 40; negh_CushionThrust 800;"
    "negh_CushionHeight -4000; negh_SpeedDamp_y 0.9; negh_SpeedDamp_xz 0.985; negh_SpeedDamp_ground 0.9;"
    "negh_BasePower 100; negh_TurnRate 420; negh_PitchConstraint -2500 2500; negh_RollConstraint -2500 2500;"
    "negh_SpeedConstraint 0 3000;";

// Keys and the bank axis held for a number of ticks.
struct GlidePhase {
    bool thrust, brake, ascend, descend;
    int16_t bankAxis;
    int ticks;
};

class HoverGlideTest : public DriveScene {
protected:
    HoverGlideTest() {
        Rules(kGlideRules);
        for (int32_t& w : WaterLevel) w = kNoWaterLevel;
        old_ = std::filesystem::current_path().string();
        host::SetWorkingDirectory(dir_.path().c_str());
        std::snprintf(savedRoot_, sizeof savedRoot_, "%s", ANIMTABLESROOT);
        std::snprintf(ANIMTABLESROOT, sizeof ANIMTABLESROOT, "AnimTables");
        // The lift grows with the depth: entry i is i.
        std::vector<uint8_t> table(kCushionTableSize);
        for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i);
        EXPECT_TRUE(datakit::WriteFile("AnimTables/Viper/cushion", table));
        host::FlushDirectoryCache();
    }
    ~HoverGlideTest() override {
        PlayerUnit = nullptr;
        for (int32_t& w : WaterLevel) w = kNoWaterLevel;
        std::snprintf(ANIMTABLESROOT, sizeof ANIMTABLESROOT, "%s", savedRoot_);
        host::SetWorkingDirectory(old_.c_str());
        host::FlushDirectoryCache();
    }

    // A glider whose collision patch and cushion patch are the four lower box corners, its lowest points
    // `clearance` above the ground; with one patch only when asked.
    construct* Glider(int32_t clearance, const char* name = "viper", int patches = 2) {
        con_ = Hull(name, 4 * 65536, 4 * 65536);
        auto* g = static_cast<Geom*>(qzAlloc(int(sizeof(Geom)), "geom"));
        std::memset(g, 0, sizeof *g);
        g->points = static_cast<GeomPoint*>(qzAlloc(4 * int(sizeof(GeomPoint)), "geom pt list"));
        std::memset(g->points, 0, 4 * sizeof(GeomPoint));
        g->patches = static_cast<GeomPatch*>(qzAlloc(2 * int(sizeof(GeomPatch)), "patch list"));
        std::memset(g->patches, 0, 2 * sizeof(GeomPatch));
        g->patchCount = patches;
        const int corners[4] = {0, 3, 4, 7};
        for (int i = 0; i < 4; ++i) std::memcpy(g->points[i].pos, con_->box.corners[corners[i]], sizeof g->points[i].pos);
        for (int p = 0; p < patches; ++p) {
            g->patches[p].points = static_cast<GeomPoint**>(qzAlloc(4 * int(sizeof(GeomPoint*)), "patch points"));
            g->patches[p].pointCount = 4;
            for (int i = 0; i < 4; ++i) g->patches[p].points[i] = &g->points[i];
        }
        for (Geom*& slot : con_->lod) slot = g;
        con_->pos[1] += clearance;
        bank_ = pitch_ = yaw_ = 0;
        return con_;
    }
    void Init() {
        std::memset(&d_, 0, sizeof d_);
        HoverGlide_init(&d_, con_, &glow_[0], nullptr, nullptr, nullptr, &glow_[1], nullptr, &power_);
    }
    // The craft's lowest points above the ground.
    int32_t Clearance() const { return con_->pos[1] - drivetest::kBelow - GroundAt(con_->pos[0], con_->pos[2]); }

    void Step(ControlInput& in, int k = 0) {
        const int32_t before[3] = {con_->pos[0], con_->pos[1], con_->pos[2]};
        HoverGlide_update(&d_, in.axes[kAxisTorsoYaw], in.axes[kAxisTorsoPitch], in.axes[kAxisChassis], &bank_,
                          &pitch_, &yaw_, &rec_, k, &in, 0);
        for (int i = 0; i < 3; ++i) rec_.velocity[i] = (con_->pos[i] - before[i]) >> k;
    }
    void Run(const std::vector<GlidePhase>& phases, int k = 0) {
        for (const GlidePhase& p : phases)
            for (int n = 0; n < p.ticks >> k; ++n) {
                ControlInput in{};
                SetInputKey(&in, kInputThrust1, p.thrust);
                SetInputKey(&in, kInputThrust2, p.brake);
                SetInputKey(&in, kInputAscend, p.ascend);
                SetInputKey(&in, kInputDescend, p.descend);
                in.axes[kAxisTorsoYaw] = p.bankAxis;
                Step(in, k);
            }
    }

    kvtest::TempDir dir_;
    std::string old_;
    char savedRoot_[sizeof ANIMTABLESROOT] = {};
    HoverGlide d_{};
    construct* con_ = nullptr;
    int32_t bank_ = 0, pitch_ = 0, yaw_ = 0;
    int32_t glow_[2] = {-1, -1};
    int32_t power_ = -1;
};

// One update: each point within the cushion height lifts by the table's entry for its depth times the
// cushion thrust and the power's share; a point below the ground deeper than the cushion height takes the
// last entry.
TEST_F(HoverGlideTest, TheCushionLiftsByDepthAndPower) {
    const struct {
        const char* name;
        int32_t clearance;
        int32_t power;
        int32_t contacts;
        int32_t lift;  // entry x 800 x (power x 256 / 100) >> 16
    } cases[] = {
        {"above the cushion", 4500, 100, 0, 0},
        {"at half its height", 2000, 100, 4, (127 * 800 * 256) >> 16},
        {"at half its height, half power", 2000, 50, 4, (127 * 800 * 128) >> 16},
        {"no power", 2000, 0, 4, 0},
        {"deeper than the cushion: the last entry", -6000, 100, 4, (255 * 800 * 256) >> 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Glider(c.clearance);
        Init();
        d_.cushionPower = c.power;
        ControlInput in{};
        Step(in);
        EXPECT_EQ(d_.cushionContacts, c.contacts);
        EXPECT_EQ(d_.lastLift, c.lift);
    }
}

TEST_F(HoverGlideTest, ScriptedGlides) {
    struct Case {
        const char* name;
        int32_t clearance;                 // at the start
        std::vector<GlidePhase> script;
        int32_t minClearance, maxClearance;  // at the end
        int32_t minTravel, maxTravel;        // along z
        int32_t power;                       // the cushion power at the end
        int32_t landed;
    } cases[] = {
        // On the ground at full power it rises to where the lift carries its weight: entry 128 of the
        // table, about half the cushion height.
        {"floats at its cushion", 0, {{false, false, false, false, 0, 300}}, 1700, 2300, -200, 200, 100, 0},
        {"falls onto its cushion", 8000, {{false, false, false, false, 0, 400}}, 1700, 2300, -200, 200, 100, 0},
        // Without power the cushion gives nothing: it settles on its collision points and lands.
        {"settles without power", 2000, {{false, false, false, true, 0, 300}}, -100, 200, -200, 200, 0, 1},
        // Ascend ramps the power back (one a tick) and the craft rises onto its cushion again.
        {"lifts off again", 2000,
         {{false, false, false, true, 0, 300}, {false, false, true, false, 0, 100}, {false, false, false, false, 0, 200}},
         1700, 2300, -200, 200, 100, 0},
        // Thrust along the nose carries it forward on its cushion; the brake takes the thrust back.
        {"glides forward", 2000, {{true, false, false, false, 0, 200}}, 1000, 3000, 30000, 400000, 100, 0},
        {"brakes", 2000, {{true, false, false, false, 0, 100}, {false, true, false, false, 0, 300}}, 1000, 3000,
         20000, 400000, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Glider(c.clearance);
        Init();
        const int32_t z0 = con_->pos[2];
        Run(c.script);
        EXPECT_GE(Clearance(), c.minClearance);
        EXPECT_LE(Clearance(), c.maxClearance);
        EXPECT_GE(con_->pos[2] - z0, c.minTravel);
        EXPECT_LE(con_->pos[2] - z0, c.maxTravel);
        EXPECT_EQ(d_.cushionPower, c.power);
        EXPECT_EQ(d_.fly.landed, c.landed);
    }
    // The brake has taken all the thrust back, and the craft has slowed.
    EXPECT_EQ(d_.fly.thrust, 0);
    EXPECT_LT(std::abs(rec_.velocity[2]), 60);
}

// At every busy level the craft floats on its cushion, clear of the ground: the lift is a per-tick push
// as gravity is (a lift taken once per update would leave it on its hull from level 1 on).
TEST_F(HoverGlideTest, ItFloatsAtTheSameHeightAtEveryBusyLevel) {
    for (int k : {0, 1, 3}) {
        SCOPED_TRACE(k);
        Glider(0);
        Init();
        Run({{false, false, false, false, 0, 800}}, k);
        // (the whole gravity of an update comes before its damping ticks: a longer update settles a little
        // higher in the cushion)
        EXPECT_GE(Clearance(), 1500);
        EXPECT_LE(Clearance(), 3800);
        EXPECT_EQ(d_.cushionContacts, 4);
        EXPECT_EQ(d_.fly.contacts, 0);
    }
}

// Off its cushion and faster than 400 the nose drops; slower it stays level.
TEST_F(HoverGlideTest, TheNoseDropsOffTheCushionAboveSpeed400) {
    for (const int32_t speed : {300, 480}) {
        SCOPED_TRACE(speed);
        Glider(60000);
        Init();
        d_.fly.velocity[2] = speed * 256;
        rec_.velocity[2] = speed;
        Run({{false, false, false, false, 0, 6}});
        if (speed > kCushionNoseDropSpeed)
            EXPECT_LT(con_->orient[7], -200);  // the forward row points down
        else
            EXPECT_NEAR(con_->orient[7], 0, 20);
    }
}

// One update's damping: in the air gravity (1600 a tick) then the air's factors once a tick; on the ground
// (touching, slow, not lifting) the sink and the ground's factor once, then both factors a tick.
TEST_F(HoverGlideTest, DampingInTheAirAndOnTheGround) {
    const struct {
        const char* name;
        int32_t clearance;
        int k;
        int32_t vx, vy;
        int32_t wantX, wantY;
    } cases[] = {
        {"air", 60000, 0, 10000, 0, 9843, -1400},
        {"air at busy level 1", 60000, 1, 10000, 0, 9689, -2450},
        {"ground", 0, 0, 1000, 0, 861, -5600},
        {"ground at busy level 1", 0, 1, 1000, 0, 741, -5600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Glider(c.clearance);
        Init();
        d_.cushionPower = 0;  // no lift
        d_.fly.velocity[0] = c.vx;
        d_.fly.velocity[1] = c.vy;
        // A zero push keeps a craft on the ground from counting as landed (which would hold it still).
        const int32_t none[3] = {0, 0, 0};
        HoverGlide_push(&d_, none);
        ControlInput in{};
        Step(in, c.k);
        EXPECT_EQ(d_.fly.velocity[0], c.wantX);
        EXPECT_EQ(d_.fly.velocity[1], c.wantY);
    }
}

TEST_F(HoverGlideTest, GeometriesRulesAndTablesItCannotGlideWithAreRefused) {
    kvtest::FatalCatcher fatal;
    std::vector<uint8_t> shorter(kCushionTableSize - 1, 7);
    const struct {
        const char* name;
        const char* unit;
        int patches;
        bool shortTable;
        const char* message;
    } cases[] = {
        {"one patch", "viper", 1, false,
         "Error(HoverGlide_init): HoverGlide wants 2 patches, [0] for collision, [1] for cushion"},
        {"zero cushion height", "zeroh", 2, false,
         "Error(HoverGlide_init): Rule 'zeroh_CushionHeight' is 0; the cushion's lift divides by it, it must be above 0"},
        {"negative cushion height", "negh", 2, false,
         "Error(HoverGlide_init): Rule 'negh_CushionHeight' is -4000; the cushion's lift divides by it, it must be above 0"},
        {"zero base power", "zerop", 2, false,
         "Error(HoverGlide_init): Rule 'zerop_BasePower' is 0; the cushion's lift divides by it, it must be above 0"},
        {"short table", "viper", 2, true, "Error(LoadAnimTable): File AnimTables\\Viper\\cushion holds 255 bytes, not 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shortTable) {
            ASSERT_TRUE(datakit::WriteFile("AnimTables/Viper/cushion", shorter));
            host::FlushDirectoryCache();
        }
        Glider(2000, c.unit, c.patches);
        EXPECT_EQ(FatalText([&] { Init(); }), c.message);
        HoverGlide_release(&d_);
    }
}

// The AI glides to its aim point with thrust and without leaning while its cushion is not full; it never
// presses ascend or descend.
TEST_F(HoverGlideTest, TheAIGlidesToItsAimPoint) {
    Glider(2000);
    Init();
    rec_.aimPointSet = 1;
    rec_.aimPoint[0] = con_->pos[0] + 150000;
    rec_.aimPoint[1] = con_->pos[1];
    rec_.aimPoint[2] = con_->pos[2] + 150000;
    ControlInput in{};
    HoverGlide_steerAI(&d_, &in, &bank_, &pitch_, &rec_, 0, nullptr, 0);
    EXPECT_TRUE(InputKeyDown(in, kInputThrust1));
    EXPECT_FALSE(InputKeyDown(in, kInputAscend));
    EXPECT_FALSE(InputKeyDown(in, kInputDescend));
    EXPECT_NE(d_.fly.aiBank, 0);  // the point lies to the right
    EXPECT_EQ(std::memcmp(d_.fly.aiDest, rec_.aimPoint, sizeof d_.fly.aiDest), 0);  // the point itself
    d_.cushionPower = 40;
    HoverGlide_steerAI(&d_, &in, &bank_, &pitch_, &rec_, 0, nullptr, 0);
    EXPECT_EQ(d_.fly.aiBank, 0);
    EXPECT_EQ(d_.fly.aiPitch, 0);
}

TEST_F(HoverGlideTest, CopyAndSavedFormCarryTheGlide) {
    Glider(2000);
    Init();
    Run({{true, false, false, true, 0, 30}});
    d_.fly.velocity[0] = 777;
    ASSERT_EQ(d_.powerRate, -1);
    std::vector<uint8_t> form(kHoverGlideSavedSize);
    HoverGlide_putSaved(&d_, form.data());
    EXPECT_EQ(HoverGlide_checkSaved(form.data()), nullptr);
    HoverGlide back{};
    HoverGlide_getSaved(&back, form.data());
    EXPECT_EQ(back.fly.g.con, nullptr);  // pointers stay the taker's own
    EXPECT_EQ(back.fly.velocity[0], 777);
    EXPECT_EQ(back.cushionPower, d_.cushionPower);
    EXPECT_EQ(back.powerRate, -1);
    EXPECT_EQ(back.cushionHeight, 4000);
    EXPECT_EQ(back.speedDampXZ, 0.984375f);
    EXPECT_EQ(back.blockedMask, d_.blockedMask);  // derived again
    std::vector<uint8_t> again(kHoverGlideSavedSize);
    HoverGlide_putSaved(&back, again.data());
    EXPECT_EQ(again, form);
    // The copy takes the glide over and keeps its own table and construct.
    HoverGlide other = d_;
    other.cushionPower = 3;
    other.cushion[9] = 99;
    HoverGlide_copy(&other, &back);
    EXPECT_EQ(other.cushionPower, d_.cushionPower);
    EXPECT_EQ(other.cushion[9], 99);
    EXPECT_EQ(other.fly.g.con, con_);

    const auto word = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> bad = form;
        for (int k = 0; k < 4; ++k) bad[at + size_t(k)] = uint8_t(v >> (8 * k));
        return HoverGlide_checkSaved(bad.data());
    };
    EXPECT_STREQ(word(kHoverGlideSavedCushionHeight, 0), "the cushion height or its full power is not above 0");
    EXPECT_STREQ(word(kHoverGlideSavedPowerRate, 2), "the cushion power's rate is not -1, 0 or 1");
    EXPECT_STREQ(word(kHoverGlideSavedPowerRate - 8, 101), "the cushion power is outside 0..its full power");
    EXPECT_STREQ(word(kFlyDriveSavedSize, 9), "the access type names no entry");
    EXPECT_NE(word(kFlyDriveSavedPitchLimits, 0), nullptr);  // the flight part is checked as the flight drive's
    HoverGlide_release(&d_);
}

}  // namespace
