// The wheeled types whose parts depend on their folder or that steer their rear wheels against the front
// ones: the E.M.A. cool jeep (with struts or without), the gun carrier (six sprung wheels, the rear pair
// counter-steering, the flaps, the recoil and the camera shake, the acquire light) and the off-road car
// (four, six or eight wheels, no weapon, the AI's lights). The mission "Showroom" of the demo tree holds
// one unit of each type on each side and a test lane for each other folder. The behaviours these types
// share with the other wheeled types (methods, fire keys, push, death, saved forms) are in
// WheeledTypesTest.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "platform/SoundFx.h"
#include "support/DebugCapture.h"
#include "vehicles/Showroom.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/Car4WD.h"
#include "vehicles/types/EMACoolJeep.h"
#include "vehicles/types/EMAManticor.h"
#include "vehicles/types/VehicleTypes.h"
#include "vehicles/types/WheeledLauncher.h"
#include "world/TickCounter.h"

namespace kvtest {
namespace {

constexpr int kKeyNextTarget = static_cast<int>(PilotKey::NEXTTARGET);

// The orientation a part gets from its parent's and its local turn.
FixMatrix Turned(const construct* parent, int32_t yaw, int32_t pitch) {
    FixMatrix turn, out;
    MatrixFromYawPitch(&turn, yaw, pitch);
    MulMatrix(&out, reinterpret_cast<const FixMatrix*>(parent->orient), &turn);
    return out;
}
bool SameOrient(const construct* part, const FixMatrix& m) {
    return std::memcmp(part->orient, m.m, sizeof m.m) == 0;
}

class WheeledVariants : public Showroom {
public:
    // The unit of a test lane (placed on first use), whose type answers GETNAME with type.
    static construct* Lane(const char* unitName, const char* type) {
        const std::string lane = std::string("Test_") + unitName;
        if (UnitsOf(lane.c_str()).empty())
            if (AUDef* def = NamedAUDef(lane.c_str())) {
                if (!def->pool) AUDef_itfc(def, ItfcMethod::CREATE);
                AUDef_itfc(def, ItfcMethod::PLACE);
            }
        return Unit(lane.c_str(), type);
    }
    // A few ticks ahead with the wheels turned, so that the steering and the roll are not 0.
    static void DriveTurning(construct* c) {
        for (int t = 0; t < 20; ++t) TickOnce(c, Keys({kKeyThrust1}, 20000), Keys({kKeyThrust1}, 20000));
    }
};

// ---- Parts and wheels per folder.

// The cool jeep's folder decides its parts: with "frsusp" ten (each wheel on its strut, the struts level
// on the body), without it six (the wheels on the body). Either way the front pair steers and every wheel
// rolls; the gun elevates on the turret ring.
TEST_F(WheeledVariants, TheCoolJeepsWheelsHangFromTheirStrutsOnlyWhenItsFolderHasThem) {
    const struct {
        const char* where;
        bool sprung;
        int parts;
    } cases[] = {{"showroom", true, kCoolJeepSprungParts}, {"plain lane", false, kCoolJeepPlainParts}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.where);
        construct* c =
            cs.sprung ? Unit("Showroom_EMA", "EMACoolJeep") : Lane("EMACoolJeepPlain", "EMACoolJeep");
        ASSERT_NE(c, nullptr);
        auto* b = static_cast<EMACoolJeepBlock*>(c->itfcData);
        ASSERT_EQ(c->subCount, cs.parts);
        EXPECT_EQ(b->suspension, cs.sprung ? 1u : 0u);
        DriveTurning(c);
        const int32_t steer = b->drive.wheelLock, roll = b->drive.wheelAngle;
        ASSERT_NE(steer, 0);
        ASSERT_NE(roll, 0);
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(n);
            const construct* parent = c;
            if (cs.sprung) {
                const construct* strut = c->subs[CoolJeepStrutSlot(n)];
                EXPECT_TRUE(SameOrient(strut, Turned(c, -kQuarterTurn, kQuarterTurn)));
                parent = strut;
            }
            const construct* wheel = c->subs[CoolJeepWheelSlot(cs.sprung, n)];
            EXPECT_TRUE(
                SameOrient(wheel, Turned(parent, n < 2 ? steer - kQuarterTurn : -kQuarterTurn, roll)));
            // The wheel sits at its parent's place plus its offset turned by the parent.
            const int32_t* off = wheel->lod[0]->parentOffset[0] != kOffsetUnset ? wheel->lod[0]->parentOffset
                                                                                : wheel->lod[0]->anchor;
            FixVec at;
            const FixVec o{off[0], off[1], off[2]};
            RotateVecT(&at, reinterpret_cast<const FixMatrix*>(parent->orient), &o);
            EXPECT_EQ(wheel->pos[0], parent->pos[0] + at.x);
            EXPECT_EQ(wheel->pos[2], parent->pos[2] + at.z);
        }
        const construct* top = c->subs[kCoolJeepTop];
        EXPECT_TRUE(SameOrient(top, Turned(c, b->turret.yaw, kQuarterTurn)));
        EXPECT_TRUE(SameOrient(c->subs[kCoolJeepGun], Turned(top, -kQuarterTurn, b->turret.pitch)));
        // The cockpit looks along the gun.
        EXPECT_EQ(std::memcmp(b->head.unit.insideOrient, c->subs[kCoolJeepGun]->orient, sizeof(int32_t) * 9),
                  0);
    }
}

// The off-road car's wheel count: eight with "frwheel2" whatever else, six with "brwheel2" alone, else four;
// the front pair steers, and the second front pair too on eight wheels.
TEST(Car4WDWheels, TheFolderGivesFourSixOrEightWheelsAndTheFrontPairsSteer) {
    const struct {
        bool front2, rear2;
        int wheels;
        std::vector<int> steering;
    } cases[] = {{false, false, 4, {0, 1}},
                 {false, true, 6, {0, 1}},
                 {true, false, 8, {0, 1, 4, 5}},
                 {true, true, 8, {0, 1, 4, 5}}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::to_string(cs.front2) + " " + std::to_string(cs.rear2));
        EXPECT_EQ(Car4WDWheelCount(cs.front2, cs.rear2), cs.wheels);
        std::vector<int> steering;
        for (int slot = 0; slot < cs.wheels; ++slot)
            if (Car4WDWheelSteers(cs.wheels, slot)) steering.push_back(slot);
        EXPECT_EQ(steering, cs.steering);
    }
}

// The demo's two off-road car folders: eight wheels from "frwheel2", six from "brwheel2" alone, each
// wheel on the body turned by the steering (the steering ones) and the roll.
TEST_F(WheeledVariants, TheOffRoadCarsWheelsFollowItsFolder) {
    const struct {
        const char* where;
        int wheels;
        int32_t front2, rear2;
    } cases[] = {{"showroom", 8, 1, 0}, {"six-wheeled lane", 6, 0, 1}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.where);
        construct* c = cs.wheels == 8 ? Unit("Showroom_EMA", "Car4WD") : Lane("Car4WD6", "Car4WD");
        ASSERT_NE(c, nullptr);
        auto* b = static_cast<Car4WDBlock*>(c->itfcData);
        ASSERT_EQ(c->subCount, cs.wheels);
        EXPECT_EQ(b->secondFront, cs.front2);
        EXPECT_EQ(b->secondRear, cs.rear2);
        DriveTurning(c);
        const int32_t steer = b->drive.wheelLock, roll = b->drive.wheelAngle;
        ASSERT_NE(steer, 0);
        for (int slot = 0; slot < cs.wheels; ++slot) {
            SCOPED_TRACE(slot);
            const int32_t yaw = Car4WDWheelSteers(cs.wheels, slot) ? steer - kQuarterTurn : -kQuarterTurn;
            EXPECT_TRUE(SameOrient(c->subs[slot], Turned(c, yaw, roll)));
        }
        EXPECT_EQ(std::memcmp(b->head.unit.insideOrient, c->orient, sizeof c->orient), 0);
    }
}

// ---- The gun carrier.

// The carrier's wheels: the front pair turns with the steering, the middle pair stays straight, the rear
// pair turns as far the other way (an odd angle too).
TEST(ManticorSteering, TheRearPairTurnsAgainstTheFront) {
    const struct { int32_t steer; } cases[] = {{0}, {1}, {-1}, {24000}, {-23999}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.steer);
        EXPECT_EQ(ManticorWheelYaw(0, cs.steer), cs.steer - kQuarterTurn);
        EXPECT_EQ(ManticorWheelYaw(1, cs.steer), cs.steer - kQuarterTurn);
        EXPECT_EQ(ManticorWheelYaw(2, cs.steer), -kQuarterTurn);
        EXPECT_EQ(ManticorWheelYaw(3, cs.steer), -kQuarterTurn);
        EXPECT_EQ(ManticorWheelYaw(4, cs.steer), -kQuarterTurn - cs.steer);
        EXPECT_EQ(ManticorWheelYaw(5, cs.steer), -kQuarterTurn - cs.steer);
    }
}

// In the level: every strut stands level on the body and each wheel turns on its strut.
TEST_F(WheeledVariants, TheCarriersWheelsSteerOnTheirStruts) {
    construct* c = Unit("Showroom_EMA", "EMAManticor");
    ASSERT_EQ(c->subCount, kManticorParts);
    auto* b = static_cast<EMAManticorBlock*>(c->itfcData);
    DriveTurning(c);
    const int32_t steer = b->drive.wheelLock, roll = b->drive.wheelAngle;
    ASSERT_NE(steer, 0);
    // The struts and wheels are placed before the body rocks: they turn with the body as it stood.
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const construct* strut = c->subs[ManticorStrutSlot(n)];
        const FixMatrix level = [&] {
            FixMatrix turn, out;
            MatrixFromYawPitch(&turn, -kQuarterTurn, kQuarterTurn);
            MulMatrix(&out, reinterpret_cast<const FixMatrix*>(b->restOrient), &turn);
            return out;
        }();
        EXPECT_TRUE(SameOrient(strut, level));
        EXPECT_TRUE(
            SameOrient(c->subs[ManticorWheelSlot(n)], Turned(strut, ManticorWheelYaw(n, steer), roll)));
    }
}

// The flaps' travel: 200 a tick (scaled by 2^k) open while standing or reversing, closed while driving
// forward, stopped at 0 and at an eighth of a turn.
TEST(ManticorFlaps, TheFlapsOpenStandingAndCloseDrivingWithinTheirStops) {
    const struct {
        int32_t angle, speed;
        int k;
        int32_t nextAngle, nextRate;
    } cases[] = {
        {0, 0, 0, 200, 200},     {0, 0, 1, 400, 400},     {0, -50, 0, 200, 200},
        {51400, 0, 0, 51471, 0}, {51471, 0, 1, 51471, 0}, {1000, 30, 0, 800, -200},
        {100, 30, 0, 0, 0},      {300, 30, 1, 0, 0},      {0, 1, 0, 0, 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::to_string(cs.angle) + " " + std::to_string(cs.speed) + " k " +
                     std::to_string(cs.k));
        int32_t angle = cs.angle, rate = 12345;
        ManticorFlapStep(&angle, &rate, cs.speed, cs.k);
        EXPECT_EQ(angle, cs.nextAngle);
        EXPECT_EQ(rate, cs.nextRate);
    }
}

// In the level: standing, both flaps open fully within 258 ticks at 200 a tick, each flap part turned
// about the body's forward axis away from its closed angle; driving forward closes them again.
TEST_F(WheeledVariants, TheCarriersFlapsOpenWhileItStandsAndCloseAsItDrives) {
    construct* c = Unit("Showroom_EMA", "EMAManticor");
    auto* b = static_cast<EMAManticorBlock*>(c->itfcData);
    const int k = c->busyLevel;
    for (int t = 0; t < (258 >> k) + 1; ++t) TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_EQ(b->flapAngle, kManticorFlapOpen);
    EXPECT_EQ(b->flapRate, 0);
    const struct {
        int slot;
        int32_t angle;
    } flaps[] = {{kManticorRFlap, kManticorRightFlapBase - kManticorFlapOpen},
                 {kManticorLFlap, kManticorLeftFlapBase + kManticorFlapOpen}};
    for (const auto& f : flaps) {
        FixMatrix turn, m;
        MatrixFromPitchYaw(&turn, -kQuarterTurn, f.angle);
        MulMatrix(&m, reinterpret_cast<const FixMatrix*>(b->restOrient), &turn);
        EXPECT_TRUE(SameOrient(c->subs[f.slot], m)) << f.slot;
    }
    for (int t = 0; t < 400 && b->flapAngle > 0; ++t) TickOnce(c, Keys({kKeyThrust1}), Keys({kKeyThrust1}));
    EXPECT_GT(b->drive.speed, 0);
    EXPECT_EQ(b->flapAngle, 0);
}

// A shot of the carrier: the push against the top's forward axis (not shifted), decaying to exactly 0; the
// body rocks by the table's entry times 32 from the orientation it had; the main view of a camera near the
// barrel shakes by 0.3 x (1 - distance / 50000), not at all from 50000 on.
int32_t g_cameraAt[3];
float g_shook;
TEST_F(WheeledVariants, TheCarriersShotPushesRocksAndShakesANearCamera) {
    construct* c = Unit("Showroom_EMA", "EMAManticor");
    auto* b = static_cast<EMAManticorBlock*>(c->itfcData);
    const int k = c->busyLevel;
    SetSoundViewHooks(
        [](int32_t p[3]) {
            std::memcpy(p, g_cameraAt, sizeof g_cameraAt);
            return true;
        },
        [](int, int, float strength) { g_shook = strength; });
    const struct {
        int32_t distance;
        float shake;  // -1: none
    } cameras[] = {{25000, 0.15f}, {0, 0.3f}, {50000, -1.0f}, {90000, -1.0f}};
    for (const auto& cam : cameras) {
        SCOPED_TRACE(cam.distance);
        b->weapon0.fireDelayCounter = 0;
        const construct* barrel = c->subs[kManticorBarrel];
        // The camera above the barrel as it stands when the shot leaves (placed by the last tick).
        const construct* top = c->subs[kManticorTop];
        const int32_t forwardX = top->orient[6], forwardZ = top->orient[8];
        g_cameraAt[0] = barrel->pos[0];
        g_cameraAt[1] = barrel->pos[1] + cam.distance;
        g_cameraAt[2] = barrel->pos[2];
        g_shook = -1.0f;
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        ASSERT_EQ(b->weapon0.fireDelayCounter, b->weapon0.fireDelay - (1 << k)) << "the shot left";
        if (cam.shake < 0)
            EXPECT_EQ(g_shook, -1.0f);
        else
            EXPECT_NEAR(g_shook, cam.shake, 0.01f);
        EXPECT_EQ(b->push[0], LauncherPushDecay(-forwardX));
        EXPECT_EQ(b->push[2], LauncherPushDecay(-forwardZ));
    }
    SetSoundViewHooks(nullptr, nullptr);
    bool tilted = false;
    for (int tick = 0; tick < 400; ++tick) {
        SCOPED_TRACE(tick);
        const construct* top = c->subs[kManticorTop];
        const FixVec axis{top->orient[0], top->orient[1], top->orient[2]};
        TickOnce(c, ControlInput{}, ControlInput{});
        const int t = LauncherRecoilIndex(b->weapon0.fireDelay, b->weapon0.fireDelayCounter, k);
        FixMatrix r;
        MatrixFromDirection(&r, &axis, (128 - int32_t{b->recoilTable[t]}) * 32);
        for (int row = 0; row < 3; ++row) {
            const FixVec v{b->restOrient[3 * row], b->restOrient[3 * row + 1], b->restOrient[3 * row + 2]};
            FixVec out;
            RotateVec(&out, &r, &v);
            EXPECT_EQ(c->orient[3 * row], out.x);
            EXPECT_EQ(c->orient[3 * row + 2], out.z);
        }
        EXPECT_EQ(std::memcmp(b->rockedOrient, c->orient, sizeof c->orient), 0);
        tilted = tilted || std::memcmp(c->orient, b->restOrient, sizeof b->restOrient) != 0;
    }
    EXPECT_TRUE(tilted);
    EXPECT_EQ(b->push[0], 0);
    EXPECT_EQ(b->push[2], 0);
    EXPECT_EQ(b->weapon0.fireDelayCounter, 0);
}

// ---- The AI's fire rules.

// The cool jeep's AI: the gun by the turret's readiness; the guided weapon only at the locked target, one
// volley in the air at a time; while the lock is elsewhere the next-target key 32 ticks of every 64. The
// carrier fires at its target without a lock and never cycles; its acquire light shows the target.
TEST_F(WheeledVariants, TheAIFiresTheGuidedWeaponOnlyAtItsLockAndTheCarrierWithout) {
    struct Case {
        const char* type;
        const char* name;
        bool lockIsTarget, inFlight;
        uint32_t frame;
        bool fire1, fire2, next;
    };
    const Case cases[] = {
        {"EMACoolJeep", "locked", true, false, 32, true, true, false},
        {"EMACoolJeep", "lock elsewhere, bit 5 set", false, false, 96, true, false, true},
        {"EMACoolJeep", "lock elsewhere, bit 5 clear", false, false, 64, true, false, false},
        {"EMACoolJeep", "rockets in the air", true, true, 160, true, false, false},
        {"EMAManticor", "no lock, bit 5 set", false, false, 96, true, false, false},
        {"EMAManticor", "locked", true, false, 32, true, false, false},
    };
    construct* t = Unit("Showroom_GA", "EMAJeep");
    for (const Case& cs : cases) {
        SCOPED_TRACE(std::string(cs.type) + ": " + cs.name);
        construct* c = Unit("Showroom_EMA", cs.type);
        UnitShare* rec = GetUnitShare(c);
        WeaponTurret* turret = nullptr;
        PjtThrower* guided = nullptr;
        int32_t* acquire = nullptr;
        if (std::strcmp(cs.type, "EMACoolJeep") == 0) {
            auto* b = static_cast<EMACoolJeepBlock*>(c->itfcData);
            turret = &b->turret;
            guided = &b->weapon1;
        } else {
            auto* b = static_cast<EMAManticorBlock*>(c->itfcData);
            turret = &b->turret;
            acquire = b->acquireLight;
            *acquire = 0;
        }
        // The target straight ahead of the gun at a range both weapons reach.
        const construct* gun = turret->gun;
        const int32_t range = 60000;
        for (int i = 0; i < 3; ++i)
            t->pos[i] = gun->pos[i] + int32_t((int64_t(gun->orient[6 + i]) * range) >> 15);
        Clan* clan = c->clan;
        clan->threats[clan->threatCount++].con = t;
        SetUnitTarget(c, t, 3, 0);
        rec->detect.con = t;
        rec->detect.flags = 0;
        rec->detect.distance = range;
        std::memcpy(rec->detect.pos, t->pos, sizeof t->pos);
        rec->lockTarget = cs.lockIsTarget ? t : nullptr;
        if (guided) guided->lastProjectile = cs.inFlight ? t : nullptr;
        rec->aimDivergence = rec->aimWobble = 0.0f;
        FrameCounter = cs.frame;
        ControlInput in{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_EQ(InputKeyDown(in, kKeyFire1), cs.fire1);
        EXPECT_EQ(InputKeyDown(in, kKeyFire2), cs.fire2);
        EXPECT_EQ(InputKeyDown(in, kKeyNextTarget), cs.next);
        if (acquire) {
            EXPECT_EQ(*acquire, 255);
        }
        rec->lockTarget = nullptr;
        if (guided) guided->lastProjectile = nullptr;
        SetUnitTarget(c, nullptr, 0, 0);
        clan->threats[--clan->threatCount].con = nullptr;
        // Without a target the light goes out.
        if (acquire) {
            ControlInput idle{};
            CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&idle));
            EXPECT_EQ(*acquire, 0);
        }
    }
}

// The off-road car's AI switches its lights at most every 512th tick and never while a push holds it: on
// while its clan lights up and it has no target, off otherwise.
TEST_F(WheeledVariants, TheOffRoadCarsAISwitchesItsLightsEvery512Ticks) {
    const struct {
        const char* name;
        uint32_t frame;
        bool clanLights, lit, target;
        int32_t status;
        bool key;
    } cases[] = {
        {"dark, clan lights up", 512, true, false, false, 0, true},
        {"dark, clan lights up, tick 128", 128, true, false, false, 0, false},
        {"dark, clan lights up, pushed", 1024, true, false, false, 5, false},
        {"lit, clan lights up", 512, true, true, false, 0, false},
        {"lit, with a target", 512, true, true, true, 0, true},
        {"lit, clan dark", 1536, false, true, false, 0, true},
        {"dark, clan dark", 512, false, false, false, 0, false},
    };
    construct* c = Unit("Showroom_EMA", "Car4WD");
    construct* t = Unit("Showroom_GA", "EMAJeep");
    auto* b = static_cast<Car4WDBlock*>(c->itfcData);
    UnitShare* rec = GetUnitShare(c);
    Clan* clan = c->clan;
    const int clanWas = clan->unitLighting;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        clan->unitLighting = cs.clanLights ? 1 : 0;
        b->lighting.ramp = cs.lit ? 20 : 0;
        rec->status = cs.status;
        if (cs.target) {
            clan->threats[clan->threatCount++].con = t;
            SetUnitTarget(c, t, 3, 0);
        }
        FrameCounter = cs.frame;
        ControlInput in{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_EQ(InputKeyDown(in, kKeyLight), cs.key);
        EXPECT_FALSE(InputKeyDown(in, kKeyFire1));
        if (cs.target) {
            SetUnitTarget(c, nullptr, 0, 0);
            clan->threats[--clan->threatCount].con = nullptr;
        }
    }
    clan->unitLighting = clanWas;
    rec->status = 0;
}

// ---- The off-road car's methods, keys, lights, death and form.

// No turret, weapon or stealth: the turret angles answer a missing turret, the setters and EXPORTDRIVE the
// unknown method; the fire and stealth keys change nothing; the rear halos burn at half the level; the
// drive lights both rear lights and both halos while it brakes.
TEST_F(WheeledVariants, TheOffRoadCarHasNoTurretWeaponOrStealth) {
    construct* c = Unit("Showroom_EMA", "Car4WD");
    auto* b = static_cast<Car4WDBlock*>(c->itfcData);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 0x80000000u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPITCH), 0x80000000u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPOS), 0u);
    for (ItfcMethod m : {ItfcMethod::SETTURRETYAW, ItfcMethod::SETTURRETPITCH, ItfcMethod::EXPORTDRIVE}) {
        DebugCapture debug;
        EXPECT_EQ(CallItfc(c, m, 1000), 0u);
        EXPECT_NE(DebugCapture::text().find("Car4WD: uk method " + std::to_string(int(m))), std::string::npos)
            << DebugCapture::text();
    }
    for (ItfcMethod m : {ItfcMethod::PLAYERLEAVE, ItfcMethod::DRAWVIEWMARKS, ItfcMethod::DRAWOWNMARKS,
                         ItfcMethod::MANUALCONTROL, ItfcMethod::GETGAUGES2}) {
        DebugCapture debug;
        EXPECT_EQ(CallItfc(c, m, 0), 0u);
        EXPECT_EQ(DebugCapture::text(), "") << int(m);
    }
    for (int key : {kKeyFire1, kKeyFire2, kKeyStealth}) {
        SCOPED_TRACE(key);
        TickOnce(c, ControlInput{}, Keys({key}));
        EXPECT_EQ(b->head.stealthMode, 0u);
        EXPECT_EQ(b->drive.g.modeFlag, 0);
    }
    const int32_t* halo1 = NamedBBoardLevel(c, "rearhalo1");
    const int32_t* light1 = NamedBBoardLevel(c, "rearlight1");
    int halos = 0;
    for (int i = 0; i < kUnitLightBoards; ++i) {
        if (b->lighting.boardLevel[i] == halo1) {
            EXPECT_EQ(b->lighting.boardIntensity[i], 128);
            ++halos;
        }
        if (b->lighting.boardLevel[i] == light1) {
            EXPECT_EQ(b->lighting.boardIntensity[i], 255);
        }
    }
    EXPECT_EQ(halos, 1);
    EXPECT_EQ(b->drive.lights[0], light1);
    EXPECT_EQ(b->drive.lights[1], NamedBBoardLevel(c, "rearlight2"));
    EXPECT_EQ(b->drive.lights[2], halo1);
    EXPECT_EQ(b->drive.lights[3], NamedBBoardLevel(c, "rearhalo2"));
    EXPECT_EQ(b->drive.lights[4], nullptr);
}

// The off-road car dies into its wreck, its sound and lights stopped; its form carries its head, lights and
// drive to another car and a damaged one is refused before anything changes.
TEST_F(WheeledVariants, TheOffRoadCarsFormAndDeath) {
    construct* a = Unit("Showroom_EMA", "Car4WD");
    construct* other = Unit("Showroom_GA", "Car4WD");
    auto* ab = static_cast<Car4WDBlock*>(a->itfcData);
    auto* ob = static_cast<Car4WDBlock*>(other->itfcData);
    ab->head.state.shield = 13;
    ab->drive.speed = 321;
    ab->drive.wheelLock = 777;
    int32_t size = 0;
    auto* form =
        reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
    EXPECT_EQ(size_t(size), VehicleFormSize(Car4WD_form()));
    EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
    CallItfc(other, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
    EXPECT_EQ(ob->head.state.shield, 13);
    EXPECT_EQ(ob->drive.speed, 321);
    EXPECT_EQ(ob->drive.wheelLock, 777);
    EXPECT_EQ(ob->drive.g.con, other);
    EXPECT_NE(CheckSavedBlock(a->itfc, form, size_t(size) - 1), nullptr);
    // A drive of an unknown access type, and a head whose death flag is neither 0 nor 1.
    const struct {
        size_t at;
        uint32_t value;
        const char* why;
    } bad[] = {{VehicleFormModuleAt(Car4WD_form(), 1) + kWheelDriveSavedAccessType, 999,
                "the drive's access type is unknown"},
               {kVehicleSavedSize - 4, 7, "the death flag is neither 0 nor 1"}};
    for (const auto& cs : bad) {
        SCOPED_TRACE(cs.why);
        std::vector<uint8_t> copy(form, form + size);
        std::memcpy(&copy[cs.at], &cs.value, 4);
        const char* why = CheckSavedBlock(a->itfc, copy.data(), copy.size());
        ASSERT_NE(why, nullptr);
        EXPECT_STREQ(why, cs.why);
        ob->head.state.shield = 5;
        const std::string fatal = FatalText(
            [&] { CallItfc(other, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(copy.data())); });
        EXPECT_EQ(fatal, std::string("Error(Car4WD_itfc): the saved state is damaged: ") + cs.why);
        EXPECT_EQ(ob->head.state.shield, 5) << "a refused form changed the unit";
    }
    qzFree(form);

    const int wrecks = DeadBodyPool->count;
    ab->head.state.structure = 0;
    TickOnce(a, ControlInput{}, ControlInput{});
    EXPECT_EQ(ab->head.dead, 1u);
    EXPECT_FALSE(a->flags & kConBusy);
    EXPECT_EQ(ab->drive.g.engine.soundOn, 0);
    EXPECT_EQ(ab->lighting.on, 0);
    ASSERT_EQ(DeadBodyPool->count, wrecks + 1);
    EXPECT_EQ(std::memcmp(DeadBodyPool->constructs[wrecks]->pos, a->pos, sizeof a->pos), 0);
}

// The carrier's own words travel with its form (recoil and flaps); the rocking is not restored; flaps
// standing past their stops are refused.
TEST_F(WheeledVariants, TheCarriersFormCarriesItsFlapsAndRefusesThemPastTheirStops) {
    construct* a = Unit("Showroom_EMA", "EMAManticor");
    construct* other = Unit("Showroom_GA", "EMAManticor");
    auto* ab = static_cast<EMAManticorBlock*>(a->itfcData);
    auto* ob = static_cast<EMAManticorBlock*>(other->itfcData);
    ab->recoil = 66;
    ab->flapAngle = 30000;
    ab->flapRate = 200;
    ob->restValid = 1;
    int32_t size = 0;
    auto* form =
        reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
    CallItfc(other, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
    EXPECT_EQ(ob->recoil, 66);
    EXPECT_EQ(ob->flapAngle, 30000);
    EXPECT_EQ(ob->flapRate, 200);
    EXPECT_EQ(ob->flapBase[0], kManticorRightFlapBase);
    EXPECT_EQ(ob->restValid, 0);
    const size_t own = VehicleFormOwnAt(EMAManticor_form());
    const struct {
        size_t at;
        int32_t value;
        const char* why;
    } bad[] = {{own, 1 << 20, "the top's recoil is out of range"},
               {own + 16, -1, "the flaps stand open past their stops"},
               {own + 16, kManticorFlapOpen + 1, "the flaps stand open past their stops"}};
    for (const auto& cs : bad) {
        std::vector<uint8_t> copy(form, form + size);
        std::memcpy(&copy[cs.at], &cs.value, 4);
        const char* why = CheckSavedBlock(a->itfc, copy.data(), copy.size());
        ASSERT_NE(why, nullptr) << cs.value;
        EXPECT_STREQ(why, cs.why);
    }
    qzFree(form);
}

// The cool jeep's GETPOS is the middle of its bounding sphere in the world, kept in the sphere record.
TEST_F(WheeledVariants, TheCoolJeepsPositionIsItsSpheresMiddle) {
    construct* c = Unit("Showroom_EMA", "EMACoolJeep");
    int32_t at[3] = {};
    CallItfc(c, ItfcMethod::GETPOS, reinterpret_cast<uintptr_t>(at));
    FixVec w;
    const FixVec local{c->sphere.centre[0], c->sphere.centre[1], c->sphere.centre[2]};
    RotateVecT13(&w, reinterpret_cast<const FixMatrix*>(c->orient), &local);
    EXPECT_EQ(at[0], c->pos[0] + w.x);
    EXPECT_EQ(at[1], c->pos[1] + w.y);
    EXPECT_EQ(at[2], c->pos[2] + w.z);
    EXPECT_NE(at[1], c->pos[1]) << "the sphere's middle lies above the ground point";
    EXPECT_EQ(std::memcmp(at, c->sphere.world, sizeof at), 0);
}

}  // namespace
}  // namespace kvtest
