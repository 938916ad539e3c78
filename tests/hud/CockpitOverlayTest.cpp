// The cockpit overlay's frame on an 800 x 600 screen: a map page draws alone, the notices and the clock
// by their countdowns and the clean snapshot frame, the map panel's place by the screen width, the task
// buttons' kill insignia and status icon flash, the comm menu's anchor, the action prompt and its bar, the
// extra windows' frames swinging, and a missing notice rule.
#include <gtest/gtest.h>

#include <cstring>

#include "HudFixture.h"
#include "ai/AIRecords.h"
#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "core/Rules.h"
#include "hud/CockpitOverlay.h"
#include "hud/MissionStatus.h"
#include "hud/TacticalMap.h"
#include "hud/TFView.h"
#include "net/Multiplayer.h"
#include "objects/Units.h"
#include "render/RenderTables.h"
#include "render/Sky.h"
#include "render/Viewport.h"
#include "support/Fatal.h"
#include "support/TempDir.h"
#include "tools/datakit/RulesText.h"
#include "world/ConstructPool.h"
#include "game/Level.h"
#include "render/Snapshot.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"
#include "game/WorldTick.h"

namespace kvtest {
namespace {

// Holds only the corners of a rectangle handed to ThreatMarkerRoutine; the four texture
// coordinates are dropped because these tests check only where the map panel lands.
struct MapRect {
    int32_t x0, y0, x1, y1;
};
// Function-local static so the captureless lambda installed as ThreatMarkerRoutine can reach it,
// since a lambda converted to a function pointer cannot capture; Draw empties it before every
// frame.
std::vector<MapRect>& MapRects() {
    static std::vector<MapRect> r;
    return r;
}

class CockpitOverlay : public HudScreen {
protected:
    // Builds a known 800 x 600 frame: writes and reads a rules text with the notice and data scan
    // strings, saves every global the overlay reads or writes, then zeroes them, and the
    // destructor restores the saved values in the same groups.
    CockpitOverlay() : HudScreen(800, 600) {
        EXPECT_TRUE(datakit::WriteRulesText(
            dir_ / "rules",
            "Miss_loaded \"Loaded\";\nMiss_saved \"Saved\";\n"
            "Miss_accomplished \"Won\";\nMiss_failed \"Lost\";\n"
            "DATASCAN_in_range_text \"Scan it\";\nDATASCAN_perform_text \"scanning\";\nend\n"));
        // The texts are looked up only after the rules are read, so LoadRuleTexts must follow
        // ReadRules.
        ReadRules((dir_ / "rules").c_str());
        LoadRuleTexts();
        saved_.tick = FrameCounter, saved_.unit = PlayerUnit, saved_.menu = PlayerCommMenu;
        saved_.cockpit = CockpitPanels, saved_.word = PanelWord, saved_.win = WinCountdown,
        saved_.lose = LoseCountdown;
        saved_.loaded = LoadedNoticeTicks, saved_.savedTicks = SavedNoticeTicks,
        saved_.snapshot = SnapshotRendering;
        saved_.mp = MultiplayerOn, saved_.replay = RecordReplayActive, saved_.hour = GameHour,
        saved_.minute = GameMinute;
        saved_.action = ActionTargetAU, saved_.active = ActionActive, saved_.indicator = ActionIndicator;
        saved_.notice = ViewNoticeTimer, saved_.end[0] = MPEndCounter[0], saved_.end[1] = MPEndCounter[1];
        saved_.box = MapBoxActive, saved_.viewports = ViewPortCount, saved_.main = MainViewPort;
        saved_.map = ThreatMarkerRoutine, saved_.sat = SatCamera, saved_.nav = CurrentNavPoint;
        saved_.terrain = CurrentMatrix;
        // Cleared before the rest so no terrain from an earlier test reaches the overlay; the
        // saved pointer comes back in the destructor.
        CurrentMatrix = nullptr;
        std::memcpy(saved_.table, ViewPortTable, sizeof saved_.table);
        std::memcpy(saved_.specials, SpecialTextures, sizeof saved_.specials);
        FrameCounter = 0;
        PlayerUnit = nullptr;
        PlayerCommMenu = nullptr;
        CockpitPanels = PanelWord = 0;
        WinCountdown = LoseCountdown = LoadedNoticeTicks = SavedNoticeTicks = SnapshotRendering = 0;
        MultiplayerOn = RecordReplayActive = 0;
        // A fixed game clock lets the tests look for the exact text "12:34" and check that "12:30"
        // is absent.
        GameHour = 12, GameMinute = 34;
        ActionTargetAU = nullptr;
        ActionActive = ActionIndicator = ViewNoticeTimer = MapBoxActive = 0;
        MPEndCounter[0] = MPEndCounter[1] = 0;
        ViewPortCount = 0;
        MainViewPort = nullptr;
        SatCamera = nullptr;
        CurrentNavPoint = nullptr;
        // Records each map panel rectangle instead of drawing it, so a test can count map panels
        // and read their corners.
        ThreatMarkerRoutine = [](Tex*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t, int32_t,
                                 int32_t, int32_t) {
            MapRects().push_back({x0, y0, x1, y1});
        };
        MapRects().clear();
        // Each special texture is a plain colour whose value is 10 times its index, so a pixel of
        // 10 * i shows that texture i was drawn; the kill insignia cases read their frame back
        // this way.
        for (int i = 0; i < kSpecialTextureCount; ++i)
            SpecialTextures[i] = PlainTexture(0xff000000u | (10u * i));
        view_ = new TFView{};
        view_->mapPanelSize = 208;
        view_->tfPanelWidth = 144;
        view_->mapZoom = 11520;
        // All ones so no FrameCounter value matches, and no aim marker is drawn unless a test sets
        // a matching tick.
        view_->aimTick = 0xffffffffu;
        // The player's unit stands 20 tiles along x and z (65536 per tile); the map panel test
        // derives the map centre from this place.
        unit_ = Unit(20 * 65536, 0, 20 * 65536);
        // The button's left edge is 656 and its bottom 564, the anchor the comm menu test expects
        // for its menu when no button is present.
        button_ = {0, 656, 582, 800, 564, {0, 128, 64, 80}, unit_};
    }
    // Frees the view and menu (menu_ stays null unless a test creates one), drops the rules and
    // reloads the now empty texts, then puts every saved global back.
    ~CockpitOverlay() override {
        delete view_;
        delete menu_;
        FreeRules();
        LoadRuleTexts();
        FrameCounter = saved_.tick, PlayerUnit = saved_.unit, PlayerCommMenu = saved_.menu;
        CockpitPanels = saved_.cockpit, PanelWord = saved_.word, WinCountdown = saved_.win,
        LoseCountdown = saved_.lose;
        LoadedNoticeTicks = saved_.loaded, SavedNoticeTicks = saved_.savedTicks,
        SnapshotRendering = saved_.snapshot;
        MultiplayerOn = saved_.mp, RecordReplayActive = saved_.replay, GameHour = saved_.hour,
        GameMinute = saved_.minute;
        ActionTargetAU = saved_.action, ActionActive = saved_.active, ActionIndicator = saved_.indicator;
        ViewNoticeTimer = saved_.notice, MPEndCounter[0] = saved_.end[0], MPEndCounter[1] = saved_.end[1];
        MapBoxActive = saved_.box, ViewPortCount = saved_.viewports, MainViewPort = saved_.main;
        ThreatMarkerRoutine = saved_.map, SatCamera = saved_.sat, CurrentNavPoint = saved_.nav;
        CurrentMatrix = saved_.terrain;
        std::memcpy(ViewPortTable, saved_.table, sizeof saved_.table);
        std::memcpy(SpecialTextures, saved_.specials, sizeof saved_.specials);
    }
    void WithButton() {
        view_->buttonCount = 1;
        view_->buttons[0] = &button_;
    }
    // Empties the recorded texts and map rectangles and clears the screen before one HUD frame, so
    // each check sees only that frame's output.
    void Draw() {
        Texts().clear();
        MapRects().clear();
        Clear();
        DrawHUD(view_);
    }

    TempDir dir_;
    // One field per global changed by the constructor, including full copies of the viewport table
    // and the special texture array.
    struct {
        uint32_t tick;
        construct* unit;
        CommMenu* menu;
        int32_t cockpit, word, win, lose, loaded, savedTicks;
        int snapshot, mp;
        int32_t replay, hour, minute;
        AUDef* action;
        int32_t active, indicator, notice, end[2], box, viewports;
        ViewPort* main;
        ThreatMarkerFn map;
        construct* sat;
        construct* nav;
        matrix* terrain;
        ViewPort* table[kMaxViewPorts];
        Tex* specials[kSpecialTextureCount];
    } saved_;
    TFView* view_;
    CommMenu* menu_ = nullptr;
    construct* unit_;
    TaskButton button_;
};

// A normal frame shows the win notice, the loaded notice and the clock; any open map page hides
// all three, and the overlay must leave fog and alpha blending off.
TEST_F(CockpitOverlay, AnOpenMapPageIsDrawnAlone) {
    WinCountdown = 100;
    LoadedNoticeTicks = 10;
    Draw();
    EXPECT_NE(Text("Won"), nullptr);
    EXPECT_NE(Text("12:34"), nullptr) << "the clock shows the game clock's hour and minute";
    EXPECT_EQ(Text("12:30"), nullptr);
    for (TFPage page : {kLargeMap, kArchiveMap, kStatusMap}) {
        // All three page flags are cleared before one is set, so a page from the previous pass
        // cannot stay open.
        view_->panels[0] = view_->panels[1] = view_->panels[2] = 0;
        view_->panels[page] = 1;
        Draw();
        EXPECT_EQ(Text("Won"), nullptr) << page;
        EXPECT_EQ(Text("Loaded"), nullptr) << page;
        EXPECT_EQ(Text("12:34"), nullptr) << page;
    }
    // What the overlay leaves behind.
    EXPECT_EQ(host::GetRenderState(Device(), host::RenderState::FogEnable), 0u);
    EXPECT_EQ(host::GetRenderState(Device(), host::RenderState::AlphaBlendEnable), 0u);
}

TEST_F(CockpitOverlay, NoticesFollowTheirCountdownsAndTheSnapshotFrameLeavesOutTheClock) {
    WinCountdown = LoseCountdown = 100;
    SavedNoticeTicks = 3;
    // A normal font size of 13 is set first, so the check at the end can see that the 20-sized
    // notices restore it.
    SetTextFont(13);
    Draw();
    ASSERT_GE(Texts().size(), 3u);
    const DrawnText* won = Text("Won");
    const DrawnText* lost = Text("Lost");
    ASSERT_NE(won, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_LT(won, lost) << "the success text first";
    // The success notice is centred on the 800-wide screen at x 400, and both countdown notices
    // share y 390.
    EXPECT_EQ(won->x, 400);
    EXPECT_EQ(won->y, 390);
    EXPECT_EQ(lost->y, 390);
    EXPECT_EQ(won->size, 20);
    const DrawnText* saved = Text("Saved");
    ASSERT_NE(saved, nullptr);
    // The saved notice sits in the lower-left corner: 2 pixels in from the left and 2 up from the
    // 600-pixel bottom edge.
    EXPECT_EQ(saved->x, 2);
    EXPECT_EQ(saved->y, 598);
    EXPECT_EQ(FontSize, 13) << "each large text gives the normal size back";

    // A snapshot frame drops the clock but keeps the notices; record/replay also drops the clock.
    SnapshotRendering = 1;
    Draw();
    EXPECT_EQ(Text("12:34"), nullptr);
    EXPECT_NE(Text("Won"), nullptr);
    SnapshotRendering = 0;
    RecordReplayActive = 1;
    Draw();
    EXPECT_EQ(Text("12:34"), nullptr) << "no clock in record/replay";
}

// The aim marker: in the frame whose last tick the player's turret aimed, the crosshair at the aim point
// (from inside the unit projected onto the screen), the combined one while the turret is on target; in
// a frame without an aim update, none.
TEST_F(CockpitOverlay, TheAimMarkerShowsWhereTheLookMeetsTheWorldInTheTickOfTheAim) {
    Eye(400);
    Tex* plain = PlainTexture(0xffff0000u);
    Tex* combined = PlainTexture(0xff0000ffu);
    view_->crosshair = plain->surface;
    view_->crosshairComb = combined->surface;
    view_->insideView = 1;
    view_->aimPoint[0] = 0, view_->aimPoint[1] = 0, view_->aimPoint[2] = 20 * 65536;  // ahead, mid-screen
    // With FrameCounter 7, an aim tick of 7 puts the red crosshair, or the blue combined one when
    // on target, at the screen centre; an aim tick of 6 leaves the centre black.
    const struct {
        uint32_t aimTick;
        uint8_t onTarget;
        uint32_t centre;
    } cases[] = {{7, 0, 0xff0000u}, {7, 1, 0x0000ffu}, {6, 0, 0u}};
    FrameCounter = 7;
    for (const auto& c : cases) {
        view_->aimTick = c.aimTick;
        view_->aimOnTarget = c.onTarget;
        Draw();
        EXPECT_EQ(Pixel(400, 300), c.centre) << c.aimTick << " " << int(c.onTarget);
        // 80 pixels right of centre lies outside a 140-pixel square, which reaches only 70 pixels
        // from its centre.
        EXPECT_EQ(Pixel(400 + 80, 300), 0u) << "a square of 140 pixels";
    }
    view_->crosshair = view_->crosshairComb = nullptr;
}

// With a player unit and panel mode 2, exactly one map panel rectangle is drawn per frame.
TEST_F(CockpitOverlay, TheMapPanelIsThirtyPixelsSmallerOnAScreen640Wide) {
    PlayerUnit = unit_;
    CockpitPanels = 2;
    Draw();
    ASSERT_EQ(MapRects().size(), 1u);
    const MapRect wide = MapRects()[0];
    // 208-pixel panel, 10 pixels in from the right edge: x0 = 800 - 208 - 10 = 582, and the lower
    // edge y1 = 208 + 10 = 218.
    EXPECT_EQ(wide.x0, 800 - 208 - 10);
    EXPECT_EQ(wide.y1, 218);
    ScreenWidth = 640;
    Draw();
    ASSERT_EQ(MapRects().size(), 1u);
    const MapRect narrow = MapRects()[0];
    // On a 640-wide screen both the width and the height lose 30 pixels.
    EXPECT_EQ(narrow.x1 - narrow.x0, wide.x1 - wide.x0 - 30);
    EXPECT_EQ(narrow.y1 - narrow.y0, wide.y1 - wide.y0 - 30);
    // The panel's centre is the player's unit: 20 tiles of 1 map the whole way across.
    EXPECT_EQ(view_->mapParams[0], 20 * 32768);
    // ScreenWidth is not among the globals the destructor restores, so it is set back here.
    ScreenWidth = 800;
}

TEST_F(CockpitOverlay, TaskButtonsShowTheKillInsigniaAndTheStatusFlash) {
    WithButton();
    CockpitPanels = 1;
    PlayerUnit = unit_;
    HudUnitBlock* b = Block(unit_);
    // Structure 50 of 100 (50 %), above both colour thresholds checked at the end, so the icon
    // starts green.
    b->state = {50, 100, 0};
    b->maxima = {100, 100, 0};
    struct Case {
        int32_t kills;
        int frame;  // -1 none
    } cases[] = {{0, -1}, {1, 0}, {11, 10}, {40, 10}};
    for (const Case& c : cases) {
        b->unit.killCount = c.kills;
        Draw();
        const uint32_t p = Pixel(790, 552);
        EXPECT_EQ(p, c.frame < 0 ? 0u : 10u * (kSpecialFragger00 + c.frame)) << c.kills;
    }
    // A flash frame of 1 runs through six steps and stops at 0, stepping on ticks not a multiple of 4.
    Tex* icon = PlainTexture(0xffffffffu);
    b->unit.buttonPicture = icon->surface;
    b->unit.buttonWord = 1;
    // Tick 4 is a multiple of 4, so the flash word stays at 1.
    FrameCounter = 4;
    Draw();
    EXPECT_EQ(b->unit.buttonWord, 1);
    // FrameCounter stays 1 through the loop, so each Draw takes one step: words 2 to 6, and the
    // sixth draw returns to 0.
    FrameCounter = 1;
    for (int step = 2; step <= 7; ++step) {
        Draw();
        EXPECT_EQ(b->unit.buttonWord, step == 7 ? 0 : step);
    }
    // The icon in HUD green; with a negative flash frame only while bit 5 of the tick is set.
    EXPECT_EQ(Pixel(636, 548), 0x00d880u);
    b->unit.buttonWord = -1;
    FrameCounter = 0;
    Draw();
    EXPECT_NE(Pixel(636, 548), 0x00d880u);
    FrameCounter = 0x20;
    Draw();
    EXPECT_EQ(Pixel(636, 548), 0x00d880u);
    // Below 40 % of its structure the icon turns yellow, below 20 % red.
    b->state.structure = 30;
    Draw();
    EXPECT_EQ(Pixel(636, 548), 0xd8d800u);
    b->state.structure = 10;
    Draw();
    EXPECT_EQ(Pixel(636, 548), 0xd84040u);
}

TEST_F(CockpitOverlay, TheCommMenuStandsBesideTheFirstButtonOrWhereItWouldBe) {
    menu_ = new CommMenu{};
    menu_->open = 1;
    menu_->highlighted = -1;
    // One recipient in a pool of capacity 4; the pool is deleted at the end of the test.
    menu_->recipients = CreateConstructPool(4, "recipients");
    AppendToConstructPool(menu_->recipients, unit_);
    menu_->entryCount = 3;
    for (int i = 0; i < 3; ++i) {
        std::snprintf(menu_->entries[i].text, kCommMenuTextSize, "%d entry", i + 1);
        menu_->entries[i].code = static_cast<uint32_t>(i);
    }
    PlayerCommMenu = menu_;
    // With a button, the menu anchors to its moved corner (left 600, bottom 500); without one, it
    // anchors to the fixture's button place (656, 564).
    for (bool button : {true, false}) {
        view_->buttonCount = 0;
        if (button) {
            WithButton();
            button_.left = 600, button_.bottom = 500;
        }
        const int32_t left = button ? 600 : 656, bottom = button ? 500 : 564;
        Draw();
        // The recipient's line, then 8 pixels lower the entries 17 pixels apart; their places kept.
        ASSERT_GE(Texts().size(), 4u);
        // The menu's four texts come last: the recipient's line, then the three entries.
        const size_t first = Texts().size() - 4;
        EXPECT_EQ(Texts()[first].x, left - 162) << button;
        EXPECT_EQ(Texts()[first].y, bottom - 8) << button;
        EXPECT_EQ(Texts()[first].colour, 0x40d84040u);
        for (int i = 0; i < 3; ++i) {
            // Example with bottom 500: the recipient's line at 492, and entries 0, 1 and 2 at 467,
            // 450 and 433.
            EXPECT_EQ(menu_->entries[i].screenY, bottom - 8 - 17 - 8 - 17 * i) << button;
            EXPECT_EQ(Texts()[first + 1 + i].text, menu_->entries[i].text);
        }
    }
    DeleteConstructPool(menu_->recipients);
}

TEST_F(CockpitOverlay, TheActionPromptBlinksAndItsBarShowsTheProgress) {
    AUDef au{};
    au.action = kActionDataScan;
    // Start 0, target 100, value 40; the bar check below reads the fill this gives.
    au.actionValues[1] = 0, au.actionValues[2] = 100, au.actionValues[3] = 40;
    ActionTargetAU = &au;
    // Tick 0x10 shows the prompt and tick 0 hides it, so the prompt blinks with the tick.
    FrameCounter = 0x10;
    Draw();
    const DrawnText* prompt = Text("Scan it");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->x, 400);
    // The prompt is centred at x 400, y 210, in the large 20-point size.
    EXPECT_EQ(prompt->y, 210);
    EXPECT_EQ(prompt->size, 20);
    FrameCounter = 0;
    Draw();
    EXPECT_EQ(Text("Scan it"), nullptr);

    // While the action runs, the prompt gives way to the "scanning" text 22 pixels lower, plus the
    // progress bar.
    ActionActive = 1;
    ActionIndicator = -1;
    Draw();
    EXPECT_EQ(Text("Scan it"), nullptr);
    ASSERT_NE(Text("scanning"), nullptr);
    EXPECT_EQ(Text("scanning")->y, 232);
    // Half the way from start to target across 100 pixels: 40 of them filled from x 350.
    EXPECT_EQ(Pixel(360, 210), 0xffffffu);
    EXPECT_EQ(Pixel(420, 210), 0u);
    EXPECT_TRUE(Pixel(451, 210) != 0u || Pixel(452, 210) != 0u) << "the outline";
}

TEST_F(CockpitOverlay, ExtraWindowFramesSwingOpenAndShut) {
    // Three windows share the rectangle 12,42 to 172,162; only the fade value and whether a unit
    // is followed set them apart.
    ViewPort shown{}, closing{}, idle{};
    for (ViewPort* vp : {&shown, &closing, &idle})
        vp->left = 12, vp->top = 42, vp->right = 172, vp->bottom = 162;
    shown.follows = unit_;
    shown.fade = 15;
    closing.fade = -15;
    // DrawCallCount is first read for a frame with no extra windows, giving the baseline that the
    // next frame is compared with.
    float calls = DrawCallCount;
    Draw();
    const float without = DrawCallCount - calls;
    ViewPortTable[0] = &shown, ViewPortTable[1] = &closing, ViewPortTable[2] = &idle;
    ViewPortCount = 3;
    calls = DrawCallCount;
    Draw();
    // The shown and closing windows each add one draw call, so there are two more than the
    // baseline.
    EXPECT_EQ(DrawCallCount - calls, without + 2.0f) << "the idle window has no frame";
    // Each Draw moves the fade one step toward 0 from either side: 15 to 14 and -15 to -14; after
    // 20 more frames both rest at 0.
    EXPECT_EQ(shown.fade, 14);
    EXPECT_EQ(closing.fade, -14);
    for (int i = 0; i < 20; ++i) Draw();
    EXPECT_EQ(shown.fade, 0);
    EXPECT_EQ(closing.fade, 0);
    // At rest the frame reaches from the left edge to 5 pixels beyond the window (the panel texture's
    // plain white, untextured here).
    Draw();
    // The frame ends 5 pixels past the window's right edge of 172, at 177, so x 170 is lit and x
    // 180 is not.
    EXPECT_NE(Pixel(170, 100), 0u);
    EXPECT_EQ(Pixel(180, 100), 0u);
    ViewPortCount = 0;
}

TEST_F(CockpitOverlay, AMissingNoticeRuleIsFatalWhenItsNoticeIsDue) {
    FatalCatcher fatal;
    // With no rules loaded, a frame with no notice due still draws; the missing rule is fatal only
    // once the loaded notice is due.
    FreeRules();
    LoadRuleTexts();
    Draw();
    LoadedNoticeTicks = 5;
    try {
        Draw();
        FAIL() << "the loaded notice needs its rule";
    } catch (const FatalExit& e) {
        // The error names the rule in lower case, though the rules text spells it Miss_loaded.
        EXPECT_STREQ(e.what(), "Error(NamedRule): Rule 'miss_loaded' not found");
    }
    LoadedNoticeTicks = 0;
}

}  // namespace
}  // namespace kvtest
