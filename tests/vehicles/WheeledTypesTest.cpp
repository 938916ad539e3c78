// The wheeled types in the showroom besides the E.M.A. jeep (which has its own tests) and the off-road car
// (WheeledVariantsTest.cpp): the mission
// "Showroom" of the demo tree holds one unit of every type on each side. One table per behaviour across
// the types: parts and their placement (the sprung wheels, the steering of front and rear pairs), the
// weapons by key, the hit push, death and wreck, the saved forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "support/DebugCapture.h"
#include "vehicles/DemoLevel.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/EMACoolJeep.h"
#include "vehicles/types/EMAManticor.h"
#include "vehicles/types/GAJeep.h"
#include "vehicles/types/MERCHummer.h"
#include "vehicles/types/VehicleTypes.h"
#include "vehicles/types/WheeledLauncher.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace kvtest {
namespace {

constexpr int kKeyNextTarget = static_cast<int>(PilotKey::NEXTTARGET);

// Where each type keeps what the tests look at.
struct Kind {
    const char* name;
    int slots;
    size_t head, turret, drive, lighting;
    PjtThrower* (*weapon)(construct*, int n);  // weapon n, null when it has none
};
PjtThrower* GAJeepWeapon(construct* c, int n) {
    return n == 0 ? &static_cast<GAJeepBlock*>(c->itfcData)->weapon0 : nullptr;
}
PjtThrower* LauncherWeapon(construct* c, int n) {
    return n == 0 ? &static_cast<LauncherBlock*>(c->itfcData)->weapon0 : nullptr;
}
PjtThrower* HummerWeapon(construct* c, int n) {
    auto* b = static_cast<MERCHummerBlock*>(c->itfcData);
    return n == 0 ? &b->weapon0 : n == 1 ? &b->weapon1 : nullptr;
}
PjtThrower* CoolJeepWeapon(construct* c, int n) {
    auto* b = static_cast<EMACoolJeepBlock*>(c->itfcData);
    return n == 0 ? &b->weapon0 : n == 1 ? &b->weapon1 : nullptr;
}
PjtThrower* ManticorWeapon(construct* c, int n) {
    return n == 0 ? &static_cast<EMAManticorBlock*>(c->itfcData)->weapon0 : nullptr;
}

const Kind kKinds[] = {
    {"GAJeep", kGAJeepParts, offsetof(GAJeepBlock, head), offsetof(GAJeepBlock, turret), offsetof(GAJeepBlock, drive),
     offsetof(GAJeepBlock, lighting), GAJeepWeapon},
    {"GALauncher", kLauncherParts, offsetof(LauncherBlock, head), offsetof(LauncherBlock, turret),
     offsetof(LauncherBlock, drive), offsetof(LauncherBlock, lighting), LauncherWeapon},
    {"MERCHummer", kHummerParts, offsetof(MERCHummerBlock, head), offsetof(MERCHummerBlock, turret),
     offsetof(MERCHummerBlock, drive), offsetof(MERCHummerBlock, lighting), HummerWeapon},
    {"EMALauncher", kLauncherParts, offsetof(LauncherBlock, head), offsetof(LauncherBlock, turret),
     offsetof(LauncherBlock, drive), offsetof(LauncherBlock, lighting), LauncherWeapon},
    {"EMACoolJeep", kCoolJeepSprungParts, offsetof(EMACoolJeepBlock, head), offsetof(EMACoolJeepBlock, turret),
     offsetof(EMACoolJeepBlock, drive), offsetof(EMACoolJeepBlock, lighting), CoolJeepWeapon},
    {"EMAManticor", kManticorParts, offsetof(EMAManticorBlock, head), offsetof(EMAManticorBlock, turret),
     offsetof(EMAManticorBlock, drive), offsetof(EMAManticorBlock, lighting), ManticorWeapon},
};
const Kind& kGAJeep = kKinds[0];
const Kind& kLauncher = kKinds[1];
const Kind& kHummer = kKinds[2];
const Kind& kEMALauncher = kKinds[3];
const Kind& kCoolJeep = kKinds[4];
const Kind& kManticor = kKinds[5];
// The two sides' launchers are one vehicle under two names.
const Kind* const kLaunchers[] = {&kLauncher, &kEMALauncher};

template <typename T>
T* At(construct* c, size_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(c->itfcData) + offset);
}
VehicleHead* Head(construct* c, const Kind& k) { return At<VehicleHead>(c, k.head); }
WeaponTurret* Turret(construct* c, const Kind& k) { return At<WeaponTurret>(c, k.turret); }
WheelDrive* DriveOf(construct* c, const Kind& k) { return At<WheelDrive>(c, k.drive); }

const char* NameOf(construct* c) { return reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME)); }

std::string FatalText(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalExit& e) {
        return e.what();
    }
    return "";
}

// The orientation a part gets from its parent's and its local turn.
FixMatrix Turned(const construct* parent, int32_t yaw, int32_t pitch) {
    FixMatrix turn, out;
    MatrixFromYawPitch(&turn, yaw, pitch);
    MulMatrix(&out, reinterpret_cast<const FixMatrix*>(parent->orient), &turn);
    return out;
}

class WheeledShowroom : public DemoLevel {
public:
    WheeledShowroom() { mission_ = "Showroom"; }

    static construct* Unit(const char* au, const char* type) {
        for (construct* c : UnitsOf(au))
            if (std::strcmp(NameOf(c), type) == 0) return c;
        ADD_FAILURE() << "no " << type << " in " << au;
        return nullptr;
    }
    static construct* Ours(const Kind& k) { return Unit("Showroom_EMA", k.name); }
    static construct* Theirs(const Kind& k) { return Unit("Showroom_GA", k.name); }
    static void TickOnce(construct* c, const ControlInput& before, const ControlInput& now) {
        TickInput in{};
        in.records[0] = before;
        in.records[1] = now;
        CallItfc(c, ItfcMethod::TICK, reinterpret_cast<uintptr_t>(&in));
        FlushQZEvents();
    }
};

// The G.A. jeep's rear pair steers half as far the other way, by an arithmetic shift.
TEST(GAJeepSteering, TheRearPairTurnsHalfAsFarTheOtherWay) {
    const struct {
        int32_t steer, rear;
    } cases[] = {{0, 0}, {5, -2}, {-5, 3}, {30000, -15000}, {-30001, 15001}};
    for (const auto& c : cases) EXPECT_EQ(GAJeepRearSteer(c.steer), -kQuarterTurn + c.rear) << c.steer;
}

// The G.A. jeep's four wheels hang from their suspension parts: the front pair turns with the steering,
// the rear pair against it; each wheel sits at its suspension's place plus its offset turned by the
// suspension and rolls with the wheel angle.
TEST_F(WheeledShowroom, TheGAJeepsWheelsHangFromTheirSuspensionAndSteer) {
    construct* c = Ours(kGAJeep);
    ASSERT_EQ(c->subCount, kGAJeepParts);
    GAJeepBlock* b = static_cast<GAJeepBlock*>(c->itfcData);
    for (int t = 0; t < 20; ++t) TickOnce(c, Keys({kKeyThrust1}, 20000), Keys({kKeyThrust1}, 20000));
    const int32_t steer = b->drive.wheelLock;
    ASSERT_NE(steer, 0);
    ASSERT_NE(b->drive.wheelAngle, 0);
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        construct* susp = c->subs[kGAJeepFrSusp + 2 * corner];
        construct* wheel = c->subs[kGAJeepFrWheel + 2 * corner];
        const FixMatrix s = Turned(c, corner < 2 ? steer - kQuarterTurn : GAJeepRearSteer(steer), kQuarterTurn);
        EXPECT_EQ(std::memcmp(susp->orient, s.m, sizeof s.m), 0);
        const FixMatrix w = Turned(susp, -kQuarterTurn, b->drive.wheelAngle);
        EXPECT_EQ(std::memcmp(wheel->orient, w.m, sizeof w.m), 0);
        const int32_t* off = wheel->lod[0]->parentOffset;
        FixVec at;
        const FixVec o{off[0], off[1], off[2]};
        RotateVecT(&at, reinterpret_cast<const FixMatrix*>(susp->orient), &o);
        EXPECT_EQ(wheel->pos[0], susp->pos[0] + at.x);
        EXPECT_EQ(wheel->pos[2], susp->pos[2] + at.z);
    }
    // The turret turns and elevates as one part.
    const FixMatrix top = Turned(c, b->turret.yaw, b->turret.pitch);
    EXPECT_EQ(std::memcmp(c->subs[kGAJeepTop]->orient, top.m, sizeof top.m), 0);
}

// The hummer's front wheels steer and every wheel rolls on the body; the turret ring turns and the
// barrel on it elevates.
TEST_F(WheeledShowroom, TheHummersFrontWheelsSteerAndItsBarrelElevatesOnTheRing) {
    construct* c = Ours(kHummer);
    ASSERT_EQ(c->subCount, kHummerParts);
    auto* b = static_cast<MERCHummerBlock*>(c->itfcData);
    for (int t = 0; t < 20; ++t) TickOnce(c, Keys({kKeyThrust1}, 20000), Keys({kKeyThrust1}, 20000));
    const int32_t steer = b->drive.wheelLock;
    const int32_t roll = b->drive.wheelAngle;
    ASSERT_NE(steer, 0);
    ASSERT_NE(roll, 0);
    for (int wheel = 0; wheel < 4; ++wheel) {
        SCOPED_TRACE(wheel);
        const FixMatrix m = Turned(c, wheel < 2 ? steer - kQuarterTurn : -kQuarterTurn, roll);
        EXPECT_EQ(std::memcmp(c->subs[kHummerFrWheel + wheel]->orient, m.m, sizeof m.m), 0);
    }
    construct* top = c->subs[kHummerTop];
    const FixMatrix ring = Turned(c, b->turret.yaw, kQuarterTurn);
    EXPECT_EQ(std::memcmp(top->orient, ring.m, sizeof ring.m), 0);
    const FixMatrix barrel = Turned(top, -kQuarterTurn, b->turret.pitch);
    EXPECT_EQ(std::memcmp(c->subs[kHummerBarrel]->orient, barrel.m, sizeof barrel.m), 0);
}

// The hummer's AI: the gun by the turret's readiness; the rockets only at the locked AI target ahead,
// one volley in the air at a time; while the lock is elsewhere the next-target key every other 32 ticks.
TEST_F(WheeledShowroom, TheHummersAIFiresTheRocketsOnlyAtItsLockedTargetAhead) {
    struct Case {
        const char* name;
        bool lockIsTarget, inFlight, behind;
        uint32_t frame;
        bool fire2, next;
    };
    const Case cases[] = {
        {"locked, ahead", true, false, false, 32, true, false},
        {"lock elsewhere, bit 5 set", false, false, false, 96, false, true},
        {"lock elsewhere, bit 5 clear", false, false, false, 64, false, false},
        {"rockets in the air", true, true, false, 160, false, false},
        {"target behind", true, false, true, 224, false, false},
    };
    construct* c = Ours(kHummer);
    construct* t = Unit("Showroom_GA", "EMAJeep");
    auto* b = static_cast<MERCHummerBlock*>(c->itfcData);
    UnitShare* rec = GetUnitShare(c);
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // The target straight ahead of (or behind) the body at the rockets' best range.
        const int32_t best = b->weapon1.range[1];
        const int32_t along = cs.behind ? -best : best;
        for (int i = 0; i < 3; ++i) t->pos[i] = c->pos[i] + int32_t((int64_t(c->orient[6 + i]) * along) >> 15);
        Clan* clan = c->clan;
        clan->threats[clan->threatCount++].con = t;
        SetUnitTarget(c, t, 3, 0);
        rec->detect.con = t;
        rec->detect.flags = 0;
        rec->detect.distance = best;
        std::memcpy(rec->detect.pos, t->pos, sizeof t->pos);
        for (int i = 0; i < 3; ++i) rec->detect.dir[i] = cs.behind ? -c->orient[6 + i] : c->orient[6 + i];
        rec->lockTarget = cs.lockIsTarget ? t : nullptr;
        b->weapon1.lastProjectile = cs.inFlight ? t : nullptr;
        rec->aimDivergence = rec->aimWobble = 0.0f;
        FrameCounter = cs.frame;
        ControlInput in{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_EQ(InputKeyDown(in, kKeyFire2), cs.fire2);
        EXPECT_EQ(InputKeyDown(in, kKeyNextTarget), cs.next);
        rec->lockTarget = nullptr;
        b->weapon1.lastProjectile = nullptr;
        SetUnitTarget(c, nullptr, 0, 0);
        clan->threats[--clan->threatCount].con = nullptr;
    }
}

// The launcher's recoil table index: the ticks since the shot scaled by 2^(k+1), held within the table
// whatever a restored counter holds.
TEST(LauncherRecoil, TheTableIndexStaysWithinTheTable) {
    const struct {
        int32_t delay, counter;
        int k, index;
    } cases[] = {{60, 60, 0, 0},          {60, 59, 0, 2},      {60, 59, 1, 4},
                 {60, 0, 0, 120},         {60, 0, 1, 240},     {60, 0, 2, 255},
                 {60, 1000, 1, 0},        {60, -5, 0, 130},    {60, INT32_MIN, 1, 255},
                 {INT32_MIN, INT32_MAX, 1, 0}, {0, 0, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LauncherRecoilIndex(c.delay, c.counter, c.k), c.index) << c.delay << " " << c.counter << " " << c.k;
}

// The shot's push moves the body by push >> (8 - k) and decays to exactly 0 from either side.
TEST(LauncherRecoil, ThePushDiesOutFromEitherSide) {
    const struct {
        int32_t push, next;
    } steps[] = {{8192, 7840}, {-8192, -7839}, {1, 0}, {-1, 0}, {-2, -1}, {0, 0}};
    for (const auto& s : steps) EXPECT_EQ(LauncherPushDecay(s.push), s.next) << s.push;
    for (int32_t start : {8191, -8191, INT32_MAX, INT32_MIN}) {
        int32_t p = start;
        int ticks = 0;
        while (p != 0 && ticks < 10000) p = LauncherPushDecay(p), ++ticks;
        EXPECT_EQ(p, 0) << start;
    }
    EXPECT_EQ(LauncherPushStep(-8192, 1), -64);
    EXPECT_EQ(LauncherPushStep(8192, 0), 32);
}

// After a shot the launcher is pushed back against its firing direction, and each tick its body rocks
// about the turntable's cross axis by the table's entry from the orientation it had before; the push
// dies out and the last entries leave the body as it stood.
TEST_F(WheeledShowroom, TheLaunchersRockAlongTheirTableAndSlideBackAfterAShot) {
    for (const Kind* kind : kLaunchers) {
        SCOPED_TRACE(kind->name);
        construct* c = Ours(*kind);
        ASSERT_EQ(c->subCount, kLauncherParts);
        auto* b = static_cast<LauncherBlock*>(c->itfcData);
        const int k = c->busyLevel;
        b->weapon0.fireDelayCounter = 0;
        const construct* top = c->subs[kLauncherTop];
        // The turntable's forward axis as the shot leaves (this tick then places the turntable anew).
        const int32_t forwardX = top->orient[6], forwardZ = top->orient[8];
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        ASSERT_EQ(b->weapon0.fireDelayCounter, b->weapon0.fireDelay - (1 << k)) << "the shot left";
        // The push was set against the turntable's forward axis and has decayed once.
        EXPECT_EQ(b->push[0], LauncherPushDecay(-forwardX >> 2));
        EXPECT_EQ(b->push[2], LauncherPushDecay(-forwardZ >> 2));
        EXPECT_EQ(b->push[1], 0);
        bool tilted = false;
        for (int tick = 0; tick < 400; ++tick) {
            SCOPED_TRACE(tick);
            // The rocking turns about the turntable's cross axis as it stood before this tick placed it anew.
            const FixVec axis{top->orient[0], top->orient[1], top->orient[2]};
            TickOnce(c, ControlInput{}, ControlInput{});
            ASSERT_EQ(b->restValid, 1);
            const int t = LauncherRecoilIndex(b->weapon0.fireDelay, b->weapon0.fireDelayCounter, k);
            FixMatrix r;
            MatrixFromDirection(&r, &axis, (128 - int32_t{b->recoilTable[t]}) * 16);
            for (int row = 0; row < 3; ++row) {
                const FixVec v{b->restOrient[3 * row], b->restOrient[3 * row + 1],
                               b->restOrient[3 * row + 2]};
                FixVec out;
                RotateVec(&out, &r, &v);
                EXPECT_EQ(c->orient[3 * row], out.x);
                EXPECT_EQ(c->orient[3 * row + 1], out.y);
                EXPECT_EQ(c->orient[3 * row + 2], out.z);
            }
            tilted = tilted || std::memcmp(c->orient, b->restOrient, sizeof b->restOrient) != 0;
        }
        EXPECT_TRUE(tilted);
        EXPECT_EQ(b->push[0], 0);
        EXPECT_EQ(b->push[2], 0);
        EXPECT_EQ(b->weapon0.fireDelayCounter, 0);
    }
}

// The launcher's AI fires only once its lock is the AI target; until then it presses the next-target key
// 32 ticks of every 64.
TEST_F(WheeledShowroom, TheLaunchersAIFiresOnlyAtItsLockedTarget) {
    const struct {
        const char* name;
        bool lockIsTarget;
        uint32_t frame;
        bool fire, next;
    } cases[] = {
        {"locked", true, 32, true, false},
        {"lock elsewhere, bit 5 set", false, 96, false, true},
        {"lock elsewhere, bit 5 clear", false, 128, false, false},
    };
    construct* t = Unit("Showroom_GA", "EMAJeep");
    for (const Kind* kind : kLaunchers) {
        construct* c = Ours(*kind);
        auto* b = static_cast<LauncherBlock*>(c->itfcData);
        UnitShare* rec = GetUnitShare(c);
        const construct* gun = b->turret.gun;
        for (const auto& cs : cases) {
            SCOPED_TRACE(std::string(kind->name) + ": " + cs.name);
            // The target straight ahead of the pod at half its best range.
            const int32_t best = b->weapon0.range[1] / 2;
            for (int i = 0; i < 3; ++i)
                t->pos[i] = gun->pos[i] + int32_t((int64_t(gun->orient[6 + i]) * best) >> 15);
            Clan* clan = c->clan;
            clan->threats[clan->threatCount++].con = t;
            SetUnitTarget(c, t, 3, 0);
            rec->detect.con = t;
            rec->detect.flags = 0;
            rec->detect.distance = best;
            std::memcpy(rec->detect.pos, t->pos, sizeof t->pos);
            rec->lockTarget = cs.lockIsTarget ? t : nullptr;
            rec->aimDivergence = rec->aimWobble = 0.0f;
            FrameCounter = cs.frame;
            ControlInput in{};
            CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
            EXPECT_EQ(InputKeyDown(in, kKeyFire1), cs.fire);
            EXPECT_FALSE(InputKeyDown(in, kKeyFire2));
            EXPECT_EQ(InputKeyDown(in, kKeyNextTarget), cs.next);
            rec->lockTarget = nullptr;
            SetUnitTarget(c, nullptr, 0, 0);
            clan->threats[--clan->threatCount].con = nullptr;
        }
    }
}

// A saved launcher keeps its recoil; the taker starts from its orientation as saved (no rocking to undo),
// and a recoil far past any gun's is refused.
TEST_F(WheeledShowroom, TheLaunchersFormCarriesItsRecoilAndRefusesAnAbsurdOne) {
    for (const Kind* kind : kLaunchers) {
        SCOPED_TRACE(kind->name);
        construct* a = Ours(*kind);
        construct* other = Theirs(*kind);
        static_cast<LauncherBlock*>(a->itfcData)->recoil = 77;
        static_cast<LauncherBlock*>(other->itfcData)->restValid = 1;
        int32_t size = 0;
        auto* form = reinterpret_cast<uint8_t*>(
            CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        CallItfc(other, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(static_cast<LauncherBlock*>(other->itfcData)->recoil, 77);
        EXPECT_EQ(static_cast<LauncherBlock*>(other->itfcData)->restValid, 0);
        std::vector<uint8_t> bad(form, form + size);
        const int32_t absurd = 1 << 20;
        std::memcpy(&bad[kVehicleSavedSize], &absurd, 4);
        const char* why = CheckSavedBlock(a->itfc, bad.data(), bad.size());
        ASSERT_NE(why, nullptr);
        EXPECT_STREQ(why, "the turret's recoil is out of range");
        qzFree(form);
    }
}

// The methods each type answers itself or not at all.
TEST_F(WheeledShowroom, EachTypeAnswersItsOwnMethods) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        EXPECT_EQ(c->subCount, k.slots);
        EXPECT_STREQ(NameOf(c), k.name);
        WheelDrive* d = DriveOf(c, k);
        d->speed = 321;
        int32_t top = 0;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&top)), 321u);
        EXPECT_EQ(top, d->g.speedConstraint[1]);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES2), 0u);
        d->aiSpeed = 777;
        int32_t throttle = 0;
        CallItfc(c, ItfcMethod::GETTHROTTLE, reinterpret_cast<uintptr_t>(&throttle));
        EXPECT_EQ(throttle, 777);
        d->g.rest = 1;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), 1u);
        DebugCapture debug;
        EXPECT_EQ(CallItfc(c, ItfcMethod::EXPORTDRIVE), 0u);
        EXPECT_NE(DebugCapture::text().find(std::string(k.name) + ": uk method 40"), std::string::npos)
            << DebugCapture::text();
    }
}

// The fire keys: each weapon by its key while the unit-state flag is 0; a key without a weapon does
// nothing; a weapon that needs the lock fires only once it is complete, at the lock target.
TEST_F(WheeledShowroom, TheFireKeysFireEachWeapon) {
    const struct {
        const Kind& kind;
        int key, weapon;
        bool stealth, locked, fires;
    } cases[] = {
        {kGAJeep, kKeyFire1, 0, false, false, true},
        {kGAJeep, kKeyFire1, 0, true, false, false},
        {kGAJeep, kKeyFire2, 0, false, true, false},
        {kLauncher, kKeyFire1, 0, false, false, true},
        {kLauncher, kKeyFire1, 0, true, false, false},
        {kLauncher, kKeyFire2, 0, false, true, false},
        {kEMALauncher, kKeyFire1, 0, false, false, true},
        {kEMALauncher, kKeyFire1, 0, true, false, false},
        {kEMALauncher, kKeyFire2, 0, false, true, false},
        {kHummer, kKeyFire1, 0, false, false, true},
        {kHummer, kKeyFire1, 0, true, false, false},
        {kHummer, kKeyFire2, 1, false, false, false},
        {kHummer, kKeyFire2, 1, false, true, true},
        {kHummer, kKeyFire2, 1, true, true, false},
        {kHummer, kKeyFire1, 1, false, true, false},
        // The cool jeep's guided weapon, as the hummer's rockets, only at a completed lock; the carrier's
        // gun fires without one.
        {kCoolJeep, kKeyFire1, 0, false, false, true},
        {kCoolJeep, kKeyFire1, 0, true, false, false},
        {kCoolJeep, kKeyFire2, 1, false, false, false},
        {kCoolJeep, kKeyFire2, 1, false, true, true},
        {kCoolJeep, kKeyFire2, 1, true, true, false},
        {kCoolJeep, kKeyFire1, 1, false, true, false},
        {kCoolJeep, kKeyFire2, 0, false, true, false},
        {kManticor, kKeyFire1, 0, false, false, true},
        {kManticor, kKeyFire1, 0, true, false, false},
        {kManticor, kKeyFire2, 0, false, true, false},
    };
    construct* enemy = Unit("Showroom_GA", "EMATank");
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.kind.name) + " key " + std::to_string(cs.key) + " weapon " +
                     std::to_string(cs.weapon) + (cs.stealth ? " stealth" : "") + (cs.locked ? " locked" : ""));
        construct* c = Ours(cs.kind);
        UnitShare* rec = GetUnitShare(c);
        // The lock held: the target in the unit's own threat list, where its record's tick looks for it.
        if (cs.locked) rec->threats[rec->threatCount++].con = enemy;
        rec->lockTarget = cs.locked ? enemy : nullptr;
        rec->locked = cs.locked ? 1 : 0;
        rec->lockCountdown = 0;
        // Stealth engaged: the drive in stealth mode with its engine run down, the unit-state flag set.
        GroundDriveBlock& g = DriveOf(c, cs.kind)->g;
        const float power = g.enginePower;
        g.modeFlag = g.engineOff = cs.stealth ? 1 : 0;
        if (cs.stealth) g.enginePower = 0.0f;
        rec->stateFlag = cs.stealth ? 1 : 0;
        for (int n = 0; n < 2; ++n)
            if (PjtThrower* w = cs.kind.weapon(c, n)) w->fireDelayCounter = 0;
        PjtThrower* w = cs.kind.weapon(c, cs.weapon);
        const int32_t before = w->ammo;
        TickOnce(c, ControlInput{}, Keys({cs.key}));
        EXPECT_EQ(before - w->ammo, cs.fires ? 1 : 0);
        if (cs.locked) rec->threats[--rec->threatCount].con = nullptr;
        rec->lockTarget = nullptr;
        rec->lockEntry = nullptr;
        rec->locked = 0;
        g.modeFlag = g.engineOff = 0;
        g.enginePower = power;
        rec->stateFlag = 0;
    }
}

// A hit pushes the unit by the hitter's physical impact over its own, times the direction, >> 12.
TEST_F(WheeledShowroom, HitsPushTheUnitAway) {
    construct* hitter = Unit("Showroom_EMA", "EMATank");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        VehicleHead* h = Head(c, k);
        const int32_t x = c->pos[0];
        c->hits[0] = hitter;
        c->hitPoints[0][0] = x - 65536;
        c->hitPoints[0][1] = c->pos[1];
        c->hitPoints[0][2] = c->pos[2];
        c->hits[1] = nullptr;
        TickOnce(c, ControlInput{}, ControlInput{});
        const auto* d = reinterpret_cast<const DamageRecord*>(CallItfc(hitter, ItfcMethod::GETDAMAGE));
        const int32_t q = d->physical * 256 / h->impact.physical;
        EXPECT_EQ(c->pos[0] - x, (q * 32768) >> 12);
    }
}

// Death: the unit leaves the busy and active pools, its sounds and lights stop, and its wreck stands
// where it died.
TEST_F(WheeledShowroom, EachTypeDiesIntoItsWreck) {
    int wrecks = DeadBodyPool->count;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        Head(c, k)->state.structure = 0;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_EQ(Head(c, k)->dead, 1u);
        EXPECT_FALSE(c->flags & kConBusy);
        EXPECT_FALSE(c->flags & kConActive);
        EXPECT_EQ(DriveOf(c, k)->g.engine.soundOn, 0);
        EXPECT_EQ(At<UnitLighting>(c, k.lighting)->on, 0);
        ASSERT_EQ(DeadBodyPool->count, ++wrecks);
        const construct* wreck = DeadBodyPool->constructs[wrecks - 1];
        EXPECT_EQ(std::memcmp(wreck->pos, c->pos, sizeof c->pos), 0);
        EXPECT_EQ(wreck->unit, c->unit);
    }
}

// Each type's form carries its head and modules from one unit to another of the type, keeping the
// other's own parts; a damaged one is refused before anything changes.
TEST_F(WheeledShowroom, SavedFormsCarryEachTypeAndDamagedOnesAreRefused) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* a = Ours(k);
        construct* b = Theirs(k);
        Head(a, k)->state.shield = 17;
        Turret(a, k)->yaw = 23456;
        DriveOf(a, k)->speed = 444;
        DriveOf(a, k)->wheelLock = 1234;
        int32_t size = 0;
        auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        const VehicleTypeRow* row = FindVehicleType(k.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
        EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
        construct* ownCockpit = Head(b, k)->cockpit;
        CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(Head(b, k)->state.shield, 17);
        EXPECT_EQ(Turret(b, k)->yaw, 23456);
        EXPECT_EQ(Turret(b, k)->con, b);
        EXPECT_EQ(DriveOf(b, k)->speed, 444);
        EXPECT_EQ(DriveOf(b, k)->wheelLock, 1234);
        EXPECT_EQ(DriveOf(b, k)->g.con, b);
        EXPECT_EQ(Head(b, k)->cockpit, ownCockpit);

        EXPECT_NE(CheckSavedBlock(a->itfc, form, size_t(size) - 4), nullptr);
        const size_t turretAt = VehicleFormModuleAt(row->form(), 1);
        std::vector<uint8_t> bad(form, form + size);
        const uint32_t yaw = 0x7FFFFFF0u;
        std::memcpy(&bad[turretAt + kTurretSavedYaw], &yaw, 4);
        const char* why = CheckSavedBlock(a->itfc, bad.data(), bad.size());
        ASSERT_NE(why, nullptr);
        Head(b, k)->state.shield = 5;
        const std::string fatal =
            FatalText([&] { CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(bad.data())); });
        EXPECT_EQ(fatal, std::string("Error(") + k.name + "_itfc): the saved state is damaged: " + why);
        EXPECT_EQ(Head(b, k)->state.shield, 5) << "a refused form changed the unit";
        qzFree(form);
    }
}

}  // namespace
}  // namespace kvtest
