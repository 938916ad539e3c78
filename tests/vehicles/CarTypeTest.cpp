// The cars in the showroom: the task force's car on its road band along z 44 (action unit
// "Showroom_EMA_Civil"), the G.A. group's along z 16. What the type adds to the car drive: its methods,
// the axles and the eye ahead, the horn and the flashers, the shove of a hit and its crash sound, the
// impact rule refused at PLACE, the AI along the road and the player at the wheel, death into the wreck,
// the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/Units.h"
#include "vehicles/Showroom.h"
#include "vehicles/types/Car.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

namespace kvtest {
namespace {

CarBlock* CarOf(construct* c) { return static_cast<CarBlock*>(c->itfcData); }

class Cars : public Showroom {
public:
    static construct* Ours() { return Unit("Showroom_EMA_Civil", "Car"); }
    static construct* Theirs() { return Unit("Showroom_GA_Civil", "Car"); }
};

TEST_F(Cars, EachStandsOnItsRoadAndAnswersItsOwnMethods) {
    Run(2, ControlInput{});
    for (construct* c : {Ours(), Theirs()}) {
        CarBlock* b = CarOf(c);
        EXPECT_TRUE(c->flags & kConBusy);
        EXPECT_NEAR(c->pos[1], GroundHeight(CurrentMatrix, c->pos, 0, 0, nullptr), 1500);
        EXPECT_EQ(b->hasAxles, 1);
        ASSERT_NE(b->eye, nullptr);
        EXPECT_TRUE(b->eye->flags & kConBusy);
        // The eye 40000 ahead along the car's forward axis.
        const double ahead = (double(b->eye->pos[0] - c->pos[0]) * c->orient[6] +
                              double(b->eye->pos[2] - c->pos[2]) * c->orient[8]) / 32768.0;
        EXPECT_NEAR(ahead, 40000.0, 50.0);
        for (int i = 0; i < kCarHaloCount; ++i) EXPECT_NE(b->halos[i], nullptr) << i;
    }
    construct* c = Ours();
    CarBlock* b = CarOf(c);
    EXPECT_STREQ(NameOf(c), "Car");
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 0x80000000u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPITCH), 0x80000000u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), 0u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), uintptr_t(uint32_t(b->drive.accessType)));
    int32_t words[2] = {};
    CallItfc(c, ItfcMethod::CARHIT, reinterpret_cast<uintptr_t>(words));
    EXPECT_EQ(words[0], -250);
    EXPECT_GE(words[1], 500);
    EXPECT_LE(words[1], 700);
    int32_t top = 0;
    b->drive.speed = 321;
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&top)), 321u);
    EXPECT_EQ(top, words[1]);
    int32_t wanted = 0;
    CallItfc(c, ItfcMethod::GETTHROTTLE, reinterpret_cast<uintptr_t>(&wanted));
    EXPECT_EQ(wanted, b->drive.ai.wantedSpeed);
    AIUnitRecord ai{};
    ai.weaponPresent[0] = ai.weaponPresent[1] = 7;
    EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
    EXPECT_EQ(ai.weaponPresent[0], 0);
    EXPECT_EQ(ai.weaponPresent[1], 0);
    EXPECT_EQ(ai.driveValue, words[1]);
}

// The flashers: the fire-2 key lights them at once; they fade by 10 a tick while the front lights come
// back in step, dark again after 26 ticks.
TEST_F(Cars, TheFlashersFadeOutOver26Ticks) {
    construct* c = Ours();
    CarBlock* b = CarOf(c);
    TickOnce(c, ControlInput{}, Keys({kKeyFire2}));
    const int step = 10 << c->busyLevel;
    EXPECT_EQ(*b->halos[kFlashHalo1], 255 - step);
    EXPECT_EQ(*b->halos[kFrontHalo1], step);
    int ticks = 1 << c->busyLevel;
    while (*b->halos[kFlashHalo2] > 0 && ticks < 100) {
        TickOnce(c, ControlInput{}, ControlInput{});
        ticks += 1 << c->busyLevel;
    }
    EXPECT_EQ(ticks, 26);
    EXPECT_EQ(*b->halos[kFrontHalo2], 255);
}

// A ramming hit shoves the car by the hitter's impact over its own (>> 12); one of another clan damages
// it, one of its own clan does not; the crash sound's tick moves only for a ramming unit more than 200
// ticks after the last.
TEST_F(Cars, HitsShoveTheCarAndTheCrashSoundIsSpaced) {
    construct* c = Ours();
    CarBlock* b = CarOf(c);
    struct Case {
        const char* au;
        uint32_t frame;
        bool damages, crashes;
    };
    const Case cases[] = {
        {"Showroom_GA", 1000, true, true},
        {"Showroom_GA", 1150, true, false},   // 150 ticks after the last crash
        {"Showroom_EMA", 1400, false, true},  // its own clan: shoved, not damaged
    };
    b->lastCrash = 0;
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.frame);
        construct* hitter = Unit(cs.au, "EMATank");
        FrameCounter = cs.frame;
        b->head.state.shield = 0;
        b->head.state.structure = 40;
        const int32_t x = c->pos[0];
        c->hits[0] = hitter;
        c->hitPoints[0][0] = x - 65536;
        c->hitPoints[0][1] = c->pos[1];
        c->hitPoints[0][2] = c->pos[2];
        c->hits[1] = nullptr;
        const auto* d = reinterpret_cast<const DamageRecord*>(CallItfc(hitter, ItfcMethod::GETDAMAGE));
        const int32_t k = d->physical * 256 / b->head.impact.physical;
        const int32_t crash = b->lastCrash;
        b->drive.speed = 0;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_GE(c->pos[0] - x, (k * 32768) >> 12) << "shoved away from the hit";
        EXPECT_EQ(b->head.state.structure < 40, cs.damages);
        EXPECT_EQ(b->lastCrash != crash, cs.crashes);
    }
}

// The hardest shove the game makes (a hitter's impact byte of 255 on a car of impact 1, along x) leaves
// its words in the drive after the update that applied it; a save in that state, and in the state that
// shoves in every update build up, loads back.
TEST_F(Cars, AShovedCarSavesAndLoadsBack) {
    construct* c = Ours();
    construct* other = Theirs();
    CarBlock* b = CarOf(c);
    construct* hitter = Unit("Showroom_EMA", "EMATank");
    auto* d = const_cast<DamageRecord*>(
        reinterpret_cast<const DamageRecord*>(CallItfc(hitter, ItfcMethod::GETDAMAGE)));
    const DamageRecord keptDamage = *d;
    const uint8_t keptImpact = b->head.impact.physical;
    d->physical = 255;
    b->head.impact.physical = 1;
    int32_t at[3];
    std::memcpy(at, c->pos, sizeof at);
    for (int update = 0; update < 400; ++update) {
        std::memcpy(c->pos, at, sizeof at);  // shoved back where it stood, to stay on the map
        c->hits[0] = hitter;
        c->hitPoints[0][0] = c->pos[0] - 65536;
        c->hitPoints[0][1] = c->pos[1];
        c->hitPoints[0][2] = c->pos[2];
        c->hits[1] = nullptr;
        TickOnce(c, ControlInput{}, ControlInput{});
        if (update != 0 && update != 399) continue;
        SCOPED_TRACE(update);
        EXPECT_GT(b->drive.push.vec[0], 1 << 24) << "the shove is past any speed";
        int32_t size = 0;
        auto* form =
            reinterpret_cast<uint8_t*>(CallItfc(c, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        EXPECT_EQ(CheckSavedBlock(c->itfc, form, size_t(size)), nullptr);
        CallItfc(other, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(CarOf(other)->drive.push.vec[0], b->drive.push.vec[0]);
        EXPECT_EQ(CarOf(other)->drive.velocity[0], b->drive.velocity[0]);
        qzFree(form);
    }
    EXPECT_GT(b->drive.velocity[0], 1 << 24) << "shoves in every update build up the sideways velocity";
    *d = keptDamage;
    b->head.impact.physical = keptImpact;
    std::memcpy(c->pos, at, sizeof at);
    b->drive.velocity[0] = 0;
}

// A car whose "impactphysical" gives no byte from 1 to 255 is refused at PLACE, naming it: its shoves
// divide by it.
TEST_F(Cars, PlaceRefusesAnImpactOutsideOneTo255) {
    construct* c = Ours();
    Rule* r = FindUnitRule(c->unit, "impactphysical");
    ASSERT_NE(r, nullptr);
    const float kept = r->values[0];
    for (float bad : {0.0f, 0.5f, 256.0f, -3.0f}) {
        r->values[0] = bad;
        const std::string why = FatalText([&] {
            PlacementRecord place{};
            place.x = c->pos[0];
            place.z = c->pos[2];
            CallItfc(c, ItfcMethod::PLACE, reinterpret_cast<uintptr_t>(&place));
        });
        EXPECT_NE(why.find("impactphysical"), std::string::npos) << bad << ": " << why;
        EXPECT_TRUE(c->flags & kConstructPlaced) << "refused before anything changed";
    }
    r->values[0] = kept;
}

// Under the AI each car drives its road toward its end: the task force's east, the G.A. group's west,
// keeping to the middle of its band.
TEST_F(Cars, TheAIDrivesEachCarAlongItsRoad) {
    Run(1, ControlInput{});
    struct Case {
        construct* car;
        int sign;
        double bandZ;
    };
    const Case cases[] = {{Ours(), 1, 44.0}, {Theirs(), -1, 16.0}};
    int32_t x0[2];
    for (int i = 0; i < 2; ++i) x0[i] = cases[i].car->pos[0];
    for (int t = 0; t < 400; ++t) WorldTick(1, 1);
    for (int i = 0; i < 2; ++i) {
        const Case& cs = cases[i];
        SCOPED_TRACE(i);
        EXPECT_GT(cs.sign * (cs.car->pos[0] - x0[i]), 65536) << "more than a tile along its road";
        EXPECT_NEAR(cs.car->pos[2] / 65536.0, cs.bandZ, 0.5);
        EXPECT_GT(CarOf(cs.car)->drive.speed, 0);
    }
}

// The player at the wheel: thrust drives the car ahead, the steering turns it.
TEST_F(Cars, APlayerDrivesTheCar) {
    construct* c = Ours();
    Drive(c);
    const int32_t x0 = c->pos[0];
    Run(120, Keys({kKeyThrust1}));
    EXPECT_GT(c->pos[0] - x0, 20000);
    const double h0 = std::atan2(double(c->orient[6]), double(c->orient[8]));
    Run(60, Keys({kKeyThrust1}, 6000));
    const double h1 = std::atan2(double(c->orient[6]), double(c->orient[8]));
    EXPECT_GT(std::fabs(h1 - h0), 0.1);
    c->playerCell = nullptr;
}

// Death: out of the busy pool, the engine silent, a wreck where the car stood; the eye stays where it is.
TEST_F(Cars, TheCarDiesIntoItsWreck) {
    construct* c = Ours();
    CarBlock* b = CarOf(c);
    const int wrecks = DeadBodyPool->count;
    TickOnce(c, ControlInput{}, ControlInput{});
    int32_t eye[3];
    std::memcpy(eye, b->eye->pos, sizeof eye);
    b->head.state.structure = 0;
    TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_EQ(b->head.dead, 1u);
    EXPECT_FALSE(c->flags & kConBusy);
    EXPECT_EQ(b->drive.g.engine.soundOn, 0);
    ASSERT_EQ(DeadBodyPool->count, wrecks + 1);
    EXPECT_EQ(std::memcmp(DeadBodyPool->constructs[wrecks]->pos, c->pos, sizeof c->pos), 0);
    EXPECT_EQ(std::memcmp(b->eye->pos, eye, sizeof eye), 0);
}

// The form carries the head, the flashers, the crash tick and the drive from one car to the other; a
// damaged one is refused before anything changes.
TEST_F(Cars, TheSavedFormCarriesTheCarAndDamagedOnesAreRefused) {
    Run(2, ControlInput{});
    construct* a = Ours();
    construct* b = Theirs();
    CarOf(a)->flash = 99;
    CarOf(a)->lastCrash = 4321;
    CarOf(a)->drive.speed = 456;
    CarOf(a)->drive.heading = 12345;
    int32_t size = 0;
    auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
    EXPECT_EQ(size_t(size), kCarSavedSize);
    EXPECT_EQ(size_t(size), VehicleFormSize(FindVehicleType("Car")->form()));
    EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
    CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
    EXPECT_EQ(CarOf(b)->flash, 99);
    EXPECT_EQ(CarOf(b)->lastCrash, 4321);
    EXPECT_EQ(CarOf(b)->drive.speed, 456);
    EXPECT_EQ(CarOf(b)->drive.heading, 12345);
    EXPECT_EQ(CarOf(b)->drive.g.con, b);
    const struct {
        size_t at;
        int32_t value;
    } damages[] = {{kCarSavedOwn, 256}, {kCarSavedOwn, -1}, {kCarSavedDrive + kCarDriveSavedAccessType, 77}};
    for (const auto& d : damages) {
        std::vector<uint8_t> bad(form, form + size);
        std::memcpy(&bad[d.at], &d.value, 4);
        const char* why = CheckSavedBlock(a->itfc, bad.data(), bad.size());
        ASSERT_NE(why, nullptr);
        CarOf(b)->flash = 5;
        EXPECT_EQ(FatalText([&] { CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(bad.data())); }),
                  std::string("Error(Car_itfc): the saved state is damaged: ") + why);
        EXPECT_EQ(CarOf(b)->flash, 5);
    }
    qzFree(form);
}

}  // namespace
}  // namespace kvtest
