// The flying types in the showroom (EMAHeli, EMAHarrier, GAAirBike), one table per behaviour: the methods
// they answer as aircraft, a flight by the keys, each weapon fired from a muzzle on the craft, the
// helicopter's rotor turning per drawn frame, the player's aiming line probed once per drawn frame and the
// aim-on-target byte cleared every tick, hits slewing the craft from above and below, death into the
// wreck, and the saved forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/Clan.h"
#include "core/Keys.h"
#include "hud/TFView.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "render/Stamps.h"
#include "vehicles/DemoLevel.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/EMAHeli.h"
#include "vehicles/types/FlyFrame.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"
#include "world/Terrain.h"
#include "game/WorldTick.h"

namespace kvtest {
namespace {

struct Flyer {
    const char* name;
    int slots;
};
const Flyer kFlyers[] = {{"EMAHeli", 2}, {"EMAHarrier", 2}, {"GAAirBike", 4}};

FlyerBlock* Fly(construct* c) { return static_cast<FlyerBlock*>(c->itfcData); }
const char* NameOf(construct* c) { return reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME)); }

class FlyShowroom : public DemoLevel {
public:
    FlyShowroom() { mission_ = "Showroom"; }
    static construct* Unit(const char* au, const char* type) {
        for (construct* c : UnitsOf(au))
            if (std::strcmp(NameOf(c), type) == 0) return c;
        ADD_FAILURE() << "no " << type << " in " << au;
        return nullptr;
    }
    static construct* Ours(const Flyer& f) { return Unit("Showroom_EMA_Air", f.name); }
    static construct* Theirs(const Flyer& f) { return Unit("Showroom_GA_Air", f.name); }
    static void TickOnce(construct* c, const ControlInput& now) {
        TickInput in{};
        in.records[1] = now;
        CallItfc(c, ItfcMethod::TICK, reinterpret_cast<uintptr_t>(&in));
        FlushQZEvents();
    }
};

TEST_F(FlyShowroom, EachFlyerAnswersAsAnAircraft) {
    Run(4, ControlInput{});
    for (const Flyer& f : kFlyers) {
        SCOPED_TRACE(f.name);
        construct* c = Ours(f);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->subCount, f.slots);
        EXPECT_EQ(c->sampleCornerCount, 4);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 0x80000000u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPITCH), 0x80000000u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), 4u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), 1u);
        FlyDrive& d = Fly(c)->drive;
        d.thrust = 77;
        int32_t top = 0;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&top)), 77u);
        EXPECT_EQ(top, d.maxThrust);
        d.groundHeight = c->pos[1] - 12345;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES2), 12345u);
        // Without the inverted mouse a positive pitch axis becomes a negative look value.
        ControlInput look{};
        look.axes[kAxisPitch] = 500;
        CallItfc(c, ItfcMethod::SETLOOK, reinterpret_cast<uintptr_t>(&look));
        EXPECT_EQ(Fly(c)->head.look[1], -500);
        Fly(c)->head.look[1] = 0;
        // The ground drive's block stays unused but for what the flight drive keeps in it.
        EXPECT_EQ(d.g.jolt, 0);
        EXPECT_EQ(d.g.wake, 0);
        EXPECT_EQ(d.g.rest, 0);
        CallItfc(c, ItfcMethod::GROUNDCHANGED);
        EXPECT_EQ(d.g.wake, 0);
    }
}

// The player's keys: ascend lifts the craft off the ground, thrust carries it forward.
TEST_F(FlyShowroom, EachFlyerTakesOffAndFliesForward) {
    for (const Flyer& f : kFlyers) {
        SCOPED_TRACE(f.name);
        construct* c = Ours(f);
        Drive(c);
        const int32_t y0 = c->pos[1];
        Run(200, Keys({kInputAscend}));
        EXPECT_GT(c->pos[1], y0 + 10000);
        const int32_t x0 = c->pos[0];
        Run(200, Keys({kInputThrust1}));
        // The showroom's task force faces +x.
        EXPECT_GT(c->pos[0] - x0, 20000);
        c->playerCell = nullptr;
    }
}

// Each weapon of each craft throws its projectile from a muzzle on the craft, pointing the way the craft
// faces: the gun at the key, the rockets at the key with a locked target. (Muzzles written in world units
// for a weapon that multiplies them by the unit's scale put the projectile tiles away; a volley of no
// projectiles fires nothing at all.)
TEST_F(FlyShowroom, EachWeaponFiresFromAMuzzleOnTheCraft) {
    for (const Flyer& f : kFlyers)
        for (int weapon = 0; weapon < 2; ++weapon) {
            SCOPED_TRACE(std::string(f.name) + " weapon " + std::to_string(weapon));
            construct* c = Ours(f);
            construct* target = Theirs(kFlyers[0]);
            // In the air, its engine running, under the player's keys.
            Drive(c);
            Run(60, Keys({kInputAscend}));
            c->playerCell = nullptr;
            UnitShare& rec = Fly(c)->head.unit;
            ASSERT_EQ(rec.stateFlag, 0);
            PjtThrower& w = weapon == 0 ? Fly(c)->weapon0 : Fly(c)->weapon1;
            w.fireDelayCounter = 0;
            ASSERT_EQ(PjtThrower_ready(&w), 1);
            ASSERT_NE(w.pool, nullptr);
            const int32_t ammo = w.ammo;
            // The projectile thrown is the one of the weapon's pool that turns busy (the thrower's own
            // pointer to it goes within the tick, before the projectile's entry into its busy pool).
            std::vector<construct*> idle;
            for (int i = 0; i < w.pool->count; ++i)
                if (!(w.pool->constructs[i]->flags & kConBusy)) idle.push_back(w.pool->constructs[i]);
            // A complete lock on a unit of the craft's own threat list (which the unit record's tick keeps).
            rec.threats[rec.threatCount++].con = target;
            rec.lockTarget = target;
            rec.locked = 1;
            rec.lockCountdown = 0;
            TickOnce(c, Keys({weapon == 0 ? kKeyFire1 : kKeyFire2}));
            rec.threats[--rec.threatCount].con = nullptr;
            rec.lockTarget = nullptr;
            rec.lockEntry = nullptr;
            rec.locked = 0;
            std::vector<construct*> thrown;
            for (construct* q : idle)
                if ((q->flags & kConBusy) && q->owner == c) thrown.push_back(q);
            ASSERT_EQ(thrown.size(), 1u) << "one projectile a volley";
            construct* p = thrown[0];
            EXPECT_EQ(w.ammo, ammo - 1);
            // Near the craft: within its box and a little more (the projectile has not flown yet).
            const double dx = double(p->pos[0]) - c->pos[0], dy = double(p->pos[1]) - c->pos[1],
                         dz = double(p->pos[2]) - c->pos[2];
            EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 6000.0);
            // The gun sits in the nose, ahead of the craft's middle.
            const double nose[3] = {c->orient[6] / 32768.0, c->orient[7] / 32768.0, c->orient[8] / 32768.0};
            if (weapon == 0) {
                EXPECT_GT(dx * nose[0] + dy * nose[1] + dz * nose[2], 1000.0);
            }
            // Pointing the way the craft faces.
            const double along = (p->orient[6] * nose[0] + p->orient[7] * nose[1] + p->orient[8] * nose[2]) / 32768.0;
            EXPECT_GT(along, 0.95);
        }
}

// The helicopter's rotor turns once per drawn frame, however many ticks the frame runs.
TEST_F(FlyShowroom, TheRotorTurnsOncePerDrawnFrame) {
    construct* c = Ours(kFlyers[0]);
    auto* b = static_cast<EMAHeliBlock*>(c->itfcData);
    AdvanceViewStamp();
    TickOnce(c, ControlInput{});
    const int32_t a0 = b->rotorAngle;
    TickOnce(c, ControlInput{});
    EXPECT_EQ(b->rotorAngle, a0);
    AdvanceViewStamp();
    TickOnce(c, ControlInput{});
    EXPECT_EQ(b->rotorAngle, a0 + kHeliRotorStep);
}

// The player's craft probes its aiming line on the last tick of a drawn frame's batch only, and clears the
// view's aim-on-target byte on every tick (the crosshair's drawing sets it again); a craft the player is not
// in does neither.
TEST_F(FlyShowroom, ThePlayersCraftProbesItsAimOncePerFrameAndClearsTheAimByteEveryTick) {
    ASSERT_NE(PlayerTFView, nullptr);
    construct* c = Ours(kFlyers[0]);
    construct* other = Ours(kFlyers[1]);
    construct* const player = PlayerUnit;
    const int32_t index = TickIndex, count = TickCount;
    const int32_t kUntouched[3] = {1, 2, 3};
    struct Case {
        construct* unit;
        int32_t tick, ticks;
        bool probed, cleared;
    } cases[] = {
        {c, 0, 4, false, true},       // the first of four ticks of a frame
        {c, 2, 4, false, true},
        {c, 3, 4, true, true},        // the frame's last tick
        {c, 0, 1, true, true},        // a frame of one tick
        {other, 3, 4, false, false},  // not the player's craft
    };
    PlayerUnit = c;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(NameOf(k.unit)) + " tick " + std::to_string(k.tick) + " of " + std::to_string(k.ticks));
        std::memcpy(Fly(k.unit)->aimEnd, kUntouched, sizeof kUntouched);
        PlayerTFView->aimOnTarget = 1;
        TickIndex = k.tick;
        TickCount = k.ticks;
        TickOnce(k.unit, ControlInput{});
        TickIndex = index;
        TickCount = count;
        EXPECT_EQ(PlayerTFView->aimOnTarget, k.cleared ? 0 : 1);
        const int32_t* end = Fly(k.unit)->aimEnd;
        EXPECT_EQ(std::memcmp(end, kUntouched, sizeof kUntouched) != 0, k.probed);
        if (!k.probed) continue;
        // The line runs from the craft along its nose.
        const double d[3] = {double(end[0]) - k.unit->pos[0], double(end[1]) - k.unit->pos[1],
                             double(end[2]) - k.unit->pos[2]};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        ASSERT_GT(length, 0.0);
        EXPECT_LE(length, kAimLineReach + 1000.0);
        const double along = (d[0] * k.unit->orient[6] + d[1] * k.unit->orient[7] + d[2] * k.unit->orient[8]) / 32768.0;
        EXPECT_GT(along / length, 0.99);
    }
    PlayerUnit = player;
}

// A hit from above slews the craft one way, the same hit from below the other way; a strong one pushes
// it and (helicopter, air bike) holds it for a while.
TEST_F(FlyShowroom, HitsSlewTheCraftFromAboveAndBelow) {
    for (const Flyer& f : kFlyers) {
        SCOPED_TRACE(f.name);
        construct* c = Ours(f);
        construct* hitter = Theirs(kFlyers[0]);
        int32_t slew[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            Fly(c)->head.look[0] = Fly(c)->head.look[1] = 0;
            c->hits[0] = hitter;
            c->hitPoints[0][0] = c->pos[0] + 3000;
            c->hitPoints[0][1] = c->pos[1] + (side == 0 ? 3000 : -3000);
            c->hitPoints[0][2] = c->pos[2] + 3000;
            TickOnce(c, ControlInput{});
            slew[side] = Fly(c)->head.look[0];
            EXPECT_EQ(c->hits[0], nullptr);
        }
        // The craft hovers on between the two hits: the same up to the rounding of its new place.
        EXPECT_NE(slew[0], 0);
        EXPECT_NEAR(slew[0], -slew[1], 8);
    }
}

TEST_F(FlyShowroom, EachFlyerDiesIntoItsWreck) {
    for (const Flyer& f : kFlyers) {
        SCOPED_TRACE(f.name);
        construct* c = Theirs(f);
        const int wrecks = DeadBodyPool->count;
        Fly(c)->head.state.structure = 0;
        TickOnce(c, ControlInput{});
        EXPECT_EQ(Fly(c)->head.dead, 1u);
        EXPECT_EQ(c->flags & kConBusy, 0u);
        EXPECT_EQ(DeadBodyPool->count, wrecks + 1);
    }
}

TEST_F(FlyShowroom, SavedFormsCarryEachFlyerAndDamagedOnesAreRefused) {
    for (const Flyer& f : kFlyers) {
        SCOPED_TRACE(f.name);
        construct* a = Ours(f);
        construct* b = Theirs(f);
        Fly(a)->head.state.shield = 17;
        Fly(a)->drive.thrust = 1234;
        Fly(a)->drive.velocity[1] = 5555;
        Fly(a)->drive.climbState = kClimbBack;
        int32_t size = 0;
        auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        const VehicleTypeRow* row = FindVehicleType(f.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
        EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
        CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(Fly(b)->head.state.shield, 17);
        EXPECT_EQ(Fly(b)->drive.thrust, 1234);
        EXPECT_EQ(Fly(b)->drive.velocity[1], 5555);
        EXPECT_EQ(Fly(b)->drive.climbState, kClimbBack);
        EXPECT_EQ(Fly(b)->drive.g.con, b);
        // A zero pitch limit (a divisor of the flight) is refused before it reaches the drive.
        std::vector<uint8_t> bad(form, form + size);
        const uint32_t zero = 0;
        std::memcpy(&bad[VehicleFormModuleAt(row->form(), 0) + kFlyDriveSavedPitchLimits], &zero, 4);
        EXPECT_NE(CheckSavedBlock(a->itfc, bad.data(), bad.size()), nullptr);
        qzFree(form);
    }
}

}  // namespace
}  // namespace kvtest
