// The walking drive on hand-made flat and sloped terrain: scripted control records over a table of speeds
// and slopes checked on the feet's states, the steps, the crouch and the body's height; a stop in mid-step;
// the legs' angles where a leg cannot reach; the step amounts; the ground under a construct and its probes
// on a slope; the refused path tables; the copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/FixMath.h"
#include "host/Fs.h"
#include "support/Fatal.h"
#include "support/TempDir.h"
#include "tools/datakit/Bytes.h"
#include "vehicles/modules/GroundDriveFixtures.h"
#include "vehicles/modules/MechDrive.h"
#include "vehicles/modules/ModuleSaved.h"
#include "world/Geom.h"
#include "world/Terrain.h"

namespace {

using drivetest::DriveScene;

constexpr const char* kMechRules =
    "mech_acceleration 250 400; mech_SpeedConstraint -16000 20000; mech_TurnRate 700; mech_AccessType LAND0;"
    "mech_StepSpeeds 1000 3000 6000 10000 15000; mech_RightFootInit 1300 0 0; mech_LeftFootInit -1300 0 0;"
    "mech_FootHeight 500; mech_Clift -300; mech_Cslam 300; mech_CentreHeight -1400;";
constexpr const char* kPaths[] = {"footxpath", "footypath", "chassypath", "chassrpath", "toepath"};

std::vector<uint8_t> PathTable(int kind) {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        const double v = kind == 0 ? (1 - std::cos(M_PI * x)) / 2 : (kind == 2 ? 0.5 * std::pow(std::sin(2 * M_PI * x), 2) : std::sin(M_PI * x));
        t[size_t(i)] = uint8_t(std::lround(255 * v));
    }
    return t;
}

class MechDriveTest : public DriveScene {
protected:
    MechDriveTest() {
        old_ = std::filesystem::current_path().string();
        host::SetWorkingDirectory(dir_.path().c_str());
        std::snprintf(savedRoot_, sizeof savedRoot_, "%s", ANIMTABLESROOT);
        std::snprintf(ANIMTABLESROOT, sizeof ANIMTABLESROOT, "AnimTables");
        for (int i = 0; i < 5; ++i) datakit::WriteFile(std::string("AnimTables/mech/") + kPaths[i], PathTable(i));
        host::FlushDirectoryCache();
        Rules(kMechRules);
    }
    ~MechDriveTest() override {
        if (d_.g.con) MechDrive_release(&d_);
        for (construct* p : parts_) FreeConstruct(p);
        std::snprintf(ANIMTABLESROOT, sizeof ANIMTABLESROOT, "%s", savedRoot_);
        host::SetWorkingDirectory(old_.c_str());
        host::FlushDirectoryCache();
    }
    // A part whose joint lies at the offset from its parent's (world units).
    construct* Part(int32_t x, int32_t y, int32_t z) {
        construct* p = CreateConstruct(0, 0);
        Geom* g = CreateUnnamedGeom();
        g->parentOffset[0] = x;
        g->parentOffset[1] = y;
        g->parentOffset[2] = z;
        SetConstructGeoms(p, g, g, g, g);
        parts_.push_back(p);
        return p;
    }
    // The walker at (x, z) facing +z: hip 6000 above the body's point, bones of 2700 and 2800.
    void Mech(int32_t x = 4 * 65536, int32_t z = 65536) {
        body_ = Hull("mech", x, z);
        construct* torso = Part(0, 6300, 0);
        construct* chassis = Part(0, -300, 0);
        construct* parts[kMechPartCount] = {torso, chassis, Part(0, -2800, 0), Part(0, -2800, 0),
                                            Part(1300, 0, 0), Part(-1300, 0, 0), Part(0, -2700, 0), Part(0, -2700, 0)};
        std::memset(&d_, 0, sizeof d_);
        MechDrive_init(&d_, body_, parts, &power_, nullptr);
    }
    construct* Foot(int side) { return d_.parts[kMechRightFoot + side]; }

    // One update with the keys (busy level k).
    void Step(bool forward, bool back, int16_t axis = 0, int k = 0) {
        body_->busyLevel = uint8_t(k);
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, forward);
        SetInputKey(&in, kInputThrust2, back);
        in.axes[kAxisChassis] = axis;
        MechDrive_update(&d_, axis, &steer_, &rec_, k, &in);
    }

    kvtest::TempDir dir_;
    std::string old_;
    char savedRoot_[sizeof ANIMTABLESROOT] = {};
    std::vector<construct*> parts_;
    construct* body_ = nullptr;
    MechDrive d_{};
    int32_t power_ = -1;
};

// What a walk did, update by update.
struct Walk {
    int steps[2] = {0, 0};  // steps begun by each foot
    bool bothStepping = false;
    bool nan = false;
    int32_t maxDip = 0;
    int64_t worstHeight = 0;  // largest miss of the body's height against the rule
    int64_t worstFoot = 0;    // largest miss of a standing foot's height against its ground
};

TEST_F(MechDriveTest, WalkingOverATableOfSpeedsAndSlopes) {
    struct Case {
        const char* name;
        bool slope;
        bool forward, back;
        int ticks, k;
        int32_t minDz, maxDz;  // travel along z
        int32_t speed;         // at the end
        int minSteps;          // steps each foot begins at least
    };
    const Case cases[] = {
        // 250 per tick up to 20000 in 80 ticks, then 20000 >> 8 = 78 per tick.
        {"full speed on flat ground", false, true, false, 600, 0, 30000, 50000, 20000, 3},
        {"full speed up the slope", true, true, false, 600, 0, 30000, 50000, 20000, 3},
        // At busy level 2 an update covers four ticks: the same walk in a quarter of the updates.
        {"full speed up the slope at busy level 2", true, true, false, 150, 2, 30000, 50000, 20000, 3},
        // 400 per tick down to -16000 in 40 ticks: 62 per tick backwards.
        {"walking backwards down the slope", true, false, true, 600, 0, -44000, -30000, -16000, 3},
        {"standing", true, false, false, 200, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.slope) Slope();
        else Flat();
        Mech(4 * 65536, 3 * 65536);
        const int32_t z0 = body_->pos[2];
        Walk w;
        int32_t before[2] = {kFootStanding, kFootStanding};
        for (int t = 0; t < c.ticks; ++t) {
            const int32_t feetBefore[2] = {Foot(0)->pos[1], Foot(1)->pos[1]};
            const bool standingBefore = d_.footState[0] == kFootStanding && d_.footState[1] == kFootStanding;
            Step(c.forward, c.back, 0, c.k);
            for (int s = 0; s < 2; ++s) {
                if (d_.footState[s] == kFootStepping && before[s] != kFootStepping) ++w.steps[s];
                before[s] = d_.footState[s];
                if (d_.footState[s] == kFootStanding) {
                    const int32_t ground = GroundAt(Foot(s)->pos[0], Foot(s)->pos[2]) + 500;
                    w.worstFoot = std::max<int64_t>(w.worstFoot, std::abs(int64_t(Foot(s)->pos[1]) - ground));
                }
            }
            w.bothStepping |= d_.footState[0] == kFootStepping && d_.footState[1] == kFootStepping;
            for (int32_t a : d_.angles) w.nan |= a == INT32_MIN || a == INT32_MAX;
            w.maxDip = std::max(w.maxDip, d_.dip);
            // Between steps the body stands over the mean of its feet, lowered by the crouch.
            if (standingBefore && d_.footState[0] == kFootStanding && d_.footState[1] == kFootStanding) {
                const int64_t want = (int64_t(feetBefore[0]) + feetBefore[1]) / 2 - 1400 - d_.dip;
                w.worstHeight = std::max<int64_t>(w.worstHeight, std::abs(body_->pos[1] - want));
            }
        }
        const int32_t dz = body_->pos[2] - z0;
        EXPECT_GE(dz, c.minDz);
        EXPECT_LE(dz, c.maxDz);
        // The target speed may pass the limit by its last step; rough ground slows by 254/256 at times.
        EXPECT_NEAR(d_.speed, c.speed, 400);
        if (c.speed == 0) {
            EXPECT_EQ(d_.speed, 0);
        }
        EXPECT_GE(w.steps[0], c.minSteps);
        EXPECT_GE(w.steps[1], c.minSteps);
        if (c.minSteps == 0) {
            EXPECT_EQ(w.steps[0] + w.steps[1], 0);
        }
        EXPECT_FALSE(w.bothStepping) << "a foot steps only while the other stands";
        EXPECT_FALSE(w.nan);
        EXPECT_LE(w.worstFoot, 2) << "a standing foot stands on its ground";
        EXPECT_LE(w.worstHeight, 2);
        EXPECT_LE(w.maxDip, kMechMaxDip);
        // The feet stay beside the body: never further than a stride from it.
        for (int s = 0; s < 2; ++s) {
            EXPECT_LT(std::abs(Foot(s)->pos[2] - body_->pos[2]), 6000) << s;
            EXPECT_NEAR(std::abs(Foot(s)->pos[0] - body_->pos[0]), 1300, 50) << s;
        }
    }
}

// Released in mid-step, the mech slows to a stand and the stepping foot still lands: a step advances by at
// least one threshold a tick, so that no foot hangs in the air while the mech stands.
TEST_F(MechDriveTest, StopInMidStepLandsTheFoot) {
    for (int k : {0, 1, 3}) {
        SCOPED_TRACE(k);
        Flat();
        Mech();
        int t = 0;
        while (d_.footState[0] != kFootStepping && d_.footState[1] != kFootStepping && t++ < 400) Step(true, false, 0, k);
        ASSERT_LT(t, 400);
        // Well into the step: the lifted foot is above its ground.
        for (int n = 0; n < (8 >> k) + 1; ++n) Step(true, false, 0, k);
        const int side = d_.footState[0] == kFootStepping ? 0 : 1;
        ASSERT_EQ(d_.footState[side], kFootStepping);
        EXPECT_GT(Foot(side)->pos[1], d_.footGround[side]);
        // The speed runs down (a step may still begin meanwhile); standing, the last step ends within 256
        // ticks.
        int n = 0;
        while (d_.speed != 0 && n++ < 1000) Step(false, false, 0, k);
        EXPECT_EQ(d_.speed, 0);
        for (n = 0; n < (260 >> k); ++n) Step(false, false, 0, k);
        EXPECT_EQ(d_.footState[0], kFootStanding);
        EXPECT_EQ(d_.footState[1], kFootStanding);
        EXPECT_EQ(Foot(side)->pos[1], d_.footGround[side]);
    }
}

// The walker turns only while a foot steps, about the planted foot.
TEST_F(MechDriveTest, TurningWhileStepping) {
    Flat();
    Mech();
    const int32_t heading0 = d_.heading;
    for (int n = 0; n < 50; ++n) Step(false, false, int16_t(-200));
    EXPECT_EQ(d_.heading, heading0) << "standing, the steering turns nothing";
    steer_ = 0;
    for (int n = 0; n < 400; ++n) Step(true, false, int16_t(n * 10));
    EXPECT_NE(d_.heading, heading0);
}

// A body held too high for its legs crouches by steps of 100, at most 3000, and the legs stay straight
// (no angle is lost to an arc cosine outside -1..1).
TEST_F(MechDriveTest, ALegThatCannotReachCrouchesTheBody) {
    Flat();
    Mech();
    d_.centreHeight = 6000;
    Step(false, false);
    EXPECT_EQ(d_.dip, kMechMaxDip);
    EXPECT_EQ(d_.dip % kMechDipStep, 0);
    EXPECT_NEAR(d_.angles[kAngleKnee], 2 * 102943, 2) << "a straight knee";
    // Within reach again, the crouch is stood up from gradually.
    d_.centreHeight = -1400;
    for (int n = 0; n < 200; ++n) Step(false, false);
    EXPECT_LT(d_.dip, kMechDipStep);
}

TEST(MechLegAngles, RatiosAreClampedAndTheZeroDistanceGuarded) {
    struct Case {
        const char* name;
        float a, b, c;
        double knee, hip;  // radians
    };
    const Case cases[] = {
        {"right angle at the knee", 3000, 4000, 5000, 0.0, std::acos(0.6)},
        {"straight", 2700, 2800, 5500, M_PI / 2, 0.0},
        {"out of reach", 2700, 2800, 9000, M_PI / 2, 0.0},
        {"folded onto the hip", 2700, 2700, 0, -M_PI / 2, 0.0},
        {"nearer than the bones allow", 2700, 1000, 100, -M_PI / 2, 0.0},
        {"no bones", 0, 0, 100, -M_PI / 2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t knee = 12345, hip = 12345;
        MechLegAngles(c.a, c.b, c.c, &knee, &hip);
        EXPECT_NEAR(knee / 65536.0, c.knee, 0.001);
        EXPECT_NEAR(hip / 65536.0, c.hip, 0.001);
    }
}

TEST(MechStepAmount, SpeedScaledAmountsAndTheirSign) {
    const struct {
        int32_t c, speed, want;
    } cases[] = {
        {-300, 20000, -300 * 20000 / 4096 - 300},
        {300, 20000, 300 * 20000 / 4096 + 300},
        {-300, -10000, 300 * 10000 / 4096 + 300},
        {300, 0, -300},
        {-300, 0, 300},
        {INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(MechStepAmount(c.c, c.speed), c.want) << c.c << " " << c.speed;
}

// Falling off a raised ground: the feet fall together, recover and the body dips meanwhile.
TEST_F(MechDriveTest, FeetThatLoseTheGroundFallAndRecover) {
    Flat();
    Mech();
    Step(false, false);
    for (int s = 0; s < 2; ++s) Foot(s)->pos[1] += 20000;
    Step(false, false);
    EXPECT_EQ(d_.footState[0], kFootFalling);
    EXPECT_EQ(d_.footState[1], kFootFalling);
    int n = 0;
    while (d_.footState[0] == kFootFalling && n++ < 200) Step(false, false);
    EXPECT_EQ(d_.footState[0], kFootRecovering);
    EXPECT_EQ(Foot(0)->pos[1], d_.footGround[0]);
    n = 0;
    while (d_.footState[0] == kFootRecovering && n++ < 400) Step(false, false);
    EXPECT_EQ(d_.footState[0], kFootStanding) << "a recovery at a standstill ends too";
}

TEST_F(MechDriveTest, GroundUnderAConstructAndItsProbesOnASlope) {
    Slope();
    construct* c = Hull("probe", 4 * 65536, 3 * 65536);
    const struct {
        const char* name;
        int32_t heading;
    } cases[] = {{"facing up the slope", 0}, {"facing across it", 1}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        int32_t orient[9] = {32768, 0, 0, 0, 32768, 0, 0, 0, 32768};
        if (t.heading) {  // turned a quarter: forward along +x, sideways along -z
            const int32_t turned[9] = {0, 0, -32768, 0, 32768, 0, 32768, 0, 0};
            std::memcpy(orient, turned, sizeof orient);
        }
        int32_t out[3][3];
        TransformMountPoints(CurrentMatrix, c, orient, 2000, out);
        EXPECT_EQ(out[0][0], c->pos[0]);
        EXPECT_EQ(out[0][2], c->pos[2]);
        EXPECT_EQ(out[0][1], GroundAt(c->pos[0], c->pos[2]));
        const int32_t rise = int32_t(2000 * drivetest::kSlope);
        const int32_t along[2] = {t.heading ? -rise : 0, t.heading ? 0 : rise};  // sideways probe, forward probe
        for (int p = 1; p <= 2; ++p) {
            EXPECT_EQ(out[p][1], GroundAt(out[p][0], out[p][2])) << p;
            EXPECT_NEAR(out[p][1] - out[0][1], along[p - 1], 4) << p;
        }
    }
    int32_t out[3][3];
    TransformMountPoints(nullptr, c, c->orient, 2000, out);
    EXPECT_EQ(out[0][1], 0) << "no terrain, no height";
}

TEST_F(MechDriveTest, APathTableOfAnyOtherLengthIsRefused) {
    kvtest::FatalCatcher fatal;
    Flat();
    const struct {
        size_t bytes;
        const char* message;
    } cases[] = {
        {255, "Error(LoadAnimTable): File AnimTables\\mech\\toepath holds 255 bytes, not 256"},
        {0, "Error(LoadAnimTable): File AnimTables\\mech\\toepath holds 0 bytes, not 256"},
        {257, "Error(LoadBlock): File AnimTables\\mech\\toepath of 257 bytes does not fit its buffer of 256"},
    };
    for (const auto& c : cases) {
        datakit::WriteFile("AnimTables/mech/toepath", std::vector<uint8_t>(c.bytes, 7));
        host::FlushDirectoryCache();
        std::string text;
        try {
            Mech();
        } catch (const kvtest::FatalExit& e) {
            text = e.what();
        }
        EXPECT_EQ(text, c.message);
        d_.g.con = nullptr;
    }
    std::filesystem::remove("AnimTables/mech/toepath");
    host::FlushDirectoryCache();
    std::string text;
    try {
        Mech();
    } catch (const kvtest::FatalExit& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "Error(LoadBlock): File AnimTables\\mech\\toepath not found.");
    d_.g.con = nullptr;
}

// The copy carries the walk: a drive restored from another's saved form walks on as the other does.
TEST_F(MechDriveTest, TheSavedFormCarriesTheWalk) {
    Flat();
    Mech();
    for (int n = 0; n < 150; ++n) Step(true, false);
    uint8_t form[kMechDriveSavedSize];
    MechDrive_putSaved(&d_, form);
    EXPECT_EQ(MechDrive_checkSaved(form), nullptr);
    MechDrive held = d_;
    MechDrive_getSaved(&held, form);
    const int32_t feet[2][3] = {{Foot(0)->pos[0], Foot(0)->pos[1], Foot(0)->pos[2]},
                                {Foot(1)->pos[0], Foot(1)->pos[1], Foot(1)->pos[2]}};
    for (int s = 0; s < 2; ++s) Foot(s)->pos[0] += 50000;
    MechDrive_copy(&d_, &held);
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Foot(s)->pos[i], feet[s][i]) << s << " " << i;
    uint8_t again[kMechDriveSavedSize];
    MechDrive_putSaved(&d_, again);
    EXPECT_EQ(std::memcmp(form, again, sizeof form), 0);

    // Refused forms.
    const struct {
        const char* name;
        size_t at;
        int32_t value;
        const char* why;
    } refused[] = {
        {"a foot state", kMechDriveSavedFootState, 7, "a foot's state is unknown"},
        {"both feet stepping", kMechDriveSavedFootState + 4, kFootStepping, "both feet step at once"},
        {"one foot falling", kMechDriveSavedFootState, kFootFalling, "one foot falls while the other does not"},
        {"a speed", kMechDriveSavedSpeed, 1 << 30, "the drive's speed or acceleration is out of range"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        uint8_t bad[kMechDriveSavedSize];
        std::memcpy(bad, form, sizeof bad);
        int32_t ones[2] = {kFootStepping, kFootStanding};
        std::memcpy(bad + kMechDriveSavedFootState, ones, sizeof ones);
        std::memcpy(bad + r.at, &r.value, 4);
        EXPECT_STREQ(MechDrive_checkSaved(bad), r.why);
    }
}

}  // namespace
