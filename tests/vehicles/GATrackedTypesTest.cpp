// The G.A.'s and the mercenaries' tracked types in the showroom (both sides hold one unit of each). One
// table per behaviour across the types: the methods each answers itself, the parts a shot moves, the
// weapons by key and by the AI's rules, hits, death and wreck, and the saved forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Fix3D.h"
#include "core/Keys.h"
#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "support/DebugCapture.h"
#include "tools/mkdemo/Demo.h"
#include "vehicles/Showroom.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/GADTank.h"
#include "vehicles/types/GAGrand.h"
#include "vehicles/types/GAHaubitze.h"
#include "vehicles/types/GAMedTank.h"
#include "vehicles/types/MERCTank.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"
#include "world/QZEvent.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

namespace kvtest {
namespace {

// Where each type keeps what the tests look at (kNoModule: it has none).
struct Kind {
    const char* name;
    int slots;
    ptrdiff_t turret, drive, lighting, weapon0, weapon1;
};
const Kind kKinds[] = {
    {"GADTank", 3, offsetof(GADTankBlock, turret), offsetof(GADTankBlock, drive), offsetof(GADTankBlock, lighting),
     offsetof(GADTankBlock, weapon0), offsetof(GADTankBlock, weapon1)},
    {"GAGrand", 9, offsetof(GAGrandBlock, turret), offsetof(GAGrandBlock, drive), kNoModule,
     offsetof(GAGrandBlock, weapon0), offsetof(GAGrandBlock, weapon1)},
    {"GAHaubitze", 1, offsetof(GAHaubitzeBlock, turret), offsetof(GAHaubitzeBlock, drive), kNoModule,
     offsetof(GAHaubitzeBlock, weapon0), kNoModule},
    {"GAMedTank", 3, offsetof(GAMedTankBlock, turret), offsetof(GAMedTankBlock, drive),
     offsetof(GAMedTankBlock, lighting), offsetof(GAMedTankBlock, weapon0), offsetof(GAMedTankBlock, weapon1)},
    {"MERCTank", 2, offsetof(MERCTankBlock, turret), offsetof(MERCTankBlock, drive), offsetof(MERCTankBlock, lighting),
     offsetof(MERCTankBlock, weapon0), offsetof(MERCTankBlock, weapon1)},
};
const Kind& KindOf(const char* name) {
    for (const Kind& k : kKinds)
        if (std::strcmp(k.name, name) == 0) return k;
    ADD_FAILURE() << "no kind " << name;
    return kKinds[0];
}

VehicleHead* Head(construct* c) { return static_cast<VehicleHead*>(c->itfcData); }
WeaponTurret* Turret(construct* c, const Kind& k) { return At<WeaponTurret>(c, size_t(k.turret)); }
ChainDrive* DriveOf(construct* c, const Kind& k) { return At<ChainDrive>(c, size_t(k.drive)); }
PjtThrower* Weapon(construct* c, const Kind& k, int n) {
    const ptrdiff_t at = n ? k.weapon1 : k.weapon0;
    return at == kNoModule ? nullptr : At<PjtThrower>(c, size_t(at));
}

// Stealth engaged (or left) in the drive as well as in the unit record: the types that fire after the
// stealth step take the record's flag from the drive.
void Stealth(construct* c, const Kind& k, bool on) {
    GroundDriveBlock& g = DriveOf(c, k)->g;
    g.modeFlag = g.engineOff = on ? 1 : 0;
    g.enginePower = on ? 0.0f : kEnginePowerFull;
    g.modeFactor = 0.0f;
    GetUnitShare(c)->stateFlag = on ? 1 : 0;
}

// Every weapon of the unit ready to fire at once.
void Ready(construct* c, const Kind& k) {
    for (int n = 0; n < 2; ++n)
        if (PjtThrower* w = Weapon(c, k, n)) w->fireDelayCounter = 0;
}

using GAShowroom = Showroom;

// ---- The methods.

// The methods each type answers itself; every other method is the frame's or unknown.
TEST_F(GAShowroom, EachTypeAnswersItsOwnMethods) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        EXPECT_EQ(c->subCount, k.slots);
        EXPECT_STREQ(NameOf(c), k.name);
        WeaponTurret* t = Turret(c, k);
        ChainDrive* d = DriveOf(c, k);
        t->yaw = 123456;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 123456u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPITCH), uintptr_t(uint32_t(t->pitch)));
        d->speed = 321;
        int32_t top = 0;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&top)), 321u);
        EXPECT_EQ(top, d->g.speedConstraint[1]);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), uintptr_t(uint32_t(d->accessType)));
        // Method 48 is the throttle: the chain drive's wanted throttle, truncated.
        for (float wanted : {-2.7f, 0.9f, 1.0f}) {
            d->wantedThrottle = wanted;
            int32_t throttle = 99;
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETTHROTTLE, reinterpret_cast<uintptr_t>(&throttle)), 0u);
            EXPECT_EQ(throttle, int32_t(std::trunc(wanted)));
        }
        CallItfc(c, ItfcMethod::EXPORTDRIVE);
        const Rule* km = NamedUnitRule(c->unit, "KeyMultipliers");
        for (int i = 0; i < kKeyMultiplierCount; ++i) EXPECT_EQ(AxisBindings[i].scale, int32_t(km->values[i] * 256)) << i;
        AIUnitRecord ai{};
        EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
        EXPECT_EQ(ai.weaponPresent[0], 1);
        EXPECT_EQ(ai.weaponPresent[1], k.weapon1 != kNoModule ? 1 : 0);
        // GETPOS: the double tank tells the centre of its bounding sphere, the others their position.
        int32_t pos[3] = {};
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETPOS, reinterpret_cast<uintptr_t>(pos)), 0u);
        int32_t want[3];
        std::memcpy(want, c->pos, sizeof want);
        if (std::strcmp(k.name, "GADTank") == 0) {
            // Level on the ground: the sphere's middle (quarter units) lies above the position by half the
            // box's height.
            EXPECT_GT(c->sphere.centre[1], 0);
            EXPECT_NEAR(pos[1] - c->pos[1], 4 * c->sphere.centre[1], 8);
            want[1] = pos[1];
            EXPECT_EQ(std::memcmp(c->sphere.world, pos, sizeof pos), 0);
        }
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(pos[i], want[i], 300) << i;

        DebugCapture debug;
        // Without a sensor beam the howitzer has nothing to clear or mark; the gauges' second set is 0.
        if (std::strcmp(k.name, "GAHaubitze") == 0) {
            for (ItfcMethod m : {ItfcMethod::GETGAUGES2, ItfcMethod::PLAYERLEAVE, ItfcMethod::DRAWVIEWMARKS, ItfcMethod::DRAWOWNMARKS})
                EXPECT_EQ(CallItfc(c, m, 0), 0u) << int(m);
            EXPECT_EQ(debug.text(), "");
        }
        for (int m : {3, 4, 5, 6, 7, 8, 11, 12, 15, 21, 22, 23, 24, 25, 26, 28, 41, 42, 43, 44, 46, 49, 50, 51, 57, 58, 62, 65}) {
            debug.text().clear();
            EXPECT_EQ(CallItfc(c, static_cast<ItfcMethod>(m), 0), 0u) << m;
            EXPECT_EQ(debug.text(), std::string(k.name) + ": uk method " + std::to_string(m) + "\n");
        }
    }
}

// ---- Parts.

// A shot pulls the recoiling part back along its own axis by the fire-delay counter x recoil >> (19 - k):
// the double tank's and the heavy tank's whole turret part, the howitzer's gun; the double tank's gun and launcher take the
// turret's pitch.
TEST_F(GAShowroom, AShotPullsTheRecoilingPartBack) {
    const struct {
        const char* type;
        int part;    // the part that recoils
        int parent;  // the part it is measured from (-1: the body)
    } cases[] = {{"GADTank", 0, -1}, {"GAGrand", 0, -1}, {"GAHaubitze", 0, -1}, {"MERCTank", 1, 0}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.type);
        const Kind& k = KindOf(cs.type);
        construct* c = Ours(k);
        const int kShift = c->busyLevel;
        Drive(c);
        Ready(c, k);
        Run(4, ControlInput{});
        const construct* parent = cs.parent < 0 ? c : c->subs[cs.parent];
        const int64_t rest = Along(c->subs[cs.part], parent->pos);
        Run(2, Keys({kKeyFire1}));
        const PjtThrower* w = Weapon(c, k, 0);
        const int32_t recoil = TrackedRecoil(c);
        const int64_t back = (int64_t(32768) * w->fireDelayCounter * recoil) >> (19 - kShift);
        EXPECT_GT(back, 100);
        EXPECT_NEAR(double(rest - Along(c->subs[cs.part], parent->pos)), double(back), 3.0);
    }
    // The double tank's gun and launcher pitch together.
    construct* d = Ours(KindOf("GADTank"));
    Turret(d, KindOf("GADTank"))->pitch = 9000;
    Run(2, ControlInput{});
    EXPECT_EQ(std::memcmp(d->subs[1]->orient, d->subs[2]->orient, sizeof d->subs[1]->orient), 0);
}

// ---- Weapons.

// The fire keys: each weapon fires by its key (the double tank's launcher with or without a lock);
// nothing fires while the unit is in stealth.
TEST_F(GAShowroom, TheFireKeysFireEachWeapon) {
    construct* target = Theirs(KindOf("GADTank"));
    const struct {
        const char* name;
        const char* type;
        int key;
        bool lock, complete, stealth;
        int weapon;
        bool fires;
    } cases[] = {
        {"double tank gun", "GADTank", kKeyFire1, false, false, false, 0, true},
        {"double tank launcher, no lock", "GADTank", kKeyFire2, false, false, false, 1, true},
        {"double tank launcher, lock", "GADTank", kKeyFire2, true, false, false, 1, true},
        {"double tank gun in stealth", "GADTank", kKeyFire1, false, false, true, 0, false},
        {"double tank launcher in stealth", "GADTank", kKeyFire2, true, true, true, 1, false},
        {"heavy tank gun", "GAGrand", kKeyFire1, false, false, false, 0, true},
        {"heavy tank second gun, no lock", "GAGrand", kKeyFire2, false, false, false, 1, true},
        {"heavy tank gun in stealth", "GAGrand", kKeyFire1, false, false, true, 0, false},
        {"heavy tank second gun in stealth", "GAGrand", kKeyFire2, false, false, true, 1, false},
        {"howitzer", "GAHaubitze", kKeyFire1, false, false, false, 0, true},
        {"howitzer, second trigger", "GAHaubitze", kKeyFire2, true, true, false, 0, false},
        {"howitzer in stealth", "GAHaubitze", kKeyFire1, false, false, true, 0, false},
        {"medium tank cannon, no lock", "GAMedTank", kKeyFire1, false, false, false, 0, true},
        {"medium tank rockets, no lock", "GAMedTank", kKeyFire2, false, false, false, 1, false},
        {"medium tank rockets, lock not complete", "GAMedTank", kKeyFire2, true, false, false, 1, false},
        {"medium tank rockets, lock complete", "GAMedTank", kKeyFire2, true, true, false, 1, true},
        {"medium tank rockets in stealth", "GAMedTank", kKeyFire2, true, true, true, 1, false},
        {"merc gun", "MERCTank", kKeyFire1, false, false, false, 0, true},
        {"merc rockets, no lock", "MERCTank", kKeyFire2, false, false, false, 1, false},
        {"merc rockets, lock not complete", "MERCTank", kKeyFire2, true, false, false, 1, false},
        {"merc rockets, lock complete", "MERCTank", kKeyFire2, true, true, false, 1, true},
        {"merc gun in stealth", "MERCTank", kKeyFire1, false, false, true, 0, false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        const Kind& k = KindOf(cs.type);
        construct* c = Ours(k);
        std::unique_ptr<HeldLock> lock;
        if (cs.lock) lock = std::make_unique<HeldLock>(c, target, cs.complete);
        Stealth(c, k, cs.stealth);
        Ready(c, k);
        PjtThrower* w = Weapon(c, k, cs.weapon);
        const int32_t before = w->ammo;
        TickOnce(c, ControlInput{}, Keys({cs.key}));
        EXPECT_EQ(before - w->ammo, cs.fires ? 1 : 0);
        Stealth(c, k, false);
    }
}

// The AI's fire rules: the weapon group allowed, ammunition, the turret on target, the target in the
// weapon's range band; the double tank never presses its second trigger; the medium tank's rockets leave
// from its tail, so only at a target ahead of the hull.
TEST_F(GAShowroom, TheAIFiresByEachTypesRules) {
    struct Case {
        const char* name;
        const char* type;
        int32_t param;  // weapon groups allowed
        bool lockIsTarget;
        int32_t rangeShift;  // the target's range against the middle of the first weapon's band
        bool fire1, fire2;
        bool aside = false;  // the target seen off the hull's side (the turret aims at it all the same)
    };
    const Case cases[] = {
        {"double tank", "GADTank", 3, true, 0, true, false},
        {"double tank, gun not allowed", "GADTank", 2, true, 0, false, false},
        {"double tank, out of range", "GADTank", 3, true, 10000000, false, false},
        {"heavy tank, all allowed", "GAGrand", 3, false, 0, true, true},
        {"heavy tank, second gun only", "GAGrand", 2, false, 0, false, true},
        {"heavy tank, out of range", "GAGrand", 3, true, 10000000, false, false},
        {"medium tank, all allowed", "GAMedTank", 3, true, 0, true, true},
        {"medium tank, target off the hull's side", "GAMedTank", 3, true, 0, true, false, true},
        {"medium tank, lock elsewhere", "GAMedTank", 3, false, 0, true, false},
        {"medium tank, rockets not allowed", "GAMedTank", 1, true, 0, true, false},
        {"medium tank, out of range", "GAMedTank", 3, true, 10000000, false, false},
        {"merc, all allowed", "MERCTank", 3, true, 0, true, true},
        {"merc, lock elsewhere", "MERCTank", 3, false, 0, true, false},
        {"merc, gun not allowed", "MERCTank", 2, true, 0, false, true},
        {"merc, out of range", "MERCTank", 3, true, 10000000, false, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        const Kind& k = KindOf(cs.type);
        construct* c = Ours(k);
        construct* t = Unit("Showroom_GA", "EMAJeep");
        UnitShare* rec = GetUnitShare(c);
        WeaponTurret* turret = Turret(c, k);
        const int32_t best = Weapon(c, k, 0)->range[1] / 2;
        for (int i = 0; i < 3; ++i) t->pos[i] = turret->gun->pos[i] + int32_t((int64_t(turret->gun->orient[6 + i]) * best) >> 15);
        const HeldThreat held(c, t);
        SetUnitTarget(c, t, cs.param, 0);
        rec->detect.con = t;
        rec->detect.flags = 0;
        rec->detect.distance = best + cs.rangeShift;
        std::memcpy(rec->detect.pos, t->pos, sizeof t->pos);
        // Seen along the hull, or across it.
        for (int i = 0; i < 3; ++i) rec->detect.dir[i] = cs.aside ? c->orient[i] : c->orient[6 + i];
        rec->lockTarget = cs.lockIsTarget ? t : nullptr;
        rec->aimDivergence = rec->aimWobble = 0.0f;
        FrameCounter = 32 + 64 * uint32_t(&cs - cases);
        ControlInput in{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_EQ(InputKeyDown(in, kKeyFire1), cs.fire1);
        EXPECT_EQ(InputKeyDown(in, kKeyFire2), cs.fire2);
        // The others cycle their lock toward the target in half the ticks; the double and the heavy tank
        // never.
        EXPECT_EQ(InputKeyDown(in, static_cast<int>(PilotKey::NEXTTARGET)),
                  std::strcmp(cs.type, "GADTank") != 0 && std::strcmp(cs.type, "GAGrand") != 0 && !cs.lockIsTarget);
        rec->lockTarget = nullptr;
        SetUnitTarget(c, nullptr, 0, 0);
    }
}

// The main gun of the merc and the heavy tank: one shot throws a flare and four puffs of smoke, the first
// in the tick of the shot, the others 16 ticks apart; a second shot starts the count over; the puffs left
// are saved with the unit (a count beyond four is refused); in stealth the gun neither fires nor smokes.
TEST_F(GAShowroom, TheMainGunsShotSmokesFourTimes) {
    const struct {
        const char* type;
        size_t smoke;
        size_t puffsWord;  // the puffs' word among the saved form's own words
    } cases[] = {
        {"GAGrand", offsetof(GAGrandBlock, smoke), 6 + kKeyMultiplierCount + 1 + 12 + 4 + 4},
        {"MERCTank", offsetof(MERCTankBlock, smoke), kKeyMultiplierCount},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.type);
        const Kind& k = KindOf(cs.type);
        construct* c = Ours(k);
        MuzzleSmoke* smoke = At<MuzzleSmoke>(c, cs.smoke);
        PjtThrower* gun = Weapon(c, k, 0);
        gun->fireDelayCounter = 0;
        Stealth(c, k, true);
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        EXPECT_EQ(smoke->puffs, 0);
        Stealth(c, k, false);
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        EXPECT_EQ(smoke->puffs, kMuzzleSmokePuffs - 1);
        EXPECT_EQ(std::memcmp(smoke->offset, gun->muzzles[0].offset, sizeof smoke->offset), 0);
        int ticks = 0;
        while (smoke->puffs > 1 && ticks < 200) TickOnce(c, ControlInput{}, ControlInput{}), ++ticks;
        EXPECT_EQ(ticks, 2 * ((kMuzzleSmokeInterval >> c->busyLevel) + 1));
        gun->fireDelayCounter = 0;
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        EXPECT_EQ(smoke->puffs, kMuzzleSmokePuffs - 1);
        // Saved between puffs: the rest come after loading; a count beyond four is refused.
        int32_t size = 0;
        auto* form = reinterpret_cast<uint8_t*>(CallItfc(c, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        construct* other = Theirs(k);
        CallItfc(other, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(At<MuzzleSmoke>(other, cs.smoke)->puffs, kMuzzleSmokePuffs - 1);
        const size_t puffsAt = VehicleFormOwnAt(FindVehicleType(cs.type)->form()) + cs.puffsWord * 4;
        std::vector<uint8_t> bad(form, form + size);
        const int32_t five = 5;
        std::memcpy(&bad[puffsAt], &five, 4);
        const char* why = CheckSavedBlock(c->itfc, bad.data(), bad.size());
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find("puffs"), std::string::npos) << why;
        qzFree(form);
    }
}

// The heavy tank's turret shakes by its recoil table while the main gun reloads: the entry is the time
// since the shot x 2^(k + 2), at most 255; a restored remaining delay above the fire delay takes the first
// entry (it gave a negative entry, read before the table).
TEST_F(GAShowroom, TheHeavyTanksTurretShakesByItsRecoilTable) {
    construct* c = Ours(KindOf("GAGrand"));
    auto* b = static_cast<GAGrandBlock*>(c->itfcData);
    const int k = c->busyLevel;
    // The table's yaw offset for an entry, and the turret part as the tick must have placed it.
    const auto expectShake = [&](int entry) {
        FixMatrix turn, want;
        MatrixFromYawPitch(&turn, b->turret.yaw + (int32_t(b->recoilTable[entry]) - 128) * 16, kQuarterTurn);
        MulMatrix(&want, reinterpret_cast<const FixMatrix*>(c->orient), &turn);
        EXPECT_EQ(std::memcmp(c->subs[0]->orient, want.m, sizeof want.m), 0) << "entry " << entry;
    };
    b->weapon0.fireDelayCounter = 0;
    TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
    const int32_t delay = b->weapon0.fireDelay;
    ASSERT_EQ(b->weapon0.fireDelayCounter, delay - (1 << k));
    for (int tick = 1; tick <= 12; ++tick) {
        const int entry = std::min(255, (delay - b->weapon0.fireDelayCounter) << (k + 2));
        EXPECT_EQ(GAGrand_recoilIndex(&b->weapon0, k), entry);
        expectShake(entry);
        TickOnce(c, ControlInput{}, ControlInput{});
    }
    // The table swings: the turret does not stand still while the gun reloads.
    EXPECT_NE(b->recoilTable[0], b->recoilTable[8 << k]);
    for (int32_t restored : {delay + 1, delay + 5000, INT32_MAX}) {
        b->weapon0.fireDelayCounter = restored;
        EXPECT_EQ(GAGrand_recoilIndex(&b->weapon0, k), 0) << restored;
    }
    b->weapon0.fireDelayCounter = delay + 40;
    TickOnce(c, ControlInput{}, ControlInput{});
    ASSERT_GT(b->weapon0.fireDelayCounter, delay);
    expectShake(0);
    b->weapon0.fireDelayCounter = 0;
    EXPECT_EQ(GAGrand_recoilIndex(&b->weapon0, k), std::min(255, delay << (k + 2)));
}

// The heavy tank's six track segments: level on level ground, leaning to the ground on a slope (the
// front, the middle and the back each by their probes).
TEST_F(GAShowroom, TheHeavyTanksTracksLieOnTheGround) {
    const auto level = [](int32_t angle) {
        const int64_t m = ((int64_t(angle) - 102943) % 411774 + 411774) % 411774;
        return std::min(m, 411774 - m);
    };
    construct* c = Ours(KindOf("GAGrand"));
    auto* b = static_cast<GAGrandBlock*>(c->itfcData);
    Run(6, ControlInput{});
    for (int i = 0; i < kGrandTrackCount; ++i) EXPECT_LT(level(b->trackAngles[i]), 1500) << i;
    const mkdemo::DemoPlace hill = mkdemo::DemoIslandPlace("hill");
    c->pos[0] = hill.x + hill.radius * 3;
    c->pos[2] = hill.z;
    c->pos[1] = GroundHeight(CurrentMatrix, c->pos, 0, 0, nullptr);
    Run(6, ControlInput{});
    int64_t most = 0;
    for (int i = 0; i < kGrandTrackCount; ++i) most = std::max<int64_t>(most, level(b->trackAngles[i]));
    EXPECT_GT(most, 1500);
    // Each segment hangs at its angle below the hull.
    for (int i = 0; i < kGrandTrackCount; ++i) {
        FixMatrix turn, want;
        MatrixFromYawPitch(&turn, -102944, b->trackAngles[i]);
        MulMatrix(&want, reinterpret_cast<const FixMatrix*>(c->orient), &turn);
        EXPECT_EQ(std::memcmp(c->subs[3 + i]->orient, want.m, sizeof want.m), 0) << i;
    }
}

// The medium tank's muzzle flash shines for the first eight world ticks of the cannon's reload at every
// busy level (the reload counts world ticks; measured against a delay shifted by the busy level, the
// flash stayed on for most of the reload of a unit ticked every second tick).
TEST_F(GAShowroom, TheMediumTanksMuzzleFlashesEightTicks) {
    construct* c = Ours(KindOf("GAMedTank"));
    auto* b = static_cast<GAMedTankBlock*>(c->itfcData);
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        c->busyLevel = level;
        b->weapon0.fireDelayCounter = 0;
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        ASSERT_EQ(*b->muzzleFlash, 255);
        int worldTicks = 1 << level;  // the tick of the shot
        for (int i = 0; *b->muzzleFlash == 255 && i < 100; ++i) {
            worldTicks += 1 << level;
            TickOnce(c, ControlInput{}, ControlInput{});
        }
        EXPECT_EQ(worldTicks, kMedTankFlashTicks);
        EXPECT_EQ(*b->muzzleFlash, 0);
        EXPECT_GT(b->weapon0.fireDelayCounter, 0) << "the flash went out before the reload ended";
    }
}

// The medium tank's cockpit looks along the cannon as it stood a tick before; the cockpit model turns
// with the hull.
TEST_F(GAShowroom, TheMediumTanksCockpitLooksAlongTheCannonOfTheTickBefore) {
    construct* c = Ours(KindOf("GAMedTank"));
    auto* b = static_cast<GAMedTankBlock*>(c->itfcData);
    b->turret.pitch = 4000;
    TickOnce(c, ControlInput{}, ControlInput{});
    int32_t before[9];
    std::memcpy(before, c->subs[2]->orient, sizeof before);
    b->turret.pitch = 9000;
    TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_EQ(std::memcmp(b->head.unit.insideOrient, before, sizeof before), 0);
    EXPECT_NE(std::memcmp(c->subs[2]->orient, before, sizeof before), 0);
}

// ---- Hits, death and wreck.

// A friendly ram pushes without damage, by (hitter's impact x 256 / own impact) x direction >> 14.
TEST_F(GAShowroom, HitsPushTheHeavyTypesLightly) {
    construct* hitter = Unit("Showroom_EMA", "EMAJeep");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        VehicleHead* h = Head(c);
        const int32_t shield = h->state.shield;
        const int32_t x = c->pos[0];
        c->hits[0] = hitter;
        c->hitPoints[0][0] = x - 65536;
        c->hitPoints[0][1] = c->pos[1];
        c->hitPoints[0][2] = c->pos[2];
        c->hits[1] = nullptr;
        TickOnce(c, ControlInput{}, ControlInput{});
        const int32_t q = Head(hitter)->impact.physical * 256 / h->impact.physical;
        EXPECT_EQ(c->pos[0] - x, (q * 32768) >> 14);
        EXPECT_EQ(h->state.shield, shield);
    }
}

// Death: the unit leaves the busy and visible pools, its sounds and lights stop, and its wreck stands
// where it died.
TEST_F(GAShowroom, EachTypeDiesIntoItsWreck) {
    int wrecks = DeadBodyPool->count;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        Head(c)->state.structure = 0;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_EQ(Head(c)->dead, 1u);
        EXPECT_FALSE(c->flags & kConBusy);
        EXPECT_FALSE(c->flags & kConActive);
        EXPECT_EQ(DriveOf(c, k)->g.engine.soundOn, 0);
        EXPECT_EQ(Turret(c, k)->soundWanted, 0);
        if (k.lighting != kNoModule) {
            EXPECT_EQ(At<UnitLighting>(c, size_t(k.lighting))->on, 0);
        }
        ASSERT_EQ(DeadBodyPool->count, ++wrecks);
        const construct* wreck = DeadBodyPool->constructs[wrecks - 1];
        EXPECT_EQ(std::memcmp(wreck->pos, c->pos, sizeof c->pos), 0);
        EXPECT_EQ(wreck->unit, c->unit);
    }
}

// ---- Saved forms.

// Each type's form carries its head, its own words and its modules from one unit to another of the type,
// keeping the other's own parts; a damaged one is refused before anything changes.
TEST_F(GAShowroom, SavedFormsCarryEachTypeAndDamagedOnesAreRefused) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* a = Ours(k);
        construct* b = Theirs(k);
        Head(a)->state.shield = 17;
        Turret(a, k)->yaw = 23456;
        DriveOf(a, k)->speed = 444;
        DriveOf(a, k)->throttle = 0.5f;
        Weapon(a, k, 0)->fireDelayCounter = 7;
        int32_t size = 0;
        auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        const VehicleTypeRow* row = FindVehicleType(k.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
        EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
        construct* ownCockpit = Head(b)->cockpit;
        CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(Head(b)->state.shield, 17);
        EXPECT_EQ(Turret(b, k)->yaw, 23456);
        EXPECT_EQ(Turret(b, k)->con, b);
        EXPECT_EQ(DriveOf(b, k)->speed, 444);
        EXPECT_EQ(DriveOf(b, k)->throttle, 0.5f);
        EXPECT_EQ(DriveOf(b, k)->g.con, b);
        EXPECT_EQ(Weapon(b, k, 0)->fireDelayCounter, 7);
        EXPECT_EQ(Head(b)->cockpit, ownCockpit);

        // Damaged: the wrong size, and a module's field out of its range.
        EXPECT_NE(CheckSavedBlock(a->itfc, form, size_t(size) - 4), nullptr);
        int turretModule = 0;
        while (row->form().modules[turretModule].kind != SavedModuleKind::Turret) ++turretModule;
        std::vector<uint8_t> bad(form, form + size);
        const uint32_t yaw = 0x7FFFFFF0u;
        std::memcpy(&bad[VehicleFormModuleAt(row->form(), turretModule) + kTurretSavedYaw], &yaw, 4);
        const char* why = CheckSavedBlock(a->itfc, bad.data(), bad.size());
        ASSERT_NE(why, nullptr);
        Head(b)->state.shield = 5;
        const std::string fatal = FatalText([&] { CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(bad.data())); });
        EXPECT_EQ(fatal, std::string("Error(") + k.name + "_itfc): the saved state is damaged: " + why);
        EXPECT_EQ(Head(b)->state.shield, 5) << "a refused form changed the unit";
        qzFree(form);
    }
}

// Unplacing every tracked unit of both sides at once, with no flush between them (as a level's teardown
// unplaces an action unit), frees far more track marks than the event queue holds: the chain drives
// empty the queue first when it would overrun (it ended the game with fourteen tracked units).
TEST_F(GAShowroom, UnplacingManyTrackedUnitsKeepsTheEventQueue) {
    FlushQZEvents();
    int tracked = 0;
    for (const char* au : {"Showroom_EMA", "Showroom_GA"})
        for (construct* c : UnitsOf(au))
            if (std::strcmp(NameOf(c), "EMAJeep") != 0) {
                CallItfc(c, ItfcMethod::UNPLACE, 0);
                ++tracked;
            }
    EXPECT_GE(tracked, 12);
    EXPECT_LE(QZEventCount, kMaxQZEvents);
    FlushQZEvents();
}

}  // namespace
}  // namespace kvtest
