// The player's view input: a table of pilot-mode key sequences against the state they change (views,
// map pages and pointing, selection keys, panels, leaving the unit, quick-save and quick-load, the
// countdowns), and the action key's progress, completion and decay.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "TaskForceFixture.h"
#include "ai/AUDef.h"
#include "hud/MapSurfaces.h"
#include "hud/MissionStatus.h"
#include "hud/MousePtr.h"
#include "hud/TacticalMap.h"
#include "platform/Bitmap.h"
#include "platform/Dxgl.h"
#include "game/Level.h"
#include "world/TerrainFixtures.h"
#include "world/TickCounter.h"

namespace hudtest {
namespace {

using Units = std::vector<construct*>;
using PK = PilotKey;

// Converts a pilot key to the integer bit index that SetInputKey and Frame take.
int Bit(PK key) {
    return static_cast<int>(key);
}

// Names passed to the save and load handlers, in call order; the scene clears both so each case
// sees only its own calls.
std::vector<std::string> g_saved, g_loaded;
// Save handler installed by the scene: it records the name it is asked to save under and reports
// 1.
int Saver(const char* name) {
    g_saved.emplace_back(name);
    return 1;
}
// Load handler installed by the scene: it ignores the other two arguments, records the name and
// reports 5.
int Loader(const char* name, int, char*) {
    g_loaded.emplace_back(name);
    return 5;
}

// The task force of four, the player in the first member, the pointer a record of the test's own.
class PilotScene : public TaskForceScene {
public:
    // Saves the globals it overrides so the destructor can put them back, then sets up a fixed
    // starting state.
    PilotScene() {
        pointerWas_ = MousePointer;
        MousePointer = &pointer_;
        // The pointer's clip spans the whole int32 range, so keyboard or pointer movement in a
        // case is never held back by it.
        pointer_.clipXMin = pointer_.clipYMin = INT32_MIN;
        pointer_.clipXMax = pointer_.clipYMax = INT32_MAX;
        surfaceWas_ = SurfaceHeight;
        SurfaceHeight = 480;
        ResetPlayerInputState();
        ResetMissionStatus();
        frameWas_ = FrameCounter;
        // A known frame count; each Frame call advances it by its tick count.
        FrameCounter = 1000;
        // Routes quick-save and quick-load through Saver and Loader so the cases can inspect the
        // names used.
        SetGameFileHandlers(Saver, Loader);
        g_saved.clear();
        g_loaded.clear();
        // Four members; the player enters the first, so u[0] is the player's unit in every case.
        u = Members(4);
        UpdateTFSelection(view_);
        EnterUnitView(view_, u[0], 0);
        // A known zoom between the bounds that the zoom case drives it to.
        view_->mapZoom = 11520;
        // Discards messages posted during setup, so Take(0) in a case returns only what that
        // case's frames posted.
        DrainQueues();
        // Both input records start empty, so the first Frame sees any held key as a fresh press.
        ClearInput(&OwnPlayer->unitBefore);
        ClearInput(&OwnPlayer->unitNow);
    }
    // Releases the page surfaces and resets every global the cases may have touched, so the next
    // case's scene starts from the same state.
    ~PilotScene() override {
        for (host::GfxSurface*& surface : view_->pageSurface) {
            if (surface) dxgl_ReleaseSurface(surface);
            surface = nullptr;
        }
        SetGameFileHandlers(nullptr, nullptr);
        GameFileName[0] = 0;
        MousePointer = pointerWas_;
        SurfaceHeight = surfaceWas_;
        FrameCounter = frameWas_;
        PlayerUnit = nullptr;
        ResetPlayerInputState();
        ResetMissionStatus();
        SavedNoticeTicks = LoadedNoticeTicks = 0;
        // All bits set, undoing the panel case that clears bits of the restriction mask.
        PlayerRestrictions = 0xffffffffu;
        LevelCockpitOnly = 0;
        ActionTargetAU = nullptr;
        CurrentMatrix = nullptr;
        std::memset(KeyStates, 0, sizeof KeyStates);
    }
    // One call with the pilot-mode keys held.
    void Frame(std::initializer_list<int> held, int ticks = 1) {
        // The previous call's keys become unitBefore, which lets PlayerViewInput tell a press or
        // release from a key held across calls.
        ControlInput& now = OwnPlayer->unitNow;
        OwnPlayer->unitBefore = now;
        // Only the keys listed in held are down in this call; the cases put an empty Frame between
        // two presses of one key so the second counts as a new press.
        ClearInput(&now);
        for (int bit : held) SetInputKey(&now, bit, true);
        // The frame counter moves on by ticks before the call, as the ticks argument passed to
        // PlayerViewInput does.
        FrameCounter += uint32_t(ticks);
        PlayerViewInput(view_, OwnPlayer, ticks);
    }

    Units u;
    // The pointer that MousePointer is redirected to while the scene lives; the cases read and set
    // its x and y directly.
    MousePtr pointer_ = {};

private:
    MousePtr* pointerWas_ = nullptr;
    int32_t surfaceWas_ = 0;
    uint32_t frameWas_ = 0;
};

// Each case plays key sequences on a fresh scene and then checks the globals and view fields they
// should have changed.
TEST(PlayerViewInput, PilotKeysChangeTheirState) {
    struct Case {
        const char* name;
        std::function<void(PilotScene&)> play;
        std::function<void(PilotScene&)> check;
    };
    const Case cases[] = {
        {"the view keys choose the view source and the preferred view",
         [](PilotScene& s) {
             // VIEWMODE1 to VIEWMODE4 give preferred_view 0 to 3; modes 1 and 2 both view from the
             // player's unit, 3 and 4 from the two cameras.
             s.Frame({Bit(PK::VIEWMODE2)});
             EXPECT_EQ(preferred_view, 1);
             EXPECT_EQ(MainViewSource, s.u[0]);
             // A release between the view keys, so each one is a new press.
             s.Frame({});
             s.Frame({Bit(PK::VIEWMODE4)});
             EXPECT_EQ(MainViewSource, StatCamera);
             EXPECT_EQ(preferred_view, 3);
             s.Frame({});
             s.Frame({Bit(PK::VIEWMODE3)});
             EXPECT_EQ(MainViewSource, SatCamera);
             EXPECT_EQ(preferred_view, 2);
             s.Frame({});
             s.Frame({Bit(PK::VIEWMODE1)});
         },
         [](PilotScene& s) {
             EXPECT_EQ(MainViewSource, s.u[0]);
             EXPECT_EQ(preferred_view, 0);
         }},
        {"quick-save saves \"quicksave\"; quick-load loads it",
         [](PilotScene& s) {
             s.Frame({Bit(PK::QUICKSAVE)});
             s.Frame({});
             s.Frame({Bit(PK::QUICKLOAD)});
         },
         [](PilotScene&) {
             EXPECT_EQ(g_saved, std::vector<std::string>{"quicksave"});
             EXPECT_EQ(g_loaded, std::vector<std::string>{"quicksave"});
         }},
        {"quick-save is refused while a countdown runs or the mission is decided",
         [](PilotScene& s) {
             // One condition at a time: set, press quick-save, release, then cleared before the
             // next one, so each refusal has a single cause.
             for (int32_t* word : {&WinCountdown, &LoseCountdown}) {
                 *word = 500;
                 s.Frame({Bit(PK::QUICKSAVE)});
                 s.Frame({});
                 *word = 0;
             }
             for (int* flag : {&MissionWon, &MissionLost}) {
                 *flag = 1;
                 s.Frame({Bit(PK::QUICKSAVE)});
                 s.Frame({});
                 *flag = 0;
             }
             // Quick-load never is.
             LoseCountdown = 300;
             s.Frame({Bit(PK::QUICKLOAD)});
         },
         [](PilotScene&) {
             EXPECT_TRUE(g_saved.empty());
             EXPECT_EQ(g_loaded.size(), 1u);
         }},
        {"the countdowns reach 0: the mission is won, the notices go",
         [](PilotScene& s) {
             // Two 10-tick frames: 15 becomes 5 and MissionWon is still 0, then the second frame
             // takes it to 0 and sets MissionWon.
             WinCountdown = 15;
             // Over the same 20 ticks SavedNoticeTicks falls from 100 to 80, while
             // LoadedNoticeTicks and the 12-tick view notice stop at 0 without going negative.
             SavedNoticeTicks = 100;
             LoadedNoticeTicks = 7;
             SetViewNotice("x", 12);
             s.Frame({}, 10);
             EXPECT_EQ(MissionWon, 0);
             s.Frame({}, 10);
         },
         [](PilotScene&) {
             EXPECT_EQ(WinCountdown, 0);
             EXPECT_EQ(MissionWon, 1);
             EXPECT_EQ(SavedNoticeTicks, 80);
             EXPECT_EQ(LoadedNoticeTicks, 0);
             EXPECT_EQ(ViewNoticeTimer, 0);
         }},
        {"a map page left open holds neither the countdown nor the notices",
         [](PilotScene& s) {
             // The status map opened here stays open, yet the same 20 ticks still win the mission
             // and run SavedNoticeTicks down from 12 to 0.
             s.Frame({Bit(PK::TOGGLESTATUS)});
             EXPECT_EQ(s.view_->panels[kStatusMap], 1);
             WinCountdown = 15;
             SavedNoticeTicks = 12;
             s.Frame({}, 10);
             s.Frame({}, 10);
         },
         [](PilotScene& s) {
             EXPECT_EQ(s.view_->panels[kStatusMap], 1);
             EXPECT_EQ(MissionWon, 1);
             EXPECT_EQ(SavedNoticeTicks, 0);
         }},
        {"the lose countdown reaching 0 loses it",
         [](PilotScene& s) {
             // A 3-tick frame takes the countdown from 3 to exactly 0, which loses the mission and
             // leaves MissionWon at 0.
             LoseCountdown = 3;
             s.Frame({}, 3);
         },
         [](PilotScene&) {
             EXPECT_EQ(MissionLost, 1);
             EXPECT_EQ(MissionWon, 0);
         }},
        {"the map pages open and close by their keys; one page leads to another",
         [](PilotScene& s) {
             s.Frame({Bit(PK::TOGGLELMAP)});
             EXPECT_EQ(s.view_->panels[kLargeMap], 1);
             s.Frame({});
             // Opening the archive page closes the large map, so only one page is open at a time;
             // CLOSE then leaves all kTFPageCount pages shut.
             s.Frame({Bit(PK::TOGGLEARCHIVE)});
             EXPECT_EQ(s.view_->panels[kLargeMap], 0);
             EXPECT_EQ(s.view_->panels[kArchiveMap], 1);
             s.Frame({});
             s.Frame({Bit(PK::CLOSE)});
         },
         [](PilotScene& s) {
             for (int p = 0; p < kTFPageCount; ++p) EXPECT_EQ(s.view_->panels[p], 0);
         }},
        {"the pointing mode swallows every other key and sends the order on the release",
         [](PilotScene& s) {
             // The terrain gives the map a matrix to place the pointed order on; CurrentMatrix is
             // cleared again before the case ends.
             kvtest::HandMatrix terrain(8, 8);
             CurrentMatrix = terrain.m;
             s.Recipients({s.u[2]});
             OpenCommMenu(s.menu_);
             // The order kind is set before pointing begins.
             s.view_->orderKind = 1;
             OpenLargeMap(s.view_);
             BeginMapPointing(s.view_);
             s.pointer_.x = 240, s.pointer_.y = 230;
             KeyStates[256] = 1;  // the pointer button
             KeyStates[200] = 0x80;  // the up arrow: one pixel a tick
             // While pointing, the TOGGLETFVIEW press is ignored, so CockpitPanels keeps its
             // value; the held up arrow moves the pointer 10 pixels in 10 ticks, from y 230 to
             // 240.
             s.Frame({Bit(PK::TOGGLETFVIEW)}, 10);
             EXPECT_EQ(CockpitPanels, 3);
             EXPECT_EQ(s.pointer_.y, 240);
             // Nothing is posted while the pointer button is held.
             EXPECT_TRUE(TaskForceScene::Take(0).empty());
             KeyStates[256] = KeyStates[200] = 0;
             // Releasing the pointer button sends one order to the menu's single recipient, u[2],
             // and ends pointing, closing the large map and the comm menu.
             s.Frame({});
             const std::vector<Posted> posted = TaskForceScene::Take(0);
             ASSERT_EQ(posted.size(), 1u);
             EXPECT_EQ(posted[0].type, 350);
             EXPECT_EQ(posted[0].units, (Units{s.u[2]}));
             // For this pointer position on the 8-by-8 terrain the order's x and z both come out
             // at 4 * 65536.
             EXPECT_EQ(posted[0].point[0], 4 * 65536);
             EXPECT_EQ(posted[0].point[2], 4 * 65536);
             CurrentMatrix = nullptr;
         },
         [](PilotScene& s) {
             EXPECT_EQ(s.view_->pointing, 0);
             EXPECT_EQ(s.view_->panels[kLargeMap], 0);
             EXPECT_EQ(s.menu_->open, 0);
         }},
        {"a unit key's short press opens the comm menu with that member",
         [](PilotScene& s) {
             // A one-tick press and release counts as a short press: the menu opens with u[2] as
             // its recipient and the player stays in u[0].
             s.Frame({Bit(PK::UNIT3)});
             s.Frame({});
         },
         [](PilotScene& s) {
             EXPECT_EQ(s.menu_->open, 1);
             EXPECT_EQ(s.Pool(s.menu_->recipients), (Units{s.u[2]}));
             EXPECT_EQ(PlayerUnit, s.u[0]);
         }},
        {"a unit key held past 50 ticks jumps into that member",
         [](PilotScene& s) {
             s.Frame({Bit(PK::UNIT2)});
             // The key is held across the calls for 61 ticks in all, past the 50-tick mark, so the
             // player moves to u[1]; leaveLatch is set, so this same press cannot also leave the
             // unit.
             s.Frame({Bit(PK::UNIT2)}, 60);
         },
         [](PilotScene& s) {
             EXPECT_EQ(PlayerUnit, s.u[1]);
             EXPECT_EQ(s.menu_->open, 0);
             EXPECT_EQ(s.view_->leaveLatch, 1);
         }},
        {"the player's own unit key selects nothing",
         [](PilotScene& s) {
             s.Frame({Bit(PK::UNIT1)});
             s.Frame({});
         },
         [](PilotScene& s) { EXPECT_EQ(s.menu_->open, 0); }},
        {"a group key gives the group's members but the player's unit to the menu",
         [](PilotScene& s) {
             // The player's unit is in the group but left out of the menu's recipients; the menu's
             // focus falls on the first unit that remains.
             s.Form({s.u[0], s.u[2], s.u[3]});
             s.Frame({Bit(PK::GROUP1)});
             s.Frame({});
         },
         [](PilotScene& s) {
             EXPECT_EQ(s.menu_->open, 1);
             EXPECT_EQ(s.Pool(s.menu_->recipients), (Units{s.u[2], s.u[3]}));
             EXPECT_EQ(s.menu_->focus, s.u[2]);
         }},
        {"the panel keys toggle the cockpit panels, within the restrictions",
         [](PilotScene& s) {
             // Both panel keys pressed together from the starting panels leave CockpitPanels at 0.
             s.Frame({Bit(PK::TOGGLETFVIEW), Bit(PK::TOGGLEMAPVIEW)});
             EXPECT_EQ(CockpitPanels, 0);
             s.Frame({});
             // With the timer cleared first, a TOGGLETFVIEW press sets it to 200.
             s.view_->tfPanelTimer = 0;
             s.Frame({Bit(PK::TOGGLETFVIEW)});
             EXPECT_EQ(s.view_->tfPanelTimer, 200);
             s.Frame({});
             // With these restriction bits cleared, the same two keys give CockpitPanels 1 rather
             // than toggling both.
             PlayerRestrictions &= ~0x30u;
             s.Frame({Bit(PK::TOGGLETFVIEW), Bit(PK::TOGGLEMAPVIEW)});
         },
         [](PilotScene&) { EXPECT_EQ(CockpitPanels, 1); }},
        {"the map zoom stays within its bounds",
         [](PilotScene& s) { s.Frame({Bit(PK::MAPZOOMOUT)}, 1000); },
         [](PilotScene& s) {
             // A 1000-tick hold drives the zoom past both limits: zooming out stops at 16256 and
             // zooming in stops at 2048.
             EXPECT_EQ(s.view_->mapZoom, 16256);
             s.Frame({Bit(PK::MAPZOOMIN)}, 1000);
             EXPECT_EQ(s.view_->mapZoom, 2048);
         }},
        {"the toggle-mode key leaves the unit for the map and remembers it",
         [](PilotScene& s) { s.Frame({Bit(PK::TOGGLEMODE)}); },
         [](PilotScene& s) {
             // The unit left is remembered in LastPlayerUnit.
             EXPECT_EQ(PlayerUnit, nullptr);
             EXPECT_EQ(LastPlayerUnit, s.u[0]);
         }},
        {"a cockpit-only level keeps the player in his unit",
         [](PilotScene& s) {
             // With the cockpit-only flag set, the toggle-mode press is ignored and the player
             // stays in u[0].
             LevelCockpitOnly = 1;
             s.Frame({Bit(PK::TOGGLEMODE)});
         },
         [](PilotScene& s) { EXPECT_EQ(PlayerUnit, s.u[0]); }},
        {"the same press that entered the unit does not leave it",
         [](PilotScene& s) {
             // A set latch swallows the first press; after a release the next press leaves the
             // unit.
             s.view_->leaveLatch = 1;
             s.Frame({Bit(PK::TOGGLEMODE)});
             EXPECT_EQ(PlayerUnit, s.u[0]);
             s.Frame({});
             s.Frame({Bit(PK::TOGGLEMODE)});
         },
         [](PilotScene&) { EXPECT_EQ(PlayerUnit, nullptr); }},
        {"the player's unit gone: back to the map",
         [](PilotScene& s) {
             // Clearing kConBusy makes the player's unit count as gone, so an empty frame drops
             // the player back to the map and clears LastPlayerUnit as well; the flag is restored
             // right after.
             s.u[0]->flags &= ~kConBusy;
             LastPlayerUnit = s.u[0];
             s.Frame({});
             s.u[0]->flags |= kConBusy;
         },
         [](PilotScene&) {
             EXPECT_EQ(PlayerUnit, nullptr);
             EXPECT_EQ(LastPlayerUnit, nullptr);
         }},
        {"navigation points cycle with Shift, through none at the ends",
         [](PilotScene& s) {
             ConstructPool* nav = CreateConstructPool(4, "nav");
             AppendToConstructPool(nav, s.u[2]);
             AppendToConstructPool(nav, s.u[3]);
             // This key is held while cycling: next steps u[2], u[3], then none at the end, and
             // previous goes back through u[3] to u[2].
             KeyStates[276] = 1;
             std::vector<construct*> seen;
             for (PK key : {PK::NEXTTARGET, PK::NEXTTARGET, PK::NEXTTARGET, PK::PREVTARGET, PK::PREVTARGET}) {
                 s.Frame({Bit(key)});
                 seen.push_back(CurrentNavPoint);
                 s.Frame({});
             }
             EXPECT_EQ(seen, (Units{s.u[2], s.u[3], nullptr, s.u[3], s.u[2]}));
             KeyStates[276] = 0;
             // With that key released, a single NEXTTARGET press gives u[2] again.
             s.Frame({Bit(PK::NEXTTARGET)});
             EXPECT_EQ(CurrentNavPoint, s.u[2]);
             DeleteConstructPool(nav);
         },
         [](PilotScene&) {}},
    };
    // A fresh scene for each case, so no state set by one case reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PilotScene s;
        c.play(s);
        c.check(s);
    }
}

TEST(PlayerViewInput, TheActionKeyProgressesOneStepACallAndCompletes) {
    PilotScene s;
    AUDef* au = CreateAUDef();
    au->action = kActionDataScan;
    // The reach is large enough that the target is within it.
    au->actionValues[0] = 100000;  // the reach
    au->actionValues[1] = 10;      // start
    au->actionValues[2] = 7;       // target, below the start: progress counts down
    au->actionValues[3] = 10;
    ActionTargetAU = au;
    UnitShare* rec = GetUnitShare(s.u[0]);
    AUDef* allowed[1] = {au};
    rec->actionAUs = allowed;
    rec->actionAUCount = 1;
    const int action = Bit(PK::ACTION);

    // One step for each call, whatever its tick count: the 40-tick call moves the value only from
    // 10 to 9.
    s.Frame({action}, 40);
    EXPECT_EQ(au->actionValues[3], 9);
    EXPECT_EQ(ActionActive, 1);
    EXPECT_EQ(ActionIndicator, -1);
    // Two more calls reach the target of 7, which ends the action: its kind becomes kActionDone
    // and the indicator shows 100.
    s.Frame({action}, 1);
    s.Frame({action}, 1);
    EXPECT_EQ(au->actionValues[3], 7);
    EXPECT_EQ(au->action, kActionDone);
    EXPECT_EQ(ActionIndicator, 100);
    // Done: the key does nothing more.
    s.Frame({action}, 1);
    EXPECT_EQ(au->actionValues[3], 7);
    EXPECT_EQ(ActionActive, 0);
    // The allowed list points at a local array, so it is detached before the array goes out of
    // scope.
    rec->actionAUs = nullptr;
    rec->actionAUCount = 0;
}

TEST(PlayerViewInput, AnActionUnitTheUnitMayNotActOnIsRefusedAndCapturesDecay) {
    PilotScene s;
    AUDef* capture = CreateAUDef();
    capture->action = kActionObjectCapture;
    capture->actionValues[0] = 100000;
    capture->actionValues[1] = 0;
    capture->actionValues[2] = 5;
    capture->actionValues[3] = 0;
    ActionTargetAU = capture;
    UnitShare* rec = GetUnitShare(s.u[0]);
    // The allowed list is built but not yet attached, so the first press acts on a unit that may
    // not act and nothing moves.
    AUDef* allowed[1] = {capture};

    // Not in the unit's list: nothing moves.
    s.Frame({Bit(PK::ACTION)});
    EXPECT_EQ(capture->actionValues[3], 0);
    EXPECT_EQ(ActionActive, 0);
    s.Frame({});
    // In it: three steps toward 5, then the key let go: the capture falls back a step per call.
    rec->actionAUs = allowed;
    rec->actionAUCount = 1;
    // Three held calls move the capture from 0 to 3 on the way to 5.
    for (int i = 0; i < 3; ++i) s.Frame({Bit(PK::ACTION)});
    EXPECT_EQ(capture->actionValues[3], 3);
    s.Frame({});
    EXPECT_EQ(capture->actionValues[3], 2);
    // From 2, three released calls, one of them 50 ticks long, bring it to its start value of 0.
    s.Frame({}, 50);
    s.Frame({});
    s.Frame({});
    EXPECT_EQ(capture->actionValues[3], 0);
    // Without structure the unit cannot act.
    reinterpret_cast<StateRecord*>(CallItfc(s.u[0], ItfcMethod::GETSTATE))->structure = 0;
    s.Frame({Bit(PK::ACTION)});
    EXPECT_EQ(capture->actionValues[3], 0);
    rec->actionAUs = nullptr;
    rec->actionAUCount = 0;
}

TEST(PlayerViewInput, ACompletedUnitCaptureTakesItsUnitsOffTheCaptureList) {
    PilotScene s;
    // The enemy unit is added to both the capture list and the unit's own pool.
    construct* enemy = s.Unit(s.ga(), 0, 0, 0);
    ConstructPool* captured = CreateConstructPool(8, "tobecaptured");
    ConstructPool* pool = CreateConstructPool(4, "audef Captives pool");
    AppendToConstructPool(captured, enemy);
    AppendToConstructPool(pool, enemy);
    AUDef* au = CreateAUDef();
    au->action = kActionUnitCapture;
    au->actionValues[0] = 100000;
    au->actionValues[1] = 0;
    au->actionValues[2] = 2;
    au->pool = pool;
    ActionTargetAU = au;
    UnitShare* rec = GetUnitShare(s.u[0]);
    AUDef* allowed[1] = {au};
    rec->actionAUs = allowed;
    rec->actionAUCount = 1;
    // The target is 2, so the first call only moves progress and the enemy is still on the list.
    s.Frame({Bit(PK::ACTION)});
    EXPECT_EQ(captured->count, 1);
    // The second call completes the capture: the enemy leaves the list and the action is marked
    // done.
    s.Frame({Bit(PK::ACTION)});
    EXPECT_EQ(captured->count, 0);
    EXPECT_EQ(au->action, kActionDone);
    EXPECT_EQ(ActionIndicator, 100);
    rec->actionAUs = nullptr;
    rec->actionAUCount = 0;
    // The pool pointer is cleared before the pool is deleted, so the unit never points at a
    // deleted pool.
    au->pool = nullptr;
    DeleteConstructPool(pool);
    DeleteConstructPool(captured);
}

TEST(PlayerViewInput, ThePointingModeIsCancelledOnTheReleaseOfSpaceOrEscape) {
    // 57 is traced as Space and 1 as Escape.
    for (int key : {57, 1}) {
        SCOPED_TRACE(key == 57 ? "Space" : "Escape");
        PilotScene s;
        s.Recipients({s.u[2]});
        OpenCommMenu(s.menu_);
        OpenLargeMap(s.view_);
        BeginMapPointing(s.view_);
        // A key held during pointing keeps pointing on; only its release cancels it.
        KeyStates[key] = 0x80;
        s.Frame({});
        EXPECT_EQ(s.view_->pointing, 1);
        KeyStates[key] = 0;
        // The release ends pointing, closes the large map and the comm menu, and posts no order.
        s.Frame({});
        EXPECT_EQ(s.view_->pointing, 0);
        EXPECT_EQ(s.view_->panels[kLargeMap], 0);
        EXPECT_EQ(s.menu_->open, 0);
        EXPECT_TRUE(TaskForceScene::Take(0).empty());
    }
}

TEST(PlayerViewInput, TheRadiationClicksComeFasterNearerTheSource) {
    PilotScene s;
    NearestRadioactive = s.u[3];
    // Near: a click, and the next one within distance >> 12 ticks.
    NearestRadioactiveDistance = 409600;
    RadiationClickTimer = 0;
    s.Frame({}, 5);
    EXPECT_GE(RadiationClickTimer, 0);
    EXPECT_LE(RadiationClickTimer, 100);
    // Out of reach the timer only runs down.
    NearestRadioactiveDistance = 600000;
    RadiationClickTimer = 50;
    s.Frame({}, 10);
    EXPECT_EQ(RadiationClickTimer, 40);
    s.Frame({}, 60);
    EXPECT_EQ(RadiationClickTimer, -20);
    NearestRadioactive = nullptr;
    NearestRadioactiveDistance = INT32_MAX;
}

}  // namespace
}  // namespace hudtest
