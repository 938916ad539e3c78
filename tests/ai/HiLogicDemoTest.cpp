// The clans' AI on the demo island: every unit joins its clan's AI; the G.A. group holds the outpost; the
// outpost's tank holds its place and fires on an E.M.A. jeep that stops within its reach; an
// E.M.A. jeep firing at it under scripted control records raises the damage variable and makes the held
// units post attacks and fight back; a G.A. jeep firing at an E.M.A. unit makes one radio call of the player's clan; and
// the clans' AI comes back from a saved game as it was written.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/AIMessage.h"
#include "ai/AIStubs.h"
#include "ai/HiLogic.h"
#include "ai/HiLogic_local.h"
#include "ai/MissionDesc.h"
#include "objects/UnitShare.h"
#include "platform/Font.h"
#include "render/Sky.h"
#include "render/View.h"
#include "support/Bmp24.h"
#include "vehicles/DemoLevel.h"
#include "vehicles/types/EMAJeep.h"
#include "vehicles/types/GAMedTank.h"
#include "vehicles/types/GALgCopter.h"
#include "world/QZEvent.h"
#include "game/SavedGame.h"
#include "render/Snapshot.h"

namespace {

using kvtest::DemoLevel;

struct Post {
    int clan, type;
    AIUnitRecord *unit, *other;
};
std::vector<Post> g_posted;
std::vector<std::string> g_calls;

class HiLogicOnTheIsland : public DemoLevel {
public:
    void SetUp() override {
        DemoLevel::SetUp();
        g_posted.clear();
        g_calls.clear();
        HL_SetPostObserver([](int clan, const AIMessage* m) {
            g_posted.push_back({clan, m->type, m->unit, m->other});
        });
        HL_SetCallObserver([](const char* text, const char* label, const char* name, int) {
            g_calls.push_back(std::string(name) + ": " + label + ": " + text);
        });
    }
    void TearDown() override {
        HL_SetPostObserver(nullptr);
        HL_SetCallObserver(nullptr);
        // The test's own jeeps leave the clans' AI first, as an action unit's units do when it is destroyed:
        // a thread of the level's units that still names one would read it freed.
        for (construct* c : extra_) aistubs_ForgetUnit(c);
        for (construct* c : extra_) {
            RemoveFromConstructPool(c->clan->pool, c);
            CallItfc(c, ItfcMethod::UNPLACE, 0);
            FlushQZEvents();
            CallItfc(c, ItfcMethod::DESTROY, 0);
        }
        extra_.clear();
        // A fight may have ended the mission (the task force destroyed): its countdown goes with the level.
        WinCountdown = LoseCountdown = 0;
        DemoLevel::TearDown();
    }
    std::vector<construct*> extra_;
    // The G.A. group on HOLD where it stands. The mission sends it on patrol at its start: the hold takes
    // the patrol's place, and the returns to the path that the patrol asked for are ended.
    void HoldTheOutpost() {
        Clan* ga = NamedClan("GA");
        PostAIMessage(
            ga, NewUnitsMessageShort(ga, kMsgHold, 0, NamedAUDef("GA_Outpost")->pool, nullptr, nullptr));
        WorldTick(1, 1);
        for (HL_thread* t : Logic("GA")->threads)
            if (t->type == kHLGotoReturn)
                PostAIMessage(ga, NewClanMessage(kMsgEndThread, t->serial, nullptr, nullptr));
        WorldTick(1, 1);
    }
    // The outpost's launcher (a group of its own, holding the outpost too) would join the duels below with
    // its rockets: it is set down on the hill, far from the outpost and the base.
    void LauncherAway() {
        for (construct* l : UnitsOf("GA_OutpostLauncher")) {
            const mkdemo::DemoPlace hill = mkdemo::DemoIslandPlace("hill");
            PlacementRecord p{hill.x, 0, hill.z, {0, 0}, 0, 100, 0};
            CallItfc(l, ItfcMethod::PLACE, reinterpret_cast<uintptr_t>(&p));
            FlushQZEvents();
        }
    }
    // A jeep of the clan placed at the distance along the target's forward axis, facing the target.
    construct* JeepFacing(construct* target, int32_t distance, Clan* clan, const char* type = "EMAJeep") {
        const double fx = target->orient[6] / 32768.0, fz = target->orient[8] / 32768.0;
        Unit* entry = NamedUnit(type);
        auto* c = reinterpret_cast<construct*>(UnitType_itfc(entry, nullptr, ItfcMethod::CREATE, 0));
        c->clan = clan;
        PlacementRecord place{};
        place.x = target->pos[0] + int32_t(fx * distance);
        place.z = target->pos[2] + int32_t(fz * distance);
        // A heading h points the jeep's forward axis along (-cos h, -sin h) in x and z.
        place.heading = int32_t(std::atan2(fz, fx) * 65536.0);
        place.strength = 100;
        UnitType_itfc(entry, c, ItfcMethod::PLACE, reinterpret_cast<uintptr_t>(&place));
        FlushQZEvents();
        // In its clan's pool, as the action units' units are, the AI step keeps its records fresh.
        AppendToConstructPool(clan->pool, c);
        extra_.push_back(c);
        return c;
    }
    // The demo mission makes the enemy slow to open fire and wild in its aim (its difficulty); the fights
    // tested here want the G.A. jeeps quick and sure: no delay on a new target and no aim divergence.
    static void SharpGAGunners(const std::vector<construct*>& units) {
        if (Rule* delay = FindRule("TargetAcquireDelay"))
            for (int i = 0; i < delay->count; ++i) delay->values[i] = 0.0f;
        for (construct* c : units) GetUnitShare(c)->aimDivergence = 0.0f;
    }
    static const HL_thread* HoldThread(const HL_clan* clan) {
        for (const HL_thread* t : clan->threads)
            if (t->type == kHLHold) return t;
        return nullptr;
    }
    HL_clan* Logic(const char* clan) { return HiLogic->GetClan(ClanIndex(NamedClan(clan))); }
    static std::vector<uint8_t> Export(int clan) {
        FILE* f = std::tmpfile();
        uint32_t counter = 0;
        HiLogic->ExportClan(f, clan, &counter);
        std::vector<uint8_t> bytes(counter);
        std::rewind(f);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        return bytes;
    }
};

TEST_F(HiLogicOnTheIsland, EveryUnitJoinsItsClansAIAndTheHeldOutpostAnswersAnAttack) {
    WorldTick(1, 1);
    HL_clan* ema = Logic("EMA");
    HL_clan* ga = Logic("GA");
    ASSERT_EQ(ema->agents.count, 4);  // the task force's two jeeps, the helicopter at the base, the hovercraft
    // The outpost's two jeeps, its glider, its walker, its tank and its launcher, the gun boat on the river, the helicopter,
    // the outpost's two emplacements and search light.
    ASSERT_EQ(ga->agents.count, 11);
    EXPECT_EQ(ema->IsPlayerClan(), 1);
    EXPECT_EQ(ga->GetHostility(ClanIndex(NamedClan("EMA"))), kHostile);
    SharpGAGunners(UnitsOf("GA_Outpost"));
    LauncherAway();
    HoldTheOutpost();
    // The outpost's hold order stands beside the camps and the river patrol's threads.
    const HL_thread* hold = HoldThread(ga);
    ASSERT_NE(hold, nullptr);
    for (construct* g : UnitsOf("GA_Outpost"))
        EXPECT_STREQ(AIRecordOf(g, 1)->text, ("HOLD_" + std::to_string(hold->serial)).c_str());

    construct* target = UnitsOf("GA_Outpost")[0];
    // The outpost's walker leaves: the jeep alone answers the attack (the walker would answer it first).
    for (construct* g : UnitsOf("GA_Outpost"))
        if (std::string(reinterpret_cast<const char*>(CallItfc(g, ItfcMethod::GETNAME))) == "GAMech")
            CallItfc(g, ItfcMethod::UNPLACE, reinterpret_cast<uintptr_t>(g->pos));
    FlushQZEvents();
    construct* shooter = JeepFacing(target, 90000, NamedClan("EMA"));
    Drive(shooter);
    FrameCounter = 1;
    Run(10, ControlInput{});
    ASSERT_EQ(ema->agents.count, 5);  // the new jeep joined too
    const float damageBefore = NamedMDVar("GA_DAMAGE_FROM_EMA")->value;
    g_posted.clear();
    // The behaviours the outpost's jeep goes through meanwhile, by their status texts.
    std::vector<std::string> behaviours;
    for (int i = 0; i < 150; ++i) {
        Step(Keys({kKeyFire1}));
        std::string text = AIRecordOf(target, 1)->text;
        text = text.substr(0, text.find('_'));
        if (behaviours.empty() || behaviours.back() != text) behaviours.push_back(text);
    }
    EXPECT_GT(NamedMDVar("GA_DAMAGE_FROM_EMA")->value, damageBefore);
    EXPECT_EQ(ga->damage[0], int32_t(NamedMDVar("GA_DAMAGE_FROM_EMA")->value));
    int attacks = 0;
    for (const Post& p : g_posted)
        if (p.clan == 1 && p.type == kMsgAttackInRange && p.other == AIRecordOf(shooter, 1)) ++attacks;
    EXPECT_GT(attacks, 0);
    // The hit jeep turns on the shooter and fires back until it is destroyed; the shooter, of the player's
    // clan, calls in the attack on it. G.A.'s units make no calls.
    ASSERT_GE(behaviours.size(), 2u);
    EXPECT_EQ(behaviours[0], "HOLD");
    EXPECT_EQ(behaviours[1], "ATTACK");
    EXPECT_LE(static_cast<EMAJeepBlock*>(target->itfcData)->head.state.structure, 0);
    EXPECT_LT(AIRecordOf(shooter, 0)->structure, 80);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls[0], "Call_attacked: Unit " + std::string(1, AIRecordOf(shooter, 0)->callSign) +
                              ": Taking fire from a " + aistubs_UnitTypeInfo(AIRecordOf(target, 0)) + "!");
    for (const std::string& call : g_calls) EXPECT_EQ(call.find(": Unit " + std::string(1, AIRecordOf(shooter, 0)->callSign)), call.find(':'));
}

// The mission's tank at the outpost holds its place from the start and fights there: an E.M.A. jeep that
// stops within its cannon's reach is fired on and hurt.
TEST_F(HiLogicOnTheIsland, TheOutpostsTankHoldsItsPlaceAndFiresOnAJeepThatComesNear) {
    const std::vector<construct*> guard = UnitsOf("GA_OutpostTank");
    ASSERT_EQ(guard.size(), 1u);
    construct* tank = guard[0];
    EXPECT_STREQ(reinterpret_cast<const char*>(CallItfc(tank, ItfcMethod::GETNAME)), "GAMedTank");
    // The script's triggered event orders the hold in the first ticks.
    const HL_thread* hold = nullptr;
    for (int i = 0; i < 100 && !hold; ++i) {
        WorldTick(1, 1);
        for (const HL_thread* t : Logic("GA")->threads)
            if (t->type == kHLHold && std::string(AIRecordOf(tank, 1)->text) == "HOLD_" + std::to_string(t->serial))
                hold = t;
    }
    ASSERT_NE(hold, nullptr) << AIRecordOf(tank, 1)->text;
    SharpGAGunners({tank});
    // The outpost's other G.A. units leave: the tank alone answers the jeep (any of them could hurt it first).
    for (const char* au : {"GA_Outpost", "GA_OutpostGuns", "GA_Helipad", "GA_OutpostLauncher"})
        for (construct* g : UnitsOf(au)) CallItfc(g, ItfcMethod::UNPLACE, reinterpret_cast<uintptr_t>(g->pos));
    FlushQZEvents();
    const auto* b = static_cast<GAMedTankBlock*>(tank->itfcData);
    const int32_t shells = b->weapon0.ammo;
    // The jeep stands where it was put: the scripted driver gives it no keys.
    construct* jeep = JeepFacing(tank, 150000, NamedClan("EMA"));
    Drive(jeep);
    const int32_t before = AIRecordOf(jeep, 0)->structure;
    bool attacked = false;
    for (int i = 0; i < 400 && AIRecordOf(jeep, 0)->structure == before; ++i) {
        Step(ControlInput{});
        attacked = attacked || std::string(AIRecordOf(tank, 1)->text).rfind("ATTACK", 0) == 0;
    }
    EXPECT_TRUE(attacked);
    EXPECT_LT(b->weapon0.ammo, shells);
    EXPECT_LT(AIRecordOf(jeep, 0)->structure, before);
}

TEST_F(HiLogicOnTheIsland, AnEMAUnitShotByAGAJeepCallsItInOnce) {
    WorldTick(1, 1);
    construct* shooter = UnitsOf("GA_Outpost")[0];
    construct* victim = JeepFacing(shooter, 90000, NamedClan("EMA"));
    Drive(shooter);
    FrameCounter = 1;
    Run(10, ControlInput{});
    Run(150, Keys({kKeyFire1}));
    EXPECT_GT(Logic("EMA")->damage[1], 0);
    std::vector<std::string> attacked;
    for (const std::string& c : g_calls)
        if (c.rfind("Call_attacked", 0) == 0) attacked.push_back(c);
    ASSERT_EQ(attacked.size(), 1u);
    EXPECT_EQ(attacked[0], "Call_attacked: Unit " + std::string(1, AIRecordOf(victim, 0)->callSign) +
                               ": Taking fire from a " + aistubs_UnitTypeInfo(AIRecordOf(shooter, 0)) + "!");
}

// A kill is called in by the unit whose shot made it, naming the victim by its own side's type, once; a kill
// of one of the player's units by the enemy is no kill call of the player's side. (Bullets come from one
// shared pool: a unit whose slot was read after the bullet had been fired again named its new firer.)
TEST_F(HiLogicOnTheIsland, AKillIsCalledInOnceByTheUnitThatMadeItNamingTheVictimsSide) {
    struct Case {
        const char* name;
        const char* victimAU;  // the mission's unit that is shot
        const char* shooterClan;
        const char* shooterType;
        const char* killCall;  // the one Call_killed expected, or "" for none
    };
    const Case cases[] = {
        {"an E.M.A. jeep kills a G.A. jeep", "GA_Outpost", "EMA", "EMAJeep", "G.A. Jeep destroyed."},
        {"a G.A. jeep kills an E.M.A. jeep", "EMA_TaskForce", "GA", "GAJeep", ""},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        WorldTick(1, 1);
        // The task force's hold of the start would answer the shooter's fire; only the shot is tested here.
        EndStandingOrders("EMA");
        HoldTheOutpost();
        construct* victim = UnitsOf(c.victimAU)[1];
        construct* shooter = JeepFacing(victim, 90000, NamedClan(c.shooterClan), c.shooterType);
        Drive(shooter);
        FrameCounter = 1;
        Run(10, ControlInput{});
        const AIUnitRecord* rec = AIRecordOf(shooter, ClanIndex(shooter->clan));
        ASSERT_NE(rec, nullptr) << c.name;
        const std::string label = std::string("Unit ") + rec->callSign;
        // The victim is left one hit from its end, so the kill comes with the shooter's first hits whatever
        // the sides' balance in the mission (shot at, the victim fights back and may win the duel).
        StateRecord& state = static_cast<EMAJeepBlock*>(victim->itfcData)->head.state;
        state.shield = 0;
        state.structure = 1;
        auto alive = [&] {
            auto* state = reinterpret_cast<const StateRecord*>(CallItfc(victim, ItfcMethod::GETSTATE));
            return state && state->structure > 0;
        };
        for (int t = 0; t < 600 && alive(); t += 10) Run(10, Keys({kKeyFire1}));
        ASSERT_FALSE(alive()) << c.name << ": the victim was not destroyed";
        Run(20, ControlInput{});
        std::vector<std::string> kills;
        for (const std::string& call : g_calls)
            if (call.rfind("Call_killed", 0) == 0) kills.push_back(call);
        if (c.killCall[0]) {
            ASSERT_EQ(kills.size(), 1u) << c.name;
            EXPECT_EQ(kills[0], "Call_killed: " + label + ": " + c.killCall) << c.name;
        } else {
            EXPECT_TRUE(kills.empty()) << c.name << ": " << (kills.empty() ? "" : kills[0]);
        }
    }
}

// "Ema01" orders the task force, in the first minute, to hold the base, puts the player into its first jeep
// and then orders it to follow him: the follow is given last and stands, so the wingman follows the unit the
// player drives, and the player's jeep answers to him alone.
class HiLogicWithThePlayer : public HiLogicOnTheIsland {
public:
    HiLogicWithThePlayer() { playerEnters_ = true; }
};

TEST_F(HiLogicWithThePlayer, TheWingmanFollowsThePlayerFromTheMissionsStart) {
    WorldTick(1, 1);
    const std::vector<construct*> tf = UnitsOf("EMA_TaskForce");
    ASSERT_EQ(tf.size(), 2u);
    ASSERT_TRUE(PlayerUnit == tf[0] || PlayerUnit == tf[1]);
    construct* wingman = PlayerUnit == tf[0] ? tf[1] : tf[0];
    HL_clan* ema = Logic("EMA");
    const int clan = ClanIndex(NamedClan("EMA"));
    auto threadOf = [&](construct* unit) {
        const AIUnitRecord* rec = AIRecordOf(unit, clan);
        const HL_agent* agent = rec ? ema->AgentOf(rec) : nullptr;
        return agent ? agent->CurrentThreadType(ema) : -1;
    };
    for (int t = 0; t < 20; ++t) WorldTick(1, 1);  // the clan reads the start's orders in its next ticks
    EXPECT_EQ(threadOf(wingman), kHLFollow);
    EXPECT_EQ(threadOf(PlayerUnit), kHLManual);
    // A few game minutes on (the gate opens, the rain starts), the orders stand.
    SetGameClock(float(10 * 3600 + 33 * 60 + 59));
    for (int t = 0; t < 200; ++t) WorldTick(1, 1);
    ASSERT_GE(GameClockSeconds, float(10 * 3600 + 34 * 60));
    EXPECT_EQ(threadOf(wingman), kHLFollow);
    EXPECT_EQ(threadOf(PlayerUnit), kHLManual);
}

// The mission's G.A. helicopter holds the outpost, then sets out on its patrol toward the E.M.A. base: it
// flies its way there (an aircraft that never reached a way point circled the first one for ever), comes
// down from its cruising height to its fighting height against an E.M.A. unit, and the E.M.A. helicopter
// holding the base rises against it; the base's units shoot it down.
TEST_F(HiLogicOnTheIsland, TheOutpostsHelicopterFliesOutToTheBaseAndTheBasesHelicopterMeetsIt) {
    construct* ga = UnitsOf("GA_Helipad")[0];
    construct* ema = UnitsOf("EMA_Helipad")[0];
    const int gaClan = ClanIndex(NamedClan("GA")), emaClan = ClanIndex(NamedClan("EMA"));
    const auto* fly = &static_cast<GALgCopterBlock*>(ga->itfcData)->fly;
    const auto* drive = &fly->drive;
    const int32_t gunAmmo = fly->weapon0.ammo, rocketAmmo = fly->weapon1.ammo;
    const int32_t start[3] = {ga->pos[0], ga->pos[1], ga->pos[2]};
    bool patrolled = false, fought = false, answered = false;
    int32_t nearestFight = INT32_MAX;
    // The patrol sets out 15 game minutes (seconds) after the start; the flight to the base takes about
    // 45 seconds.
    for (int t = 0; t < 9000 && AIRecordOf(ga, gaClan)->structure > 0; ++t) {
        WorldTick(1, 1);
        const AIUnitRecord* rec = AIRecordOf(ga, gaClan);
        patrolled = patrolled || std::string(rec->text).rfind("PATROL", 0) == 0;
        const UnitShare* share = GetUnitShare(ga);
        if (share->target && share->target->clan == NamedClan("EMA") && drive->climbState == kClimbNormal) {
            fought = true;
            const int32_t off = std::abs(FlyDrive_heightAboveGround(drive) - drive->fightingHeight);
            nearestFight = std::min(nearestFight, off);
        }
        answered = answered || (GetUnitShare(ema)->target == ga &&
                                std::string(AIRecordOf(ema, emaClan)->text).rfind("ATTACK", 0) == 0);
    }
    EXPECT_TRUE(patrolled);
    // It left the outpost for the base, some 40 tiles west and south, and was shot down there.
    EXPECT_LE(AIRecordOf(ga, gaClan)->structure, 0);
    EXPECT_LT(ga->pos[0], start[0] - 20 * 65536);
    EXPECT_GT(ga->pos[2], start[2] + 20 * 65536);
    ASSERT_TRUE(fought) << "the G.A. helicopter took no E.M.A. unit as its target";
    EXPECT_LT(nearestFight, 3000) << "it fought from no nearer its fighting height";
    EXPECT_TRUE(answered) << "the E.M.A. helicopter did not attack it";
    // Its nose came onto an E.M.A. unit and it fired (only E.M.A. units are its targets on the way).
    EXPECT_LT(fly->weapon0.ammo + fly->weapon1.ammo, gunAmmo + rocketAmmo) << "it never fired";
    EXPECT_GT(NamedMDVar("GA_DAMAGE_FROM_EMA")->value, 0.0f);
}

TEST_F(HiLogicOnTheIsland, TheClansAIComesBackFromASavedGameAsItWasWritten) {
    WorldTick(1, 1);
    HoldTheOutpost();
    Run(20, ControlInput{});
    std::vector<std::vector<uint8_t>> before;
    for (int c = 0; c < 3; ++c) before.push_back(Export(c));
    ASSERT_EQ(SaveQZGM("ai"), 1) << SavedGameRefusal();
    TeardownLevel();
    FreeRules();
    ReadRules("app/rules");
    std::snprintf(MissionName, sizeof MissionName, "Ema01");
    InitDemoLevel();
    char other[64] = "";
    ASSERT_EQ(LoadQZGM("ai", 0, other), kQZGMLoaded) << SavedGameRefusal();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Export(c), before[size_t(c)]) << c;
    EXPECT_NE(HoldThread(Logic("GA")), nullptr);
}

// The clan dump over the main view, as the frame loop draws it when the level rule "hilogicinfo" is set:
// the G.A. clan's threads and agents in the view's top left corner.
class HiLogicDumpOnTheIsland : public HiLogicOnTheIsland {
public:
    HiLogicDumpOnTheIsland() { width_ = 640, height_ = 480; }
    std::vector<uint32_t> Picture(void (*draw)()) const {
        const int number = TakeSnapshot(draw);
        char name[64];
        std::snprintf(name, sizeof name, "Snapshots/sd%08d.bmp", number);
        int w = 0, h = 0;
        std::vector<uint32_t> rgb;
        EXPECT_TRUE(kvtest::ReadBmp24(kvtest::DemoTree() + "/" + name, &w, &h, &rgb)) << name;
        // KV_KEEP_DUMP=<path.bmp> keeps the last picture for a look at it.
        if (std::getenv("KV_KEEP_DUMP"))
            std::filesystem::copy_file(kvtest::DemoTree() + "/" + name, std::getenv("KV_KEEP_DUMP"),
                                       std::filesystem::copy_options::overwrite_existing);
        return rgb;
    }
};

TEST_F(HiLogicDumpOnTheIsland, TheClanDumpPrintsTheThreadsAndAgentsOverTheView) {
    LoadFont();
    WorldTick(1, 1);
    HoldTheOutpost();
    const std::vector<uint32_t> plain = Picture([] { RenderAllViews(); });
    const std::vector<uint32_t> dumped = Picture([] {
        RenderAllViews();
        HiLogic->DumpClan(1);
    });
    ASSERT_EQ(plain.size(), 640u * 480u);
    ASSERT_EQ(dumped.size(), plain.size());
    // Text in the rows of the dump's character cells (12 pixels each: nine rows of headings and gaps, a
    // row per thread and per agent) and nowhere below them.
    const HL_clan* ga = Logic("GA");
    const size_t rows = 9 + ga->threads.size() + size_t(ga->agents.count);
    int above = 0, below = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != dumped[i]) ++(i / 640 < rows * 12 + 12 ? above : below);
    EXPECT_GT(above, 500);
    EXPECT_EQ(below, 0);
    FreeFont();
}

}  // namespace

