// Immediate drawing routines. Each fills the vertex scratch from the template vertex, sets the device
// states it needs, draws once and puts the states back.
#include "render/Immediate.h"

#include <cstring>

#include "core/FixMath.h"
#include "platform/Texture.h"
#include "render/ObjectPoly.h"
#include "render/PolyClip.h"
#include "render/Render_local.h"
#include "render/View.h"
#include "world/Geom.h"

using namespace render_local;
using host::BlendFactor;
using host::RenderState;
using host::StageState;
using host::TextureOp;

namespace {

// Put never returns a count above this, so the count handed to EmitPrimitive stays below
// kScratchVertexCount.
constexpr int kVertexCap = kScratchVertexCount - 1;
// FillPolygon writes corners 0 to vertexCount-1 here for DrawFanSplit, so a face's vertexCount
// must not exceed 256.
ScreenVertex PolyVertices[256];

// Alpha from c[3] goes into bits 24-31 above Rgb of the first three bytes; an alpha of 0x80 gives
// a half-opaque colour under StandardBlend.
inline uint32_t Argb(const uint8_t c[4]) { return uint32_t(c[3]) << 24 | Rgb(c[0], c[1], c[2]); }

// Translucent blending: the result is source times its alpha plus destination times one minus that
// alpha.
void StandardBlend() {
    SetRS(RenderState::SrcBlend, Blend(BlendFactor::SrcAlpha));
    SetRS(RenderState::DestBlend, Blend(BlendFactor::InvSrcAlpha));
}
// Blending goes off and both factors return to One. A routine that later enables blending without
// setting factors, such as EmitSegmentPolygon, DrawSprite modes 0 and 4 or DrawFaceBlended mode 0,
// therefore adds source to destination.
void BlendReset() {
    SetRS(RenderState::AlphaBlendEnable, 0);
    SetRS(RenderState::SrcBlend, Blend(BlendFactor::One));
    SetRS(RenderState::DestBlend, Blend(BlendFactor::One));
}
// Returns the previous z-write setting so the caller can write it back with SetRS(ZWriteEnable,
// was) after drawing.
uint32_t ZWriteOff() {
    uint32_t was = GetRS(RenderState::ZWriteEnable);
    SetRS(RenderState::ZWriteEnable, 0);
    return was;
}
// Stage 0 takes its alpha from the vertex diffuse colour, so the alpha packed by Argb is what
// StandardBlend weighs.
void DiffuseAlpha() {
    SetTSS(0, StageState::AlphaOp, Op(TextureOp::SelectArg1));
    SetTSS(0, StageState::AlphaArg1, host::GfxTaDiffuse);
}

// Appends a vertex to the scratch; past the cap it lands in the last slot and is not counted.
int Put(int n, float x, float y, float z, uint32_t colour) {
    // y is flipped because callers count y from the bottom; rhw is 1 and both texture coordinate
    // pairs are zero.
    CurrentVertex = {x, ScreenHeightF - y, z, 1.0f, colour, FogSpecular, 0.0f, 0.0f, 0.0f, 0.0f};
    ScratchVertices[n < kVertexCap ? n : kScratchVertexCount - 1] = CurrentVertex;
    return n < kVertexCap ? n + 1 : n;
}

// Rim point at a 16.16 angle around the centre: x + sin a r, y + cos a r.
void RimPoint(const float centre[3], int32_t radius, int32_t angle, float* x, float* y) {
    // The 64-bit product keeps sine times radius from overflowing before the >>16. With s at
    // 0x10000 and radius 40 the offset is 40 pixels, and angle 0 puts the point at (x, y + r).
    int32_t s, c;
    FixSinCos(angle, &s, &c);
    *x = centre[0] + static_cast<float>((int64_t(s) * radius) >> 16);
    *y = centre[1] + static_cast<float>((int64_t(c) * radius) >> 16);
}

// 1 when a corner lies before the near plane; -1 when the polygon has no usable corners.
int PolygonState(const GeomFace* f) {
    // A null face or a face without corners gives -1, and every caller then draws nothing.
    if (!f || f->vertexCount < 1) return -1;
    const FaceVertex* v = FaceVerts(f);
    int clip = 0;
    for (int k = 0; k < f->vertexCount; ++k) {
        // The scan does not stop at the first near corner, so a later corner without a point still
        // yields -1.
        if (!v[k].point) return -1;
        // A single corner with view[2] below NearPlane is enough to send the whole face to the
        // clipper.
        if (v[k].point->view[2] < NearPlane) clip = 1;
    }
    return clip;
}

// Fills the polygon's fan: corner colour (or the flat one), texture coordinates and rhw as asked.
int FillPolygon(const GeomFace* f, bool cornerColour, uint32_t flat, bool textured, bool cornerRhw) {
    // Callers run PolygonState first, so every point here is non-null. Lit colours get full alpha,
    // both texture stages get the same (u, v), and without cornerRhw every rhw is 1.
    const FaceVertex* v = FaceVerts(f);
    for (int k = 0; k < f->vertexCount; ++k) {
        const GeomPoint* p = v[k].point;
        const uint32_t colour = cornerColour ? 0xFF000000u | Rgb(p->lit[0], p->lit[1], p->lit[2]) : flat;
        const float u = textured ? v[k].u : 0.0f, t = textured ? v[k].v : 0.0f;
        CurrentVertex = {p->screen[0], ScreenHeightF - p->screen[1], p->screen[2], cornerRhw ? p->screen[3] : 1.0f,
                         colour, FogSpecular, u, t, u, t};
        PolyVertices[k] = CurrentVertex;
    }
    return f->vertexCount;
}

}  // namespace

void DrawFullScreenQuad(const uint8_t rgba[4]) {
    // Factors are set before blending is switched on. The four corners go round the surface as a
    // fan of two triangles.
    StandardBlend();
    const uint32_t z = ZOff();
    SetRS(RenderState::AlphaBlendEnable, 1);
    const uint32_t c = Argb(rgba);
    const float w = static_cast<float>(SurfaceWidth), h = static_cast<float>(SurfaceHeight);
    int n = 0;
    n = Put(n, 0.0f, 0.0f, 0.0f, c);
    n = Put(n, w, 0.0f, 0.0f, c);
    n = Put(n, w, h, 0.0f, c);
    n = Put(n, 0.0f, h, 0.0f, c);
    EmitPrimitive(kPrimTriangleFan, ScratchVertices, n);
    TriangleCount += 2.0f;
    // ZEnable gets back the value ZOff returned, and BlendReset then switches blending off.
    SetRS(RenderState::ZEnable, z);
    BlendReset();
}

void EmitSegmentPolygon(GeomFace* f) {
    // 0 draws the face directly. 1 hands it to ClipAndEmitPolygon with this routine as the drawing
    // callback, and -1 drops it.
    const int state = PolygonState(f);
    if (state < 0) return;
    if (state > 0) {
        ClipAndEmitPolygon(EmitSegmentPolygon, f);
        return;
    }
    // No factors are set here, so after BlendReset the corners add onto the scene. Fog is switched
    // back on at the end rather than restored to its earlier value.
    SetRS(RenderState::AlphaBlendEnable, 1);
    SetRS(RenderState::FogEnable, 0);
    const uint32_t z = ZOff();
    DrawFanSplit(kPrimTriangleFan, PolyVertices, FillPolygon(f, true, 0, false, false));
    SetRS(RenderState::AlphaBlendEnable, 0);
    SetRS(RenderState::FogEnable, 1);
    SetRS(RenderState::ZEnable, z);
}

void DrawSkyPolygon(GeomFace* f) {
    const int state = PolygonState(f);
    if (state < 0) return;
    if (state > 0) {
        ClipAndEmitPolygon(DrawSkyPolygon, f);
        return;
    }
    // Faces whose texture marks black as transparent take their alpha from the texture and blend
    // by it.
    if (f->texture && f->texture->blackTransparent) {
        SetTSS(0, StageState::AlphaOp, Op(TextureOp::SelectArg1));
        SetTSS(0, StageState::AlphaArg1, host::GfxTaTexture);
        StandardBlend();
        SetRS(RenderState::AlphaBlendEnable, 1);
    }
    // Faces of type 10 and above are blended with the current factors and drawn without fog.
    if (f->type >= 10) {
        SetRS(RenderState::AlphaBlendEnable, 1);
        SetRS(RenderState::FogEnable, 0);
    }
    SetTex(0, f->texture ? f->texture->surface : nullptr);
    dxgl_SetDepthFog(f->nearZ);
    const uint32_t z = ZOff();
    // One flat colour with full alpha for every corner.
    const uint32_t flat = 0xFF000000u | Rgb(f->colour[0], f->colour[1], f->colour[2]);
    DrawFanSplit(kPrimTriangleFan, PolyVertices, FillPolygon(f, false, flat, true, false));
    // BlendReset covers both blended paths; fog is turned on whatever it was before.
    BlendReset();
    SetRS(RenderState::FogEnable, 1);
    SetTex(0, nullptr);
    SetRS(RenderState::ZEnable, z);
}

void DrawSprite(host::GfxSurface* texture, int32_t mode, const float centre[4], int32_t fogDepth, float half,
                const uint8_t rgba[4], int32_t intensity) {
    // zWas starts at 1 and is written back only in modes 0, 2 and 4; the default mode changes no
    // state.
    uint32_t colour = 0xFFFFFFFFu, zWas = 1;
    switch (mode) {
        case 0: {
            SetRS(RenderState::AlphaBlendEnable, 1);
            SetRS(RenderState::FogEnable, 0);
            zWas = ZWriteOff();
            // Only the low byte of intensity is used: 0x1C0 gives grey 0xC0, so the colour is
            // 0xFFC0C0C0.
            const uint32_t g = static_cast<uint32_t>(intensity) & 0xFF;
            colour = 0xFF000000u | g << 16 | g << 8 | g;
            break;
        }
        case 2:
            SetTSS(0, StageState::AlphaOp, Op(TextureOp::Modulate));
            SetTSS(0, StageState::AlphaArg1, host::GfxTaTexture);
            SetTSS(0, StageState::AlphaArg2, host::GfxTaDiffuse);
            StandardBlend();
            SetRS(RenderState::AlphaBlendEnable, 1);
            zWas = ZWriteOff();
            dxgl_SetDepthFog(fogDepth);
            // Alpha is rgba[3] scaled by intensity/256: 200 with intensity 128 gives 100, and the
            // mask keeps it to 8 bits.
            colour = ((uint32_t(rgba[3]) * static_cast<uint32_t>(intensity)) >> 8 & 0xFF) << 24 |
                     Rgb(rgba[0], rgba[1], rgba[2]);
            break;
        case 4:
            SetRS(RenderState::AlphaBlendEnable, 1);
            SetRS(RenderState::FogEnable, 0);
            // Mode 4 turns the depth test off instead of depth writes, so its zWas is written back
            // to ZEnable.
            zWas = ZOff();
            colour = 0xFF000000u | Rgb(rgba[0], rgba[1], rgba[2]);
            break;
        default: break;
    }
    SetTex(0, texture);
    const float cx = centre[0], cy = centre[1], z = centre[2], rhw = centre[3], s = half;
    // u follows the vertical axis (0.992 along the lower edge, 0.008 along the upper) and v the
    // horizontal (0.008 left, 0.992 right), so the texture is turned a quarter against the screen
    // axes.
    const float corners[4][4] = {{cx - s, cy - s, 0.992f, 0.008f},
                                 {cx + s, cy - s, 0.992f, 0.992f},
                                 {cx + s, cy + s, 0.008f, 0.992f},
                                 {cx - s, cy + s, 0.008f, 0.008f}};
    for (int i = 0; i < 4; ++i) {
        CurrentVertex = {corners[i][0], ScreenHeightF - corners[i][1], z, rhw, colour, FogSpecular,
                         corners[i][2], corners[i][3], corners[i][2], corners[i][3]};
        ScratchVertices[i] = CurrentVertex;
    }
    // All four corners share the centre's z and rhw.
    EmitPrimitive(kPrimTriangleFan, ScratchVertices, 4);
    TriangleCount += 2.0f;
    SetTex(0, nullptr);
    // Each mode undoes what it set above. Mode 2 returns the alpha op to SelectArg1 but leaves
    // AlphaArg1 on the texture.
    switch (mode) {
        case 0:
            SetRS(RenderState::AlphaBlendEnable, 0);
            SetRS(RenderState::FogEnable, 1);
            SetRS(RenderState::ZWriteEnable, zWas);
            break;
        case 2:
            SetTSS(0, StageState::AlphaOp, Op(TextureOp::SelectArg1));
            BlendReset();
            SetRS(RenderState::ZWriteEnable, zWas);
            break;
        case 4:
            SetRS(RenderState::AlphaBlendEnable, 0);
            SetRS(RenderState::FogEnable, 1);
            SetRS(RenderState::ZEnable, zWas);
            break;
        default: break;
    }
}

namespace {

// The blending of the billboard face being clipped: the clipper hands its part back to the same blended
// drawing. (Handed to the textured flat-lit routine, a muzzle flash near the cockpit's eye lost its
// blending and its texture's transparency and showed as an opaque dark square.)
struct ClippedBlend {
    // Filled by DrawFaceBlended just before ClipAndEmitPolygon, because the callback receives only
    // a face; each clipped call overwrites it.
    int32_t mode;
    uint8_t colour0[4], colour2[4];
    int32_t intensity;
} g_clippedBlend;

void EmitClippedBlended(GeomFace* f) {
    // Copied to a local first, so a part that clips again refills g_clippedBlend from b's arrays
    // instead of copying the struct over itself.
    const ClippedBlend b = g_clippedBlend;
    DrawFaceBlended(f, b.mode, b.colour0, b.colour2, b.intensity);
}

}  // namespace

void DrawFaceBlended(GeomFace* f, int32_t mode, const uint8_t colour0[4], const uint8_t colour2[4],
                     int32_t intensity) {
    const int state = PolygonState(f);
    if (state < 0) return;
    if (state > 0) {
        g_clippedBlend.mode = mode;
        std::memcpy(g_clippedBlend.colour0, colour0, sizeof g_clippedBlend.colour0);
        std::memcpy(g_clippedBlend.colour2, colour2, sizeof g_clippedBlend.colour2);
        g_clippedBlend.intensity = intensity;
        ClipAndEmitPolygon(EmitClippedBlended, f);
        return;
    }
    // Depth writes are off in every mode, while the depth test stays as it was.
    const uint32_t zWas = ZWriteOff();
    const uint32_t k = static_cast<uint32_t>(intensity);
    uint32_t colour = 0xFFFFFFFFu;
    if (mode == 0) {
        SetRS(RenderState::AlphaBlendEnable, 1);
        SetRS(RenderState::FogEnable, 0);
        // Each channel is scaled by intensity/256. Channel 200 with intensity 128 gives 100, and
        // intensity 256 leaves it unchanged. Above 256 the uint8_t cast wraps, so intensity 512
        // turns 200 into 144.
        colour = 0xFF000000u | Rgb(static_cast<uint8_t>((colour0[0] * k) >> 8), static_cast<uint8_t>((colour0[1] * k) >> 8),
                                   static_cast<uint8_t>((colour0[2] * k) >> 8));
    } else if (mode == 2) {
        SetTSS(0, StageState::AlphaOp, Op(TextureOp::Modulate));
        SetTSS(0, StageState::AlphaArg1, host::GfxTaTexture);
        SetTSS(0, StageState::AlphaArg2, host::GfxTaDiffuse);
        StandardBlend();
        SetRS(RenderState::AlphaBlendEnable, 1);
        // colour2[3] times intensity/256, masked to 8 bits, is the diffuse alpha that stage 0
        // multiplies with the texture alpha.
        colour = ((colour2[3] * k) >> 8 & 0xFF) << 24 | Rgb(colour2[0], colour2[1], colour2[2]);
    }
    // Other modes leave whatever texture is bound.
    if (mode == 0 || mode == 2) SetTex(0, f->texture ? f->texture->surface : nullptr);
    dxgl_SetDepthFog(f->nearZ);
    // Unlike the other emitters, this one passes each corner's rhw from screen[3].
    DrawFanSplit(kPrimTriangleFan, PolyVertices, FillPolygon(f, false, colour, true, true));
    if (mode == 0 || mode == 2) SetTex(0, nullptr);
    if (mode == 0) {
        SetRS(RenderState::AlphaBlendEnable, 0);
        SetRS(RenderState::FogEnable, 1);
    } else if (mode == 2) {
        SetTSS(0, StageState::AlphaOp, Op(TextureOp::SelectArg1));
        BlendReset();
    }
    SetRS(RenderState::ZWriteEnable, zWas);
}

void DrawGlowDisc(const float centre[3], int32_t radius, const uint8_t centreColour[4], const uint8_t rimColour[4]) {
    // The fan's hub is the centre in centreColour; the colours blend toward the rim colour, whose
    // alpha lets the edge fade.
    const uint32_t z = ZOff();
    StandardBlend();
    DiffuseAlpha();
    SetRS(RenderState::AlphaBlendEnable, 1);
    int n = Put(0, centre[0], centre[1], centre[2], Argb(centreColour));
    const uint32_t rim = Argb(rimColour);
    // Rim points lie at 0, 30000 … 390000, then a fifteenth at angle 0 closes the fan: 16 vertices
    // and 14 triangles.
    for (int i = 0; i <= 14; ++i) {
        float x, y;
        RimPoint(centre, radius, i < 14 ? i * 30000 : 0, &x, &y);
        n = Put(n, x, y, centre[2], rim);
    }
    EmitPrimitive(kPrimTriangleFan, ScratchVertices, n);
    TriangleCount += static_cast<float>(n - 2);
    BlendReset();
    SetRS(RenderState::ZEnable, z);
}

void DrawSector2D(const float centre[3], int32_t radius, const int32_t direction[3], int32_t width,
                  const uint8_t centreColour[4], const uint8_t rimColour[4]) {
    // Five rim points a quarter of the width apart; a width below 4 has no step and draws nothing.
    if (width < 4) return;
    // The centre angle comes from the negated x and z of direction; direction[1] is not read.
    const int32_t d = FixAtan2(-direction[0], -direction[2]);
    // Width 10 gives half 5 and step 2, so rim points fall at d-5, d-3, d-1, d+1 and d+3: six
    // vertices, four triangles.
    const int32_t half = width / 2, step = width / 4;
    const uint32_t z = ZOff();
    StandardBlend();
    DiffuseAlpha();
    SetRS(RenderState::AlphaBlendEnable, 1);
    int n = Put(0, centre[0], centre[1], centre[2], Argb(centreColour));
    const uint32_t rim = Argb(rimColour);
    for (int i = 0; i <= 4; ++i) {
        const int32_t a = d - half + i * step;
        if (a > d + half) break;
        float x, y;
        RimPoint(centre, radius, a, &x, &y);
        n = Put(n, x, y, centre[2], rim);
    }
    EmitPrimitive(kPrimTriangleFan, ScratchVertices, n);
    TriangleCount += static_cast<float>(n - 2);
    BlendReset();
    SetRS(RenderState::ZEnable, z);
}

void DrawCircle2D(const float centre[3], int32_t radius, const uint8_t rgba[4], int32_t blend, int32_t zTest) {
    uint32_t z = 1;
    if (zTest == 0) z = ZOff();
    // A zero blend still switches blending on with whatever factors are set; BlendReset at the end
    // sets One/One in either case.
    if (blend) {
        DiffuseAlpha();
        StandardBlend();
    }
    SetRS(RenderState::AlphaBlendEnable, 1);
    const uint32_t c = Argb(rgba);
    int n = 0;
    // 28 points 15000 apart plus a repeat of angle 0 close the outline as a 29-vertex line strip;
    // lines add nothing to TriangleCount.
    for (int i = 0; i <= 28; ++i) {
        float x, y;
        RimPoint(centre, radius, i < 28 ? i * 15000 : 0, &x, &y);
        n = Put(n, x, y, centre[2], c);
    }
    EmitPrimitive(kPrimLineStrip, ScratchVertices, n);
    BlendReset();
    if (zTest == 0) SetRS(RenderState::ZEnable, z);
}

void DrawBlendedLine(const float from[3], const float to[3], const uint8_t rgba[4]) {
    const uint32_t z = ZOff();
    StandardBlend();
    DiffuseAlpha();
    SetRS(RenderState::AlphaBlendEnable, 1);
    const uint32_t c = Argb(rgba);
    int n = Put(0, from[0], from[1], from[2], c);
    n = Put(n, to[0], to[1], to[2], c);
    EmitPrimitive(kPrimLineList, ScratchVertices, n);
    BlendReset();
    SetRS(RenderState::ZEnable, z);
}

void DrawHudSymbolA(const float centre[3], int32_t radius, const uint8_t centreColour[4], const uint8_t rimColour[4]) {
    // Drawn back to front: the disc, then the ring over it, then the cross. Each call sets and
    // restores its own states.
    DrawGlowDisc(centre, radius, centreColour, rimColour);
    DrawCircle2D(centre, radius, centreColour, 1, 0);
    const float r = static_cast<float>(radius);
    // Horizontal and vertical diameters of length 2r through the centre.
    const float ends[2][2][3] = {{{centre[0] - r, centre[1], centre[2]}, {centre[0] + r, centre[1], centre[2]}},
                                 {{centre[0], centre[1] - r, centre[2]}, {centre[0], centre[1] + r, centre[2]}}};
    for (const auto& line : ends) DrawBlendedLine(line[0], line[1], rimColour);
}
