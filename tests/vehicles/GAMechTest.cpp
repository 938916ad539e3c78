// The walker GAMech in the showroom (each side holds one): the methods it answers itself, the arm that
// unfolds while the beam cannon works, the fire keys, a hit that moves the feet with the body, the walk
// under the keys, death into its wreck and its saved form, each a table where cases group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "support/DebugCapture.h"
#include "vehicles/Showroom.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/GAMech.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/QZEvent.h"

namespace kvtest {
namespace {

struct MechKind {
    const char* name = "GAMech";
};
const MechKind kMech;

GAMechBlock* Block(construct* c) { return static_cast<GAMechBlock*>(c->itfcData); }

// The walkers stand in action units of their own.
class MechShowroom : public Showroom {
public:
    static construct* Ours(const MechKind&) { return Unit("Showroom_EMA_Walker", "GAMech"); }
    static construct* Theirs(const MechKind&) { return Unit("Showroom_GA_Walker", "GAMech"); }
};

TEST_F(MechShowroom, TheWalkerAnswersItsOwnMethods) {
    construct* c = Ours(kMech);
    GAMechBlock* b = Block(c);
    EXPECT_EQ(c->subCount, kGAMechParts);
    EXPECT_STREQ(NameOf(c), "GAMech");
    EXPECT_EQ(c->busyLevel, 0) << "ticked every tick";
    b->drive.speed = 321;
    int32_t top = 0;
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&top)), 321u);
    EXPECT_EQ(top, 20000);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES2, 0), 0u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), uintptr_t(uint32_t(b->drive.accessType)));
    // Method 48 is the throttle: the walking drive's desired speed under the AI.
    for (int32_t wanted : {-5000, 0, 3000}) {
        b->drive.aiSpeed = wanted;
        int32_t throttle = 99;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTHROTTLE, reinterpret_cast<uintptr_t>(&throttle)), 0u);
        EXPECT_EQ(throttle, wanted);
    }
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), 1u);
    AIUnitRecord ai{};
    EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
    EXPECT_EQ(ai.weaponPresent[0], 1);
    EXPECT_EQ(ai.weaponPresent[1], 1);
    // GROUNDCHANGED sets both feet on the ground.
    b->drive.parts[kMechRightFoot]->pos[1] += 700;
    CallItfc(c, ItfcMethod::GROUNDCHANGED);
    EXPECT_EQ(b->drive.parts[kMechRightFoot]->pos[1], b->drive.footGround[0]);
    DebugCapture debug;
    for (int m : {3, 4, 5, 6, 7, 8, 11, 12, 15, 21, 22, 23, 24, 25, 26, 28, 40, 41, 42, 43, 44, 46, 49, 50, 51, 57, 58, 62, 65}) {
        debug.text().clear();
        EXPECT_EQ(CallItfc(c, static_cast<ItfcMethod>(m), 0), 0u) << m;
        EXPECT_EQ(debug.text(), "GAMech: uk method " + std::to_string(m) + "\n");
    }
}

// The arm: 26 ticks at 10 a tick to unfold (held at 255) while the beam is armed, warming or firing, and 26
// back when it is idle or pausing; a change of way plays the elevate sound again, the same way does not.
TEST_F(MechShowroom, TheArmUnfoldsAndFoldsInTwentySixTicks) {
    construct* c = Ours(kMech);
    GAMechBlock* b = Block(c);
    struct Case {
        const char* name;
        int32_t state;
        int32_t from, rate;
        int ticks;
        int32_t extension, endRate;
    };
    const Case cases[] = {
        {"armed unfolds", kBeamArmed, 0, 0, 26, 255, 0},
        {"25 ticks are not enough", kBeamWarming, 0, 0, 25, 250, 10},
        {"firing keeps it out", kBeamFiring, 255, 0, 10, 255, 0},
        {"idle folds", kBeamIdle, 255, 0, 26, 0, 0},
        {"pausing folds", kBeamPausing, 255, 0, 25, 5, -10},
        {"a warm-up reverses a fold at once", kBeamWarming, 100, -10, 16, 255, 0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        b->armExtension = cs.from;
        b->armRate = cs.rate;
        for (int t = 0; t < cs.ticks; ++t) GAMech_arm(b, cs.state, 0);
        EXPECT_EQ(b->armExtension, cs.extension);
        EXPECT_EQ(b->armRate, cs.endRate);
        EXPECT_EQ(b->armAngles[0], cs.extension * 140 + 102943);
        EXPECT_EQ(b->armAngles[1], cs.extension * -280 + 102943);
        EXPECT_EQ(b->armAngles[2], cs.extension * 182 + 102943);
    }
    // At busy level 2 a tick moves it 40.
    b->armExtension = 0;
    b->armRate = 0;
    GAMech_arm(b, kBeamArmed, 2);
    EXPECT_EQ(b->armExtension, 40);
}

TEST_F(MechShowroom, TheFireKeysFireTheGunAndTheBeam) {
    construct* c = Ours(kMech);
    GAMechBlock* b = Block(c);
    construct* target = Theirs(kMech);
    const struct {
        const char* name;
        int key;
        bool stealth;
        bool gun, beam;
    } cases[] = {
        {"the gun", kKeyFire1, false, true, false},
        {"the beam", kKeyFire2, false, false, true},
        {"the gun in stealth", kKeyFire1, true, false, false},
        {"the beam in stealth", kKeyFire2, true, false, false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        HeldLock lock(c, target, true);
        b->weapon0.fireDelayCounter = 0;
        b->weapon1.beamState = kBeamIdle;
        GroundDriveBlock& g = b->drive.g;
        g.modeFlag = g.engineOff = cs.stealth ? 1 : 0;
        g.enginePower = cs.stealth ? 0.0f : kEnginePowerFull;
        GetUnitShare(c)->stateFlag = cs.stealth ? 1 : 0;
        const int32_t ammo = b->weapon0.ammo;
        TickOnce(c, ControlInput{}, Keys({cs.key}));
        EXPECT_EQ(ammo - b->weapon0.ammo, cs.gun ? 1 : 0);
        EXPECT_EQ(b->weapon1.beamState != kBeamIdle, cs.beam);
        if (cs.gun) {
            EXPECT_EQ(*b->muzzleFlash[0], 255) << "both flashes show after a shot";
            EXPECT_EQ(*b->muzzleFlash[1], 255);
        }
        g.modeFlag = g.engineOff = 0;
        g.enginePower = kEnginePowerFull;
        GetUnitShare(c)->stateFlag = 0;
        b->weapon1.beamState = kBeamIdle;
    }
}

// Under the forward key the walker walks off, stepping with both feet; a hit moves the feet with it.
TEST_F(MechShowroom, ItWalksUnderTheKeysAndAHitMovesItsFeet) {
    construct* c = Ours(kMech);
    GAMechBlock* b = Block(c);
    const int32_t start[3] = {c->pos[0], c->pos[1], c->pos[2]};
    int steps = 0;
    int32_t before = kFootStanding;
    for (int t = 0; t < 300; ++t) {
        TickOnce(c, Keys({kKeyThrust1}), Keys({kKeyThrust1}));
        if (b->drive.footState[0] == kFootStepping && before != kFootStepping) ++steps;
        before = b->drive.footState[0];
    }
    const double moved = std::hypot(double(c->pos[0] - start[0]), double(c->pos[2] - start[2]));
    EXPECT_GT(moved, 15000);
    EXPECT_GE(steps, 1);
    for (int32_t a : b->drive.angles) EXPECT_NE(a, INT32_MIN);

    construct* hitter = Unit("Showroom_EMA", "EMAJeep");
    construct* foot = b->drive.parts[kMechRightFoot];
    const int32_t footX = foot->pos[0], x = c->pos[0];
    c->hits[0] = hitter;
    c->hitPoints[0][0] = x - 65536;
    c->hitPoints[0][1] = c->pos[1];
    c->hitPoints[0][2] = c->pos[2];
    c->hits[1] = nullptr;
    // Standing still on both feet, so that only the hit moves them.
    b->drive.speed = b->drive.targetSpeed = 0;
    b->drive.footState[0] = b->drive.footState[1] = kFootStanding;
    b->drive.stepCounter = 0;
    CallItfc(c, ItfcMethod::GROUNDCHANGED);
    TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_NE(c->pos[0], x);
    EXPECT_EQ(foot->pos[0] - footX, c->pos[0] - x) << "the feet move with the body";
}

TEST_F(MechShowroom, ItDiesIntoItsWreck) {
    construct* c = Ours(kMech);
    GAMechBlock* b = Block(c);
    const int wrecks = DeadBodyPool->count;
    b->head.state.structure = 0;
    TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_EQ(b->head.dead, 1u);
    EXPECT_FALSE(c->flags & kConBusy);
    EXPECT_FALSE(c->flags & kConActive);
    EXPECT_EQ(b->drive.g.engine.soundOn, 0);
    EXPECT_EQ(b->turret.soundWanted, 0);
    ASSERT_EQ(DeadBodyPool->count, wrecks + 1);
    const construct* wreck = DeadBodyPool->constructs[wrecks];
    EXPECT_EQ(std::memcmp(wreck->pos, c->pos, sizeof c->pos), 0);
    EXPECT_EQ(wreck->unit, c->unit);
}

// The form carries the walk (the feet's places, the step under way), the arm and the weapons from one
// walker to the other; damaged forms are refused before anything changes.
TEST_F(MechShowroom, TheSavedFormCarriesTheWalkerAndDamagedOnesAreRefused) {
    construct* a = Ours(kMech);
    construct* b = Theirs(kMech);
    for (int t = 0; t < 150; ++t) TickOnce(a, Keys({kKeyThrust1}), Keys({kKeyThrust1}));
    GAMechBlock* x = Block(a);
    x->armExtension = 120;
    x->armRate = 10;
    x->weapon0.fireDelayCounter = 7;
    x->head.state.shield = 17;
    int32_t size = 0;
    auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
    const VehicleTypeRow* row = FindVehicleType("GAMech");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
    EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
    CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
    GAMechBlock* y = Block(b);
    EXPECT_EQ(y->head.state.shield, 17);
    EXPECT_EQ(y->armExtension, 120);
    EXPECT_EQ(y->armRate, 10);
    EXPECT_EQ(y->weapon0.fireDelayCounter, 7);
    EXPECT_EQ(y->drive.speed, x->drive.speed);
    EXPECT_EQ(std::memcmp(y->drive.footState, x->drive.footState, sizeof x->drive.footState), 0);
    EXPECT_EQ(y->drive.stepCounter, x->drive.stepCounter);
    EXPECT_EQ(y->drive.g.con, b);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(std::memcmp(y->drive.parts[kMechRightFoot + s]->pos, x->drive.parts[kMechRightFoot + s]->pos, 12), 0) << s;

    const size_t own = VehicleFormOwnAt(row->form());
    int drive = 0;
    while (row->form().modules[drive].kind != SavedModuleKind::MechDrive) ++drive;
    const struct {
        const char* name;
        size_t at;
        int32_t value;
    } damaged[] = {
        {"arm extension", own + 20, 256},
        {"arm rate", own + 24, 5},
        {"foot state", VehicleFormModuleAt(row->form(), drive) + kMechDriveSavedFootState, 9},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bad(form, form + size);
        std::memcpy(&bad[d.at], &d.value, 4);
        const char* why = CheckSavedBlock(a->itfc, bad.data(), bad.size());
        ASSERT_NE(why, nullptr);
        y->head.state.shield = 5;
        const std::string fatal = FatalText([&] { CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(bad.data())); });
        EXPECT_EQ(fatal, std::string("Error(GAMech_itfc): the saved state is damaged: ") + why);
        EXPECT_EQ(y->head.state.shield, 5);
    }
    qzFree(form);
}

}  // namespace
}  // namespace kvtest
namespace kvtest {
namespace {

// On its test lane the walker's beam reaches the first dummy ahead (below the arm's end): the arm unfolds
// during the warm-up, the beam fires at the dummy and folds the arm back in its pause.
TEST_F(MechShowroom, TheBeamReachesADummyAheadOnceTheArmIsOut) {
    AUDef* lane = NamedAUDef("Test_GAMech");
    if (!lane->pool) AUDef_itfc(lane, ItfcMethod::CREATE);
    AUDef_itfc(lane, ItfcMethod::PLACE);
    construct* c = UnitsOf("Test_GAMech")[0];
    AUDef* def = NamedAUDef("Test_DummyA");
    if (!def->pool) AUDef_itfc(def, ItfcMethod::CREATE);
    AUDef_itfc(def, ItfcMethod::PLACE);
    construct* dummy = UnitsOf("Test_DummyA")[0];
    GAMechBlock* b = Block(c);
    HeldThreat threat(c, dummy);
    HeldLock lock(c, dummy, true);
    bool fired = false, outWhenFiring = true;
    for (int t = 0; t < 120; ++t) {
        TickOnce(c, ControlInput{}, t < 40 ? Keys({kKeyFire2}) : ControlInput{});
        if (b->weapon1.beamState == kBeamFiring) {
            fired = true;
            outWhenFiring &= b->armExtension == kMechArmUnfolded;
        }
    }
    EXPECT_TRUE(fired);
    EXPECT_TRUE(outWhenFiring);
    EXPECT_LT(b->armExtension, kMechArmUnfolded) << "folding again in the pause";
}

}  // namespace
}  // namespace kvtest
