// The hovercraft in the showroom: the task force's EMAHover and GAAmph on the lake, the G.A. group's on the
// sea. One table across the two for each behaviour: the methods each answers, driving over the water,
// the fire rules (the hover's gun and lamps, the amphibian's two guns and muzzle flash), a hit's push,
// the AI's attack steering at range, death into the wreck, and the saved forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "vehicles/Showroom.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/EMAHover.h"
#include "vehicles/types/GAAmph.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"
#include "world/Terrain.h"

namespace kvtest {
namespace {

struct Kind {
    const char* name;
    size_t head, drive, turret, weapon0;
    int weapons;
    bool lights;
};
const Kind kKinds[] = {
    {"EMAHover", offsetof(EMAHoverBlock, head), offsetof(EMAHoverBlock, drive), offsetof(EMAHoverBlock, turret),
     offsetof(EMAHoverBlock, weapon0), 1, true},
    {"GAAmph", offsetof(GAAmphBlock, head), offsetof(GAAmphBlock, drive), offsetof(GAAmphBlock, turret),
     offsetof(GAAmphBlock, weapon0), 2, false},
};

VehicleHead* Head(construct* c, const Kind& k) { return At<VehicleHead>(c, k.head); }
HoverDrive* DriveOf(construct* c, const Kind& k) { return At<HoverDrive>(c, k.drive); }
PjtThrower* Weapon0(construct* c, const Kind& k) { return At<PjtThrower>(c, k.weapon0); }

// The yaw of the forward axis in degrees, from the axis' x part (orient[6]) over its z part
// (orient[8]); a forward axis along +z gives 0 and one along +x gives 90.
double Heading(const construct* c) { return std::atan2(double(c->orient[6]), double(c->orient[8])) * 180.0 / M_PI; }

// The boats stand in their own action units, so this fixture searches "Showroom_EMA_Boats" and
// "Showroom_GA_Boats" instead of Showroom's "Showroom_EMA" and "Showroom_GA".
class Hovercraft : public Showroom {
public:
    static construct* Ours(const Kind& k) { return Unit("Showroom_EMA_Boats", k.name); }
    static construct* Theirs(const Kind& k) { return Unit("Showroom_GA_Boats", k.name); }
    // Record 0 is the previous tick's input and record 1 the current one, so a key counts as
    // pressed when it is set in `now`; the queued events are flushed before the test reads the
    // unit.
    static void TickOnce(construct* c, const ControlInput& before, const ControlInput& now) {
        TickInput in{};
        in.records[0] = before;
        in.records[1] = now;
        CallItfc(c, ItfcMethod::TICK, reinterpret_cast<uintptr_t>(&in));
        FlushQZEvents();
    }
    // The skirt's height above the water surface of its quadrant.
    static int32_t AboveWater(const construct* c) { return c->pos[1] - WaterLevelAt(c->pos[0], c->pos[2]) * 8; }
};

// Eight ticks first, so that each craft has been placed, taken into the busy pool and settled on
// the water before it is checked.
TEST_F(Hovercraft, EachRidesTheWaterAndAnswersItsOwnMethods) {
    Run(8, ControlInput{});
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        for (construct* c : {Ours(k), Theirs(k)}) {
            EXPECT_TRUE(c->flags & kConstructPlaced);
            EXPECT_TRUE(c->flags & kConBusy);
            // WaterLevelAt is scaled by 8 into position units; with pos[1] = 1000 and a level of
            // 100, the skirt rides 200 above the water.
            EXPECT_LT(std::abs(AboveWater(c)), 500) << "the skirt on the water of its quadrant";
        }
        construct* c = Ours(k);
        EXPECT_STREQ(NameOf(c), k.name);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), uintptr_t(AccessType::Amphi));
        AIUnitRecord ai{};
        // Both slots start at 7, so the test can see which slots UPDATEAIUNIT writes: the hover's
        // single gun leaves slot 1 at 7, while the amphibian's second gun sets it to 1.
        ai.weaponPresent[0] = ai.weaponPresent[1] = 7;
        EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
        EXPECT_EQ(ai.driveValue, DriveOf(c, k)->g.speedConstraint[1]);
        EXPECT_EQ(ai.driveByte, 1);
        EXPECT_EQ(ai.weaponPresent[0], 1);
        EXPECT_EQ(ai.weaponPresent[1], k.weapons == 2 ? 1 : 7);
        int32_t top = 0;
        // GETGAUGES returns the drive's horizontal speed and writes the top speed,
        // speedConstraint[1], through the pointer.
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&top)),
                  uintptr_t(uint32_t(DriveOf(c, k)->horizontalSpeed)));
        EXPECT_EQ(top, DriveOf(c, k)->g.speedConstraint[1]);
        // Starting at 9 shows that GETTHROTTLE really writes the value, which is 0 for a craft
        // nobody has driven.
        int32_t throttle = 9;
        CallItfc(c, ItfcMethod::GETTHROTTLE, reinterpret_cast<uintptr_t>(&throttle));
        EXPECT_EQ(throttle, 0);
        // The turret's yaw part: the hover's gun, the amphibian's top.
        const construct* yawPart = c->subs[std::strcmp(k.name, "EMAHover") == 0 ? 10 : 0];
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPOS), reinterpret_cast<uintptr_t>(yawPart->pos));
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), uintptr_t(uint32_t(DriveOf(c, k)->g.rest)));
        // The drive is forced to rest first, so the wake flag can only come from the GROUNDCHANGED
        // call.
        DriveOf(c, k)->g.rest = 1;
        CallItfc(c, ItfcMethod::GROUNDCHANGED, 0);
        EXPECT_EQ(DriveOf(c, k)->g.wake, 1) << "the ground's change wakes the drive";
    }
}

// The player drives each craft in turn. Two minutes of ticks (120) of forward thrust must carry it
// more than 15000 units along +x, and the keys with 8000 must then turn it by over 8 degrees while
// it stays near the water.
TEST_F(Hovercraft, DrivenCraftThrustAndTurnOverTheWater) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        Drive(c);
        const int32_t x0 = c->pos[0];
        const double h0 = Heading(c);
        Run(120, Keys({kKeyThrust1}));
        EXPECT_GT(c->pos[0] - x0, 15000) << "ahead along +x";
        EXPECT_GT(DriveOf(c, k)->thrust, 0);
        Run(60, Keys({kKeyThrust1}, 8000));
        EXPECT_GT(std::fabs(Heading(c) - h0), 8.0);
        EXPECT_LT(std::abs(AboveWater(c)), 1500);
        // The player's cell is cleared off this craft before the next kind is driven.
        c->playerCell = nullptr;
    }
}

TEST_F(Hovercraft, FireRulesLampsAndTheMuzzleFlash) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        PjtThrower* w0 = Weapon0(c, k);
        // A zero delay counter makes weapon 0 ready, so the single tick with the fire key can
        // shoot.
        w0->fireDelayCounter = 0;
        const int32_t ammo = w0->ammo;
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        EXPECT_LT(w0->ammo, ammo) << "the fire key fires weapon 0";
        if (k.weapons == 2) {
            GAAmphBlock* b = static_cast<GAAmphBlock*>(c->itfcData);
            EXPECT_EQ(*b->muzzleLight, 255) << "the flash shows after the shot";
            for (int t = 0; t < 8; ++t) TickOnce(c, ControlInput{}, ControlInput{});
            EXPECT_EQ(*b->muzzleLight, 0) << "and is dark some 8 ticks later";
            b->weapon1.fireDelayCounter = 0;
            const int32_t ammo1 = b->weapon1.ammo;
            TickOnce(c, ControlInput{}, Keys({kKeyFire2}));
            EXPECT_LT(b->weapon1.ammo, ammo1) << "the second fire key fires the gun";
            // These cases fix the rule for the flash: with 120 it is lit at 120 and at 113, dark
            // at 112, and a 0 with 4 is also dark.
            EXPECT_EQ(AmphMuzzleLight(120, 120), 255);
            EXPECT_EQ(AmphMuzzleLight(113, 120), 255);
            EXPECT_EQ(AmphMuzzleLight(112, 120), 0);
            EXPECT_EQ(AmphMuzzleLight(0, 4), 0);
        } else {
            EMAHoverBlock* b = static_cast<EMAHoverBlock*>(c->itfcData);
            // With the lights off the lamps stand at 102943; at full ramp 255 with step 0 they
            // drop by 25500, which is 100 per ramp unit.
            b->lighting.ramp = 0;
            TickOnce(c, ControlInput{}, ControlInput{});
            EXPECT_EQ(b->lampPitch, 102943) << "the lamps stand with the lights off";
            b->lighting.ramp = 255;
            b->lighting.step = 0;
            TickOnce(c, ControlInput{}, ControlInput{});
            EXPECT_EQ(b->lampPitch, 102943 - 25500) << "and turn down at full light";
        }
        // In stealth (the engine run down) nothing fires.
        VehicleHead* h = Head(c, k);
        // Stealth needs the unit's state flag, the stealth mode, the drive's mode and engine-off
        // flags and zero engine power all set; the fire key must then leave the ammunition and the
        // state flag unchanged.
        GroundDriveBlock& g = DriveOf(c, k)->g;
        h->unit.stateFlag = 1;
        h->stealthMode = 1;
        g.modeFlag = g.engineOff = 1;
        g.enginePower = 0.0f;
        w0->fireDelayCounter = 0;
        const int32_t held = w0->ammo;
        TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
        EXPECT_EQ(w0->ammo, held);
        EXPECT_EQ(h->unit.stateFlag, 1);
    }
}

// The velocity is cleared first, so any +x velocity after the tick comes from this one hit, 65536
// units on the -x side; hits[1] is set to null to leave a single hit.
TEST_F(Hovercraft, AHeavyHitPushesTheCraftAlong) {
    construct* hitter = Unit("Showroom_GA", "EMATank");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        HoverDrive* d = DriveOf(c, k);
        std::memset(d->velocity, 0, sizeof d->velocity);
        c->hits[0] = hitter;
        c->hitPoints[0][0] = c->pos[0] - 65536;
        c->hitPoints[0][1] = c->pos[1];
        c->hitPoints[0][2] = c->pos[2];
        c->hits[1] = nullptr;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_GT(d->velocity[0], 0) << "pushed along +x, away from the hit";
    }
}

TEST_F(Hovercraft, TheAIAttacksAtItsWeaponsRange) {
    Run(1, ControlInput{});
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        construct* target = Theirs(k);
        UnitShare* rec = &Head(c, k)->unit;
        // The guard puts the target into the clan's threat list and takes it out again at the end
        // of each pass, so the next kind starts from the same list.
        const HeldThreat held(c, target);
        rec->aimPointSet = 0;
        rec->target = target;
        rec->targetParam = 3;
        rec->detect.flags = 0;
        rec->detect.con = target;
        std::memcpy(rec->detect.pos, c->pos, sizeof rec->detect.pos);
        rec->detect.pos[0] += 400000;
        rec->detect.distance = 400000;
        // The detection points along +x at 400000 units; 32767 is a unit direction in 1.15 fixed
        // point.
        rec->detect.dir[0] = 32767;
        ControlInput in{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_TRUE(InputKeyDown(in, kKeyThrust1)) << "far beyond its range it closes in";
        // 40000 inside the weapon's range[1] counts as too near. The forward thrust of 100 is set
        // so that backing off means pressing the reverse key.
        rec->detect.distance = Weapon0(c, k)->range[1] - 40000;
        ControlInput near{};
        DriveOf(c, k)->thrust = 100;
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&near));
        EXPECT_TRUE(InputKeyDown(near, kKeyThrust2)) << "too near it backs off";
        // With a destination pending the craft drives there instead.
        rec->aimPointSet = 1;
        rec->aimPoint[0] = c->pos[0];
        rec->aimPoint[2] = c->pos[2] - 200000;
        DriveOf(c, k)->thrust = 0;
        ControlInput go{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&go));
        EXPECT_TRUE(InputKeyDown(go, kKeyThrust1));
        EXPECT_EQ(DriveOf(c, k)->wantedThrust, DriveOf(c, k)->thrustConstraint[1]);
        // The aim point and the target are cleared, so the next kind and later tests don't inherit
        // them.
        rec->aimPointSet = 0;
        rec->target = nullptr;
    }
}

TEST_F(Hovercraft, EachDiesIntoItsWreck) {
    // The wreck count runs on across both kinds, so each death must add exactly one wreck, placed
    // at the dead craft's position.
    int wrecks = DeadBodyPool->count;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        Head(c, k)->state.structure = 0;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_EQ(Head(c, k)->dead, 1u);
        EXPECT_FALSE(c->flags & kConBusy);
        EXPECT_EQ(DriveOf(c, k)->g.engine.soundOn, 0);
        EXPECT_EQ(At<WeaponTurret>(c, k.turret)->soundWanted, 0);
        ASSERT_EQ(DeadBodyPool->count, ++wrecks);
        const construct* wreck = DeadBodyPool->constructs[wrecks - 1];
        EXPECT_EQ(std::memcmp(wreck->pos, c->pos, sizeof c->pos), 0);
    }
}

// A form taken from our craft is loaded into theirs, and the test then checks which values travel
// with it and which pointers stay the receiver's own.
TEST_F(Hovercraft, SavedFormsCarryEachCraftAndDamagedOnesAreRefused) {
    Run(2, ControlInput{});
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* a = Ours(k);
        construct* b = Theirs(k);
        Head(a, k)->state.shield = 17;
        DriveOf(a, k)->thrust = 444;
        DriveOf(a, k)->flap = -777;
        int32_t size = 0;
        // GETITFCDATA returns a newly allocated form and writes its byte size through the pointer;
        // the form is freed with qzFree at the end of the pass.
        auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        const VehicleTypeRow* row = FindVehicleType(k.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
        EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
        // The shore-state pointer is taken before loading; after loading it must still be b's own,
        // and the drive's con must be b, not a.
        int32_t* shore = DriveOf(b, k)->shoreStates;
        CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(Head(b, k)->state.shield, 17);
        EXPECT_EQ(DriveOf(b, k)->thrust, 444);
        EXPECT_EQ(DriveOf(b, k)->flap, -777);
        EXPECT_EQ(DriveOf(b, k)->g.con, b);
        EXPECT_EQ(DriveOf(b, k)->shoreStates, shore);

        // The hover drive's form follows the lighting (the hover's) and the turret.
        const size_t drive = VehicleFormModuleAt(row->form(), k.lights ? 2 : 1);
        // Each damaged copy changes one 32-bit word of the drive module. The check must give a
        // reason, and loading the copy must stop with that reason in the fatal text before the
        // shield, set to 5, can change.
        const struct {
            size_t at;
            uint32_t value;
        } damages[] = {{drive + kHoverDriveSavedThrustConstraint + 4, 0}, {drive + kHoverDriveSavedAccessType, 77},
                       {drive + kHoverDriveSavedLandCount, 9}};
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
        // A form one word short of its size must also be refused by the check.
        EXPECT_NE(CheckSavedBlock(a->itfc, form, size_t(size) - 4), nullptr);
        qzFree(form);
    }
}

}  // namespace
}  // namespace kvtest
