// GAViper in the showroom, one table per behaviour: the methods it answers as a glider, the discharge
// shown while the beam is held (80 ticks after each crackle, a new crackle only at a press more than 40
// ticks after the last), the fire rules (stealth holds both weapons), hits from an ally and an enemy, the
// impact rule refused at placement, death into its wreck, and the saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Keys.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "vehicles/DemoLevel.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/types/GAViper.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace kvtest {
namespace {

GAViperBlock* Viper(construct* c) { return static_cast<GAViperBlock*>(c->itfcData); }
const char* NameOf(construct* c) { return reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME)); }

// Whether the faces of the glider's discharge patch show (bit 7 of a face's type hides it).
bool DischargeShows(const construct* c) {
    const GeomPatch& p = c->lod[0]->patches[kViperElectroPatch];
    for (int i = 0; i < p.faceCount; ++i)
        if (p.faces[i] && (p.faces[i]->type & 0x80)) return false;
    return p.faceCount > 0;
}

class ViperShowroom : public DemoLevel {
public:
    ViperShowroom() { mission_ = "Showroom"; }
    static construct* Unit(const char* au) {
        for (construct* c : UnitsOf(au))
            if (std::strcmp(NameOf(c), "GAViper") == 0) return c;
        ADD_FAILURE() << "no GAViper in " << au;
        return nullptr;
    }
    static construct* Ours() { return Unit("Showroom_EMA_Air"); }
    static construct* Theirs() { return Unit("Showroom_GA_Air"); }
    // One TICK with the record before and the record now.
    static void TickWith(construct* c, const ControlInput& before, const ControlInput& now) {
        TickInput in{};
        in.records[0] = before;
        in.records[1] = now;
        CallItfc(c, ItfcMethod::TICK, reinterpret_cast<uintptr_t>(&in));
        FlushQZEvents();
    }
};

TEST_F(ViperShowroom, ItAnswersAsAGlider) {
    Run(4, ControlInput{});
    for (construct* c : {Ours(), Theirs()}) {
        ASSERT_NE(c, nullptr);
        GAViperBlock* b = Viper(c);
        EXPECT_EQ(c->subCount, 0);
        EXPECT_GE(c->lod[0]->patchCount, 3);
        EXPECT_FALSE(DischargeShows(c));
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 0x80000000u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPITCH), 0x80000000u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), uintptr_t(AccessType::Amphi));
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETDRIVEFLAG), 1u);
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETPOS), 0u);
        b->drive.fly.thrust = 77;
        int32_t top = 0;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES, reinterpret_cast<uintptr_t>(&top)), 77u);
        EXPECT_EQ(top, b->drive.fly.maxThrust);
        b->drive.fly.thrust = 0;
        b->drive.fly.groundHeight = c->pos[1] - 2345;
        EXPECT_EQ(CallItfc(c, ItfcMethod::GETGAUGES2), 2345u);
        int32_t pos[3] = {};
        CallItfc(c, ItfcMethod::GETPOS, reinterpret_cast<uintptr_t>(pos));
        EXPECT_EQ(std::memcmp(pos, c->pos, sizeof pos), 0);
        // Not the player's: a positive pitch axis becomes a negative control pitch.
        ControlInput look{};
        look.axes[kAxisPitch] = 500;
        look.axes[kAxisYaw] = 300;
        CallItfc(c, ItfcMethod::SETLOOK, reinterpret_cast<uintptr_t>(&look));
        EXPECT_EQ(b->head.look[1], -500);
        EXPECT_EQ(b->head.look[0], 300);
        b->head.look[0] = b->head.look[1] = 0;
        AIUnitRecord ai{};
        EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
        EXPECT_EQ(ai.weaponPresent[0], 1);
        EXPECT_EQ(ai.weaponPresent[1], 1);
    }
}

// Standing in the showroom the glider rises onto its cushion: its cushion points reach the ground.
TEST_F(ViperShowroom, ItFloatsOnItsCushion) {
    construct* c = Ours();
    Run(300, ControlInput{});
    const HoverGlide& d = Viper(c)->drive;
    EXPECT_EQ(d.cushionPower, d.basePower);
    EXPECT_GT(d.cushionContacts, 0);
    EXPECT_GT(HoverGlide_heightAboveGround(&d), 500);
    EXPECT_LT(HoverGlide_heightAboveGround(&d), d.cushionHeight + 2000);
}

// Holding fire 2: the crackle at the press (the glow drops to 0); the 79 ticks after it the discharge
// shows and the glow grows one a tick; from the 80th it stays hidden until fire 2 is pressed again more
// than 40 ticks after the last crackle; a press sooner does not crackle.
TEST_F(ViperShowroom, TheDischargeShowsForEightyTicksAfterEachCrackle) {
    construct* c = Ours();
    GAViperBlock* b = Viper(c);
    c->busyLevel = 0;
    const ControlInput none{};
    const ControlInput beam = Keys({kInputFire2});
    FrameCounter = 5000;
    *b->electroGlow = 33;
    TickWith(c, none, beam);
    EXPECT_EQ(b->lastCrackle, 5000u);
    EXPECT_EQ(*b->electroGlow, 0);
    EXPECT_FALSE(DischargeShows(c));
    const struct {
        uint32_t since;  // ticks since the crackle
        const ControlInput* before;
        const ControlInput* now;
        bool shows;
        int32_t glow;
        uint32_t lastCrackle;
    } steps[] = {
        {1, &beam, &beam, true, 1, 5000},      {40, &beam, &beam, true, 2, 5000},
        {79, &beam, &beam, true, 3, 5000},     {80, &beam, &beam, false, 3, 5000},
        {81, &beam, &none, false, 3, 5000},    {120, &none, &beam, false, 0, 5120},  // a new press crackles
        {121, &beam, &beam, true, 1, 5120},    {130, &beam, &none, false, 1, 5120},
        {150, &none, &beam, true, 2, 5120},  // 30 ticks after the last crackle: shows, no new crackle
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.since);
        FrameCounter = 5000 + s.since;
        TickWith(c, *s.before, *s.now);
        EXPECT_EQ(DischargeShows(c), s.shows);
        EXPECT_EQ(*b->electroGlow, s.glow);
        EXPECT_EQ(b->lastCrackle, s.lastCrackle);
    }
}

// Fire 1 shoots the gun, fire 2 starts the beam's warm-up; in stealth neither fires.
TEST_F(ViperShowroom, FireRules) {
    const struct {
        const char* name;
        int key;
        bool stealth;
        bool gunFires, beamStarts;
    } cases[] = {
        {"gun", kInputFire1, false, true, false},
        {"beam", kInputFire2, false, false, true},
        {"gun in stealth", kInputFire1, true, false, false},
        {"beam in stealth", kInputFire2, true, false, false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        construct* c = Ours();
        GAViperBlock* b = Viper(c);
        b->weapon0.fireDelayCounter = 0;
        b->weapon1.beamState = kBeamIdle;
        b->head.unit.stateFlag = cs.stealth ? 1 : 0;
        const int32_t ammo = b->weapon0.ammo;
        TickWith(c, ControlInput{}, Keys({cs.key}));
        EXPECT_EQ(b->weapon0.ammo < ammo, cs.gunFires);
        EXPECT_EQ(b->weapon1.beamState != kBeamIdle, cs.beamStarts);
        b->head.unit.stateFlag = 0;
    }
}

// Hits slew the control yaw and pitch and push the glider; an ally's hit does no damage.
TEST_F(ViperShowroom, HitsSlewAndPushItAndOnlyAnEnemyHurtsIt) {
    const struct {
        const char* name;
        bool ally;
    } cases[] = {{"ally", true}, {"enemy", false}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        construct* c = Ours();
        GAViperBlock* b = Viper(c);
        // The first craft of the glider's own air group, or of the other side's.
        construct* hitter = UnitsOf(cs.ally ? "Showroom_EMA_Air" : "Showroom_GA_Air")[0];
        b->head.look[0] = b->head.look[1] = 0;
        b->head.state.shield = b->head.maxima.shield;
        b->head.state.structure = b->head.maxima.structure;
        const StateRecord before = b->head.state;
        c->hits[0] = hitter;
        c->hitPoints[0][0] = c->pos[0] + 3000;
        c->hitPoints[0][1] = c->pos[1] + 3000;
        c->hitPoints[0][2] = c->pos[2] + 3000;
        TickWith(c, ControlInput{}, ControlInput{});
        EXPECT_EQ(c->hits[0], nullptr);
        EXPECT_NE(b->head.look[0], 0);
        const bool hurt = b->head.state.shield < before.shield || b->head.state.structure < before.structure;
        EXPECT_EQ(hurt, !cs.ally);
    }
}

// An "impactphysical" outside 1..255 is refused at PLACE, naming the unit, before anything changes.
TEST_F(ViperShowroom, PlaceRefusesAnImpactOutsideOneTo255) {
    Rule* rule = FindRule("GAViper_impactphysical");
    ASSERT_NE(rule, nullptr);
    const float kept = rule->values[0];
    for (float bad : {0.0f, 0.5f, -3.0f, 256.0f}) {
        rule->values[0] = bad;
        ::Unit* entry = NamedUnit("GAViper");
        auto* c = reinterpret_cast<construct*>(UnitType_itfc(entry, nullptr, ItfcMethod::CREATE, 0));
        PlacementRecord place{};
        place.strength = 100;
        try {
            UnitType_itfc(entry, c, ItfcMethod::PLACE, reinterpret_cast<uintptr_t>(&place));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const kvtest::FatalExit& e) {
            EXPECT_NE(std::string(e.what()).find("unit 'GAViper' has impactphysical"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(c->flags & kConstructPlaced);
        CallItfc(c, ItfcMethod::DESTROY, 0);
    }
    rule->values[0] = kept;
}

TEST_F(ViperShowroom, ItDiesIntoItsWreck) {
    construct* c = Theirs();
    const int wrecks = DeadBodyPool->count;
    Viper(c)->head.state.structure = 0;
    TickWith(c, ControlInput{}, ControlInput{});
    EXPECT_EQ(Viper(c)->head.dead, 1u);
    EXPECT_EQ(c->flags & kConBusy, 0u);
    EXPECT_EQ(Viper(c)->drive.fly.g.engine.soundOn, 0);
    EXPECT_EQ(DeadBodyPool->count, wrecks + 1);
}

TEST_F(ViperShowroom, TheSavedFormCarriesTheGlideAndDamagedOnesAreRefused) {
    construct* a = Ours();
    construct* b = Theirs();
    Viper(a)->head.state.shield = 17;
    Viper(a)->drive.fly.thrust = 1234;
    Viper(a)->drive.fly.velocity[1] = 5555;
    Viper(a)->drive.cushionPower = 42;
    Viper(a)->drive.powerRate = -1;
    Viper(a)->weapon1.beamState = kBeamWarming;
    Viper(a)->weapon1.warmUpCounter = 3;
    int32_t size = 0;
    auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
    const VehicleTypeRow* row = FindVehicleType("GAViper");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(size_t(size), VehicleFormSize(row->form()));
    EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
    CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
    EXPECT_EQ(Viper(b)->head.state.shield, 17);
    EXPECT_EQ(Viper(b)->drive.fly.thrust, 1234);
    EXPECT_EQ(Viper(b)->drive.fly.velocity[1], 5555);
    EXPECT_EQ(Viper(b)->drive.cushionPower, 42);
    EXPECT_EQ(Viper(b)->drive.powerRate, -1);
    EXPECT_EQ(Viper(b)->weapon1.beamState, kBeamWarming);
    EXPECT_EQ(Viper(b)->drive.fly.g.con, b);
    // A cushion that the lift cannot divide by is refused before it reaches the drive.
    std::vector<uint8_t> bad(form, form + size);
    const uint32_t zero = 0;
    std::memcpy(&bad[VehicleFormModuleAt(row->form(), 0) + kHoverGlideSavedCushionHeight], &zero, 4);
    EXPECT_NE(CheckSavedBlock(a->itfc, bad.data(), bad.size()), nullptr);
    qzFree(form);
}

}  // namespace
}  // namespace kvtest
