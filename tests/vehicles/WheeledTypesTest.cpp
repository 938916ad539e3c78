// The wheeled types in the showroom besides the E.M.A. jeep (which has its own tests): the mission
// "Showroom" of the demo tree holds one unit of every type on each side. One table per behaviour across
// the types: parts and their placement (the sprung wheels, the steering of front and rear pairs), the
// weapons by key, the hit push, death and wreck, the saved forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/Fix3D.h"
#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "support/DebugCapture.h"
#include "vehicles/DemoLevel.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/GAJeep.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"

namespace kvtest {
namespace {

// Where each type keeps what the tests look at.
struct Kind {
    const char* name;
    int slots;
    size_t head, turret, drive, lighting;
    int32_t* (*ammo)(construct*, int weapon);  // weapon n's ammunition, null when it has none
};
int32_t* GAJeepAmmo(construct* c, int weapon) {
    return weapon == 0 ? &static_cast<GAJeepBlock*>(c->itfcData)->weapon0.ammo : nullptr;
}
void GAJeepReady(construct* c) { static_cast<GAJeepBlock*>(c->itfcData)->weapon0.fireDelayCounter = 0; }

const Kind kKinds[] = {
    {"GAJeep", kGAJeepParts, offsetof(GAJeepBlock, head), offsetof(GAJeepBlock, turret), offsetof(GAJeepBlock, drive),
     offsetof(GAJeepBlock, lighting), GAJeepAmmo},
};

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
    construct* c = Ours(kKinds[0]);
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
// nothing.
TEST_F(WheeledShowroom, TheFireKeysFireEachWeapon) {
    const struct {
        const Kind& kind;
        int key, weapon;
        bool stealth, fires;
    } cases[] = {
        {kKinds[0], kKeyFire1, 0, false, true},
        {kKinds[0], kKeyFire1, 0, true, false},
        {kKinds[0], kKeyFire2, 0, false, false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.kind.name) + " key " + std::to_string(cs.key) + (cs.stealth ? " stealth" : ""));
        construct* c = Ours(cs.kind);
        UnitShare* rec = GetUnitShare(c);
        // Stealth engaged: the drive in stealth mode with its engine run down, the unit-state flag set.
        GroundDriveBlock& g = DriveOf(c, cs.kind)->g;
        const float power = g.enginePower;
        g.modeFlag = g.engineOff = cs.stealth ? 1 : 0;
        if (cs.stealth) g.enginePower = 0.0f;
        rec->stateFlag = cs.stealth ? 1 : 0;
        GAJeepReady(c);
        const int32_t before = *cs.kind.ammo(c, cs.weapon);
        TickOnce(c, ControlInput{}, Keys({cs.key}));
        EXPECT_EQ(before - *cs.kind.ammo(c, cs.weapon), cs.fires ? 1 : 0);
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
