// The tactical map: picking units and ground under the pointer over a hand-made scene, box selection,
// the highlight and its pool limits, the order point of the pointing mode, and the commander's keys
// against the state they change.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "TaskForceFixture.h"
#include "ai/WayTree.h"
#include "hud/MapSurfaces.h"
#include "hud/MissionStatus.h"
#include "hud/MousePtr.h"
#include "hud/TacticalMap.h"
#include "game/Level.h"
#include "platform/Bitmap.h"
#include "platform/Dxgl.h"
#include "render/Viewport.h"
#include "world/TerrainFixtures.h"
#include "world/TickCounter.h"

namespace hudtest {
namespace {

using Units = std::vector<construct*>;
// One tile in world units, so At(3, 1, 10, …) places a unit at (196608, 65536, 655360).
constexpr int32_t kTile = 65536;

// The task force with a main view of its own: the camera at the origin looking along +z (screen x along
// world x, screen y up), focal length 1024 about the screen's centre (320, 240), the pointer a record of
// the test's own, and the pool "pickable".
class MapScene : public TaskForceScene {
public:
    // Every global changed here is saved first and restored by the destructor; both input records
    // are cleared so that the first Frame sees no key as held before.
    MapScene() {
        std::memset(&vp_, 0, sizeof vp_);
        vp_.main = 1;
        // A diagonal of 32768 with zeros elsewhere gives the identity view the class comment
        // describes; At sets each unit's orientation the same way.
        vp_.view.m[0] = vp_.view.m[4] = vp_.view.m[8] = 32768;
        vp_.focal[0] = vp_.focal[1] = 1024;
        vp_.centreX = 320;
        vp_.centreY = 240;
        mainWas_ = MainViewPort;
        MainViewPort = &vp_;
        surfaceWas_[0] = SurfaceWidth, surfaceWas_[1] = SurfaceHeight;
        SurfaceWidth = 640, SurfaceHeight = 480;
        // Ninety slots; tests append units to it and hand it to PickUnitAtPointer.
        pickable_ = CreateConstructPool(90, "pickable");
        pointerWas_ = MousePointer;
        MousePointer = &pointer_;
        // The pointer's clip bounds are set to the widest int32 values, so the edge-shape case can
        // place it at -3 or 643.
        pointer_.clipXMin = pointer_.clipYMin = INT32_MIN;
        pointer_.clipXMax = pointer_.clipYMax = INT32_MAX;
        ResetPlayerInputState();
        // The toggle cases start from 3: the first task-force toggle gives 2 and the second gives
        // 3 again.
        PanelWord = 3;
        frameWas_ = FrameCounter;
        FrameCounter = 1000;
        ClearInput(&OwnPlayer->mapBefore);
        ClearInput(&OwnPlayer->mapNow);
    }
    ~MapScene() override {
        MainViewPort = mainWas_;
        SurfaceWidth = surfaceWas_[0], SurfaceHeight = surfaceWas_[1];
        DeleteConstructPool(pickable_);
        // Page surfaces that a status or archive case opened are released and nulled here, so none
        // outlives its scene.
        for (host::GfxSurface*& surface : view_->pageSurface) {
            if (surface) dxgl_ReleaseSurface(surface);
            surface = nullptr;
        }
        MousePointer = pointerWas_;
        FrameCounter = frameWas_;
        // These globals are reset because the key cases change them, and each case builds a fresh
        // scene that must start from the same state.
        PlayerUnit = nullptr;
        LastPlayerUnit = nullptr;
        ResetPlayerInputState();
        PanelWord = CockpitPanels = 3;
        // All restriction bits are set; the map toggle case clears 0x20 to see its key refused.
        PlayerRestrictions = 0xffffffffu;
        CurrentMatrix = nullptr;
        WinCountdown = LoseCountdown = MissionWon = MissionLost = 0;
        SavedNoticeTicks = LoadedNoticeTicks = 0;
    }

    // A member at (x, y, z) in tiles with a bounding sphere of the radius (world units).
    construct* At(double x, double y, double z, int32_t radius) {
        // Each call takes a member through Members(1); the box and drag tests rely on successive
        // calls returning different units.
        construct* con = Members(1)[0];
        con->pos[0] = int32_t(x * kTile), con->pos[1] = int32_t(y * kTile), con->pos[2] = int32_t(z * kTile);
        std::memset(con->orient, 0, sizeof con->orient);
        // Identity orientation in the same fixed point as the view.
        con->orient[0] = con->orient[4] = con->orient[8] = 32768;
        con->sphere.radius = radius;
        return con;
    }
    // One frame of the map with the keys held (commander-mode bits) and the pointer at (x, y).
    void Frame(std::initializer_list<int> held, int32_t x = 320, int32_t y = 240, int ticks = 1) {
        ControlInput& now = OwnPlayer->mapNow;
        // The last frame's keys are copied into mapBefore before now is cleared; without this no
        // press or release edge could be seen.
        OwnPlayer->mapBefore = now;
        ClearInput(&now);
        for (int bit : held) SetInputKey(&now, bit, true);
        // The pointer's screen position travels in the first two axes of the input record.
        now.axes[0] = int16_t(x), now.axes[1] = int16_t(y);
        FrameCounter += uint32_t(ticks);
        TacticalMapFrame(view_, OwnPlayer, ticks);
    }

    ViewPort vp_;
    MousePtr pointer_ = {};
    ConstructPool* pickable_ = nullptr;

private:
    ViewPort* mainWas_ = nullptr;
    MousePtr* pointerWas_ = nullptr;
    int32_t surfaceWas_[2] = {};
    uint32_t frameWas_ = 0;
};

// SetInputKey takes the key as a plain bit number.
int Bit(CommandoKey key) {
    return static_cast<int>(key);
}

TEST(TacticalMap, ThePointerPicksTheUnitWhoseProjectedSphereHoldsIt) {
    MapScene s;
    // Ten tiles ahead: a tile projects to 1024 / 10 = 102.4 pixels; a radius of 20000 to about 31.
    construct* a = s.At(0, 0, 10, 20000);
    construct* b = s.At(3, 1, 10, 20000);
    for (construct* c : {a, b}) AppendToConstructPool(s.pickable_, c);
    struct Case {
        const char* name;
        int32_t x, y;
        construct* want;
    };
    // (345, 250) is about 27 pixels from a's centre, inside 31; (360, 240) is 40 pixels away,
    // outside; (627, 138) is b mirrored with y down.
    const Case cases[] = {
        {"the centre of the first", 320, 240, a},
        {"inside its sphere's edge", 345, 250, a},
        {"outside it", 360, 240, nullptr},
        {"the second, right and up (screen y grows upward)", 627, 342, b},
        {"where the second would stand with y down", 627, 138, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickUnitAtPointer(MainViewPort, c.x, c.y, s.pickable_), c.want);
    }
    // With sub-spheres the point must lie in one of them as well: one small sub-sphere 15000 to the right.
    SphereRecord sub{};
    // The sub-sphere lies 15000 / 65536 × 102.4 ≈ 23 pixels to the right with a radius of about 8,
    // so 343 hits it and the centre, 23 pixels away, does not.
    sub.centre[0] = 15000 / 4;  // geometry units of four world units
    sub.radius = 5000;
    a->spheres = &sub;
    a->sphereCount = 1;
    EXPECT_EQ(PickUnitAtPointer(MainViewPort, 320, 240, s.pickable_), nullptr);
    EXPECT_EQ(PickUnitAtPointer(MainViewPort, 343, 240, s.pickable_), a);
    a->spheres = nullptr;
    a->sphereCount = 0;
    // A null pool picks nothing.
    EXPECT_EQ(PickUnitAtPointer(MainViewPort, 320, 240, nullptr), nullptr);
}

TEST(TacticalMap, TheGroundRayStopsAtTheFirstHitOrAfterFiveHundredSteps) {
    MapScene s;
    kvtest::HandMatrix terrain(8, 8);
    CurrentMatrix = terrain.m;
    // The camera three tiles up over the terrain's middle, looking straight down (view z = world -y).
    s.vp_.cameraPos = FixVec{4 * kTile, 3 * kTile, 4 * kTile};
    FixMatrix& m = s.vp_.view;
    // The rows send view z along world -y, so the central ray points straight down.
    m = FixMatrix{{32768, 0, 0, 0, 0, 32768, 0, -32768, 0}};
    int32_t p[3];
    EXPECT_EQ(PickGroundAtPointer(&s.vp_, 320, 240, p), 1);
    // Straight down: x and z stay, y is within a step under the ground (4096 there: sub-point (64, 64)).
    EXPECT_EQ(p[0], 4 * kTile);
    EXPECT_EQ(p[2], 4 * kTile);
    // The ray advances in steps of 2048, so the hit lies below the ground height 4096 by less than
    // one step.
    EXPECT_LT(p[1], 4096);
    EXPECT_GE(p[1], 4096 - 2048);
    // The pointer right of the centre tilts the ray toward +x.
    EXPECT_EQ(PickGroundAtPointer(&s.vp_, 420, 240, p), 1);
    EXPECT_GT(p[0], 4 * kTile);
    // Looking up, the ray meets nothing within its 500 steps.
    m = FixMatrix{{32768, 0, 0, 0, 0, -32768, 0, 32768, 0}};
    EXPECT_EQ(PickGroundAtPointer(&s.vp_, 320, 240, p), 0);
    // Looking up, the ray stops after 500 steps of 2048: 196608 + 1024000 = 1220608.
    EXPECT_EQ(p[1], 3 * kTile + 500 * 2048);
    // No terrain, no hit.
    CurrentMatrix = nullptr;
    EXPECT_EQ(PickGroundAtPointer(&s.vp_, 320, 240, p), 0);
}

TEST(TacticalMap, BoxSelectionHighlightsTheMembersInsideOnly) {
    MapScene s;
    construct* a = s.At(0, 0, 10, 20000);   // (320, 240)
    construct* b = s.At(1, 0, 10, 20000);   // (422, 240)
    construct* c = s.At(-1, 0, 10, 20000);  // (218, 240)
    construct* enemy = s.Unit(s.ga(), 0, 0, 10 * kTile);
    enemy->sphere.radius = 20000;
    for (construct* con : {a, b, c, enemy}) AppendToConstructPool(s.pickable_, con);
    // The selection is updated after the members exist and before any highlighting, as in every
    // test here.
    UpdateTFSelection(s.view_);
    // Corners in any order; the enemy in the box is never highlighted.
    BoxHighlightTFUnits(s.view_, 450, 200, 300, 280);
    EXPECT_EQ(s.Pool(s.highlighted_), (Units{a, b}));
    // A centre on the box's edge does not count; a new box replaces the highlight.
    BoxHighlightTFUnits(s.view_, 218, 200, 300, 280);
    EXPECT_EQ(s.Pool(s.highlighted_), Units{});
    // x 100–250 holds only c at 218.
    BoxHighlightTFUnits(s.view_, 100, 100, 250, 300);
    EXPECT_EQ(s.Pool(s.highlighted_), (Units{c}));
    EXPECT_TRUE(c->flags & kConHighlighted);
    EXPECT_FALSE(a->flags & kConHighlighted);
}

TEST(TacticalMap, HighlightingTakesGroupsWholeAndStopsAtThePoolsCapacity) {
    MapScene s;
    const Units u = s.Members(4);
    UpdateTFSelection(s.view_);
    // u[1], u[2] and u[3] form one group; u[0] stays alone.
    s.Form({u[1], u[2], u[3]});
    // A unit alone, then a grouped unit brings its group; with add the group leaves again.
    HighlightTFUnit(s.view_, u[0], 0, 0);
    EXPECT_EQ(s.Pool(s.highlighted_), (Units{u[0]}));
    // Adding one grouped unit brings all three members of its group.
    HighlightTFUnit(s.view_, u[2], 1, 0);
    EXPECT_EQ(s.Pool(s.highlighted_), (Units{u[0], u[1], u[2], u[3]}));
    // Adding a unit that is already highlighted removes its whole group, leaving u[0].
    HighlightTFUnit(s.view_, u[3], 1, 0);
    EXPECT_EQ(s.Pool(s.highlighted_), (Units{u[0]}));
    EXPECT_FALSE(u[1]->flags & kConHighlighted);
    // Without add a highlighted unit clears the rest and stays.
    HighlightTFUnit(s.view_, u[0], 0, 0);
    EXPECT_EQ(s.Pool(s.highlighted_), (Units{u[0]}));
    // A full pool takes no more: two places left for a group of three.
    std::vector<construct*> fillers;
    // The pool is filled until exactly two places are left.
    while (s.highlighted_->count < s.highlighted_->capacity - 2) {
        construct* f = CreateConstruct(1, 0);
        fillers.push_back(f);
        AppendToConstructPool(s.highlighted_, f);
    }
    // Only two of the group's three fit: u[1] and u[2] are taken and u[3] is not, leaving the pool
    // full.
    HighlightTFUnit(s.view_, u[1], 1, 0);
    EXPECT_EQ(s.highlighted_->count, s.highlighted_->capacity);
    EXPECT_TRUE(u[1]->flags & kConHighlighted);
    EXPECT_TRUE(u[2]->flags & kConHighlighted);
    EXPECT_FALSE(u[3]->flags & kConHighlighted);
    // The highlight is cleared before the fillers are freed, so the pool never holds a freed
    // construct.
    ClearHighlighted();
    for (construct* f : fillers) FreeConstruct(f);
}

TEST(TacticalMap, TheOrderPointOfThePointingModeStaysOnTheTerrain) {
    MapScene s;
    kvtest::HandMatrix terrain(8, 8);
    CurrentMatrix = terrain.m;
    // Eight tiles: 524288 world units.
    const int32_t span = 8 * kTile;
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t wantX, wantZ;
    };
    // The page is a square of the surface's height (480): a wide screen's pointer right of it once gave
    // a point beyond the map's edge.
    const Case cases[] = {
        {"the page's far corner", 0, 0, span - 1, span - 1},
        {"its middle", 240, 240, span / 2, span / 2},
        {"its near corner", 480, 480, 0, 0},
        {"right of the page on a wide screen", 800, 120, 0, span * 3 / 4},
        {"below and left of the screen", -50, -10, span - 1, span - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t p[3];
        MapPagePoint(c.x, c.y, p);
        EXPECT_EQ(p[0], c.wantX);
        EXPECT_EQ(p[2], c.wantZ);
        // The height is the interpolated ground at the chosen point.
        EXPECT_EQ(p[1], InterpGroundHeight(terrain.m, p, nullptr));
    }
}

TEST(TacticalMap, CommanderKeysChangeTheirState) {
    using CK = CommandoKey;
    struct Case {
        const char* name;
        std::function<void(MapScene&, const Units&)> play;
        std::function<void(MapScene&, const Units&)> check;
    };
    const Case cases[] = {
        {"the task-force panel toggled twice is as before",
         [](MapScene& s, const Units&) {
             // The empty frame between presses releases the key, so the second press is a new
             // press.
             s.Frame({Bit(CK::TOGGLETFVIEW)});
             EXPECT_EQ(PanelWord, 2);
             s.Frame({});
             // The timer is zeroed before the second press; it reads 200 again afterwards.
             s.view_->tfPanelTimer = 0;
             s.Frame({Bit(CK::TOGGLETFVIEW)});
         },
         [](MapScene& s, const Units&) {
             EXPECT_EQ(PanelWord, 3);
             EXPECT_EQ(s.view_->tfPanelTimer, 200);
         }},
        {"the map panel toggle, refused without its restriction bit",
         [](MapScene& s, const Units&) {
             // The first press takes PanelWord from 3 to 1; with bit 0x20 cleared the second press
             // leaves it at 1.
             s.Frame({Bit(CK::TOGGLEMAPVIEW)});
             s.Frame({});
             PlayerRestrictions &= ~0x20u;
             s.Frame({Bit(CK::TOGGLEMAPVIEW)});
         },
         [](MapScene&, const Units&) { EXPECT_EQ(PanelWord, 1); }},
        {"the map zoom stays within its bounds for any frame length",
         [](MapScene& s, const Units&) { s.Frame({Bit(CK::MAPZOOMIN)}, 320, 240, 5000); },
         [](MapScene& s, const Units&) {
             EXPECT_EQ(s.view_->mapZoom, 2048);
             s.Frame({Bit(CK::MAPZOOMOUT)}, 320, 240, 90000);
             EXPECT_EQ(s.view_->mapZoom, 16256);
         }},
        {"a unit key's short press selects and opens the comm menu on release",
         [](MapScene& s, const Units&) {
             // The UNIT2 key addresses u[1], the second member; a press released at once opens the
             // menu without entering the unit.
             s.Frame({Bit(CK::UNIT2)});
             s.Frame({});
         },
         [](MapScene& s, const Units& u) {
             EXPECT_EQ(s.menu_->open, 1);
             EXPECT_EQ(s.Pool(s.menu_->recipients), (Units{u[1]}));
             EXPECT_EQ(s.menu_->focus, u[1]);
             EXPECT_EQ(PlayerUnit, nullptr);
         }},
        {"a unit key held past 50 ticks enters the unit",
         [](MapScene& s, const Units&) {
             s.Frame({Bit(CK::UNIT3)});
             // 51 ticks of holding passes the 50-tick limit, so the unit is entered, leaveLatch is
             // set and no menu opens.
             s.Frame({Bit(CK::UNIT3)}, 320, 240, 51);
         },
         [](MapScene& s, const Units& u) {
             EXPECT_EQ(PlayerUnit, u[2]);
             EXPECT_EQ(s.view_->leaveLatch, 1);
             EXPECT_EQ(s.menu_->open, 0);
         }},
        {"with the menu open the unit keys carry out its entries: 7 holds",
         [](MapScene& s, const Units&) {
             s.Frame({Bit(CK::UNIT1)});
             s.Frame({});
             // UNIT7 highlights entry 6 while pressed; the queues are drained before the release,
             // so only what the release posts is checked.
             s.Frame({Bit(CK::UNIT7)});
             EXPECT_EQ(s.menu_->highlighted, 6);
             TaskForceScene::DrainQueues();
             s.Frame({});
         },
         [](MapScene& s, const Units& u) {
             EXPECT_EQ(s.menu_->open, 0);
             // The release posts exactly one message of type 353, addressed to the menu's
             // recipient u[0].
             const std::vector<Posted> hold = OfType(TaskForceScene::Take(0), 353);
             ASSERT_EQ(hold.size(), 1u);
             EXPECT_EQ(hold[0].units, (Units{u[0]}));
         }},
        {"the comm menu times out",
         [](MapScene& s, const Units&) {
             s.Frame({Bit(CK::UNIT1)});
             s.Frame({});
             // 601 ticks without input close the menu.
             s.Frame({}, 320, 240, 601);
         },
         [](MapScene& s, const Units&) { EXPECT_EQ(s.menu_->open, 0); }},
        {"the group key forms a group of the highlighted units, and dissolves it",
         [](MapScene& s, const Units& u) {
             HighlightTFUnit(s.view_, u[0], 1, 0);
             HighlightTFUnit(s.view_, u[1], 1, 0);
             // Two units are highlighted by adding, and GROUP raises groupCount to 2; after a
             // release, a second GROUP brings it to 1.
             s.Frame({Bit(CK::GROUP)});
             EXPECT_EQ(s.view_->groupCount, 2);
             s.Frame({});
             s.Frame({Bit(CK::GROUP)});
         },
         [](MapScene& s, const Units&) { EXPECT_EQ(s.view_->groupCount, 1); }},
        {"a group key recalls its group into the highlight",
         [](MapScene& s, const Units& u) {
             s.Form({u[1], u[2]});
             HighlightTFUnit(s.view_, u[0], 0, 0);
             // GROUP1 replaces the highlight of u[0] with the formed group u[1] and u[2].
             s.Frame({Bit(CK::GROUP1)});
         },
         [](MapScene& s, const Units& u) { EXPECT_EQ(s.Pool(s.highlighted_), (Units{u[1], u[2]})); }},
        {"the toggle-mode key enters the highlighted input-driven member",
         [](MapScene& s, const Units& u) {
             HighlightTFUnit(s.view_, u[1], 0, 0);
             s.Frame({Bit(CK::TOGGLEMODE)});
         },
         [](MapScene&, const Units& u) {
             EXPECT_EQ(PlayerUnit, u[1]);
             EXPECT_EQ(LastPlayerUnit, u[1]);
         }},
        {"without a highlight it takes the last input-driven member",
         [](MapScene& s, const Units&) { s.Frame({Bit(CK::TOGGLEMODE)}); },
         [](MapScene&, const Units& u) { EXPECT_EQ(PlayerUnit, u[3]); }},
        {"the close key closes the comm menu",
         [](MapScene& s, const Units&) {
             s.Frame({Bit(CK::UNIT1)});
             s.Frame({});
             // CLOSE closes the menu even when pressed together with ADDRECIPIENT.
             s.Frame({Bit(CK::ADDRECIPIENT), Bit(CK::CLOSE)});
         },
         [](MapScene& s, const Units&) { EXPECT_EQ(s.menu_->open, 0); }},
        {"the pointer beyond each edge takes that edge's shape",
         [](MapScene& s, const Units&) {
             // Past the left edge the shape is 1, past the right 2, past y 479 it is 3 and below y
             // 0 it is 4.
             s.Frame({}, -3, 240);
             EXPECT_EQ(GetMousePtrShape(), 1);
             s.Frame({}, 643, 240);
             EXPECT_EQ(GetMousePtrShape(), 2);
             s.Frame({}, 320, 483);
             EXPECT_EQ(GetMousePtrShape(), 3);
             s.Frame({}, 320, -2);
         },
         [](MapScene&, const Units&) { EXPECT_EQ(GetMousePtrShape(), 4); }},
        {"a zoom drag shows its shape until released, then the pointer returns",
         [](MapScene& s, const Units&) {
             // The zoom drag starts at (100, 100); on release the shape returns to 0 and the
             // pointer goes back to where the drag began.
             s.Frame({Bit(CK::ZOOM)}, 100, 100);
             EXPECT_EQ(ZoomDrag, 1);
             EXPECT_EQ(GetMousePtrShape(), 5);
             s.Frame({Bit(CK::ZOOM)}, 150, 120);
             EXPECT_EQ(GetMousePtrShape(), 5);
             s.Frame({}, 170, 130);
         },
         [](MapScene& s, const Units&) {
             EXPECT_EQ(ZoomDrag, 0);
             EXPECT_EQ(GetMousePtrShape(), 0);
             EXPECT_EQ(s.pointer_.x, 100);
             EXPECT_EQ(s.pointer_.y, 100);
         }},
        {"the archive and the status map hold the other keys",
         [](MapScene& s, const Units&) {
             s.Frame({Bit(CK::TOGGLEARCHIVE)});
             EXPECT_EQ(s.view_->panels[kArchiveMap], 1);
             // With the archive open, TOGGLETFVIEW leaves PanelWord at 3.
             s.Frame({Bit(CK::TOGGLETFVIEW)});
             EXPECT_EQ(PanelWord, 3);
             // TOGGLESTATUS closes the archive as it opens the status map; after a release, CLOSE
             // shuts the status map.
             s.Frame({Bit(CK::TOGGLESTATUS)});
             EXPECT_EQ(s.view_->panels[kArchiveMap], 0);
             EXPECT_EQ(s.view_->panels[kStatusMap], 1);
             s.Frame({});
             s.Frame({Bit(CK::CLOSE)});
         },
         [](MapScene& s, const Units&) { EXPECT_EQ(s.view_->panels[kStatusMap], 0); }},
        {"pages opened over each other replace each other: F12, F11, F12 leaves the status map open",
         [](MapScene& s, const Units&) {
             s.Frame({Bit(CK::TOGGLESTATUS)});
             s.Frame({});
             // Opening the archive over the status map closes it and releases its surface at once.
             s.Frame({Bit(CK::TOGGLEARCHIVE)});
             EXPECT_EQ(s.view_->panels[kStatusMap], 0);
             EXPECT_EQ(s.view_->pageSurface[kStatusMap], nullptr);
             EXPECT_EQ(s.view_->panels[kArchiveMap], 1);
             s.Frame({});
             s.Frame({Bit(CK::TOGGLESTATUS)});
         },
         [](MapScene& s, const Units&) {
             EXPECT_EQ(s.view_->panels[kArchiveMap], 0);
             EXPECT_EQ(s.view_->panels[kStatusMap], 1);
         }},
        {"a page left open holds neither the win countdown nor the notices",
         [](MapScene& s, const Units&) {
             // Forty ticks pass with the page open: the countdown of 30 reaches 0 and wins, the
             // saved notice falls from 100 to 60, and the loaded notice stops at 0 rather than
             // going below it.
             s.Frame({Bit(CK::TOGGLESTATUS)});
             WinCountdown = 30;
             SavedNoticeTicks = 100;
             LoadedNoticeTicks = 25;
             s.Frame({}, 320, 240, 20);
             s.Frame({}, 320, 240, 20);
         },
         [](MapScene& s, const Units&) {
             EXPECT_EQ(s.view_->panels[kStatusMap], 1);
             EXPECT_EQ(MissionWon, 1);
             EXPECT_EQ(SavedNoticeTicks, 60);
             EXPECT_EQ(LoadedNoticeTicks, 0);
         }},
        {"D opens the debug menu; a press on a line switches it and is no click on the map",
         [](MapScene& s, const Units& u) {
             HighlightTFUnit(s.view_, u[0], 0, 0);
             // The key state is set for one frame only, opening the debug menu; the same key,
             // pressed again later, closes it.
             KeyStates[32] = 0x80;
             s.Frame({}, 50, 330);
             KeyStates[32] = 0;
             EXPECT_EQ(MapDebugMenuOpen, 1);
             // The two debug rows are 12 pixels apart here; a press on a row switches its item and
             // leaves the highlight as it was.
             s.Frame({Bit(CK::SELECT)}, 50, 330);  // row 12: the debug overlay
             EXPECT_EQ(DebugOverlay, 1);
             EXPECT_EQ(s.highlighted_->count, 1) << "the highlight stays";
             s.Frame({}, 50, 330);
             s.Frame({Bit(CK::SELECT)}, 50, 318);  // row 13: the way test
             s.Frame({}, 50, 318);
             EXPECT_EQ(WayTestOn, 1);
             // With the way test on, the pointer's button sets its points, not destinations.
             KeyStates[256] = 0x80;
             s.Frame({Bit(CK::SELECT)}, 320, 240);
             KeyStates[256] = 0;
             s.Frame({}, 320, 240);
             EXPECT_EQ(WayTest.count, 1);
             EXPECT_EQ(WayPointerSet, 0);
             EXPECT_EQ(s.highlighted_->count, 1);
             KeyStates[32] = 0x80;
             s.Frame({}, 320, 240);
             KeyStates[32] = 0;
         },
         [](MapScene&, const Units&) {
             EXPECT_EQ(MapDebugMenuOpen, 0);
             EXPECT_EQ(DebugOverlay, 1) << "the overlay stays on with the menu closed";
             EXPECT_EQ(WayTestOn, 1);
             // The overlay and the debug menu are globals the scene's destructor does not reset,
             // so the case resets them here.
             DebugOverlay = 0;
             ResetMapDebugMenu();
         }},
        {"the win countdown reaches 0 and wins the mission",
         [](MapScene& s, const Units&) {
             // After 20 ticks the countdown has 10 left and nothing is won; the next 20 bring it
             // to 0, not below, and win.
             WinCountdown = 30;
             s.Frame({}, 320, 240, 20);
             EXPECT_EQ(MissionWon, 0);
             s.Frame({}, 320, 240, 20);
         },
         [](MapScene&, const Units&) {
             EXPECT_EQ(WinCountdown, 0);
             EXPECT_EQ(MissionWon, 1);
         }},
    };
    // Each case builds its own scene with four members, so no case sees another's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapScene s;
        const Units u = s.Members(4);
        UpdateTFSelection(s.view_);
        c.play(s, u);
        c.check(s, u);
    }
}

TEST(TacticalMap, AClickOnTheGroundSendsTheHighlightedUnitsThere) {
    for (bool shift : {false, true}) {
        // Shift gives message type 350 and no Shift gives 351.
        SCOPED_TRACE(shift ? "with Shift: a move order" : "a sneak order");
        MapScene s;
        kvtest::HandMatrix terrain(8, 8);
        CurrentMatrix = terrain.m;
        // The way construct is made active by the press, and the release clears WayPointerSet once
        // the order has been posted.
        construct* way = CreateConstruct(1, 0);
        WayPointer = way;
        ConstructPool* visibleWas = VisiblePool;
        // An empty visible pool replaces the global for this pass and is put back at the end.
        VisiblePool = CreateConstructPool(8, "visible");
        s.vp_.cameraPos = FixVec{4 * kTile, 3 * kTile, 4 * kTile};
        s.vp_.view = FixMatrix{{32768, 0, 0, 0, 0, 32768, 0, -32768, 0}};
        const Units u = s.Members(2);
        UpdateTFSelection(s.view_);
        HighlightTFUnit(s.view_, u[1], 0, 0);
        // The queues are drained, so the single message taken afterwards is the order.
        TaskForceScene::DrainQueues();
        KeyStates[276] = shift ? 1 : 0;
        s.Frame({Bit(CommandoKey::SELECT)});
        EXPECT_EQ(WayPointerSet, 1);
        EXPECT_TRUE(way->flags & kConActive);
        s.Frame({});
        const std::vector<Posted> posted = TaskForceScene::Take(0);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].type, shift ? 350 : 351);
        EXPECT_EQ(posted[0].units, (Units{u[1]}));
        // With the pointer at the centre and the view straight down, the order point is the
        // camera's x and z.
        EXPECT_EQ(posted[0].point[0], 4 * kTile);
        EXPECT_EQ(posted[0].point[2], 4 * kTile);
        EXPECT_EQ(WayPointerSet, 0);
        KeyStates[276] = 0;
        // The way construct is deactivated before it is freed and the global is nulled.
        DeactivateConstruct(way);
        WayPointer = nullptr;
        FreeConstruct(way);
        DeleteConstructPool(VisiblePool);
        VisiblePool = visibleWas;
    }
}

// The units the main view drew are pickable besides the members: a click on an enemy picks it (no way
// point on the ground behind it) and its release sends the highlighted members to attack it; a unit of a
// clan that is not hostile is picked and nothing is ordered.
TEST(TacticalMap, AClickOnAnEnemySendsTheHighlightedUnitsToAttackIt) {
    for (const int hostility : {kHostile, kNeutral}) {
        SCOPED_TRACE(hostility);
        MapScene s;
        construct* a = s.At(0, 0, 10, 20000);
        // kConBusy is set on both units for this pass and cleared again at the end of it.
        a->flags |= kConBusy;
        construct* enemy = s.Unit(s.ga(), 3 * kTile, 1 * kTile, 10 * kTile);
        std::memset(enemy->orient, 0, sizeof enemy->orient);
        enemy->orient[0] = enemy->orient[4] = enemy->orient[8] = 32768;
        enemy->sphere.radius = 20000;
        enemy->flags |= kConBusy;
        // The pass decides whether the enemy's clan is hostile to the task force's clan.
        SetClanHostility(s.ema(), s.ga(), hostility);
        s.view_->tacticalPool = CreateConstructPool(8, "tactical units");
        AppendToConstructPool(s.view_->tacticalPool, enemy);
        UpdateTFSelection(s.view_);
        HighlightTFUnit(s.view_, a, 0, 0);
        TaskForceScene::DrainQueues();
        // (627, 342) is where a unit at (3, 1, 10) tiles projects, as in the picking test; picking
        // the unit sets no way point.
        s.Frame({Bit(CommandoKey::SELECT)}, 627, 342);
        EXPECT_EQ(WayPointerSet, 0);
        s.Frame({}, 627, 342);
        // Only attack messages (type 358) are counted; the neutral pass must post none.
        const std::vector<Posted> attack = OfType(TaskForceScene::Take(0), 358);
        if (hostility == kHostile) {
            ASSERT_EQ(attack.size(), 1u);
            EXPECT_EQ(attack[0].units, (Units{a}));
            EXPECT_EQ(attack[0].other, enemy);
        } else {
            EXPECT_TRUE(attack.empty());
        }
        enemy->flags &= ~kConBusy;
        a->flags &= ~kConBusy;
    }
}

TEST(TacticalMap, DraggingBecomesABoxOnlyAfterTwentyPixelsAcross) {
    MapScene s;
    construct* a = s.At(0, 0, 10, 20000);
    construct* b = s.At(1, 0, 10, 20000);
    UpdateTFSelection(s.view_);
    const int select = Bit(CommandoKey::SELECT);
    // Vertical movement alone never starts a box.
    s.Frame({select}, 100, 100);
    // A 300-pixel vertical move with no horizontal one starts no box, and the release highlights
    // nothing.
    s.Frame({select}, 100, 400);
    EXPECT_EQ(MapBoxActive, 0);
    s.Frame({}, 100, 400);
    EXPECT_EQ(s.highlighted_->count, 0);
    // Across more than 20 pixels it does, and the release highlights the members inside.
    s.Frame({select}, 300, 200);
    // A 20-pixel move across is not enough; at 450 the drag is 150 pixels across and the box
    // starts.
    s.Frame({select}, 320, 280);
    EXPECT_EQ(MapBoxActive, 0);
    s.Frame({select}, 450, 280);
    EXPECT_EQ(MapBoxActive, 1);
    s.Frame({}, 450, 280);
    EXPECT_EQ(MapBoxActive, 0);
    // The box runs x 300–450 and y 200–280, holding a (320) and b (422).
    EXPECT_EQ(s.Pool(s.highlighted_), (Units{a, b}));
}

TEST(TacticalMap, ACockpitOnlyLevelPutsThePlayerIntoTheUnitOurUnitNames) {
    struct Case {
        const char* name;
        const char* rule;
        int members;
        int want;
    };
    // An index outside the task force is ignored: the level takes the unit it takes without the rule.
    const Case cases[] = {
        {"no rule, one member: the first", "", 1, 0},
        {"no rule, more: the second", "", 3, 1},
        {"the rule's member", "OurUnit 2;", 3, 2},
        {"the first by the rule", "OurUnit 0;", 3, 0},
        {"an index past the task force", "OurUnit 7;", 3, 1},
        {"a negative index", "OurUnit -1;", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapScene s;
        // An empty rule adds no rules at all.
        if (*c.rule) s.Rules(c.rule);
        const Units u = s.Members(c.members);
        UpdateTFSelection(s.view_);
        LevelCockpitOnly = 1;
        // Early in the level only a unit that can drive is entered (the test units never say so).
        FrameCounter = 100;
        s.Frame({});
        EXPECT_EQ(PlayerUnit, nullptr);
        FrameCounter = 600;
        s.Frame({});
        EXPECT_EQ(PlayerUnit, u[size_t(c.want)]);
        EXPECT_EQ(s.view_->leaveLatch, 1);
        LevelCockpitOnly = 0;
    }
}

}  // namespace
}  // namespace hudtest
