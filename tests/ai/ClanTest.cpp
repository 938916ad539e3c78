// Clans: the table, hostilities and their messages, the status countdowns, the pools and patrols built
// from action units, and threat detection and ageing on a hand-made scene.
#include "AIFixtures.h"
#include "ai/TraceLine.h"
#include "support/MemTrack.h"
#include "world/Collide.h"
#include "world/TickCounter.h"
#include "world/TerrainFixtures.h"

namespace aitest {
namespace {

// One tile in the 16.16 fixed-point positions that MakeUnit takes.
constexpr int32_t kTile = 65536;

class Clans : public AIScene {};

TEST_F(Clans, TableNamesAndHostilityWords) {
    // The scene created three clans, and a fourth is refused.
    EXPECT_EQ(ClanCount, 3);
    EXPECT_EQ(NamedClan("GA"), ga());
    EXPECT_EQ(ClanIndex(arab()), 2);
    EXPECT_EQ(FindClan("ga"), nullptr);  // names compare exactly
    EXPECT_EQ(FatalText([] { NamedClan("MERC"); }), "Error(NamedClan): No such Clan.");
    EXPECT_EQ(FatalText([] { CreateClan("MERC"); }), "Error(CreateClan): Too many Clans");
    EXPECT_EQ(ema()->area[1], 720896);

    // When the call is fatal, the assignment never happens and got stays at -1. Names are
    // case-sensitive, and the empty string is refused.
    struct Case {
        const char* text;
        int value;
        const char* fatal;
    } cases[] = {
        {"ALLIED", 1, ""}, {"NEUTRAL", 0, ""}, {"HOSTILE", 2, ""},
        {"hostile", -1, "Error(NamedHostility): uk hostility"}, {"", -1, "Error(NamedHostility): uk hostility"},
    };
    for (const Case& c : cases) {
        int got = -1;
        EXPECT_EQ(FatalText([&] { got = NamedHostility(c.text); }), c.fatal) << c.text;
        EXPECT_EQ(got, c.value) << c.text;
    }
}

TEST_F(Clans, HostilityIsSetBothWaysAndAnnouncedToEveryClan) {
    // Each call sets both directions and posts one message of type 4 to every clan. So each queue
    // holds two, and the first carries clans 0 and 1 with kHostile.
    SetClanHostility(ema(), ga(), kHostile);
    SetClanHostility(ga(), arab(), kAllied);
    EXPECT_EQ(ema()->hostility[1], kHostile);
    EXPECT_EQ(ga()->hostility[0], kHostile);
    EXPECT_EQ(ga()->hostility[2], kAllied);
    EXPECT_EQ(arab()->hostility[1], kAllied);
    EXPECT_EQ(ema()->hostility[2], kNeutral);
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(Queued(c), (std::vector<int>{4, 4})) << c;
        AIMessage* first = AIQueues[c].head;
        EXPECT_EQ(first->clanA, 0);
        EXPECT_EQ(first->clanB, 1);
        EXPECT_EQ(first->param, kHostile);
    }
    SetPlayerClan(ga());
    EXPECT_EQ(PlayerClan, ga());
    // Choosing the player's clan posts one more message of type 208; it is checked on ARAB's
    // queue.
    EXPECT_EQ(Queued(2), (std::vector<int>{4, 4, 208}));
    EXPECT_EQ(FatalText([&] { SetClanHostility(ema(), ga(), 3); }), "Error(SetClanHostility): uk hostility type");
}

TEST_F(Clans, SuccessAndFailureTogetherStartOnlyTheSuccessCountdown) {
    SetPlayerClan(ema());
    // With both marks set, success wins: only the win countdown starts, at 700.
    ema()->successMark = 1;
    ema()->failureMark = 1;
    UpdateClanStatus(ema());
    EXPECT_EQ(WinCountdown, 700);
    EXPECT_EQ(LoseCountdown, 0);
    WinCountdown = 0;
    // Once the mission is decided, neither countdown starts even though the marks are still set.
    MissionWon = 1;  // a decided mission starts nothing
    UpdateClanStatus(ema());
    EXPECT_EQ(WinCountdown, 0);
    EXPECT_EQ(LoseCountdown, 0);
    MissionWon = 0;
    ema()->successMark = 0;
    // Only the player's clan starts a countdown; GA's status pass starts nothing.
    UpdateClanStatus(ga());  // another clan's marks are not the player's
    EXPECT_EQ(LoseCountdown, 0);
    UpdateClanStatus(ema());
    EXPECT_EQ(LoseCountdown, 700);
}

TEST_F(Clans, StatusFindsTheNearestReloadAndTheActionUnitInReach) {
    SetPlayerClan(ema());
    // The player's own unit is at 0 and another EMA unit is at 50 tiles. A clanless unit in the
    // pool named "reload" stands at 48 tiles.
    construct* near = Unit(ema(), 0, 0, 0);
    construct* far = Unit(ema(), 50 * kTile, 0, 0);
    construct* depot = MakeUnit(nullptr, 48 * kTile, 0, 0);
    units_.push_back(depot);
    ConstructPool* reload = CreateConstructPool(32, "reload");
    AppendToConstructPool(reload, depot);
    AUDef* au = CreateAUDef();
    au->pool = CreateConstructPool(2, "audef scan pool");
    AppendToConstructPool(au->pool, far);
    au->placed = 1;
    au->action = kActionDataScan;
    // The data-scan reach is 3 tiles.
    au->actionValues[0] = 3 * kTile;
    PlayerUnit = near;
    UpdateClanStatus(ema());
    // The result is the clan unit nearest a reload unit, not the player's unit. The unit at 50
    // tiles is |50 − 48| = 2 tiles from the depot, while the player's unit is 48 tiles away.
    EXPECT_EQ(ReloadUnit, far);
    EXPECT_EQ(ReloadUnitDistance, 2 * kTile);
    EXPECT_EQ(ActionTargetAU, nullptr);
    PlayerUnit = depot;
    UpdateClanStatus(ema());
    // With the player's unit at 48 tiles, the AU's unit is 2 tiles away, within the 3-tile reach,
    // so the AU is found. From 0 it was 50 tiles away and none was.
    EXPECT_EQ(ActionTargetAU, au);
    // The pool is emptied, unmarked and detached before deletion. That way the scene's teardown
    // deletes this AUDef with no pool or units of its own, and the units are freed only through
    // units_.
    au->pool->count = 0;
    au->placed = 0;
    DeleteConstructPool(au->pool);
    au->pool = nullptr;
    DeleteConstructPool(reload);
}

TEST_F(Clans, PoolsAndPatrolsAreBuiltFromPlacedActionUnits) {
    kvtest::MemTrack mem;
    // Two points for the outpost's first patrol, and one for its second list. 30.5 tiles becomes
    // 30 · 65536 + 32768 = 1998848.
    Rules("outpost_waypoint_0 10 20; outpost_waypoint_1 30.5 40; outpost_waypoint2_0 1 1;");
    construct* alive = Unit(nullptr, 0, 0, 0);
    construct* dead = Unit(nullptr, 0, 0, 0);
    // A unit with zero structure is left out of the clan's pool.
    Block(dead)->state.structure = 0;
    AUDef* au = CreateAUDef();
    std::strcpy(au->name, "outpost");
    au->abstractClan = 2;
    // The AU's abstract clan 2 maps to GA, so only GA gets its pool units and patrols, and EMA
    // gets none.
    AbstractClanMap[2] = ga();
    au->pool = CreateConstructPool(2, "audef outpost pool");
    AppendToConstructPool(au->pool, alive);
    AppendToConstructPool(au->pool, dead);
    BuildAUWaypointLists(ga());
    EXPECT_EQ(ga()->pool->count, 0);  // not placed yet
    au->placed = 1;
    for (int pass = 0; pass < 2; ++pass) {  // rebuilding frees the old lists
        BuildAUWaypointLists(ga());
        ASSERT_EQ(ga()->pool->count, 1);
        EXPECT_EQ(ga()->pool->constructs[0], alive);
        ASSERT_EQ(ga()->patrolCount, 1);
        const PatrolRecord& p = ga()->patrols[0];
        EXPECT_EQ(p.au, au);
        EXPECT_EQ(p.points->capacity, 100);
        ASSERT_EQ(p.points->count, 2);
        EXPECT_EQ(p.points->points[1][0], 30 * kTile + kTile / 2);
        EXPECT_EQ(p.points->points[1][2], 40 * kTile);
        EXPECT_EQ(ga()->patrol2Count, 1);
        // Two live patrol lists after each pass show that the rebuild freed the previous ones.
        EXPECT_EQ(mem.Live("wpl(patrol)"), 2);
    }
    BuildAUWaypointLists(ema());
    EXPECT_EQ(ema()->patrolCount, 0);
    // As above: the AU is emptied and detached so teardown leaves the units to units_.
    au->pool->count = 0;
    au->placed = 0;
    DeleteConstructPool(au->pool);
    au->pool = nullptr;
}

// Threat detection on two or three units with radar, eyes, stealth and recent hits.
class Threats : public AIScene {
protected:
    Threats() {
        // These rules set eye and beam sight ranges and turn off seeing all hostiles. EMA and GA
        // are then made hostile, and EMA becomes the player's clan.
        Rules("eyesight_range 200000; eyesight_aperture 8000; beamsight_range 100000; beamsight_radius 30000;"
              "allhostilesvisible 0;");
        SetClanHostility(ema(), ga(), kHostile);
        SetPlayerClan(ema());
        // The hostility and player-clan messages are dropped so that each test sees only what
        // detection posts.
        DrainQueues();
    }
    // Linear search of the seer's threat list; null if the seen unit is absent.
    static ThreatEntry* EntryFor(construct* seer, construct* seen) {
        ThreatEntry* list = nullptr;
        int n = GetThreatList(seer, &list);
        for (int i = 0; i < n; ++i)
            if (list[i].con == seen) return &list[i];
        return nullptr;
    }
};

TEST_F(Threats, RadarContactIsReportedToTheUnitAndItsClan) {
    // EMA has radar reaching 10 tiles, and the GA unit stands 5 tiles away on +x.
    construct* a = Unit(ema(), 0, 0, 0, 10 * kTile);
    construct* b = Unit(ga(), 5 * kTile, 0, 0);
    DetectThreats();
    ThreatEntry* e = EntryFor(a, b);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, kThreatRadar);
    EXPECT_EQ(e->distance, 5 * kTile);
    EXPECT_EQ(e->dir[0], 32768);
    // The reverse entry is absent: the GA unit's radar range is 0.
    EXPECT_EQ(EntryFor(b, a), nullptr);  // b has no radar range and a lies beyond its eyes
    EXPECT_TRUE(ThreatListHolds(b, ema()));
    EXPECT_FALSE(ThreatListHolds(a, ga()));
    // The GA unit now sits in clan 0's list; with EMA as the player's clan, displayWord is set to
    // 2.
    EXPECT_EQ(Block(b)->share.inThreatList[0], 1);
    EXPECT_EQ(Block(b)->share.displayWord, 2);  // the player's clan knows it
    EXPECT_EQ(Queued(0), (std::vector<int>{103, 104, 100}));
    // The first message refers to the detected unit's record for clan 0.
    EXPECT_EQ(AIQueues[0].head->other, &Block(b)->share.ai[0]);
}

// A unit of the own clan standing in the line of fire toward the target sets the friend-in-line flag of
// the aiming unit's detection record; the aiming probe stops at it. Both find the constructs near a point
// from this tick's collision lists.
TEST_F(Threats, AFriendInTheLineOfFireIsReportedAndStopsTheProbe) {
    // A flat 16 by 16 map with no water, so terrain blocks nothing.
    kvtest::HandMatrix terrain(16, 16);
    CurrentMatrix = terrain.m;
    for (int32_t& w : WaterLevel) w = kNoWaterLevel;
    // A pool under this name exists during the collision passes and is deleted at the end.
    ConstructPool* near = CreateConstructPool(32, "tmpcollision");
    ConstructPool* moving = CreateConstructPool(8, "collide test");
    // All three units stand on one line along x, with the friend midway at 100000 from the aiming
    // unit. The "aside" case shifts its z by 100000, off that line.
    construct* a = Unit(ema(), 100000, 100000, 100000);
    construct* b = Unit(ga(), 300000, 100000, 100000);
    construct* f = Unit(ema(), 200000, 100000, 100000);
    for (construct* c : {a, b, f}) {
        // A small sphere, collision class 255 and one sample corner let each unit enter the
        // collision pass's lists.
        c->sphere.radius = 2000;
        c->collisionClass = 255;
        c->sampleCornerCount = 1;
        c->sampleCorners[0] = 0;
        AppendToConstructPool(moving, c);
    }
    // The aiming unit targets the GA unit, so detection checks the line between them.
    SetUnitTarget(a, b, 0, 0);
    const uint32_t tick = FrameCounter;
    for (bool inLine : {true, false}) {
        SCOPED_TRACE(inLine ? "friend in the line" : "friend aside");
        f->pos[2] = inLine ? 100000 : 200000;
        ++FrameCounter;  // one collision pass per tick
        ConstructPool* const pools[4] = {moving, nullptr, nullptr, nullptr};
        CollideUnitsIn(terrain.m, pools);
        DetectThreats();
        EXPECT_EQ((Block(a)->share.detect.flags & kThreatFriendInLine) != 0, inLine);
        int32_t end[3];
        const int32_t east[3] = {32768, 0, 0};
        // The probe runs 150000 east from the aiming unit. It reaches the friend at 100000 when
        // the friend is in line and ends at nothing otherwise; the target lies 200000 away, beyond
        // its reach.
        EXPECT_EQ(TraceLine(a, a->pos, east, end, 150000, 0, 1), inLine ? f : nullptr);
    }
    // The counter is restored so later tests see the tick they started with.
    FrameCounter = tick;
    CurrentMatrix = nullptr;
    DeleteConstructPool(moving);
    DeleteConstructPool(near);
}

TEST_F(Threats, HostilityDecidesWhoDetectsWhom) {
    struct Case {
        int hostility;
        bool detected;
        std::vector<int> messages;
    } cases[] = {
        {kAllied, false, {}}, {kNeutral, true, {100}}, {kHostile, true, {103, 104, 100}},
    };
    for (const Case& c : cases) {
        construct* a = Unit(ema(), 0, 0, 0, 10 * kTile);
        construct* b = Unit(ga(), 5 * kTile, 0, 0);
        ema()->hostility[1] = ga()->hostility[0] = c.hostility;
        DetectThreats();
        EXPECT_EQ(EntryFor(a, b) != nullptr, c.detected) << c.hostility;
        EXPECT_EQ(Queued(0), c.messages) << c.hostility;
        DrainQueues();
        // Each case's units are taken out of the pools and EMA's threat count is zeroed so the
        // next case starts with none. The units stay in units_ for teardown.
        RemoveFromConstructPool(ema()->pool, a);
        RemoveFromConstructPool(ga()->pool, b);
        ema()->threatCount = 0;
    }
}

TEST_F(Threats, AHillBetweenHidesFromEyesButNotFromRadar) {
    kvtest::HandMatrix terrain(4, 4);
    CurrentMatrix = terrain.m;
    for (int32_t X = 30; X < 34; ++X)
        for (int32_t Z = 0; Z < 64; ++Z) terrain.At(X, Z).height = 10000;  // a ridge across the map
    // Both units stand at height 20000, 3 tiles apart across a ridge of height 10000.
    construct* a = Unit(ema(), kTile / 2, 20000, 2 * kTile, 10 * kTile);
    construct* b = Unit(ga(), 3 * kTile + kTile / 2, 20000, 2 * kTile);
    DetectThreats();
    ThreatEntry* e = EntryFor(a, b);
    ASSERT_NE(e, nullptr);
    // Radar still sees through the ridge but marks the entry obstructed.
    EXPECT_EQ(e->flags, kThreatRadar | kThreatObstructed);
    int computed = 0;
    AIUnitRecord* ra = &Block(a)->share.ai[0];
    AIUnitRecord* rb = &Block(b)->share.ai[0];
    // From a toward b, the answer comes from the threat list without a probe. From b toward a, b
    // has no entry, so a line probe is run and computed is set.
    EXPECT_EQ(aistubs_InLineOfSight(ra, rb, &computed), 1);  // from the threat list
    EXPECT_EQ(computed, 0);
    EXPECT_EQ(aistubs_InLineOfSight(rb, ra, &computed), 1);  // probed now
    EXPECT_EQ(computed, 1);

    Block(a)->share.sightType = kSightEye;
    // These rows turn a's eyes toward +x; with the ridge in place, eyes see nothing.
    Block(a)->share.insideOrient[6] = 32768;  // looking along +x, toward b
    Block(a)->share.insideOrient[8] = 0;
    DetectThreats();
    EXPECT_EQ(EntryFor(a, b), nullptr);
    // Flattening the ridge lets the eyes see b, flagged sight only.
    for (int32_t X = 30; X < 34; ++X)
        for (int32_t Z = 0; Z < 64; ++Z) terrain.At(X, Z).height = 0;
    DetectThreats();
    ASSERT_NE(EntryFor(a, b), nullptr);
    EXPECT_EQ(EntryFor(a, b)->flags, kThreatSight);
    CurrentMatrix = nullptr;
}

TEST_F(Threats, StealthHidesFromRadarButNotFromEyes) {
    construct* radar = Unit(ema(), 0, 0, 0, 10 * kTile);
    construct* sneaky = Unit(ga(), 0, 0, 2 * kTile);
    // Setting this flag hides the unit from radar.
    Block(sneaky)->share.stateFlag = 1;
    DetectThreats();
    EXPECT_EQ(EntryFor(radar, sneaky), nullptr);

    Block(radar)->share.sightType = kSightEye;  // eyes look along +z (the orientation's third row)
    DetectThreats();
    ThreatEntry* e = EntryFor(radar, sneaky);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, kThreatSight);

    // Behind the eyes the stealthy unit is missed again, even at the same distance.
    sneaky->pos[2] = -2 * kTile;  // behind the eyes
    std::memcpy(Block(sneaky)->share.insidePos, sneaky->pos, 12);
    DetectThreats();
    EXPECT_EQ(EntryFor(radar, sneaky), nullptr);
}

TEST_F(Threats, ARecentHitIsKnownAtAnyRangeAndNoiseAlerts) {
    construct* a = Unit(ema(), 0, 0, 0);
    construct* b = Unit(ga(), 500 * kTile, 0, 0);
    // After being hit, a knows b at 500 tiles despite having no sight range. The hit gives no
    // entry the other way.
    SetUnitTargetPair(b, a, 300);  // b hit a
    DetectThreats();
    ThreatEntry* e = EntryFor(a, b);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, kThreatRecentHit);
    EXPECT_EQ(EntryFor(b, a), nullptr);

    // A noise range of 600 tiles covers the 500-tile distance. The heard unit's position becomes
    // a's alert point with a countdown of 500, while b is not alerted.
    Block(b)->share.noiseRange = 600 * kTile;  // b is heard: a turns toward it
    DetectThreats();
    EXPECT_EQ(Block(a)->share.alertCountdown, 500);
    EXPECT_EQ(Block(a)->share.alertPoint[0], 500 * kTile);
    EXPECT_EQ(Block(b)->share.alertCountdown, 0);
}

TEST_F(Threats, EntriesAgeOutAfterTheirLastDetectionOrWhenTheUnitLeavesTheBusyPools) {
    construct* a = Unit(ema(), 0, 0, 0, 10 * kTile);
    construct* b = Unit(ga(), 5 * kTile, 0, 0);
    construct* c = Unit(ga(), 6 * kTile, 0, 0);
    DetectThreats();
    ASSERT_EQ(ema()->threatCount, 2);
    DrainQueues();
    RemoveFromConstructPool(ga()->pool, b);  // b is no longer detected
    RemoveFromConstructPool(ga()->pool, c);
    // With the busy flag cleared, c is dropped on the next pass without ageing, and type 102 is
    // posted. Its inThreatList slot is cleared and displayWord becomes -1.
    c->flags &= ~kConBusy;                  // c left the busy pools
    DetectThreats();                         // c goes at once
    EXPECT_EQ(ema()->threatCount, 1);
    EXPECT_TRUE(ThreatListHolds(b, ema()));
    EXPECT_EQ(Block(c)->share.inThreatList[0], 0);
    EXPECT_EQ(Block(c)->share.displayWord, -1);
    EXPECT_EQ(Queued(0), (std::vector<int>{102}));
    // b was not detected on the previous pass and survives this one too; it is gone on the third
    // pass without detection.
    DetectThreats();
    EXPECT_TRUE(ThreatListHolds(b, ema()));
    DetectThreats();
    EXPECT_FALSE(ThreatListHolds(b, ema()));
    EXPECT_EQ(EntryFor(a, b), nullptr);
}

TEST_F(Threats, TheClanListDoublesAndTargetsWithoutAClanAreSkipped) {
    kvtest::MemTrack mem;
    std::vector<construct*> many;
    // 151 clanless units are inserted straight into GA's list. The 151st insertion doubles the
    // capacity to 300.
    for (int i = 0; i < 151; ++i) {
        many.push_back(Unit(nullptr, i, 0, 0));
        ThreatEntry e{kThreatRadar, many.back(), 1, 0, {}, {}};
        InsertThreat(ga(), &e);
    }
    EXPECT_EQ(ga()->threatCount, 151);
    EXPECT_EQ(ga()->threatCapacity, 300);
    // Inserting a unit already listed replaces its flags and resets its age without adding an
    // entry. The count stays 151 and no message is posted beyond the 151 from first insertions.
    ThreatEntry again{kThreatSight, many[7], 9, 5, {}, {}};
    InsertThreat(ga(), &again);
    EXPECT_EQ(ga()->threatCount, 151);
    EXPECT_EQ(ga()->threats[7].flags, kThreatSight);
    EXPECT_EQ(ga()->threats[7].age, 0);
    EXPECT_EQ(Queued(1).size(), 151u);

    ConstructPool* targets = CreateConstructPool(32, "target");
    Unit(ema(), 0, 0, 0, 10 * kTile);
    // The EMA radar unit at 0 has a clanless unit in range via the pool named "target"; detection
    // skips it and EMA's list stays empty.
    AppendToConstructPool(targets, many[0]);  // a target of no clan
    DetectThreats();
    EXPECT_EQ(ema()->threatCount, 0);
    DeleteConstructPool(targets);
}

TEST_F(Threats, AlertReachesUnitsOfClansThatAreNotAllied) {
    construct* shooter = Unit(ema(), 0, 0, 0);
    construct* enemy = Unit(ga(), 2 * kTile, 0, 0);
    construct* friendOfEma = Unit(arab(), 2 * kTile, 0, 0);
    construct* distant = Unit(ga(), 20 * kTile, 0, 0);
    SetClanHostility(ema(), arab(), kAllied);
    // The point is 1 tile out with a 3-tile radius. The GA unit 1 tile from it is alerted, the
    // ARAB unit allied to the shooter's clan is not, and the GA unit 19 tiles away is out of
    // reach.
    const int32_t point[3] = {kTile, 0, 0};
    AlertUnitsNearPoint(shooter, point, 3 * kTile);
    EXPECT_EQ(Block(enemy)->share.alertCountdown, 500);
    EXPECT_EQ(Block(friendOfEma)->share.alertCountdown, 0);
    EXPECT_EQ(Block(distant)->share.alertCountdown, 0);
}

}  // namespace
}  // namespace aitest
