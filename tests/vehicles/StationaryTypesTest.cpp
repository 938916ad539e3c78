// The standing units in the showroom: each side's CruiserCannon and SearchLight (action units
// "Showroom_EMA_Fixed" and "Showroom_GA_Fixed"). One table per behaviour across the two where both have
// it: standing on the ground and the methods each answers, hits that never move them, death into the
// wreck and the saved forms; the emplacement's player fire and AI aim, the light's aim and its switching by
// the clan's flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Memory.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "vehicles/Showroom.h"
#include "vehicles/types/CruiserCannon.h"
#include "vehicles/types/SearchLight.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

namespace kvtest {
namespace {

struct Kind {
    const char* name;
    size_t turret;
    bool armed;
};
const Kind kKinds[] = {
    {"CruiserCannon", offsetof(CruiserCannonBlock, turret), true},
    {"SearchLight", offsetof(SearchLightBlock, turret), false},
};

VehicleHead* Head(construct* c) { return static_cast<VehicleHead*>(c->itfcData); }
WeaponTurret* TurretOf(construct* c, const Kind& k) { return At<WeaponTurret>(c, k.turret); }
CruiserCannonBlock* Cannon(construct* c) { return static_cast<CruiserCannonBlock*>(c->itfcData); }
SearchLightBlock* Light(construct* c) { return static_cast<SearchLightBlock*>(c->itfcData); }

class Standing : public Showroom {
public:
    static construct* Ours(const Kind& k) { return Unit("Showroom_EMA_Fixed", k.name); }
    static construct* Theirs(const Kind& k) { return Unit("Showroom_GA_Fixed", k.name); }
    // The yaw of a part's forward axis about the vertical, in degrees.
    static double Yaw(const construct* part) {
        return std::atan2(double(part->orient[6]), double(part->orient[8])) * 180.0 / M_PI;
    }
    static double YawTo(const construct* from, const int32_t to[3]) {
        return std::atan2(double(to[0] - from->pos[0]), double(to[2] - from->pos[2])) * 180.0 / M_PI;
    }
    static double Off(double a, double b) {
        double d = std::fmod(std::fabs(a - b), 360.0);
        return d > 180.0 ? 360.0 - d : d;
    }
};

TEST_F(Standing, EachStandsOnTheGroundAndAnswersItsOwnMethods) {
    Run(4, ControlInput{});
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        for (construct* c : {Ours(k), Theirs(k)}) {
            EXPECT_TRUE(c->flags & kConstructPlaced);
            EXPECT_TRUE(c->flags & kConBusy);
            EXPECT_EQ(c->pos[1], GroundHeight(CurrentMatrix, c->pos, 0, 0, nullptr));
            EXPECT_EQ(c->shade, 255);
        }
        construct* c = Ours(k);
        EXPECT_STREQ(NameOf(c), k.name);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), 4u);
        WeaponTurret* t = TurretOf(c, k);
        CallItfc(c, ItfcMethod::SETTURRETYAW, 300000);
        CallItfc(c, ItfcMethod::SETTURRETPITCH, 100000);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 300000u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPITCH), 100000u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPOS), reinterpret_cast<uintptr_t>(c->subs[0]->pos));
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETMATRIX), reinterpret_cast<uintptr_t>(c->subs[0]->orient));
        // Only the emplacement answers the drive flag and manual control.
        t->recenterYaw = t->recenterPitch = 0;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), k.armed ? 1u : 0u);
        CallItfc(c, ItfcMethod::MANUALCONTROL);
        EXPECT_EQ(t->recenterYaw, k.armed ? 1 : 0);
        AIUnitRecord ai{};
        EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
        EXPECT_EQ(ai.weaponPresent[0], 1);
        float f3 = 0, f12 = 0;
        std::memcpy(&f3, &ai.weapon[0][3], 4);
        std::memcpy(&f12, &ai.weapon[0][12], 4);
        if (k.armed) {
            EXPECT_EQ(ai.weapon[0][2], 1u) << "the gun has ammunition";
        } else {
            // The light's entry: a weapon that never fires, pointing along the barrel.
            const uint32_t words[] = {0, 0, 0, 0, 0, 1, 1, 1};
            for (int i : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(ai.weapon[0][i], words[i]) << i;
            EXPECT_EQ(f3, 1.0f);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(int32_t(ai.weapon[0][8 + i]), c->subs[1]->orient[6 + i]);
            EXPECT_EQ(int32_t(ai.weapon[0][11]), -1);
            EXPECT_EQ(f12, 1.0f);
        }
    }
}

// A ramming hit moves neither unit, starts no impact countdown and makes no one give way; a hitter of
// another clan damages it, one of its own clan does not.
TEST_F(Standing, HitsNeverMoveThem) {
    Run(2, ControlInput{});
    struct Case {
        const char* hitterAU;
        bool damages;
    };
    const Case cases[] = {{"Showroom_GA", true}, {"Showroom_EMA", false}};
    for (const Kind& k : kKinds) {
        for (const Case& cs : cases) {
            SCOPED_TRACE(std::string(k.name) + " hit by " + cs.hitterAU);
            construct* c = Ours(k);
            construct* hitter = Unit(cs.hitterAU, "EMATank");
            VehicleHead* h = Head(c);
            h->state.shield = 0;
            const int32_t structure = h->state.structure;
            int32_t pos[3];
            std::memcpy(pos, c->pos, sizeof pos);
            UnitShare* other = GetUnitShare(hitter);
            const int32_t giveWay = other->giveWayCountdown;
            c->hits[0] = hitter;
            c->hitPoints[0][0] = c->pos[0] - 65536;
            c->hitPoints[0][1] = c->pos[1];
            c->hitPoints[0][2] = c->pos[2];
            c->hits[1] = nullptr;
            TickOnce(c, ControlInput{}, ControlInput{});
            EXPECT_EQ(std::memcmp(pos, c->pos, sizeof pos), 0);
            EXPECT_EQ(h->unit.status, 0);
            EXPECT_EQ(other->giveWayCountdown, giveWay);
            EXPECT_EQ(h->state.structure < structure, cs.damages);
            EXPECT_EQ(c->hits[0], nullptr);
            EXPECT_EQ(c->shade, 255) << "damage never shades a standing unit";
        }
    }
}

// The player's fire key fires the emplacement's gun and runs the top back along its axis.
TEST_F(Standing, TheEmplacementFiresAndItsTopRunsBack) {
    construct* c = Ours(kKinds[0]);
    CruiserCannonBlock* b = Cannon(c);
    construct* top = c->subs[0];
    b->weapon0.fireDelayCounter = 0;
    TickOnce(c, ControlInput{}, ControlInput{});
    int32_t rest[3];
    std::memcpy(rest, top->pos, sizeof rest);
    const int32_t ammo = b->weapon0.ammo;
    TickOnce(c, ControlInput{}, Keys({kKeyFire1}));
    EXPECT_EQ(b->weapon0.ammo, ammo - 1);
    ASSERT_GT(b->weapon0.fireDelayCounter, 0);
    EXPECT_LT(Along(top, rest), -100) << "the top runs back";
    for (int t = 0; t < 60; ++t) TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_LE(b->weapon0.fireDelayCounter, 0);
    EXPECT_NEAR(double(Along(top, rest)), 0.0, 20.0);
}

// The AI's emplacement: without a target it recentres its turret every 512th tick; with one in its gun's
// range band it turns to it and fires.
TEST_F(Standing, TheAIEmplacementRecentresIdleAndFiresAtATargetInRange) {
    Run(1, ControlInput{});
    construct* c = Ours(kKinds[0]);
    const struct {
        uint32_t frame;
        bool recentre;
    } idle[] = {{512, true}, {1024, true}, {513, false}, {700, false}};
    for (const auto& cs : idle) {
        FrameCounter = cs.frame;
        ControlInput in{};
        CallItfc(c, ItfcMethod::STEERAI, reinterpret_cast<uintptr_t>(&in));
        EXPECT_EQ(InputKeyDown(in, kKeyCenterTorso), cs.recentre) << cs.frame;
    }

    EndStandingOrders("EMA");
    // A G.A. jeep parked off the emplacement's side, in the best range of its gun.
    construct* jeep = Unit("Showroom_GA", "GAJeep");
    CruiserCannonBlock* b = Cannon(c);
    jeep->pos[0] = c->pos[0] - 40000;
    jeep->pos[2] = c->pos[2] + 60000;
    jeep->pos[1] = GroundHeight(CurrentMatrix, jeep->pos, 0, 0, nullptr);
    const int32_t ammo = b->weapon0.ammo;
    const HeldThreat held(c, jeep);
    SetUnitTarget(c, jeep, 1, 0);
    int ticks = 0;
    for (; ticks < 1500 && b->weapon0.ammo == ammo; ++ticks) WorldTick(1, 1);
    EXPECT_LT(b->weapon0.ammo, ammo) << "no shot in " << ticks << " ticks";
    EXPECT_LT(Off(Yaw(c->subs[1]), YawTo(c->subs[1], jeep->pos)), 8.0);
}

// The light swings to the point its orders give and drops it once on it.
TEST_F(Standing, TheLightSwingsToItsAimPoint) {
    Run(1, ControlInput{});
    EndStandingOrders("EMA");
    construct* c = Ours(kKinds[1]);
    UnitShare* rec = &Head(c)->unit;
    const double before = Yaw(c->subs[1]);
    rec->aimPointSet = 1;
    rec->aimPoint[0] = c->pos[0] - 200000;
    rec->aimPoint[1] = c->pos[1];
    rec->aimPoint[2] = c->pos[2] - 120000;
    const int32_t point[3] = {rec->aimPoint[0], rec->aimPoint[1], rec->aimPoint[2]};
    ASSERT_GT(Off(before, YawTo(c, point)), 45.0);
    int ticks = 0;
    for (; ticks < 2000 && rec->aimPointSet; ++ticks) WorldTick(1, 1);
    EXPECT_EQ(rec->aimPointSet, 0) << "not on the point after " << ticks << " ticks";
    EXPECT_LT(Off(Yaw(c->subs[1]), YawTo(c->subs[1], point)), 8.0);
}

// The light shines while its clan's search-light flag is set and goes dark once it is cleared, each
// within 512 ticks; the vehicles' lighting flag does not touch it; the player taking it over neither.
TEST_F(Standing, TheLightFollowsItsClansSearchLightFlag) {
    Run(1, ControlInput{});
    construct* c = Ours(kKinds[1]);
    Clan* clan = c->clan;
    UnitLighting* l = &Light(c)->lighting;
    const auto lit = [&] { return l->ramp > 0; };
    ASSERT_FALSE(lit());
    clan->unitLighting = 1;
    for (int t = 0; t < 520; ++t) WorldTick(1, 1);
    EXPECT_FALSE(lit()) << "the vehicles' lighting flag switched the search light";
    clan->unitLighting = 0;
    struct Case {
        uint8_t flag;
        bool lit;
    };
    for (const Case& cs : {Case{1, true}, Case{0, false}, Case{1, true}}) {
        clan->searchLight = cs.flag;
        int ticks = 0;
        for (; ticks < 640 && lit() != cs.lit; ++ticks) WorldTick(1, 1);
        EXPECT_EQ(lit(), cs.lit) << "flag " << int(cs.flag);
        EXPECT_LE(ticks, 512 + 2 * 32);
    }
    ASSERT_TRUE(lit());
    for (int t = 0; t < 40; ++t) WorldTick(1, 1);
    EXPECT_EQ(l->ramp, 255);
    EXPECT_EQ(*l->boardLevel[0], (255 * 255) >> 8) << "the torch glows";
    const int32_t ramp = l->ramp;
    EXPECT_EQ(CallItfc(c, ItfcMethod::PLAYERENTER), 0u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::PLAYERLEAVE), 0u);
    EXPECT_EQ(l->ramp, ramp);
    EXPECT_EQ(l->step, 0);
    clan->searchLight = 0;
}

// The AI's switching decision: every 512th tick, only when the light differs from the flag.
TEST(SearchLightSwitch, OnlyEvery512thTickAndOnlyWhenTheLightDiffers) {
    const struct {
        uint32_t frame;
        bool flag, lit, press;
    } cases[] = {
        {512, true, false, true},  {512, false, true, true},  {512, true, true, false},
        {512, false, false, false}, {513, true, false, false}, {0, true, false, true},
        {1536, false, true, true}, {1000, false, true, false},
    };
    for (const auto& cs : cases)
        EXPECT_EQ(SearchLightWantsSwitch(cs.frame, cs.flag, cs.lit), cs.press)
            << cs.frame << " " << cs.flag << " " << cs.lit;
}

// Death: out of the busy pool, the turret's sound stopped, the light out, a wreck where the unit stood.
TEST_F(Standing, EachDiesIntoItsWreck) {
    int wrecks = DeadBodyPool->count;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* c = Ours(k);
        if (!k.armed) {
            UnitLighting_on(&Light(c)->lighting);
            Light(c)->lighting.ramp = 255;
        }
        Head(c)->state.structure = 0;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_EQ(Head(c)->dead, 1u);
        EXPECT_FALSE(c->flags & kConBusy);
        EXPECT_EQ(TurretOf(c, k)->soundWanted, 0);
        if (!k.armed) {
            EXPECT_EQ(Light(c)->lighting.on, 0);
        }
        ASSERT_EQ(DeadBodyPool->count, ++wrecks);
        const construct* wreck = DeadBodyPool->constructs[wrecks - 1];
        EXPECT_EQ(std::memcmp(wreck->pos, c->pos, sizeof c->pos), 0);
    }
}

// Each form carries the head, the turret and the gun or the light from one unit to another of its type; a
// damaged one is refused before anything changes.
TEST_F(Standing, SavedFormsCarryEachAndDamagedOnesAreRefused) {
    Run(2, ControlInput{});
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        construct* a = Ours(k);
        construct* b = Theirs(k);
        Head(a)->state.shield = 17;
        TurretOf(a, k)->yaw = 123456;
        if (k.armed) Cannon(a)->weapon0.ammo = 7;
        int32_t size = 0;
        auto* form =
            reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
        const VehicleTypeRow* row = FindVehicleType(k.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
        EXPECT_EQ(size_t(size), k.armed ? kCruiserCannonSavedSize : kSearchLightSavedSize);
        EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
        CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
        EXPECT_EQ(Head(b)->state.shield, 17);
        EXPECT_EQ(TurretOf(b, k)->yaw, 123456);
        EXPECT_EQ(TurretOf(b, k)->con, b);
        if (k.armed) {
            EXPECT_EQ(Cannon(b)->weapon0.ammo, 7);
        }

        // Forms cut short: by a word, and before the last module.
        std::vector<uint8_t> bad(form, form + size);
        EXPECT_NE(CheckSavedBlock(a->itfc, bad.data(), bad.size() - 4), nullptr);
        const size_t last = VehicleFormModuleAt(row->form(), 1);
        std::vector<uint8_t> cut(form, form + last);
        EXPECT_NE(CheckSavedBlock(a->itfc, cut.data(), cut.size()), nullptr);
        qzFree(form);
    }
}

}  // namespace
}  // namespace kvtest
