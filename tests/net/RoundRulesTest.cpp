// The round rules on one machine without a network: the phases over a scripted clock, funds and prices,
// start positions, the players' action units and their vehicles and sides, and the three menus drawn
// over the view (their texts, hit tests and one action per press).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ai/AIFixtures.h"
#include "core/Keys.h"
#include "host/Clock.h"
#include "hud/MousePtr.h"
#include "net/Messages.h"
#include "net/Multiplayer.h"
#include "net/Multiplayer_local.h"
#include "net/Session.h"
#include "objects/Units.h"
#include "platform/ScreenVertex.h"
#include "render/ScreenText.h"
#include "tools/datakit/UnitsFile.h"
#include "tools/datakit/WorldFile.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/WorldTick.h"

namespace {

using aitest::Block;

// The constructor copies the whole registry before putting the fake procedure into this slot, and
// the destructor copies it back, so the replacement lasts for one test only.
constexpr int kJeepSlot = 4;  // the registry slot of "EMAJeep": the test type answers for every entry

// A function-local static, because the text sink is a plain function pointer and cannot carry
// state; Step and the destructor clear it, and otherwise texts pile up across draws.
std::vector<std::string>& DrawnTexts() {
    static std::vector<std::string> texts;
    return texts;
}
// The three integer arguments are ignored; the text is copied into a std::string, so the caller's
// buffer need not outlive the call.
void RecordText(int32_t, int32_t, int32_t, const char* text) { DrawnTexts().push_back(text); }

// Matches whole strings only: "Funds: 700" is found, while "Funds" or a longer text holding it is
// not.
bool Drawn(const std::string& text) {
    const auto& t = DrawnTexts();
    return std::find(t.begin(), t.end(), text) != t.end();
}

// Each test runs in the scene's own directory with a units file written for it, sixteen action
// units, a virtual clock, a 640 by 480 screen, a recorded pointer and recorded texts; the
// destructor undoes these in turn.
class RoundRules : public aitest::AIScene {
protected:
    RoundRules() : previous_(std::filesystem::current_path()) {
        // The round code's log and the units file go into dir_, which is where Log() reads
        // "MPLog.txt" back from.
        host::SetWorkingDirectory(dir_.path().c_str());
        host::FlushDirectoryCache();
        std::memcpy(savedSlots_, ItfcRegistry, sizeof savedSlots_);
        ItfcRegistry[kJeepSlot] = aitest::Fake_itfc;
        std::vector<datakit::UnitEntry> entries;
        // All six names get the same entry with "EMAJeep" in the second field, so the units differ
        // only in their names.
        for (const char* name : {"MovieCamera", "EMAJeep", "EMATank", "Linebacker", "GAJeep", "GAMech"})
            entries.push_back({name, "EMAJeep", name, "jeep", {"VEHICLE"}, {}, ""});
        // The directory cache is flushed again after writing, so the reader does not see a listing
        // taken before the file existed.
        EXPECT_TRUE(datakit::WriteUnitsFile(dir_ / "units", entries));
        host::FlushDirectoryCache();
        ReadUnitsFile((dir_ / "units").c_str());
        // MakePlayerAU uses abstract clan 0 and the lists 0 and 2, so the first three abstract
        // clans are mapped before the definitions are read.
        AbstractClanMap[0] = ClanTable[0];
        AbstractClanMap[1] = ClanTable[1];
        AbstractClanMap[2] = ClanTable[2];
        // Sixteen definitions, "multi1" to "multi16", match maxplayers; one test deletes "multi7"
        // to make CheckMultiplayerAUs fail.
        for (int n = 1; n <= 16; ++n) MakePlayerAU(n);
        // Step multiplies seconds by 100 before advancing this clock, so Step(9) moves it by 900.
        host::UseVirtualClock(2.0);
        // The real size is saved first; the menu tests place the pointer by 640 and 480
        // coordinates.
        screen_[0] = ScreenWidth, screen_[1] = ScreenHeight;
        ScreenWidth = 640, ScreenHeight = 480;
        pointer_ = MousePtr{};
        pointer_.shown = 1;
        // The clip range is the whole int32 range, so no clip limit narrows the positions that
        // PointAt sets.
        pointer_.clipXMin = pointer_.clipYMin = INT32_MIN;
        pointer_.clipXMax = pointer_.clipYMax = INT32_MAX;
        MousePointer = &pointer_;
        // Every text the menus draw goes to RecordText, which is what Drawn searches.
        SetScreenTextSink(RecordText);
        MultiplayerOn = 1;
        IsHost = 1;
        // Buy phase 10 s and win message 3 s are what the phase test's steps count on; the fight
        // does not end when roundtime runs out.
        buytime = 10;
        roundtime = 1;
        winmsgtime = 3;
        maxplayers = 16;
        forcebalance = 0;
        OwnPlayer = CreatePlayer("Me");
        OwnPlayer->networkId = 1;
        // Flag 0x2 is the one the welcome screen sets on OK, so the other tests start past that
        // screen.
        OwnPlayer->flags |= 0x2;
    }
    // Globals are reset before the units and definitions are freed; the working directory is
    // restored last, after everything that may write into dir_.
    ~RoundRules() override {
        while (PlayerCount > 0) DeletePlayer(PlayerTable[0]);
        OwnPlayer = nullptr;
        MultiplayerOn = IsHost = 0;
        RoundStatus = MPDeferredFlags = 0;
        BuyPage = 0;
        MenuClickLatch = -1;
        // Slot 256 holds the pointer button that Button sets.
        KeyStates[256] = 0;
        // Restores the restriction mask to all bits set.
        PlayerRestrictions = 0xffffffffu;
        SetScreenTextSink(nullptr);
        DrawnTexts().clear();
        MousePointer = nullptr;
        ScreenWidth = screen_[0], ScreenHeight = screen_[1];
        while (AUDefCount > 0) DeleteAUDef(AUDefTable[0]);
        while (UnitCount > 0) FreeUnit(UnitTable[0]);
        std::memcpy(ItfcRegistry, savedSlots_, sizeof savedSlots_);
        host::UseRealClock();
        host::SetWorkingDirectory(previous_.c_str());
        host::FlushDirectoryCache();
    }

    // "multi<n>": a movie camera with a start place in the lists of the first clan (x = 1000 n) and of the
    // third clan (x = 2000 n).
    static void MakePlayerAU(int n) {
        datakit::WorldAUDef def;
        def.name = "multi" + std::to_string(n);
        def.abstractClan = 0;
        def.lists[0].push_back({"MovieCamera", 100, {0, 0, 1000 * n, 0, 0, 0}, std::nullopt});
        def.lists[2].push_back({"MovieCamera", 100, {0, 0, 2000 * n, 0, 0, 0}, std::nullopt});
        // The definition is serialised as the world file tools write it and then read back through
        // the same reader the game uses.
        const std::vector<uint8_t> body = datakit::AUDefBody(def);
        AUDef* au = CreateAUDef();
        ReadAUDefBody(au, 7, body.data(), body.size(), "Maps\\Test");
    }

    // Network ids start at 100 plus the player count, away from the own player's 1; flag 0x4 marks
    // a chosen side, and AssignAUToPlayer hands out the next free action unit, none once
    // maxplayers is reached.
    PlayerCell* Player(const char* name, int32_t clan, bool side = true) {
        PlayerCell* cell = CreatePlayer(name);
        cell->networkId = 100 + PlayerCount;
        cell->clan = clan;
        cell->flags |= 0x2 | (side ? 0x4 : 0);
        AssignAUToPlayer(cell);
        return cell;
    }
    void OwnSide(int32_t clan) {
        OwnPlayer->clan = clan;
        OwnPlayer->flags |= 0x4;
        AssignAUToPlayer(OwnPlayer);
    }
    // The cell's vehicle, made as a purchase makes it.
    static construct* Buy(PlayerCell* cell, const char* type) {
        snprintf(cell->unitType, sizeof cell->unitType, "%s", type);
        cell->flags |= 0x200;
        ChangeUnit();
        return FirstUnitOf(cell);
    }
    // Texts are cleared before the round step, so Drawn sees only what this one frame drew.
    static void Step(double seconds = 0) {
        host::AdvanceVirtualClockBy(seconds * 100);
        DrawnTexts().clear();
        MultiplayerRoundStep();
    }
    static void PointAt(int32_t x, int32_t y) { SetMousePtrPos(x, y); }
    static void Button(bool down) { KeyStates[256] = down ? 0x80 : 0; }
    std::string Log() const {
        std::ifstream in(dir_ / "MPLog.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path previous_;
    ItfcProc savedSlots_[kItfcSlotCount];
    int32_t screen_[2];
    MousePtr pointer_;
};

// ---- phases ---------------------------------------------------------------------------------------------

TEST_F(RoundRules, ARoundGoesFromWaitingThroughBuyingAndFightingToTheWinAndTheNextBuyPhase) {
    OwnSide(0);
    PlayerCell* ally = Player("Ann", 0);
    // RoundStatus as these tests read it: 1 waiting, 2 buying, 4 fighting, 8 E.M.A. win, 16 G.A.
    // win.
    RoundStatus = 1;
    Step();
    EXPECT_EQ(RoundStatus, 1u) << "a round waits for both sides";
    EXPECT_TRUE(Drawn("LOOKING UP FOR TEAMS"));

    PlayerCell* enemy = Player("Bob", 1);
    Step();
    EXPECT_EQ(RoundStatus, 2u);
    // In flags 0x18, 0x8 marks the buy phase and 0x10 the fight.
    EXPECT_EQ(OwnPlayer->flags & 0x18, 0x8u);
    EXPECT_EQ(PlayerRestrictions, 0u);
    for (const PlayerCell* c : {OwnPlayer, ally, enemy}) EXPECT_EQ(c->funds, 500) << c->name;
    // Each got a start place of its side's list: the E.M.A. the third clan's (x = 2000 n), the G.A. the
    // first clan's (x = 1000 n).
    EXPECT_EQ(OwnPlayer->startPosition[2] % 2000, 0);
    EXPECT_NE(enemy->startPosition[2] % 2000, 0);

    construct* mine = Buy(OwnPlayer, "EMAJeep");
    PlayerUnit = mine;  // the player drives it (the level's view would enter it)
    Buy(ally, "EMAJeep");
    construct* theirs = Buy(enemy, "GAJeep");
    ASSERT_TRUE(mine && theirs);
    // Flag 0x40 marks a player who has a living vehicle.
    EXPECT_EQ(OwnPlayer->flags & 0x40, 0x40u);

    Step(9);
    EXPECT_EQ(RoundStatus, 2u) << "the buy time is 10 s";
    // With 9 of the 10 buy seconds gone, one second is left on the countdown.
    EXPECT_EQ(StatusCountdown, 1);
    Step(2);
    EXPECT_EQ(RoundStatus, 4u);
    EXPECT_EQ(OwnPlayer->flags & 0x18, 0x10u);
    // Flag 0x20 marks taking part in the round; every player with a vehicle joins at the start of
    // the fight.
    for (const PlayerCell* c : {OwnPlayer, ally, enemy}) EXPECT_EQ(c->flags & 0x20, 0x20u) << c->name;
    EXPECT_EQ(PlayerRestrictions & 0x201, 0x201u);

    Step(200);
    EXPECT_EQ(RoundStatus, 4u) << "the fight does not end by its time";
    EXPECT_LT(StatusCountdown, 0);

    // The enemy side's only vehicle loses its structure, so the E.M.A. win at the next step.
    Block(theirs)->state.structure = 0;
    Step();
    EXPECT_EQ(RoundStatus, 8u);
    EXPECT_EQ(enemy->flags & 0x40, 0u);
    EXPECT_EQ(PlayerRestrictions, 0u);
    Step(1);
    EXPECT_TRUE(Drawn("EMA TEAM WINS"));
    Step(3);
    EXPECT_EQ(RoundStatus, 2u) << "the next buy phase";
    EXPECT_EQ(enemy->flags & 0x20, 0u) << "a player without a vehicle takes no part until he buys";
    // Buy charges nothing, so the starting 500 is still there; the raise of 500 brings it to 1000.
    EXPECT_EQ(OwnPlayer->funds, 1000) << "raised again";
    EXPECT_EQ(enemy->funds, 1000);
    EXPECT_NE(Log().find("ROUND OVER EMA"), std::string::npos);
}

TEST_F(RoundRules, ARoundEndsWhenASideHasNoVehicleLeft) {
    struct Case {
        const char* name;
        std::vector<int> clans;     // a player per entry, his side
        std::vector<bool> alive;    // his vehicle after the frame
        std::vector<bool> inRound;  // took part in the round
        uint32_t status;
    } cases[] = {
        {"nobody out", {0, 1}, {true, true}, {true, true}, 4},
        {"the G.A. out", {0, 0, 1}, {false, true, false}, {true, true, true}, 8},
        {"the E.M.A. out", {0, 1, 1}, {false, true, false}, {true, true, true}, 16},
        {"both out in one frame: the G.A. win", {0, 1}, {false, false}, {true, true}, 16},
        {"an absent side cannot lose", {0, 0}, {true, false}, {true, true}, 4},
        {"a dead player outside the round does not count", {0, 1, 1}, {true, true, false}, {true, true, false}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (PlayerCount > 1) DeletePlayer(PlayerTable[1]);
        // The own player carries neither 0x20 nor 0x40, so only the players made below take part.
        OwnPlayer->flags = 0x1 | 0x2 | 0x4 | 0x80;
        for (size_t i = 0; i < c.clans.size(); ++i) {
            PlayerCell* p = CreatePlayer("p");
            p->clan = c.clans[i];
            p->flags = 0x1 | 0x4 | (c.alive[i] ? 0x40 : 0) | (c.inRound[i] ? 0x20 : 0);
        }
        // The check is run from the fight phase, where a win sets 8 or 16.
        RoundStatus = 4;
        CheckRoundEnd();
        EXPECT_EQ(RoundStatus, c.status);
    }
}

TEST_F(RoundRules, DeferredActionsWaitUntilThePlayerHasASide) {
    RoundStatus = 2;
    MPDeferredFlags = kDeferBeginFight | kDeferPlaceAtStart;
    // Without a side (no 0x4) both deferred flags stay pending and nothing happens.
    ProcessMPFlags();
    EXPECT_EQ(MPDeferredFlags, kDeferBeginFight | kDeferPlaceAtStart);
    EXPECT_EQ(RoundStatus, 2u);
    OwnSide(1);
    ProcessMPFlags();
    EXPECT_EQ(MPDeferredFlags, 0u);
    // The fight began first, then the placing asked in the same frame took the player back to buying.
    EXPECT_EQ(RoundStatus, 2u);
    EXPECT_EQ(OwnPlayer->flags & 0x18, 0x8u);
}

// ---- funds and prices -----------------------------------------------------------------------------------

TEST_F(RoundRules, PurchasesAreChargedFromTheBuyersColumnAndRaisesStopAtTheCap) {
    struct Case {
        int32_t clan, funds;
        const char* type;
        int32_t charged, left;
    } cases[] = {
        {0, 500, "EMAJeep", 1, 0},            // exactly the funds
        {0, 499, "EMAJeep", 0, 499},          // too little: nothing changes
        {0, 2000, "Linebacker", 1, 0},        // the table's name of the E.M.A. Linebacker
        {0, 9000, "EMALinebacker", 0, 9000},  // not a name the table sells
        {1, 1300, "GAMech", 1, 0},
        {1, 1299, "GAMech", 0, 1299},
        {1, 5000, "EMAJeep", 0, 5000},        // the other side's vehicle
        {0, 5000, "GAJeep", 0, 5000},
        {0, 5000, "", 0, 5000},
    };
    PlayerCell* buyer = Player("Buyer", 0);
    // One buyer is reused, so the clan and funds are set fresh for each row; a charge takes the
    // exact price, and a refusal leaves the funds untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " by clan " + std::to_string(c.clan));
        buyer->clan = c.clan;
        buyer->funds = c.funds;
        EXPECT_EQ(CheckFunds(buyer, c.type), c.charged);
        EXPECT_EQ(buyer->funds, c.left);
    }
    // A type missing from the buyer's own column is logged as unknown, as in the G.A. buyer asking
    // for "EMAJeep".
    EXPECT_NE(Log().find("CheckFunds: unknown unit EMAJeep for Buyer"), std::string::npos);

    // The raise is 500 with a cap of 10000: 0 gives 500, 9499 gives 9999, 9800 stops at 10000, and
    // 10000 stays.
    const int32_t before[] = {0, 9499, 9800, 10000};
    std::vector<PlayerCell*> cells = {OwnPlayer, buyer, Player("C", 1), Player("D", 1)};
    for (size_t i = 0; i < cells.size(); ++i) cells[i]->funds = before[i];
    FundRaiseAll();
    const int32_t after[] = {500, 9999, 10000, 10000};
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i]->funds, after[i]);
}

TEST(RoundRulesData, EveryVehicleTheTablesSellIsInTheUnitsFile) {
    // Reads the real units file from the source tree, not the one written by the fixture.
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/app/units");
    ASSERT_TRUE(in);
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        // The first word of each non-empty line is taken as a unit name.
        if (words >> first) names.insert(first);
    }
    for (const auto& column : kVehicleTable)
        for (const VehicleOffer& offer : column) EXPECT_TRUE(names.count(offer.type)) << offer.type;
}

// ---- start positions and action units --------------------------------------------------------------------

TEST_F(RoundRules, SixteenPlayersGetSixteenDifferentStartPlacesOfTheirSide) {
    OwnSide(0);
    // Fifteen more players alternating sides: eight per side with the own player.
    for (int i = 1; i < 16; ++i) Player("p", i % 2);
    // Three clock readings; whatever the clock, the sixteen places must be different.
    for (double clock : {0.0, 1234.0, 99999.0}) {
        host::AdvanceVirtualClockBy(clock);
        ChooseStartPositions();
        std::set<int32_t> slots;
        for (int i = 0; i < PlayerCount; ++i) {
            const int32_t x = PlayerTable[i]->startPosition[2];
            // The E.M.A. places are the third clan's (x = 2000 n), the G.A. ones the first clan's (1000 n).
            const int32_t slot = PlayerTable[i]->clan == 0 ? x / 2000 : x / 1000;
            EXPECT_EQ(PlayerTable[i]->clan == 0 ? x % 2000 : x % 1000, 0);
            EXPECT_GE(slot, 1);
            EXPECT_LE(slot, 16);
            slots.insert(slot);
        }
        EXPECT_EQ(slots.size(), 16u);
    }
}

TEST_F(RoundRules, ActionUnitsGoToPlayersUpToTheSessionsSize) {
    // Only two action units may be handed out, so Bob, the third player, gets none.
    maxplayers = 2;
    OwnSide(0);
    PlayerCell* a = Player("Ann", 0);
    PlayerCell* b = Player("Bob", 1);
    EXPECT_STREQ(OwnPlayer->actionUnit->name, "multi1");
    EXPECT_STREQ(a->actionUnit->name, "multi2");
    EXPECT_EQ(b->actionUnit, nullptr) << "more players than the session was hosted for";
    EXPECT_NE(Log().find("No unused AU found for Player Bob"), std::string::npos);
    EXPECT_EQ(a->startPosition[2], 2000) << "the first place of the first clan's list";

    CheckMultiplayerAUs();  // all sixteen are there
    DeleteAUDef(NamedAUDef("multi7"));
    // FatalText returns the text of the fatal error the call raised.
    EXPECT_EQ(FatalText([] { CheckMultiplayerAUs(); }), "Error(AssignAUToPlayer): unknown AU: multi7");
}

TEST_F(RoundRules, VehiclesAndSidesChangeOnTheGameThreadAndUnknownTypesAreRefused) {
    OwnSide(0);
    PlayerCell* ally = Player("Ann", 0);
    PlayerCell* enemy = Player("Bob", 1);
    construct* jeep = Buy(ally, "EMAJeep");
    ASSERT_TRUE(jeep);
    // The new vehicle sets 0x40, and ChangeUnit clears the 0x200 request.
    EXPECT_EQ(ally->flags & 0x240, 0x40u);
    EXPECT_EQ(jeep->playerCell, ally) << "the player's input drives it";

    // A type that does not exist is refused: the player keeps his jeep.
    snprintf(ally->unitType, sizeof ally->unitType, "Zeppelin");
    ally->flags |= 0x200;
    ChangeUnit();
    EXPECT_EQ(FirstUnitOf(ally), jeep);
    EXPECT_EQ(ally->flags & 0x200, 0u);
    EXPECT_NE(Log().find("ChangeUnit: No Unit with name Zeppelin for Ann"), std::string::npos);

    // The sides as this machine keeps them: its own side in the third clan, the other in the first.
    snprintf(ally->unitType, sizeof ally->unitType, "EMAJeep");
    // ChangeClan rebuilds every player's action unit for this machine's view of the sides,
    // remaking the vehicle of unitType.
    ChangeClan();
    EXPECT_EQ(ally->actionUnit->abstractClan, 2);
    EXPECT_EQ(enemy->actionUnit->abstractClan, 0);
    construct* remade = FirstUnitOf(ally);
    ASSERT_TRUE(remade);
    EXPECT_EQ(remade->clan, ClanTable[2]) << "made anew in the own side's clan";

    // The own player changes sides: everybody else's side flips.
    ChangeAbstractClan(1);
    EXPECT_EQ(OwnPlayer->clan, 1);
    EXPECT_EQ(ally->actionUnit->abstractClan, 0);
    EXPECT_EQ(enemy->actionUnit->abstractClan, 2);
    ASSERT_TRUE(FirstUnitOf(ally));
    EXPECT_EQ(FirstUnitOf(ally)->clan, ClanTable[0]);
    EXPECT_NE(Log().find("CHANGE ABSTRACT CLAN: Me(0)"), std::string::npos);
}

// ---- menus ------------------------------------------------------------------------------------------------

TEST_F(RoundRules, TheWelcomeScreenActsWhileTheButtonIsHeldOverOk) {
    OwnPlayer->flags &= ~0x2u;
    // At (200, 140) the pointer is outside the OK box, so the held button does nothing.
    PointAt(200, 140);
    Button(true);
    DrawWelcomeScreen();
    EXPECT_TRUE(Drawn("WELCOME"));
    EXPECT_EQ(OwnPlayer->flags & 0x2, 0u) << "not over the box";
    PlayerRestrictions = 0x201;
    // At (85, 140) the held button acts: the welcome flag is set and the 0x201 restrictions are
    // lifted.
    PointAt(85, 140);
    DrawWelcomeScreen();
    EXPECT_EQ(OwnPlayer->flags & 0x2, 0x2u);
    EXPECT_EQ(PlayerRestrictions & 0x201, 0u);
}

TEST_F(RoundRules, TheSideMenuWithdrawsTheStrongerSideAndActsOncePerPress) {
    // With balancing on, a side that already has more players is not offered.
    forcebalance = 1;
    Player("A", 0);
    Player("B", 0);
    Player("C", 1);
    DrawChooseSideMenu();
    EXPECT_TRUE(Drawn("CHOOSE SIDE"));
    EXPECT_FALSE(Drawn("E.M.A.")) << "two against one: the E.M.A. are not offered";
    EXPECT_TRUE(Drawn("G.A."));
    EXPECT_TRUE(Drawn("AUTO ASSIGN"));
    EXPECT_TRUE(Drawn("A") && Drawn("B") && Drawn("C"));

    // The withdrawn side's box reacts to nothing.
    PointAt(200, 480 / 2);
    Button(true);
    DrawChooseSideMenu();
    EXPECT_EQ(OwnPlayer->flags & 0x4, 0u);
    // A press begun elsewhere does not act when the pointer comes over a box with the button held.
    PointAt(640 - 200, 480 / 2);
    DrawChooseSideMenu();
    EXPECT_EQ(OwnPlayer->flags & 0x4, 0u);
    // Releasing and pressing again over the G.A. box (x 440) is what makes it act.
    Button(false);
    DrawChooseSideMenu();
    Button(true);
    DrawChooseSideMenu();
    EXPECT_EQ(OwnPlayer->flags & 0x4, 0x4u);
    EXPECT_EQ(OwnPlayer->clan, 1);
    // Choosing a side sets restriction bit 0x1.
    EXPECT_EQ(PlayerRestrictions & 0x1, 0x1u);

    // Automatic choice on the host with the E.M.A. withdrawn: the G.A.
    OwnPlayer->flags &= ~0x4u;
    OwnPlayer->clan = 0;
    Button(false);
    DrawChooseSideMenu();
    // The AUTO ASSIGN box, centred at x 320 and y 140.
    PointAt(640 / 2, 140);
    Button(true);
    DrawChooseSideMenu();
    EXPECT_EQ(OwnPlayer->autoChoice, 1);
    EXPECT_EQ(OwnPlayer->clan, 1);
}

TEST_F(RoundRules, ThePurchaseListStopsAtTheFirstItemTooDearAndBuysOncePerPress) {
    OwnSide(0);
    RoundStatus = 2;
    // Ranger at 500 fits, Manticore at 800 does not, so the list ends there.
    OwnPlayer->funds = 700;
    DrawBuyMenu();
    EXPECT_TRUE(Drawn("BUY UNIT"));
    EXPECT_TRUE(Drawn("Ranger"));
    EXPECT_FALSE(Drawn("Manticore")) << "800 is more than 700";
    EXPECT_FALSE(Drawn("Rascal")) << "the list stops at the first item too dear";
    EXPECT_TRUE(Drawn("Funds: 700"));

    // Item 0's box: x 65 to 90, y from H - 175 to H - 140.
    PointAt(75, 480 - 160);
    Button(true);
    // Three frames with the button held down buy only once.
    for (int frame = 0; frame < 3; ++frame) DrawBuyMenu();
    EXPECT_EQ(OwnPlayer->funds, 200) << "bought once for the press";
    EXPECT_STREQ(OwnPlayer->unitType, "EMAJeep");
    // After a purchase the menu turns to page 1, on which nothing is drawn while funds are below
    // 500.
    EXPECT_EQ(BuyPage, 1);
    EXPECT_TRUE(FirstUnitOf(OwnPlayer)) << "the host makes its own vehicle at once";

    DrawnTexts().clear();
    DrawBuyMenu();
    EXPECT_TRUE(DrawnTexts().empty()) << "below 500 the menu is not drawn, on no page";

    OwnPlayer->funds = 1000;
    DrawnTexts().clear();
    Button(false);
    DrawBuyMenu();
    EXPECT_TRUE(Drawn("BUY EQUIPMENT"));
    EXPECT_TRUE(Drawn("Shield") && Drawn("Structure") && Drawn("Ammo 1") && Drawn("Ammo 2"));
    // Still over item 0's box, a fresh press on the equipment page charges 500 and turns to page
    // 2.
    Button(true);
    DrawBuyMenu();
    EXPECT_EQ(OwnPlayer->funds, 500);
    EXPECT_EQ(BuyPage, 2);
}

}  // namespace
