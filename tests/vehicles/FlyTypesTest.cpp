// The flying types in the showroom (EMAHeli, EMAHarrier, GAAirBike, GALgCopter, MERCHarrier, TransHeli),
// one table per behaviour: the methods they answer as aircraft, a flight by the keys, the helicopters'
// rotors turning per drawn frame, hits slewing the craft from above and below, shots leaving from the
// muzzles on the craft, the second weapons' lock, the AI's fire rules, the mercenary jet's jets and
// missile patches, the player's aiming line probed once per drawn frame and the aim-on-target byte
// cleared every tick, death into the wreck, the saved forms and a refused impact rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Keys.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/Units.h"
#include "render/Stamps.h"
#include "vehicles/DemoLevel.h"
#include "vehicles/Showroom.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/EMAHeli.h"
#include "vehicles/types/FlyFrame.h"
#include "vehicles/types/GALgCopter.h"
#include "vehicles/types/MERCHarrier.h"
#include "vehicles/types/TransHeli.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/Terrain.h"
#include "game/WorldTick.h"

namespace kvtest {
namespace {

struct Flyer {
    const char* name;
    int slots;
};
const Flyer kFlyers[] = {{"EMAHeli", 2},    {"EMAHarrier", 2},  {"GAAirBike", 4},
                         {"GALgCopter", 1}, {"MERCHarrier", 0}, {"TransHeli", 2}};
const Flyer& FlyerNamed(const char* name) {
    for (const Flyer& f : kFlyers)
        if (std::strcmp(f.name, name) == 0) return f;
    return kFlyers[0];
}

FlyerBlock* Fly(construct* c) { return static_cast<FlyerBlock*>(c->itfcData); }

// While alive, the unit holds the other unit in its own threat list, where its record's tick looks for its
// lock target.
struct OwnThreat {
    UnitShare* rec;
    OwnThreat(construct* unit, construct* threat) : rec(GetUnitShare(unit)) { rec->threats[rec->threatCount++].con = threat; }
    ~OwnThreat() { rec->threats[--rec->threatCount].con = nullptr; }
};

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

// The helicopters' rotors turn once per drawn frame, however many ticks the frame runs, and not at all
// while nothing is drawn; the transport's tail rotor turns with the main rotor.
TEST_F(FlyShowroom, TheRotorsTurnOncePerDrawnFrame) {
    struct Case {
        const char* type;
        int32_t* (*angle)(construct*);
        int32_t step;
    };
    const Case cases[] = {
        {"EMAHeli", [](construct* c) { return &static_cast<EMAHeliBlock*>(c->itfcData)->rotorAngle; }, kHeliRotorStep},
        {"GALgCopter", [](construct* c) { return &static_cast<GALgCopterBlock*>(c->itfcData)->rotorAngle; },
         kLgCopterRotorStep},
        {"TransHeli", [](construct* c) { return &static_cast<TransHeliBlock*>(c->itfcData)->rotorAngle; },
         kTransHeliRotorStep},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        construct* c = Ours(FlyerNamed(k.type));
        AdvanceViewStamp();
        TickOnce(c, ControlInput{});
        const int32_t a0 = *k.angle(c);
        int32_t tail[9] = {};
        if (c->subCount > 1) std::memcpy(tail, c->subs[1]->orient, sizeof tail);
        for (int i = 0; i < 3; ++i) TickOnce(c, ControlInput{});
        EXPECT_EQ(*k.angle(c), a0) << "no frame drawn";
        AdvanceViewStamp();
        TickOnce(c, ControlInput{});
        TickOnce(c, ControlInput{});
        EXPECT_EQ(*k.angle(c), a0 + k.step);
        if (c->subCount > 1) {
            EXPECT_NE(std::memcmp(tail, c->subs[1]->orient, sizeof tail), 0) << "the tail rotor turned";
        }
    }
}

// Each weapon of the E.M.A. craft and the air bike throws its projectile from a muzzle on the craft, pointing the way the craft
// faces: the gun at the key, the rockets at the key with a locked target. (Muzzles written in world units
// for a weapon that multiplies them by the unit's scale put the projectile tiles away; a volley of no
// projectiles fires nothing at all.)
TEST_F(FlyShowroom, EachWeaponFiresFromAMuzzleOnTheCraftPointingAhead) {
    for (const char* name : {"EMAHeli", "EMAHarrier", "GAAirBike"})
        for (int weapon = 0; weapon < 2; ++weapon) {
            SCOPED_TRACE(std::string(name) + " weapon " + std::to_string(weapon));
            construct* c = Ours(FlyerNamed(name));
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
                EXPECT_GT(dx * nose[0] + dy * nose[1] + dz * nose[2], 500.0);
            }
            // Pointing the way the craft faces.
            const double along = (p->orient[6] * nose[0] + p->orient[7] * nose[1] + p->orient[8] * nose[2]) / 32768.0;
            EXPECT_GT(along, 0.95);
        }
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
// Each armed craft's shots leave from its muzzles on the craft: the projectile of each weapon starts
// within reach of the body, not far ahead of it (the muzzle rules are given at the weapon's scale), and
// a volley throws one (a volley of none would only count the reload down).
TEST_F(FlyShowroom, ShotsLeaveFromTheMuzzlesOnTheCraft) {
    for (const Flyer& f : kFlyers) {
        if (std::strcmp(f.name, "TransHeli") == 0) continue;
        SCOPED_TRACE(f.name);
        construct* c = Ours(f);
        FlyerBlock* b = Fly(c);
        for (int w = 0; w < 2; ++w) {
            SCOPED_TRACE(w);
            PjtThrower& gun = w == 0 ? b->weapon0 : b->weapon1;
            gun.fireDelayCounter = 0;
            gun.lastProjectile = nullptr;
            const int32_t ammo = gun.ammo;
            // As TICK fires it; the volley's projectile is the weapon's last until the weapon's next tick.
            ASSERT_EQ(PjtThrower_fire(&gun, w == 0 ? nullptr : Theirs(f), b->head.unit.velocity), 1);
            ASSERT_EQ(gun.ammo, ammo - 1);
            ASSERT_NE(gun.lastProjectile, nullptr);
            const construct* p = gun.lastProjectile;
            int64_t d2 = 0;
            for (int i = 0; i < 3; ++i) d2 += (int64_t{p->pos[i]} - c->pos[i]) * (int64_t{p->pos[i]} - c->pos[i]);
            // Within the craft's own size.
            EXPECT_LT(d2, int64_t{4000} * 4000) << "the shot starts " << d2 << " (squared) from the craft";
        }
    }
}

// The second weapon: the E.M.A. craft and the mercenary jet fire it only at a complete lock, the large
// helicopter without one; fire 1 never waits (the large helicopter's muzzle flash shines while its gun
// begins to reload). The transport has no weapon at all.
TEST_F(FlyShowroom, TheSecondWeaponWaitsForALockWhereItIsALockWeapon) {
    struct Case {
        const char* type;
        bool needsLock;
    };
    const Case cases[] = {{"EMAHeli", true}, {"MERCHarrier", true}, {"GALgCopter", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        construct* c = Ours(FlyerNamed(k.type));
        FlyerBlock* b = Fly(c);
        UnitShare* rec = &b->head.unit;
        b->weapon0.fireDelayCounter = b->weapon1.fireDelayCounter = 0;
        const int32_t ammo0 = b->weapon0.ammo, ammo1 = b->weapon1.ammo;
        // The lock target stays one while it is a threat of the clan.
        OwnThreat held(c, Theirs(FlyerNamed(k.type)));
        rec->lockTarget = Theirs(FlyerNamed(k.type));
        rec->locked = 0;  // held, not yet complete
        rec->lockCountdown = 1000;
        TickOnce(c, Keys({kInputFire1, kInputFire2}));
        EXPECT_EQ(b->weapon0.ammo, ammo0 - 1);
        // The large helicopter's muzzle flash shines at the start of the gun's reload.
        const bool copter = std::strcmp(k.type, "GALgCopter") == 0;
        int32_t* flash = copter ? static_cast<GALgCopterBlock*>(c->itfcData)->muzzleFlash : nullptr;
        if (flash) {
            EXPECT_EQ(*flash, 255);
        }
        EXPECT_EQ(b->weapon1.ammo, k.needsLock ? ammo1 : ammo1 - 1);
        rec->locked = 1;
        b->weapon1.fireDelayCounter = 0;
        TickOnce(c, Keys({kInputFire2}));
        EXPECT_EQ(b->weapon1.ammo, k.needsLock ? ammo1 - 1 : ammo1 - 2);
        for (int i = 0; i < 40; ++i) TickOnce(c, ControlInput{});
        if (flash) {
            EXPECT_EQ(*flash, 0);
        }
        rec->lockTarget = nullptr;
        rec->locked = 0;
    }
    construct* t = Ours(FlyerNamed("TransHeli"));
    EXPECT_EQ(Fly(t)->weapon0.active, 0);
    EXPECT_EQ(Fly(t)->weapon1.active, 0);
    TickOnce(t, Keys({kInputFire1, kInputFire2}));
    EXPECT_EQ(Fly(t)->weapon0.lastProjectile, nullptr);
}

// The AI's fire keys with its target straight ahead in both weapons' bands: fire 1 always; fire 2 by the
// type's rule (the E.M.A. craft only at the target it has locked, the mercenary jet only while no missile
// of its is in flight, the large helicopter as fire 1); in stealth no thrust or climb by the keys; the
// transport never fires.
TEST_F(FlyShowroom, TheAIFiresByEachTypesRule) {
    struct Case {
        const char* type;
        bool lockedOnTarget;  // the lock target is the AI's target
        bool missileInFlight;
        bool fire1, fire2;
    };
    const Case cases[] = {
        {"EMAHeli", false, false, true, false},    {"EMAHeli", true, false, true, true},
        {"MERCHarrier", false, false, true, true}, {"MERCHarrier", false, true, true, false},
        {"GALgCopter", false, true, true, true},   {"TransHeli", true, false, false, false},
    };
    Run(1, ControlInput{});
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + (k.lockedOnTarget ? " locked" : "") + (k.missileInFlight ? " in flight" : ""));
        construct* c = Ours(FlyerNamed(k.type));
        construct* target = Theirs(FlyerNamed(k.type));
        FlyerBlock* b = Fly(c);
        UnitShare* rec = &b->head.unit;
        const int32_t kept[3] = {target->pos[0], target->pos[1], target->pos[2]};
        for (int i = 0; i < 3; ++i) target->pos[i] = c->pos[i] + int32_t((int64_t{c->orient[6 + i]} * 40000) >> 15);
        HeldThreat held(c, target);
        rec->aimPointSet = 0;
        rec->target = target;
        rec->detect = ThreatEntry{};
        rec->detect.con = target;
        std::memcpy(rec->detect.pos, target->pos, sizeof rec->detect.pos);
        rec->detect.distance = 40000;
        rec->targetParam = 3;
        rec->status = 0;
        rec->driveMode = 0;
        rec->lockTarget = k.lockedOnTarget ? target : nullptr;
        b->weapon1.lastProjectile = k.missileInFlight ? c : nullptr;
        ControlInput in{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_EQ(InputKeyDown(in, kInputFire1), k.fire1);
        EXPECT_EQ(InputKeyDown(in, kInputFire2), k.fire2);
        // In stealth the AI neither thrusts nor climbs by the keys.
        rec->driveMode = 1;
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_FALSE(InputKeyDown(in, kInputThrust1));
        EXPECT_FALSE(InputKeyDown(in, kInputAscend));
        rec->driveMode = 0;
        rec->target = rec->lockTarget = nullptr;
        b->weapon1.lastProjectile = nullptr;
        std::memcpy(target->pos, kept, sizeof kept);
    }
}

// The mercenary jet: its six jets are the drive's six light words in their order, its vapour trails run
// (drive kind 1), its body holds the two collision prims and six missile patches, every missile shows
// while it hangs and each missile hides its own patch (in every detail level) as it leaves.
TEST_F(FlyShowroom, TheMercenaryJetsJetsAndMissilePatches) {
    construct* c = Ours(FlyerNamed("MERCHarrier"));
    FlyerBlock* b = Fly(c);
    for (int i = 0; i < kFlyLights; ++i) EXPECT_EQ(b->drive.lights[i], NamedBBoardLevel(c, kHarrierJets[i])) << i;
    EXPECT_EQ(b->drive.kind, 1);
    const Geom* g = c->lod[0];
    ASSERT_EQ(g->patchCount, kHarrierPatches);
    auto hidden = [](const Geom* geom, int p) {
        int n = 0;
        for (int i = 0; i < geom->patches[p].faceCount; ++i) n += (geom->patches[p].faces[i]->type & 0x80) ? 1 : 0;
        return n;
    };
    for (int p = 2; p < kHarrierPatches; ++p) {
        ASSERT_GT(g->patches[p].faceCount, 0);
        EXPECT_EQ(hidden(g, p), 0) << "missile " << p << " shows after PLACE";
    }
    UnitShare* rec = &b->head.unit;
    OwnThreat held(c, Theirs(FlyerNamed("MERCHarrier")));
    rec->lockTarget = Theirs(FlyerNamed("MERCHarrier"));
    rec->locked = 1;
    construct* other = Theirs(FlyerNamed("MERCHarrier"));
    for (int shot = 0; shot < kHarrierMissilePatches; ++shot) {
        if (shot == 2) {
            // Two fired: a unit that takes this one's saved form over shows the other four and fires next
            // from the third muzzle.
            int32_t size = 0;
            auto* form = reinterpret_cast<uint8_t*>(CallItfc(c, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
            CallItfc(other, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
            qzFree(form);
            const Geom* og = other->lod[0];
            for (int p = 2; p < kHarrierPatches; ++p)
                EXPECT_EQ(hidden(og, p), p < 4 ? og->patches[p].faceCount : 0) << "loaded, patch " << p;
            EXPECT_EQ(Fly(other)->weapon1.muzzleCursor, 2);
        }
        b->weapon1.fireDelayCounter = 0;
        TickOnce(c, Keys({kInputFire2}));
        for (int l = 0; l < 4; ++l) {
            const Geom* lg = c->lod[l];
            if (!lg || lg->patchCount != kHarrierPatches) continue;
            for (int p = 2; p < kHarrierPatches; ++p)
                EXPECT_EQ(hidden(lg, p), p - 2 <= shot ? lg->patches[p].faceCount : 0)
                    << "after shot " << shot << ", detail " << l << ", patch " << p;
        }
    }
    EXPECT_EQ(b->weapon1.ammo, 0);
    rec->lockTarget = nullptr;
    rec->locked = 0;
    // The public routine shows each patch again, in every detail level.
    for (int p = 2; p < kHarrierPatches; ++p) ShowPatch(c, p, 1);
    for (int l = 0; l < 4; ++l) {
        if (!c->lod[l] || c->lod[l]->patchCount != kHarrierPatches) continue;
        for (int p = 2; p < kHarrierPatches; ++p) EXPECT_EQ(hidden(c->lod[l], p), 0);
    }
}

// The transport's lights: its two front halos are the lighting's billboards; the light key fades them in
// (the halos' levels follow the ramp), and death puts them out.
TEST_F(FlyShowroom, TheTransportsHalosLightOnTheLightKey) {
    construct* c = Ours(FlyerNamed("TransHeli"));
    auto* b = static_cast<TransHeliBlock*>(c->itfcData);
    int32_t* halo1 = NamedBBoardLevel(c, "fronthalo1");
    int32_t* halo2 = NamedBBoardLevel(c, "fronthalo2");
    EXPECT_EQ(b->lighting.boardLevel[0], halo1);
    EXPECT_EQ(b->lighting.boardLevel[1], halo2);
    const int32_t ramp0 = b->lighting.ramp;
    TickOnce(c, ControlInput{});
    TickOnce(c, Keys({kInputLight}));
    for (int i = 0; i < 60; ++i) TickOnce(c, ControlInput{});
    EXPECT_NE(b->lighting.ramp, ramp0) << "the light key faded the lights";
    if (b->lighting.ramp > 0) {
        EXPECT_GT(*halo1, 0);
        EXPECT_GT(*halo2, 0);
    }
    Fly(c)->head.state.structure = 0;
    TickOnce(c, ControlInput{});
    EXPECT_EQ(b->lighting.on, 0) << "out at death";
}

// An "impactphysical" that gives no byte from 1 to 255 is refused at PLACE, naming it: every hit's
// impulse divides by it.
TEST_F(FlyShowroom, PlaceRefusesAnImpactOutsideOneTo255) {
    for (const char* type : {"GALgCopter", "MERCHarrier", "TransHeli"}) {
        SCOPED_TRACE(type);
        construct* c = Theirs(FlyerNamed(type));
        Rule* r = FindUnitRule(c->unit, "impactphysical");
        ASSERT_NE(r, nullptr);
        const float kept = r->values[0];
        for (float bad : {0.0f, 0.5f, 256.0f, -3.0f}) {
            r->values[0] = bad;
            const std::string why = FatalText([&] {
                PlacementRecord place{};
                place.x = c->pos[0];
                place.y = c->pos[1];
                place.z = c->pos[2];
                CallItfc(c, ItfcMethod::PLACE, reinterpret_cast<uintptr_t>(&place));
            });
            EXPECT_NE(why.find("impactphysical"), std::string::npos) << bad << ": " << why;
            EXPECT_TRUE(c->flags & kConstructPlaced) << "refused before anything changed";
        }
        r->values[0] = kept;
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
