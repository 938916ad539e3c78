// The task-force view's creation and deletion over a small tree of its files: the creation values, the
// map texture and its fallback, the textures, bitmaps and icons it holds, and what a missing icon does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Config.h"
#include "host/Fs.h"
#include "hud/Icons.h"
#include "hud/TFView.h"
#include "platform/ScreenVertex.h"
#include "platform/Texture.h"
#include "render/ConstructDraw.h"
#include "support/Fatal.h"
#include "support/InterfaceFiles.h"
#include "support/MemTrack.h"
#include "support/TempDir.h"
#include "game/Startup.h"
#include "world/TickCounter.h"

namespace {

class TFViewFiles : public ::testing::Test {
protected:
    TFViewFiles() {
        // Each root is saved whole, all kRootSize bytes, before it is overwritten, so the
        // destructor can copy it back byte for byte.
        std::memcpy(roots_[0], TEXROOT, kRootSize);
        std::memcpy(roots_[1], BITMAPROOT, kRootSize);
        std::memcpy(roots_[2], ICONROOT, kRootSize);
        std::memcpy(mission_, MissionName, sizeof mission_);
        // The files are written before the roots are pointed at the temporary directory, so the
        // view is loaded only from this small tree.
        EXPECT_TRUE(kvtest::WriteInterfaceFiles(dir_.path()));
        std::snprintf(TEXROOT, kRootSize, "%s/Textures", dir_.path().c_str());
        std::snprintf(BITMAPROOT, kRootSize, "%s/Bitmaps", dir_.path().c_str());
        std::snprintf(ICONROOT, kRootSize, "%s/Icons", dir_.path().c_str());
        // "Isle" has no texture of its own in the written tree, so the view falls back to the test
        // map texture; the second test adds one under this name.
        std::snprintf(MissionName, sizeof MissionName, "Isle");
        widthWas_ = ScreenWidth;
        // The width is fixed for each test and put back in the destructor.
        ScreenWidth = 800;
        // The cache is flushed after the files are written so that the lookups that follow see
        // them; the second and third tests flush again after they change the tree.
        host::FlushDirectoryCache();
    }
    ~TFViewFiles() override {
        // The icons are freed first, while the roots still point at the temporary tree, and only
        // then are the saved roots, mission name and width restored.
        IconsFree();
        std::memcpy(TEXROOT, roots_[0], kRootSize);
        std::memcpy(BITMAPROOT, roots_[1], kRootSize);
        std::memcpy(ICONROOT, roots_[2], kRootSize);
        std::memcpy(MissionName, mission_, sizeof mission_);
        ScreenWidth = widthWas_;
    }

    // fatal_ lets a fatal error reach a test as a kvtest::FatalExit that it can catch, as the
    // missing-icon test does.
    kvtest::FatalCatcher fatal_;
    kvtest::TempDir dir_;

private:
    // The saved TEXROOT, BITMAPROOT and ICONROOT, in that order.
    char roots_[3][kRootSize];
    char mission_[64];
    int32_t widthWas_ = 0;
};

TEST_F(TFViewFiles, CreatedWithItsTexturesBitmapsAndIconsAndFreedWithThem) {
    IconsInit();
    // Counted after IconsInit, so the difference checked below is only what CreateTFView loads.
    const int32_t textures = TexCount;
    // With the frame at 500, aimTick is expected to be one less, 499, which marks that nothing has
    // been aimed yet.
    FrameCounter = 500;
    TFView* view = CreateTFView();
    EXPECT_EQ(view->mapPanelSize, 208);
    EXPECT_EQ(view->tfPanelWidth, 144);
    EXPECT_EQ(view->tfPanelTimer, 200);
    EXPECT_EQ(view->mapZoom, 11520);
    EXPECT_EQ(view->archiveIndex, -1);
    EXPECT_EQ(view->restoreViewKind, -1);
    EXPECT_EQ(view->aimTick, 499u) << "no aim marker before the first aim";
    ASSERT_NE(view->tacticalPool, nullptr);
    // The view publishes its tactical pool as VisibleUnitsPool; DeleteTFView sets it back to null.
    EXPECT_EQ(VisibleUnitsPool, view->tacticalPool) << "the renderer fills the map's units";
    // The look starts level and ahead; the stored aim is the look's forward axis.
    EXPECT_EQ(view->lookYaw, 0);
    EXPECT_EQ(view->lookPitch, 102943);
    // aimDir must hold the same bytes as lookMatrix from element 6 onward.
    EXPECT_EQ(std::memcmp(view->aimDir, &view->lookMatrix[6], sizeof view->aimDir), 0);
    EXPECT_NE(view->crosshair, nullptr);
    EXPECT_NE(view->crosshairComb, nullptr);
    // "Isle" has no map texture of its own.
    EXPECT_STREQ(view->mapTex->name, "specials\\scape_test");
    EXPECT_STREQ(view->panelTex->name, "specials\\panel");
    EXPECT_STREQ(view->camPointerTex->name, "specials\\campointer");
    for (int i = 0; i < kSpecialTextureCount; ++i) {
        ASSERT_NE(SpecialTextures[i], nullptr) << i;
        EXPECT_EQ(std::string(SpecialTextures[i]->name), std::string("specials\\") + SpecialTextureNames[i]);
    }
    EXPECT_STREQ(view->iconsA[0]->name, "00");
    EXPECT_STREQ(view->iconsC[9]->name, "25");
    EXPECT_STREQ(view->iconsD[0]->name, "30");
    EXPECT_STREQ(view->iconsE[5]->name, "45");
    // E's seventh slot and F's first hold the same pointer.
    EXPECT_EQ(view->iconsE[6], view->iconsF[0]);
    EXPECT_STREQ(view->iconsF[1]->name, "51");
    // The three view textures (map, panel and camera pointer) plus one for each special texture.
    EXPECT_EQ(TexCount, textures + 3 + kSpecialTextureCount);

    DeleteTFView(view);
    EXPECT_EQ(VisibleUnitsPool, nullptr);
    EXPECT_EQ(TexCount, textures);
    // Deletion must null every special texture slot, not just free what they point at.
    for (Tex* t : SpecialTextures) EXPECT_EQ(t, nullptr);
}

TEST_F(TFViewFiles, TheMissionsOwnMapTextureIsTakenWhenThereIsOne) {
    IconsInit();
    // The panel's bytes are stored under the mission's name, so a readable texture named "Isle"
    // exists.
    dir_.Write("Textures/specials/Isle", dir_.Read("Textures/specials/panel"));
    host::FlushDirectoryCache();
    kvtest::MemTrack memory(4096);
    TFView* view = CreateTFView();
    EXPECT_STREQ(view->mapTex->name, "specials\\Isle");
    // Exactly one tracked allocation is tagged "tf view" while the view lives, and nothing tracked
    // is left after deletion.
    EXPECT_EQ(memory.Live("tf view"), 1);
    DeleteTFView(view);
    EXPECT_EQ(memory.Live(), 0);
}

TEST_F(TFViewFiles, AMissingIconEndsTheProgram) {
    dir_.Write("Icons/51", "");
    // The icon is written and then removed, so "51" is absent once the cache is flushed.
    std::remove((dir_ / "Icons/51").c_str());
    host::FlushDirectoryCache();
    // IconsInit runs after the flush, so the gap in the icon files is already visible to it.
    IconsInit();
    const int32_t textures = TexCount;
    try {
        CreateTFView();
        // CreateTFView must not return; reaching this line fails the test.
        ADD_FAILURE() << "made";
    } catch (const kvtest::FatalExit& e) {
        EXPECT_STREQ(e.what(), "Error(NamedQZIcon): icon '51' missing");
    }
    // Nothing was made before the icons were found.
    EXPECT_EQ(TexCount, textures);
}

}  // namespace
