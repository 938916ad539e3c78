// Lights, the terrain cell routines, the sky routines and the special routines, drawn into a small
// software device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/Gfx.h"
#include "platform/Bitmap.h"
#include "platform/Dxgl.h"
#include "ai/Clan.h"
#include "objects/UnitShare.h"
#include "render/CellRoutines.h"
#include "render/Light.h"
#include "render/RenderTables.h"
#include "render/ScapeBoard.h"
#include "render/Sky.h"
#include "render/SkyRoutines.h"
#include "render/SpecialRoutines.h"
#include "render/Terrain.h"
#include "support/MemTrack.h"
#include "hud/TFView.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Level.h"
#include "world/TickCounter.h"
#include "support/TextDevice.h"

namespace {

// A small device with the game's resting states: no culling, additive blend factors.
struct Dev : kvtest::TextDevice {
    // Member initialisers run before the constructor body, so this captures the global
    // ScreenHeightF before the body overwrites it. The destructor restores it, so later tests see
    // the value they started with.
    float savedHeight = ScreenHeightF;
    ~Dev() { ScreenHeightF = savedHeight; }
    // ScreenHeightF is set to the target height because the routines use it for their bottom-up
    // screen. Culling is off so triangles of either winding reach the target, and One/One blending
    // makes overlapping draws add.
    Dev(int w, int h) : TextDevice(w, h) {
        ScreenHeightF = static_cast<float>(h);
        host::SetRenderState(device(), host::RenderState::CullMode, host::GfxCullNone);
        host::SetRenderState(device(), host::RenderState::SrcBlend, static_cast<uint32_t>(host::BlendFactor::One));
        host::SetRenderState(device(), host::RenderState::DestBlend, static_cast<uint32_t>(host::BlendFactor::One));
    }
};

// ---- Lights ------------------------------------------------------------------------------------------

struct ActiveListGuard {
    // This repeatedly removes slot 0 until the count is zero. It runs even when an expectation
    // fails, so no test leaves entries in the global list for the next one.
    ~ActiveListGuard() {
        while (ActiveLightCount) RemoveActiveLight(ActiveLights[0]);
    }
};

// The list holds 200 lights, and the 201st add is refused outright. The count stays at 200, the
// light's kind is untouched and IsActiveLight reports 0.
TEST(Lights, ActiveListKeepsTwoHundredAndFillsGapsFromTheEnd) {
    ActiveListGuard guard;
    PointLight* lights[201];
    for (auto& l : lights) l = CreatePointLight();
    for (int i = 0; i < 200; ++i) AddActiveLight(lights[i], 1);
    EXPECT_EQ(ActiveLightCount, 200);
    // The kind gets a recognisable value so the test can see whether the refused add changed it.
    lights[200]->kind = 7;
    AddActiveLight(lights[200], 1);
    EXPECT_EQ(ActiveLightCount, 200);
    EXPECT_EQ(lights[200]->kind, 7);
    EXPECT_EQ(IsActiveLight(lights[200]), 0);
    // Removing the first moves the last into its place.
    RemoveActiveLight(lights[0]);
    // Slot 0 is refilled from the end: lights[199] was last of the 200 and moves into the gap.
    EXPECT_EQ(ActiveLights[0], lights[199]);
    EXPECT_EQ(ActiveLightCount, 199);
    RemoveActiveLight(lights[0]);  // absent: nothing happens
    EXPECT_EQ(ActiveLightCount, 199);
    // Freeing an active light takes it out of the list; an inactive one is only freed.
    FreePointLight(lights[5]);
    EXPECT_EQ(ActiveLightCount, 198);
    // lights[0] was already removed, so freeing it, and freeing a null pointer, leaves the count
    // at 198.
    FreePointLight(lights[0]);
    FreePointLight(nullptr);
    EXPECT_EQ(ActiveLightCount, 198);
    // This frees the remaining 197 active lights plus lights[200], which was never active, so the
    // list ends empty.
    for (int i = 1; i < 201; ++i)
        if (i != 5) FreePointLight(lights[i]);
    EXPECT_EQ(ActiveLightCount, 0);
}

TEST(Lights, DefaultsAndCopies) {
    // A new point light starts with rangeShift 8, objPos[1] 15000 and colour[0] 256.
    PointLight* l = CreatePointLight();
    EXPECT_EQ(l->rangeShift, 8);
    EXPECT_EQ(l->objPos[1], 15000);
    EXPECT_EQ(l->colour[0], 256);
    // The address of the local pointer serves only as a distinct non-null value. It is compared,
    // never dereferenced.
    Plt* palette = reinterpret_cast<Plt*>(&l);  // any non-null pointer: the copy shares it
    l->palette = palette;
    l->pos[2] = 77;
    PointLight* c = CopyPointLight(l);
    EXPECT_EQ(c->palette, palette);
    EXPECT_EQ(c->pos[2], 77);
    FreePointLight(c);
    FreePointLight(l);
    const int32_t dir[3] = {0, 32768, 0}, col[3] = {1, 2, 3};
    // The three arguments become the sun's colour, and SetDirLight then replaces both its
    // direction and its colour.
    DirLight* sun = CreateDirLight(9, 8, 7);
    EXPECT_EQ(sun->colour[2], 7);
    SetDirLight(sun, dir, col);
    EXPECT_EQ(sun->dir[1], 32768);
    EXPECT_EQ(sun->colour[1], 2);
    FreeDirLight(sun);
}

// ---- Terrain cell routines -----------------------------------------------------------------------

struct Corner {
    // Corner ties a board vertex to a ref that points at it. A copied or moved Corner would leave
    // its ref pointing at the old vertex, so each one is built in place.
    BoardVertex v{};
    TerrainCornerRef ref{};
    // The mirror position and mirror colour repeat the screen values, so mirrored drawing sees the
    // same quad. flags 8 is the value the case table treats as marked, 0 as unmarked and 4 as a
    // morphed corner that counts as land under water.
    Corner(float x, float y, float z, int16_t height, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t flags = 8) {
        v.height = height;
        v.flags = flags;
        v.screen = {x, y, z};
        v.mirror = {x, y, z};
        v.colour[0] = v.mirrorColour[0] = r;
        v.colour[1] = v.mirrorColour[1] = g;
        v.colour[2] = v.mirrorColour[2] = b;
        ref.vertex = &v;
        ref.z = 1000;
    }
};

// These are floats because the global DrawCallCount and TriangleCount counters they copy are
// compared as floats.
struct Counts {
    float calls, triangles;
};

// Both global counters are zeroed before the call, so the returned counts belong to this routine
// alone. A missing fourth corner is passed as a null ref.
Counts Draw(CellRoutine r, Corner& a, Corner& b, Corner& c, Corner* d) {
    DrawCallCount = 0;
    TriangleCount = 0;
    r(&a.ref, &b.ref, &c.ref, d ? &d->ref : nullptr);
    return {DrawCallCount, TriangleCount};
}

TEST(CellRoutines, TrianglesAreKeptByDepthWaterMarkAndWinding) {
    Dev dev(64, 64);
    // With the water level at 10, corners of height 5 are under water and corners of height 20 are
    // above it. The level is global, so it goes back to 0 at the end.
    CellWaterLevel = 10;
    // A quad whose (a, b, c) winds with cross >= 0 on the bottom-up screen: a (10, 10), b (50, 10), c (50, 50).
    struct Case {
        const char* name;
        CellRoutine routine;
        int16_t height;   // of every corner
        uint8_t flags;    // of every corner
        float dz;         // screen z of d
        bool withD;
        float triangles;  // expected
        int vertices;     // vertex count of the draw (0 none)
    } cases[] = {
        {"land quad", DrawLandCell, 20, 8, 0.5f, true, 2, 4},
        {"land: fourth corner behind the eye", DrawLandCell, 20, 8, -1.0f, true, 1, 3},
        {"land: null fourth corner", DrawLandCell, 20, 8, 0.5f, false, 1, 3},
        {"land: all under water", DrawLandCell, 5, 8, 0.5f, true, 0, 0},
        {"land: under water but morphed counts as land", DrawLandCell, 5, 4, 0.5f, true, 2, 4},
        {"marked land: unmarked", DrawMarkedLandCell, 20, 0, 0.5f, true, 0, 0},
        {"marked land: single triangle as a list", DrawMarkedLandCell, 20, 8, 0.5f, false, 1, 3},
        {"marked: under water and marked", DrawMarkedCell, 5, 8, 0.5f, true, 0, 0},  // opposite winding
        {"mirrored: opposite winding", DrawLandCellMirrored, 20, 8, 0.5f, true, 0, 0},
        {"nothing", DrawCellNothing, 20, 8, 0.5f, true, 0, 0},
    };
    // The corners are rebuilt for each case because height, flags and d's depth change from row to
    // row.
    for (const Case& c : cases) {
        Corner a(10, 10, 0.5f, c.height, 0, 0, 0, c.flags), b(50, 10, 0.5f, c.height, 0, 0, 0, c.flags),
            cc(50, 50, 0.5f, c.height, 0, 0, 0, c.flags), d(10, 50, c.dz, c.height, 0, 0, 0, c.flags);
        // This is cleared so a vertex count left by an earlier case cannot satisfy this case's
        // check.
        LastVertexCount = 0;
        Counts n = Draw(c.routine, a, b, cc, c.withD ? &d : nullptr);
        EXPECT_EQ(n.triangles, c.triangles) << c.name;
        // When no vertices are expected, the check is that no draw call was made at all.
        if (c.vertices) EXPECT_EQ(LastVertexCount, c.vertices) << c.name;
        else EXPECT_EQ(n.calls, 0) << c.name;
    }
    // With the corners mirrored on the screen the marked and mirrored routines draw what land rejects.
    Corner a(10, 10, 0.5f, 5), b(10, 50, 0.5f, 5), c(50, 50, 0.5f, 5), d(50, 10, 0.5f, 5);
    EXPECT_EQ(Draw(DrawMarkedCell, a, b, c, &d).triangles, 2);
    EXPECT_EQ(Draw(DrawLandCell, a, b, c, &d).triangles, 0);
    CellWaterLevel = 0;
}

TEST(CellRoutines, OnlyTheSecondTriangleIsDrawnAsDAC) {
    Dev dev(64, 64);
    CellWaterLevel = 10;
    // (a, b, c) all under water, d above: the first triangle fails the water test, the second passes.
    Corner a(10, 10, 0.5f, 5), b(50, 10, 0.5f, 5), c(50, 50, 0.5f, 5), d(10, 50, 0.5f, 20);
    Counts n = Draw(DrawLandCell, a, b, c, &d);
    EXPECT_EQ(n.triangles, 1);
    EXPECT_EQ(LastVertexCount, 3);
    CellWaterLevel = 0;
}

TEST(CellRoutines, OutlineWeightsTheThirdCornerTwice) {
    Dev dev(64, 64);
    // Only c has red. The first outline vertex gets (0 + 0 + 2·255) / 4 = 127.5, truncated to 0x7F
    // with full alpha, which is 0xFF7F0000.
    Corner a(10, 10, 0.5f, 0, 0), b(50, 10, 0.5f, 0, 0), c(50, 50, 0.5f, 0, 255);
    Draw(DrawCellOutline, a, b, c, nullptr);
    EXPECT_EQ(LastPrimitiveType, kPrimLineStrip);
    EXPECT_EQ(ScratchVertices[0].diffuse, 0xFF7F0000u);
    EXPECT_EQ(ScratchVertices[3].x, ScratchVertices[0].x);  // closed: a, b, c, a
}

TEST(CellRoutines, LandCellDrawsPerCornerColoursIntoTheTarget) {
    Dev dev(64, 64);
    Corner a(8, 8, 0.5f, 20, 255, 0, 0), b(56, 8, 0.5f, 20, 255, 0, 0), c(56, 56, 0.5f, 20, 255, 0, 0),
        d(8, 56, 0.5f, 20, 255, 0, 0);
    // FogSpecular is a global the routine reads. It is set here so the pixel check does not depend
    // on what an earlier test left in it.
    FogSpecular = 0xFF000000u;
    Draw(DrawLandCell, a, b, c, &d);
    host::FinishDrawing(dev.device());
    // FinishDrawing must come before any read. Pixel (32, 32) lies inside the red quad spanning 8
    // to 56; (2, 2) lies outside it and stays black.
    EXPECT_EQ(host::ReadPixelArgb(dev.target(), 32, 32) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(host::ReadPixelArgb(dev.target(), 2, 2) & 0xFFFFFF, 0u);
}

// ---- Sky routines ------------------------------------------------------------------------------

TEST(SkyRoutines, FlatOutlineAndShadedQuads) {
    Dev dev(64, 64);
    // The fourth field is red, the fifth green and the sixth blue, with one channel lit per
    // corner. Averaged over four corners this gives 40/4 = 10, 80/4 = 20 and 120/4 = 30, which is
    // 0x0A141E.
    SkyVertex v[4] = {{0, 0, 0.5f, 40, 0, 0, 0, 0},
                      {64, 0, 0.5f, 0, 80, 0, 0, 0},
                      {64, 64, 0.5f, 0, 0, 120, 0, 0},
                      {0, 64, 0.5f, 0, 0, 0, 0, 0}};
    SkyVertex* c[4] = {&v[0], &v[1], &v[2], &v[3]};
    DrawSkyQuadFlat(c);
    EXPECT_EQ(LastVertexCount, 4);
    EXPECT_EQ(LastPrimitiveType, kPrimTriangleStrip);
    host::FinishDrawing(dev.device());
    EXPECT_EQ(host::ReadPixelArgb(dev.target(), 10, 50) & 0xFFFFFF, 0x0A141Eu);  // one average colour
    // The two pixels sit in the strip's two different triangles, and both show the same colour.
    EXPECT_EQ(host::ReadPixelArgb(dev.target(), 50, 10) & 0xFFFFFF, 0x0A141Eu);
    DrawSkyQuadOutline(c);
    // Five points close the outline by repeating the first corner.
    EXPECT_EQ(LastVertexCount, 5);
    EXPECT_EQ(LastPrimitiveType, kPrimLineStrip);
    // The depth state is read beforehand so the test can show the shaded quad leaves it as it
    // found it.
    uint32_t z = host::GetRenderState(dev.device(), host::RenderState::ZEnable);
    DrawSkyQuadShaded(c);
    EXPECT_EQ(host::GetRenderState(dev.device(), host::RenderState::ZEnable), z);
}

TEST(SkyRoutines, TexturedQuadLeavesTheRestingStates) {
    Dev dev(64, 64);
    SkyCorner k[4] = {{0, 0, 0.5f, 255, 255, 255, 255},
                      {64, 0, 0.5f, 255, 255, 255, 255},
                      {64, 64, 0.5f, 255, 255, 255, 255},
                      {0, 64, 0.5f, 255, 255, 255, 255}};
    SkyCorner* c[4] = {&k[0], &k[1], &k[2], &k[3]};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // A layer with no texture is used. After drawing, blending is off, the colour op is back to
    // SelectArg1 and stage 0 has no texture bound.
    SkyLayer layer{nullptr};
    DrawSkyTextureQuad(&layer, c, uv);
    EXPECT_EQ(LastPrimitiveType, kPrimTriangleFan);
    EXPECT_EQ(host::GetRenderState(dev.device(), host::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(host::GetTextureStageState(dev.device(), 0, host::StageState::ColorOp),
              static_cast<uint32_t>(host::TextureOp::SelectArg1));
    EXPECT_EQ(host::GetTexture(dev.device(), 0), nullptr);
}

// ---- Special routines ----------------------------------------------------------------------------

TEST(SpecialRoutines, DiscStarAndBrackets) {
    Dev dev(64, 64);
    const float centre[3] = {32, 32, 0.5f};
    const uint8_t rgb[3] = {1, 2, 3};
    DrawFilledDisc(centre, 0, rgb);  // radius 0: still its 14 coincident rim points
    EXPECT_EQ(LastVertexCount, 14);
    EXPECT_EQ(LastPrimitiveType, kPrimTriangleFan);
    struct {
        int brightness, points;
    } stars[] = {{32, 1}, {33, 5}, {255, 1 + 4 * 7}, {0, 1}};
    for (auto s : stars) {
        DrawStarPoint(centre, s.brightness);
        EXPECT_EQ(LastVertexCount, s.points) << s.brightness;
    }
    EXPECT_EQ(ScratchVertices[0].diffuse >> 24, 0u);  // the star's centre has no alpha byte
    // Each special routine leaves alpha blending off after drawing.
    EXPECT_EQ(host::GetRenderState(dev.device(), host::RenderState::AlphaBlendEnable), 0u);
    DrawUnitBrackets(nullptr, 32, 32, 7);  // half size below 8: ticks of length 0
    // Sixteen points form eight separate lines in the line list.
    EXPECT_EQ(LastVertexCount, 16);
    EXPECT_EQ(LastPrimitiveType, kPrimLineList);
    EXPECT_EQ(ScratchVertices[8].y, ScratchVertices[9].y);
    // A null unit gets this bracket colour.
    EXPECT_EQ(ScratchVertices[0].diffuse, 0xFF00D880u);
}

// The brackets of a unit of the player's clan carry its group key, its threat count and "stealth mode"
// (steady with both stealth bytes set, blinking with one); other clans' units get the lines alone. Each
// drawn character is one draw call.
UnitShare BracketRecord;
// The stub answers only GETUNIT, with the test's record. Through it, DrawUnitBrackets reads the
// threat count and the two stealth bytes the cases fill in.
uintptr_t BracketUnit_itfc(construct*, ItfcMethod method, uintptr_t) {
    return method == ItfcMethod::GETUNIT ? reinterpret_cast<uintptr_t>(&BracketRecord) : 0;
}

TEST(SpecialRoutines, BracketsOfTheOwnClanCarryTheirLabels) {
    Dev dev(64, 64);
    Clan own{}, other{};
    // PlayerClan, FrameCounter and PlayerTFView are saved here and restored at the end, so other
    // tests see them unchanged.
    Clan* savedPlayer = PlayerClan;
    const uint32_t savedTick = FrameCounter;
    PlayerClan = &own;
    construct unit{};
    unit.itfc = BracketUnit_itfc;
    // The unit is a member of the task force; the side's other units carry no key.
    TFView view{};
    view.members = CreateConstructPool(4, "bracket members");
    TFView* savedView = PlayerTFView;
    PlayerTFView = &view;
    struct Case {
        const char* name;
        Clan* clan;
        uint8_t group;
        int32_t threats;
        uint8_t engaged, wanted;
        uint32_t tick;
        int glyphs;  // characters drawn besides the bracket lines
    } cases[] = {
        {"another clan", &other, 0, 3, 1, 1, 0, 0},
        {"group key only", &own, 0, 0, 0, 0, 0, 1},
        {"group 14 is T", &own, 14, 0, 0, 0, 0, 1},
        {"groups 15 to 30 have an empty key", &own, 20, 0, 0, 0, 0, 0},
        {"past 30 no key", &own, 31, 0, 0, 0, 0, 0},
        {"threat count", &own, 2, 12, 0, 0, 0, 1 + 2},
        {"stealth engaged and wanted", &own, 2, 0, 1, 1, 16, 1 + 12},
        {"one stealth byte, blink off", &own, 2, 0, 1, 0, 16, 1},
        {"one stealth byte, blink on", &own, 2, 0, 0, 1, 32, 1 + 12},
        {"no member: no key", &own, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the count to zero empties the pool without freeing it. The unit is then appended
        // in every case except the one testing a unit outside the task force.
        view.members->count = 0;
        if (std::string(c.name) != "no member: no key") AppendToConstructPool(view.members, &unit);
        unit.clan = c.clan;
        unit.bytes2[0] = c.group;
        // The record is reset each time so threat and stealth values from the previous case cannot
        // carry over.
        BracketRecord = UnitShare{};
        BracketRecord.threatCount = c.threats;
        BracketRecord.stateFlag = c.engaged;
        BracketRecord.driveMode = c.wanted;
        FrameCounter = c.tick;
        DrawCallCount = 0.0f;
        DrawUnitBrackets(&unit, 32, 32, 16);
        // The one call beyond the glyphs is the bracket lines themselves. For example, "threat
        // count" with group 2 and 12 threats gives 1 + 1 + 2 = 4 calls.
        EXPECT_EQ(int(DrawCallCount), 1 + c.glyphs);
    }
    // The threat count is drawn in its own colour.
    unit.clan = &own;
    // The last case left the pool empty, so no key is drawn here. The colour left behind is
    // therefore the threat count's.
    BracketRecord = UnitShare{};
    BracketRecord.threatCount = 2;
    DrawUnitBrackets(&unit, 32, 32, 16);
    EXPECT_EQ(CurrentColour, 0x00FF8080u);
    PlayerClan = savedPlayer;
    FrameCounter = savedTick;
    PlayerTFView = savedView;
    view.members->count = 0;
    DeleteConstructPool(view.members);
}

TEST(SpecialRoutines, FilledRectBlendsOnlyWhenTranslucent) {
    Dev dev(64, 64);
    const uint8_t opaque[4] = {255, 0, 0, 255}, half[4] = {0, 255, 0, 128};
    // Screen y runs bottom-up, so a rectangle covering y 0 to 32 lights rows 32 to 63 of the
    // target. Row 50 turns red while row 10 stays black.
    DrawFilledRect(opaque, 0, 0, 32, 32);
    host::FinishDrawing(dev.device());
    EXPECT_EQ(host::ReadPixelArgb(dev.target(), 10, 50) & 0xFFFFFF, 0xFF0000u);  // bottom-up
    EXPECT_EQ(host::ReadPixelArgb(dev.target(), 10, 10) & 0xFFFFFF, 0u);
    // Alpha from the diffuse colour, as the front end's transitions draw it.
    host::SetTextureStageState(dev.device(), 0, host::StageState::AlphaOp, static_cast<uint32_t>(host::TextureOp::SelectArg1));
    host::SetTextureStageState(dev.device(), 0, host::StageState::AlphaArg1, host::GfxTaDiffuse);
    DrawFilledRect(half, 0, 0, 32, 32);
    host::FinishDrawing(dev.device());
    uint32_t p = host::ReadPixelArgb(dev.target(), 10, 50);
    // Red and green both above 100 show the half-alpha green was blended over the red instead of
    // replacing it.
    EXPECT_GT((p >> 8) & 0xFF, 100u);
    EXPECT_GT((p >> 16) & 0xFF, 100u);
    EXPECT_EQ(host::GetRenderState(dev.device(), host::RenderState::AlphaBlendEnable), 0u);
}

TEST(SpecialRoutines, BlitOutsideOrTouchingTheClipRectangleIsSkipped) {
    Dev dev(64, 64);
    // An 8×8 surface filled with green serves as the bitmap.
    host::GfxSurface* s = host::CreateSurface(8, 8, host::PixelFormat::XRGB8888, host::SurfaceKind::OffscreenPlain, false);
    host::ColourFill(s, nullptr, 0xFF00FF00u);
    Bitmap bm{8, 8, s};
    ClipRect = {0, 64, 0, 64};
    struct {
        int x, y;
        bool drawn;
    } cases[] = {{64, 10, false}, {-8, 10, false}, {10, -8, false}, {10, 64, false}, {10, 10, true}, {-4, 10, true}};
    for (auto c : cases) {
        // The target is cleared before each blit so the scan sees only that blit's pixels.
        dev.Clear();
        BlitClipped(&bm, c.x, c.y);
        bool any = false;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) any = any || dev.Lit(x, y);
        EXPECT_EQ(any, c.drawn) << c.x << "," << c.y;
    }
    // Cut at the left edge: the visible part starts at column 0.
    dev.Clear();
    BlitClipped(&bm, -4, 10);
    // Bitmap rows 10 to 17 land on target rows 53 down to 46 (64 − 18). Columns 0 to 3 hold the
    // bitmap's right half, and column 4 is empty.
    EXPECT_TRUE(dev.Lit(0, 64 - 18));
    EXPECT_TRUE(dev.Lit(3, 64 - 18));
    EXPECT_FALSE(dev.Lit(4, 64 - 18));
    host::DeleteSurface(s);
}

}  // namespace
