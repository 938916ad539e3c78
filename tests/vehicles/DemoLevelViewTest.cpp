// The demo level's main view with its units in it: the satellite camera is attached to the first unit of
// the player's task force (a jeep at the E.M.A. base), as the tactical map does when the level starts, the
// world runs a few ticks, and the snapshot step writes the view as the frame loop draws it. The jeep must
// show in the picture: it differs from the same view with the task force taken out of the world, and it
// matches its reference picture. The same for the G.A. outpost's hover glider and walker, for the mercenary jet of
// the showroom's task force; the same camera on a car of the island's traffic on the road, and on the
// outpost's search light at night with its light on.
#include <cstring>
#include <string>
#include <vector>

#include "DemoLevel.h"
#include "platform/Font.h"
#include "render/ReferencePicture.h"
#include "render/View.h"
#include "render/Viewport.h"
#include "game/Level.h"
#include "render/Sky.h"
#include "render/Snapshot.h"
#include "objects/UnitShare.h"
#include "vehicles/types/SearchLight.h"

namespace kvtest {
namespace {

class DemoLevelView : public DemoLevel {
public:
    DemoLevelView() { width_ = 160, height_ = 120; }
    explicit DemoLevelView(const char* mission) : DemoLevelView() { mission_ = mission; }
    // The level starts with the camera framing the whole task force from far out; this view is the
    // camera's own, close by, as it stands when it is placed.
    void SetUp() override {
        DemoLevel::SetUp();
        LoadFont();  // the units' brackets carry their key labels
        CallItfc(SatCamera, ItfcMethod::ATTACH, 0);
        CallItfc(SatCamera, ItfcMethod::PLACE, 0);
    }
    void TearDown() override {
        FreeFont();
        DemoLevel::TearDown();
    }

    // The camera is attached to the unit; the world runs so that it settles on it.
    static void Attach(construct* unit) {
        ASSERT_NE(SatCamera, nullptr);
        CallItfc(SatCamera, ItfcMethod::ATTACH, reinterpret_cast<uintptr_t>(unit));
        for (int i = 0; i < 4; ++i) {
            WorldTick(1, 1);
            UpdateViewPortCamera(MainViewPort, 1);
        }
    }

    // The main view through the frame loop's snapshot step, read back from the file it wrote.
    std::vector<uint32_t> Snapshot() const {
        const int number = TakeSnapshot([] { RenderAllViews(); });
        char name[64];
        std::snprintf(name, sizeof name, "Snapshots/sd%08d.bmp", number);
        int w = 0, h = 0;
        std::vector<uint32_t> rgb;
        EXPECT_TRUE(ReadBmp24(DemoTree() + "/" + name, &w, &h, &rgb)) << name;
        EXPECT_EQ(w, width_);
        EXPECT_EQ(h, height_);
        return rgb;
    }

    // The unit of that type in the action unit, the camera attached to it: the view matches its reference
    // picture, and the same view without the unit differs from it (the unit covers some hundreds of pixels).
    void ExpectUnitShowsInView(const char* au, const char* type, const char* reference) {
        construct* unit = nullptr;
        for (construct* c : UnitsOf(au))
            if (std::string(reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME))) == type) unit = c;
        ASSERT_NE(unit, nullptr) << type;
        Attach(unit);
        const std::vector<uint32_t> with = Snapshot();
        ASSERT_EQ(with.size(), 160u * 120u);
        CompareWithReference(reference, 160, 120, with);

        CallItfc(SatCamera, ItfcMethod::ATTACH, 0);
        CallItfc(unit, ItfcMethod::UNPLACE, reinterpret_cast<uintptr_t>(unit->pos));
        FlushQZEvents();
        const std::vector<uint32_t> without = Snapshot();
        ASSERT_EQ(without.size(), with.size());
        int changed = 0;
        for (size_t i = 0; i < with.size(); ++i) changed += with[i] != without[i];
        EXPECT_GT(changed, 200);
    }
};

TEST_F(DemoLevelView, TheTaskForceShowsInTheMainViewSnapshot) {
    const std::vector<construct*> jeeps = UnitsOf("EMA_TaskForce");
    ASSERT_EQ(jeeps.size(), 2u);
    Attach(jeeps[0]);
    const std::vector<uint32_t> with = Snapshot();
    ASSERT_EQ(with.size(), 160u * 120u);
    CompareWithReference("demo_level_task_force", 160, 120, with);

    // The same view without the jeeps: the camera stays where it is (it keeps no target).
    CallItfc(SatCamera, ItfcMethod::ATTACH, 0);
    for (construct* c : jeeps) CallItfc(c, ItfcMethod::UNPLACE, reinterpret_cast<uintptr_t>(c->pos));
    FlushQZEvents();
    const std::vector<uint32_t> without = Snapshot();
    ASSERT_EQ(without.size(), with.size());
    int changed = 0;
    for (size_t i = 0; i < with.size(); ++i) changed += with[i] != without[i];
    // The jeep, seen from the camera's distance, covers some hundreds of pixels of the view.
    EXPECT_GT(changed, 200);
}

// The G.A. outpost's hover glider, the camera attached to it as to the jeep: it floats on its cushion
// beside the outpost's jeeps, and it shows in the view.
TEST_F(DemoLevelView, TheGliderShowsInTheMainViewSnapshot) {
    ExpectUnitShowsInView("GA_Outpost", "GAViper", "demo_level_glider");
}

class ShowroomView : public DemoLevelView {
public:
    ShowroomView() : DemoLevelView("Showroom") {}
};

// The mercenary jet standing with the showroom's aircraft: it shows in the view the camera takes of it,
// and matches its reference picture.
TEST_F(ShowroomView, TheMercenaryJetShowsInTheMainViewSnapshot) {
    ExpectUnitShowsInView("Showroom_EMA_Air", "MERCHarrier", "showroom_merc_harrier");
}

// The first car on its lane on the road from the camp toward the ford, driving.
TEST_F(DemoLevelView, ACarOnTheRoad) {
    const std::vector<construct*> cars = UnitsOf("Island_Traffic");
    ASSERT_EQ(cars.size(), 2u);
    Attach(cars[0]);
    CompareWithReference("demo_level_car_on_the_road", 160, 120, Snapshot());
}

// At night, with the G.A. clan's search light flag set, the outpost's search light switches its light on
// (it looks every 512 ticks). Then ordered to look at a point on the ground three quarters of a tile south
// of it (the order comes once the light is on: the mission's hold order, taken in the first ticks, points
// it at its own place), it swings its barrel there and its beam meets the ground at that point. The camera
// on it at night: the beam's light brightens the ground around the spot and the light's body.
TEST_F(DemoLevelView, TheLitSearchLightAtNight) {
    construct* light = nullptr;
    for (construct* c : UnitsOf("GA_OutpostGuns"))
        if (std::strcmp(reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME)), "SearchLight") == 0) light = c;
    ASSERT_NE(light, nullptr);
    // The night of the mission's day, its timed events (the deadline's among them) passed over.
    TimedEventCursor = DayEventCount[kTimedEvents];
    SetGameTime(0, 23, 0, 0);
    NamedClan("GA")->searchLight = 1;
    for (int t = 0; t < 520; ++t) WorldTick(1, 1);
    EXPECT_EQ(static_cast<SearchLightBlock*>(light->itfcData)->lighting.on, 1);
    const UnitShare* rec = GetUnitShare(light);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->beamLit, 0) << "the light, level and facing west over the outpost, lights something";
    const int32_t spot[3] = {light->pos[0], 0, light->pos[2] + 3 * 65536 / 4};
    SetUnitAimPoint(light, spot, 0);
    for (int t = 0; t < 60; ++t) WorldTick(1, 1);
    EXPECT_EQ(rec->beamLit, 1) << "the beam meets no ground";
    EXPECT_NEAR(rec->beamPoint[0], spot[0], 20000);
    EXPECT_NEAR(rec->beamPoint[2], spot[2], 20000);
    Attach(light);
    CompareWithReference("demo_level_search_light_at_night", 160, 120, Snapshot());
}

// The walker at the G.A. outpost, the camera attached to it: it stands on its two legs in the view, and
// the view without it differs.
TEST_F(DemoLevelView, TheOutpostsWalkerShowsInTheMainViewSnapshot) {
    ExpectUnitShowsInView("GA_Outpost", "GAMech", "demo_level_walker");
}

}  // namespace
}  // namespace kvtest
