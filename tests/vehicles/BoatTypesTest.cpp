// The boats in the showroom: the task force's GunBoat and SpeedBoat on the lake, the G.A. group's on the
// sea. One table per behaviour across the two: floating, the methods each answers, driving, firing and
// the turret's recoil, a ramming hit and its countdown, the AI's way to a destination, death into the
// wreck, and the saved forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "vehicles/DemoLevel.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/GunBoat.h"
#include "vehicles/types/SpeedBoat.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"
#include "world/Terrain.h"

namespace kvtest {
namespace {

struct Kind {
    const char* name;
    size_t head, drive;
    bool armed;
};
const Kind kKinds[] = {
    {"GunBoat", offsetof(GunBoatBlock, head), offsetof(GunBoatBlock, drive), true},
    {"SpeedBoat", offsetof(SpeedBoatBlock, head), offsetof(SpeedBoatBlock, drive), false},
};

template <typename T>
T* At(construct* c, size_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(c->itfcData) + offset);
}
VehicleHead* Head(construct* c, const Kind& k) { return At<VehicleHead>(c, k.head); }
BoatDrive* DriveOf(construct* c, const Kind& k) { return At<BoatDrive>(c, k.drive); }
GunBoatBlock* GunBoatOf(construct* c) { return static_cast<GunBoatBlock*>(c->itfcData); }
const char* NameOf(construct* c) { return reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME)); }

std::string FatalText(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalExit& e) {
        return e.what();
    }
    return "";
}

double Heading(const construct* c) { return std::atan2(double(c->orient[6]), double(c->orient[8])) * 180.0 / M_PI; }
// The bank: how far the right row of the orientation leans out of the level, in degrees.
double Roll(const construct* c) {
    return std::atan2(double(c->orient[1]), std::hypot(double(c->orient[0]), double(c->orient[2]))) * 180.0 / M_PI;
}

class Boats : public DemoLevel {
public:
    Boats() { mission_ = "Showroom"; }
    static construct* Unit(const char* au, const char* type) {
        for (construct* c : UnitsOf(au))
            if (std::strcmp(NameOf(c), type) == 0) return c;
        ADD_FAILURE() << "no " << type << " in " << au;
        return nullptr;
    }
    // The boats are the sides' action units of their own.
    static construct* Ours(const Kind& k) { return Unit("Showroom_EMA_Boats", k.name); }
    static construct* Theirs(const Kind& k) { return Unit("Showroom_GA_Boats", k.name); }
    static void TickOnce(construct* c, const ControlInput& before, const ControlInput& now) {
        TickInput in{};
        in.records[0] = before;
        in.records[1] = now;
        CallItfc(c, ItfcMethod::TICK, reinterpret_cast<uintptr_t>(&in));
        FlushQZEvents();
    }
    static int32_t Surface(const construct* c) { return WaterLevelAt(c->pos[0], c->pos[2]) * 8; }
};

TEST_F(Boats, EachFloatsAndAnswersItsOwnMethods) {
    Run(4, ControlInput{});
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        for (construct* c : {Ours(k), Theirs(k)}) {
            EXPECT_TRUE(c->flags & kConstructPlaced);
            EXPECT_TRUE(c->flags & kConBusy);
            EXPECT_EQ(c->pos[1], Surface(c)) << "afloat on the water of its quadrant";
            EXPECT_GT(c->pos[1], GroundHeight(CurrentMatrix, c->pos, 0, 0, nullptr));
        }
        construct* c = Ours(k);
        EXPECT_STREQ(NameOf(c), k.name);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), uintptr_t(AccessType::Sea));
        int32_t pos[3] = {};
        CallItfc(c, ItfcMethod::GETPOS, reinterpret_cast<uintptr_t>(pos));
        EXPECT_EQ(std::memcmp(pos, c->pos, sizeof pos), 0);
        AIUnitRecord ai{};
        ai.weaponPresent[0] = ai.weaponPresent[1] = 7;
        EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
        EXPECT_EQ(ai.driveValue, DriveOf(c, k)->g.speedConstraint[1]);
        EXPECT_EQ(ai.driveByte, 1);
        EXPECT_EQ(ai.weaponPresent[0], k.armed ? 1 : 0);
        int32_t gauge = 5;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&gauge)), 0u);
        if (k.armed) {
            WeaponTurret& t = GunBoatOf(c)->turret;
            const int32_t yaw = t.yaw;
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), uintptr_t(uint32_t(yaw)));
            CallItfc(c, ItfcMethod::SETTURRETYAW, 12345);
            EXPECT_EQ(t.yaw, yaw) << "the gun boat's turret yaw cannot be set";
            CallItfc(c, ItfcMethod::SETTURRETPITCH, 100000);
            EXPECT_EQ(t.pitch, 100000);
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPOS), reinterpret_cast<uintptr_t>(c->subs[0]->pos));
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), 1u);
        } else {
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 0x80000000u);
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPITCH), 0x80000000u);
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPOS), 0u);
            EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), 0u) << "not answered";
        }
    }
}

// Driven by a player: thrust moves the boat ahead, the steering banks and turns it; it stays on the water.
TEST_F(Boats, DrivenBoatsThrustTurnAndStayAfloat) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        Drive(c);
        const int32_t x0 = c->pos[0];
        const double h0 = Heading(c);
        Run(160, Keys({kKeyThrust1}));
        EXPECT_GT(c->pos[0] - x0, 20000) << "ahead along +x";
        EXPECT_GT(DriveOf(c, k)->speed, 0);
        Run(120, Keys({kKeyThrust1}, 12000));
        EXPECT_GT(std::fabs(Heading(c) - h0), 8.0);
        EXPECT_EQ(c->pos[1], Surface(c));
        c->playerCell = nullptr;
    }
}

// A player who holds the steering key (its axis grows tick by tick, here four times as fast as the keys'
// default rate) banks the boat only as far as its "RollConstraint" lets the hull's sides part in height:
// a bank a crew can stand, while the boat keeps turning; the centring key rights it.
TEST_F(Boats, HeldSteeringBanksTheHullOnlyAsFarAsItsRollLimit) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        Drive(c);
        const double h0 = Heading(c);
        double most = 0;
        for (int i = 1; i <= 400; ++i) {
            Run(1, Keys({kKeyThrust1}, int16_t(64 * i)));
            most = std::max(most, std::fabs(Roll(c)));
        }
        EXPECT_GT(most, 3.0) << "the steering banks the hull";
        EXPECT_LT(most, 25.0) << "degrees";
        EXPECT_GT(std::fabs(Heading(c) - h0), 8.0) << "and the bank turns it";
        Run(200, Keys({kInputCenterTorso}, 32767));
        EXPECT_LT(std::fabs(Roll(c)), 2.0) << "righted by the centring key";
        c->playerCell = nullptr;
    }
}

// The gun boat's fire key fires its gun and the turret runs back along its own axis while the fire delay
// runs; its shots leave from the barrels' ends. The speed boat has nothing to fire.
TEST_F(Boats, TheGunBoatFiresAndItsTurretRunsBack) {
    construct* c = Ours(kKinds[0]);
    GunBoatBlock* b = GunBoatOf(c);
    construct* top = c->subs[0];
    // Where the top sits on the hull.
    const auto onHull = [&](int i) { return top->pos[i] - c->pos[i]; };
    // The placement starts the fire delay: the top stands at its anchor once it has run out.
    b->weapon0.fireDelayCounter = 0;
    TickOnce(c, ControlInput{}, ControlInput{});
    int32_t rest[3];
    for (int i = 0; i < 3; ++i) rest[i] = onHull(i);
    const int32_t ammo = b->weapon0.ammo;
    TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
    EXPECT_LT(b->weapon0.ammo, ammo);
    ASSERT_GT(b->weapon0.fireDelayCounter, 0);
    int64_t along = 0;
    for (int i = 0; i < 3; ++i) along += int64_t(onHull(i) - rest[i]) * top->orient[6 + i];
    along >>= 15;
    const int64_t expected = (int64_t{32768} * b->weapon0.fireDelayCounter * b->recoil) >> (19 - c->busyLevel);
    EXPECT_GT(expected, 100);
    EXPECT_NEAR(double(along), double(-expected), 20.0);
    for (int t = 0; t < 20; ++t) TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_LE(b->weapon0.fireDelayCounter, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(onHull(i), rest[i], 20) << "back at its anchor";
    // The shot leaves from a muzzle at the barrels' ends (the muzzle rules are in the object's units, which
    // the boat's "scale" turns into the world's): ahead of the barrels and within the boat's own length.
    // (fired as TICK fires it: the volley's projectile is the weapon's last until the weapon's next tick)
    ASSERT_EQ(PjtThrower_fire(&b->weapon0, nullptr, b->head.unit.velocity), 1);
    const construct* shot = b->weapon0.lastProjectile;
    ASSERT_NE(shot, nullptr);
    const construct* barrels = c->subs[1];
    int64_t ahead = 0, d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const int64_t d = int64_t{shot->pos[i]} - barrels->pos[i];
        ahead += d * barrels->orient[6 + i];
        d2 += d * d;
    }
    EXPECT_GT(ahead >> 15, 1000) << "ahead of the barrels";
    EXPECT_LT(d2, int64_t{4000} * 4000) << "the shot starts " << std::sqrt(double(d2)) << " from the barrels";
}

// A ramming hit pushes a boat four times as far as the heavy ground units and wakes its drive without a
// velocity; the impact countdown it sets runs down again.
TEST_F(Boats, ARammingHitPushesWakesAndItsCountdownRunsDown) {
    construct* hitter = Unit("Showroom_GA", "EMATank");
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
        const DamageRecord* d = reinterpret_cast<const DamageRecord*>(CallItfc(hitter, ItfcMethod::GETDAMAGE));
        const int32_t impulse = d->physical * 256 / h->impact.physical;
        BoatDrive* drive = DriveOf(c, k);
        std::memset(drive->velocity, 0, sizeof drive->velocity);
        ControlInput none{};
        TickInput in{};
        in.records[0] = in.records[1] = none;
        // The hits are taken at the head of the tick; the push is consumed by the drive in the same tick.
        CallItfc(c, ItfcMethod::TICK, reinterpret_cast<uintptr_t>(&in));
        FlushQZEvents();
        EXPECT_EQ(c->pos[0] - x, (impulse * 32768) >> 12);
        EXPECT_EQ(drive->velocity[0], 0) << "the wake gives no velocity";
        ASSERT_GT(h->unit.status, 0);
        const int32_t status = h->unit.status;
        TickOnce(c, none, none);
        EXPECT_LT(h->unit.status, status) << "the impact countdown runs down";
    }
}

// The AI drives a boat to its destination and its clan hears of the arrival.
TEST_F(Boats, TheAIDrivesEachBoatToItsDestination) {
    Run(1, ControlInput{});
    EndStandingOrders("EMA");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        UnitShare* rec = &Head(c, k)->unit;
        rec->aimPointSet = 1;
        rec->aimPoint[0] = c->pos[0] + 60000;
        rec->aimPoint[1] = c->pos[1];
        rec->aimPoint[2] = c->pos[2] - 30000;
        int ticks = 0;
        for (; ticks < 3000 && rec->aimPointSet; ++ticks) WorldTick(1, 1);
        EXPECT_EQ(rec->aimPointSet, 0) << "not there after " << ticks << " ticks";
        EXPECT_LT(std::hypot(double(c->pos[0] - rec->aimPoint[0]), double(c->pos[2] - rec->aimPoint[2])), 20000.0);
    }
}

// Death: out of the busy pool, the engine silent, a wreck where the boat sank.
TEST_F(Boats, EachDiesIntoItsWreck) {
    int wrecks = DeadBodyPool->count;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        Head(c, k)->state.structure = 0;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_EQ(Head(c, k)->dead, 1u);
        EXPECT_FALSE(c->flags & kConBusy);
        EXPECT_EQ(DriveOf(c, k)->g.engine.soundOn, 0);
        if (k.armed) {
            EXPECT_EQ(GunBoatOf(c)->turret.soundWanted, 0);
        }
        ASSERT_EQ(DeadBodyPool->count, ++wrecks);
        const construct* wreck = DeadBodyPool->constructs[wrecks - 1];
        EXPECT_EQ(std::memcmp(wreck->pos, c->pos, sizeof c->pos), 0);
    }
}

// Each form carries the head and the drive from one boat to another of its type; a damaged one is refused
// before anything changes.
TEST_F(Boats, SavedFormsCarryEachBoatAndDamagedOnesAreRefused) {
    Run(2, ControlInput{});
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* a = Ours(k);
        construct* b = Theirs(k);
        Head(a, k)->state.shield = 17;
        DriveOf(a, k)->speed = 444;
        DriveOf(a, k)->ai.wantedTurn = -777;
        int32_t size = 0;
        auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        const VehicleTypeRow* row = FindVehicleType(k.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
        EXPECT_EQ(size_t(size), k.armed ? kGunBoatSavedSize : kSpeedBoatSavedSize);
        EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
        CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(Head(b, k)->state.shield, 17);
        EXPECT_EQ(DriveOf(b, k)->speed, 444);
        EXPECT_EQ(DriveOf(b, k)->ai.wantedTurn, -777);
        EXPECT_EQ(DriveOf(b, k)->g.con, b);

        const size_t drive = VehicleFormModuleAt(row->form(), 0);
        const struct {
            size_t at;
            uint32_t value;
        } damages[] = {{drive + kBoatDriveSavedMaxThrust, 0}, {drive + kBoatDriveSavedAccessType, 77}};
        for (const auto& d : damages) {
            std::vector<uint8_t> bad(form, form + size);
            std::memcpy(&bad[d.at], &d.value, 4);
            const char* why = CheckSavedBlock(a->itfc, bad.data(), bad.size());
            ASSERT_NE(why, nullptr);
            Head(b, k)->state.shield = 5;
            EXPECT_EQ(FatalText([&] { CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(bad.data())); }),
                      std::string("Error(") + k.name + "_itfc): the saved state is damaged: " + why);
            EXPECT_EQ(Head(b, k)->state.shield, 5) << "a refused form changed the unit";
        }
        EXPECT_NE(CheckSavedBlock(a->itfc, form, size_t(size) - 4), nullptr);
        qzFree(form);
    }
}

}  // namespace
}  // namespace kvtest
