// Span shaders sixteen pixels wide, in 512-bit vectors, for processors that have them (AVX-512 F, BW, VL
// and DQ, looked up once at start-up): the eight-pixel shaders of Gfx_wide.cpp with twice the lanes, half
// the instructions per pixel. They cover the same states and compute exactly what those compute (and so
// what the general shader computes): the same interpolation, value + step * k at the pixel k of the span
// with one rounding after the multiply and one after the add (never fused), the same rounding and
// clamping, texture sampling, colour arithmetic and depth comparison. Pixels past a span's end, and those
// a depth test rejects, are left out by the processor's lane masks.
#include <algorithm>

// The compiler's 512-bit intrinsics start some results from a deliberately undefined vector, which GCC 12
// reports as (maybe) uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "host/Gfx_wide_local.h"

#define KV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2")))
// The helpers of the pixel loop are inlined whatever their size: a call would pass its vectors through
// memory.
#define KV_AVX512_INLINE KV_AVX512 __attribute__((always_inline)) inline

namespace host {
namespace {

using V = __m512i;
using F = __m512;
using Mask = __mmask16;

// Float products and sums with an explicit rounding to nearest: the compiler may not fuse them into one
// multiply-add (which rounds once and would give other pixels than the general shader).
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
KV_AVX512 inline F Mul(F a, F b) {
    return _mm512_mul_round_ps(a, b, kNearest);
}
KV_AVX512 inline F Add(F a, F b) {
    return _mm512_add_round_ps(a, b, kNearest);
}

// Value + step * k for the sixteen pixels k of the group.
KV_AVX512 inline F At(F value, F step, F k) {
    return Add(value, Mul(step, k));
}

// Value + step * k, times w (1 / q) when perspective.
template <bool Perspective>
KV_AVX512 inline F Value(F value, F step, F k, F w) {
    const F v = At(value, step, k);
    return Perspective ? Mul(v, w) : v;
}

// A colour value rounded and clamped to 0..255, as SpanWalker rounds it.
KV_AVX512 inline V Colour(F v) {
    v = _mm512_min_ps(_mm512_max_ps(Add(v, _mm512_set1_ps(0.5f)), _mm512_setzero_ps()), _mm512_set1_ps(255.5f));
    return _mm512_cvttps_epi32(v);
}

// A texel coordinate (x 256) truncated and clamped to +-1e9, as SpanWalker does.
KV_AVX512 inline V Coord(F v) {
    v = _mm512_min_ps(_mm512_max_ps(v, _mm512_set1_ps(-1.0e9f)), _mm512_set1_ps(1.0e9f));
    return _mm512_cvttps_epi32(v);
}

// Exact rounding of x / 255 in every 16-bit half, for 0 <= x <= 65025.
KV_AVX512 inline V Div255(V x) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

// A 0..255 value of each lane in both 16-bit halves.
KV_AVX512 inline V Both(V v) {
    return _mm512_or_si512(v, _mm512_slli_epi32(v, 16));
}

// The two 16-bit-half vectors of sixteen packed 0xAARRGGBB colours (blue and red, green and alpha).
struct Halves {
    V br, ga;
};

KV_AVX512 inline Halves Split(V argb) {
    const V m = _mm512_set1_epi32(0x00FF00FF);
    return {_mm512_and_si512(argb, m), _mm512_and_si512(_mm512_srli_epi32(argb, 8), m)};
}

// (a * wa + b * wb) >> 8 in every 16-bit half (weights 0..256 summing to 256).
KV_AVX512 inline V Mix(V a, V wa, V b, V wb) {
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a, wa), _mm512_mullo_epi16(b, wb)), 8);
}

KV_AVX512 inline int Lane0(V v) {
    return _mm_cvtsi128_si32(_mm512_castsi512_si128(v));
}

KV_AVX512 inline int Lane15(V v) {
    return _mm_extract_epi32(_mm512_extracti32x4_epi32(v, 3), 3);
}

// The span's texture, and its sampling constants in vectors.
struct Tex16 {
    const int* texels;
    V mw, mh;               // width - 1, height - 1
    Mask wrapU, wrapV;      // all lanes where the axis wraps
    __m128i log2w;          // the shift that turns a row into an offset
    int lastColumn, shift;  // width - 1, log2 of the width
};

// One column or row index of a sample: wrapped (power-of-two size) or clamped to the texture.
KV_AVX512 inline V Address(V i, V mask, Mask wrap) {
    const V clamped = _mm512_min_epi32(_mm512_max_epi32(i, _mm512_setzero_si512()), mask);
    return _mm512_mask_and_epi32(clamped, wrap, i, mask);
}

KV_AVX512 inline V Gather(const Tex16& t, V index) {
    return _mm512_i32gather_epi32(index, t.texels, 4);
}

KV_AVX512 inline V Load(const int* p) {
    return _mm512_loadu_si512(p);
}

// The four texels around each of sixteen sample points where the points lie on two neighbouring texel
// rows at most and their left columns within sixteen columns of the row (a span magnifying the texture,
// or drawn at about one texel per pixel, along the rows or across them): row loads picked from by lane,
// instead of gathers. The window starts at the smaller of the first and last points' column (and row),
// moved left where it would pass the row's end. False where the points do not fit.
// Wrapping both axes, a left column left of the last one has its right neighbour next to it, so only
// clamped textures check that; a span whose v does not change (flatRows) is on one pair of rows.
template <bool Wrapped>
KV_AVX512_INLINE bool FetchRows(const Tex16& t, bool flatRows, bool full, Mask live, V x0, V x1, V y0, V y1,
                                V* t00, V* t10, V* t01, V* t11) {
    int bx = Lane0(x0), by0 = Lane0(y0), by1 = Lane0(y1);
    if (full) {
        bx = std::min(bx, Lane15(x0));
        by0 = std::min(by0, Lane15(y0));
        by1 = std::min(by1, Lane15(y1));
    }
    bx = std::min(bx, t.lastColumn - 16);
    if (bx < 0) return false;
    const V one = _mm512_set1_epi32(1);
    const V d = _mm512_sub_epi32(x0, _mm512_set1_epi32(bx));
    Mask ok = _mm512_cmple_epu32_mask(d, _mm512_set1_epi32(15));
    if (!Wrapped) ok &= _mm512_cmpeq_epi32_mask(x1, _mm512_add_epi32(x0, one));
    Mask down0 = 0, down1 = 0;  // the lanes whose row is the one below by0 (by1)
    if (!flatRows) {
        const V e0 = _mm512_sub_epi32(y0, _mm512_set1_epi32(by0)), e1 = _mm512_sub_epi32(y1, _mm512_set1_epi32(by1));
        ok &= _mm512_cmple_epu32_mask(e0, one) & _mm512_cmple_epu32_mask(e1, one);
        down0 = _mm512_cmpeq_epi32_mask(e0, one) & live;
        down1 = _mm512_cmpeq_epi32_mask(e1, one) & live;
    }
    if ((ok | static_cast<Mask>(~live)) != 0xFFFF) return false;  // lanes past the span: any
    const int* r0 = t.texels + (static_cast<ptrdiff_t>(by0) << t.shift) + bx;
    const int* r1 = t.texels + (static_cast<ptrdiff_t>(by1) << t.shift) + bx;
    *t00 = _mm512_permutexvar_epi32(d, Load(r0));
    *t10 = _mm512_permutexvar_epi32(d, Load(r0 + 1));
    *t01 = _mm512_permutexvar_epi32(d, Load(r1));
    *t11 = _mm512_permutexvar_epi32(d, Load(r1 + 1));
    // A lane on the row below has it within the texture (rows are wrapped or clamped), so the row read
    // exists whenever such a lane does.
    if (down0) {
        const int* below = r0 + (1 << t.shift);
        *t00 = _mm512_mask_permutexvar_epi32(*t00, down0, d, Load(below));
        *t10 = _mm512_mask_permutexvar_epi32(*t10, down0, d, Load(below + 1));
    }
    if (down1) {
        const int* below = r1 + (1 << t.shift);
        *t01 = _mm512_mask_permutexvar_epi32(*t01, down1, d, Load(below));
        *t11 = _mm512_mask_permutexvar_epi32(*t11, down1, d, Load(below + 1));
    }
    return true;
}

template <FastTex Tex>
KV_AVX512_INLINE Halves Sample(const Tex16& t, bool flatRows, bool full, Mask live, V u, V v) {
    const V iu = _mm512_srai_epi32(u, 8), iv = _mm512_srai_epi32(v, 8);
    constexpr bool bothWrap = Tex == FastTex::PointWrap || Tex == FastTex::BilinearWrap;
    if constexpr (Tex == FastTex::Point || Tex == FastTex::PointWrap) {
        const V x = bothWrap ? _mm512_and_si512(iu, t.mw) : Address(iu, t.mw, t.wrapU);
        const V y = bothWrap ? _mm512_and_si512(iv, t.mh) : Address(iv, t.mh, t.wrapV);
        return Split(Gather(t, _mm512_add_epi32(_mm512_sll_epi32(y, t.log2w), x)));
    } else {
        const V one = _mm512_set1_epi32(1);
        const V iu1 = _mm512_add_epi32(iu, one), iv1 = _mm512_add_epi32(iv, one);
        V x0, x1, y0, y1;
        if constexpr (bothWrap) {
            x0 = _mm512_and_si512(iu, t.mw), x1 = _mm512_and_si512(iu1, t.mw);
            y0 = _mm512_and_si512(iv, t.mh), y1 = _mm512_and_si512(iv1, t.mh);
        } else {
            x0 = Address(iu, t.mw, t.wrapU), x1 = Address(iu1, t.mw, t.wrapU);
            y0 = Address(iv, t.mh, t.wrapV), y1 = Address(iv1, t.mh, t.wrapV);
        }
        V p00, p10, p01, p11;
        if (!FetchRows<bothWrap>(t, flatRows, full, live, x0, x1, y0, y1, &p00, &p10, &p01, &p11)) {
            const V r0 = _mm512_sll_epi32(y0, t.log2w), r1 = _mm512_sll_epi32(y1, t.log2w);
            p00 = Gather(t, _mm512_add_epi32(r0, x0));
            p10 = Gather(t, _mm512_add_epi32(r0, x1));
            p01 = Gather(t, _mm512_add_epi32(r1, x0));
            p11 = Gather(t, _mm512_add_epi32(r1, x1));
        }
        const Halves t00 = Split(p00), t10 = Split(p10), t01 = Split(p01), t11 = Split(p11);
        // Weights in 1/256, each row mixed across and the rows mixed down, truncating each time, as
        // BilinearBlend does.
        const V low = _mm512_set1_epi32(0xFF), k256 = _mm512_set1_epi16(256);
        const V fu = Both(_mm512_and_si512(u, low)), fv = Both(_mm512_and_si512(v, low));
        const V gu = _mm512_sub_epi16(k256, fu), gv = _mm512_sub_epi16(k256, fv);
        Halves out;
        out.br = Mix(Mix(t00.br, gu, t10.br, fu), gv, Mix(t01.br, gu, t11.br, fu), fv);
        out.ga = Mix(Mix(t00.ga, gu, t10.ga, fu), gv, Mix(t01.ga, gu, t11.ga, fu), fv);
        return out;
    }
}

// 1 / q at the pixels k of a perspective span (1e20 where q is not above 1e-20, as SpanWalker takes it);
// 1 for affine spans.
template <bool Perspective>
KV_AVX512 inline F InverseQ(F q, F qx, F k) {
    if constexpr (!Perspective) return _mm512_set1_ps(1.0f);
    const F qk = At(q, qx, k);
    const Mask positive = _mm512_cmp_ps_mask(qk, _mm512_set1_ps(1e-20f), _CMP_GT_OQ);
    return _mm512_mask_div_ps(_mm512_set1_ps(1e20f), positive, _mm512_set1_ps(1.0f), qk);
}

template <bool Perspective, FastTex Tex, FastBlend Blend, FastZ Z>
KV_AVX512 void Span16(const Pipeline& p, const SpanSetup& a, int x, int y, int n) {
    // Spans of one or two pixels go two pixels at a time (one pair costs less than a masked group).
    if (n < 3) {
        (Perspective ? p.spanPairPerspective : p.spanPairAffine)(p, a, x, y, n);
        return;
    }
    // The depths of the span lie between those of its ends; where an end falls outside the buffer's
    // range the two-pixel shader, which clamps pixel by pixel, draws the span.
    if constexpr (Z != FastZ::Off) {
        if (!wide::DepthInRange(a, n)) {
            (Perspective ? p.spanPairPerspective : p.spanPairAffine)(p, a, x, y, n);
            return;
        }
    }
    uint32_t* colour = reinterpret_cast<uint32_t*>(p.colour + static_cast<ptrdiff_t>(y) * p.colourPitch) + x;
    uint32_t* depth = nullptr;
    if constexpr (Z != FastZ::Off)
        depth = reinterpret_cast<uint32_t*>(p.depth + static_cast<ptrdiff_t>(y) * p.depthPitch) + x;

    // Interpolation: value and step per pixel of each channel.
    const F cb = _mm512_set1_ps(a.c[0]), cg = _mm512_set1_ps(a.c[1]), cr = _mm512_set1_ps(a.c[2]),
            ca = _mm512_set1_ps(a.c[3]);
    const F cbx = _mm512_set1_ps(a.cx[0]), cgx = _mm512_set1_ps(a.cx[1]), crx = _mm512_set1_ps(a.cx[2]),
            cax = _mm512_set1_ps(a.cx[3]);
    const F tu = _mm512_set1_ps(a.t[0]), tv = _mm512_set1_ps(a.t[1]);
    const F tux = _mm512_set1_ps(a.tx[0]), tvx = _mm512_set1_ps(a.tx[1]);
    const F fo = _mm512_set1_ps(a.s[3]), fox = _mm512_set1_ps(a.sx[3]);
    const F q = _mm512_set1_ps(a.q), qx = _mm512_set1_ps(a.qx);
    const F lane = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);

    // Texture x diffuse, with either side forced to white where only the other is selected.
    const int tc = p.fastColour == FastColour::SelectDiffuse ? 255 : 0;
    const int ta = p.fastAlpha == FastAlpha::Diffuse ? 255 : 0;
    const int dc = p.fastColour == FastColour::SelectTexture ? 255 : 0;
    const int da = p.fastAlpha == FastAlpha::Texture ? 255 : 0;
    const V texWhiteBr = _mm512_set1_epi32(tc | tc << 16), texWhiteGa = _mm512_set1_epi32(tc | ta << 16);
    const V difWhiteBr = _mm512_set1_epi32(dc | dc << 16), difWhiteGa = _mm512_set1_epi32(dc | da << 16);
    const bool fog = p.fog;
    const V fogBr = _mm512_set1_epi32(p.fogB | p.fogR << 16), fogGa = _mm512_set1_epi32(p.fogG);
    const V white = _mm512_set1_epi16(255);

    Tex16 tex{};
    if constexpr (Tex != FastTex::None) {
        const PipelineStage& st = p.stage[0];
        tex.texels = reinterpret_cast<const int*>(st.texels);
        tex.mw = _mm512_set1_epi32(st.texW - 1);
        tex.mh = _mm512_set1_epi32(st.texH - 1);
        tex.wrapU = st.wrapU ? 0xFFFF : 0;
        tex.wrapV = st.wrapV ? 0xFFFF : 0;
        tex.shift = st.texW > 0 ? __builtin_ctz(static_cast<unsigned>(st.texW)) : 0;
        tex.log2w = _mm_cvtsi32_si128(tex.shift);
        tex.lastColumn = st.texW - 1;
    }

    // Depth x 2^32 of the first sixteen pixels and its step from one group to the next: both ends of the
    // span lie in the buffer's range, so every depth of it fits a 32-bit lane stepping modulo 2^32.
    V zLanes = _mm512_setzero_si512(), zStep = zLanes;
    Mask zLess = 0, zEqual = 0, zGreater = 0;
    const bool lessEqual = p.zFunc == CompareFunc::LessEqual;
    if constexpr (Z != FastZ::Off) {
        const uint32_t z0 = static_cast<uint32_t>(a.z), dz = static_cast<uint32_t>(a.dz);
        zLanes = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(z0)),
                                  _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(dz)),
                                                     _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                                       13, 14, 15)));
        zStep = _mm512_set1_epi32(static_cast<int>(dz * 16u));
        const CompareFunc f = p.zFunc;
        zLess = (f == CompareFunc::Less || f == CompareFunc::LessEqual || f == CompareFunc::NotEqual ||
                 f == CompareFunc::Always) ? 0xFFFF : 0;
        zEqual = (f == CompareFunc::Equal || f == CompareFunc::LessEqual || f == CompareFunc::GreaterEqual ||
                  f == CompareFunc::Always) ? 0xFFFF : 0;
        zGreater = (f == CompareFunc::Greater || f == CompareFunc::NotEqual || f == CompareFunc::GreaterEqual ||
                    f == CompareFunc::Always) ? 0xFFFF : 0;
    }

    // Values constant over an affine span (flat or unlit faces, texture rows along the span) are
    // computed once; where the diffuse side of a product is white the multiply is left out.
    const bool flatDiffuse = !Perspective && a.cx[0] == 0 && a.cx[1] == 0 && a.cx[2] == 0 && a.cx[3] == 0;
    V dBrFlat = _mm512_setzero_si512(), dGaFlat = dBrFlat;
    if (flatDiffuse) {
        dBrFlat = _mm512_or_si512(_mm512_or_si512(Colour(cb), _mm512_slli_epi32(Colour(cr), 16)), difWhiteBr);
        dGaFlat = _mm512_or_si512(_mm512_or_si512(Colour(cg), _mm512_slli_epi32(Colour(ca), 16)), difWhiteGa);
    }
    const bool whiteBr = flatDiffuse && Lane0(dBrFlat) == 0x00FF00FF;
    const bool whiteGa = flatDiffuse && Lane0(dGaFlat) == 0x00FF00FF;
    const bool flatV = !Perspective && a.tx[1] == 0;
    const V vFlat = Coord(tv);

    for (int i = 0; i < n; i += 16) {
        const int left = n - i;
        const bool full = left >= 16;
        const Mask live = full ? static_cast<Mask>(0xFFFF) : static_cast<Mask>((1u << left) - 1);
        Mask pass = live;
        V zval = _mm512_setzero_si512();
        if constexpr (Z != FastZ::Off) {
            // The depth values (24 bits) of the sixteen pixels.
            zval = _mm512_srli_epi32(zLanes, 8);
            zLanes = _mm512_add_epi32(zLanes, zStep);
            const V zOld = full ? _mm512_loadu_si512(depth + i) : _mm512_maskz_loadu_epi32(live, depth + i);
            const V stored = _mm512_srli_epi32(zOld, 8);
            if (lessEqual) {
                pass = _mm512_mask_cmple_epi32_mask(live, zval, stored);
            } else {
                const Mask lt = _mm512_cmplt_epi32_mask(zval, stored), eq = _mm512_cmpeq_epi32_mask(zval, stored),
                           gt = _mm512_cmpgt_epi32_mask(zval, stored);
                pass = live & ((lt & zLess) | (eq & zEqual) | (gt & zGreater));
            }
            if (pass == 0) continue;
        }

        const F k = Add(lane, _mm512_set1_ps(static_cast<float>(i)));
        const F w = InverseQ<Perspective>(q, qx, k);
        V dBr = dBrFlat, dGa = dGaFlat;
        if (!flatDiffuse) {
            dBr = _mm512_or_si512(_mm512_or_si512(Colour(Value<Perspective>(cb, cbx, k, w)),
                                                  _mm512_slli_epi32(Colour(Value<Perspective>(cr, crx, k, w)), 16)),
                                  difWhiteBr);
            dGa = _mm512_or_si512(_mm512_or_si512(Colour(Value<Perspective>(cg, cgx, k, w)),
                                                  _mm512_slli_epi32(Colour(Value<Perspective>(ca, cax, k, w)), 16)),
                                  difWhiteGa);
        }
        Halves t{white, white};  // no texture: opaque white
        if constexpr (Tex != FastTex::None)
            t = Sample<Tex>(tex, flatV, full, live, Coord(Value<Perspective>(tu, tux, k, w)),
                            flatV ? vFlat : Coord(Value<Perspective>(tv, tvx, k, w)));
        // Texture x diffuse; a white side leaves the other as it is (x * 255 / 255 is x): the diffuse
        // colour where there is no texture, the texture where the diffuse colour is white.
        V br = dBr, ga = dGa;
        if constexpr (Tex != FastTex::None) {
            br = _mm512_or_si512(t.br, texWhiteBr), ga = _mm512_or_si512(t.ga, texWhiteGa);
            if (!whiteBr) br = Div255(_mm512_mullo_epi16(br, dBr));
            if (!whiteGa) ga = Div255(_mm512_mullo_epi16(ga, dGa));
        }
        // The source alpha in both halves, for blending (taken before fog).
        const V sa = Both(_mm512_srli_epi32(ga, 16));
        if (fog) {
            const V f = Both(Colour(Value<Perspective>(fo, fox, k, w))), g = _mm512_sub_epi16(white, f);
            br = Div255(_mm512_add_epi16(_mm512_mullo_epi16(br, f), _mm512_mullo_epi16(fogBr, g)));
            ga = Div255(_mm512_add_epi16(_mm512_mullo_epi16(ga, f), _mm512_mullo_epi16(fogGa, g)));
        }
        if constexpr (Blend != FastBlend::Off) {
            const V old = full ? _mm512_loadu_si512(colour + i) : _mm512_maskz_loadu_epi32(live, colour + i);
            const Halves d = Split(old);
            switch (Blend) {
                case FastBlend::SrcAlpha: {
                    const V inv = _mm512_sub_epi16(white, sa);
                    br = Div255(_mm512_add_epi16(_mm512_mullo_epi16(br, sa), _mm512_mullo_epi16(d.br, inv)));
                    ga = Div255(_mm512_add_epi16(_mm512_mullo_epi16(ga, sa), _mm512_mullo_epi16(d.ga, inv)));
                    break;
                }
                case FastBlend::Add:
                    br = _mm512_min_epu16(_mm512_add_epi16(br, d.br), white);
                    ga = _mm512_min_epu16(_mm512_add_epi16(ga, d.ga), white);
                    break;
                case FastBlend::PremultipliedAlpha: {
                    const V inv = _mm512_sub_epi16(white, sa);
                    br = _mm512_min_epu16(_mm512_add_epi16(br, Div255(_mm512_mullo_epi16(d.br, inv))), white);
                    ga = _mm512_min_epu16(_mm512_add_epi16(ga, Div255(_mm512_mullo_epi16(d.ga, inv))), white);
                    break;
                }
                case FastBlend::Off:
                    break;
            }
        }
        // b | g << 8 | r << 16, the unused top byte cleared.
        const V px = _mm512_or_si512(br, _mm512_slli_epi32(_mm512_and_si512(ga, _mm512_set1_epi32(0xFF)), 8));
        if (pass == 0xFFFF) {
            _mm512_storeu_si512(colour + i, px);
            if constexpr (Z == FastZ::TestWrite) _mm512_storeu_si512(depth + i, _mm512_slli_epi32(zval, 8));
        } else {
            _mm512_mask_storeu_epi32(colour + i, pass, px);
            if constexpr (Z == FastZ::TestWrite)
                _mm512_mask_storeu_epi32(depth + i, pass, _mm512_slli_epi32(zval, 8));
        }
    }
}

// The sixteen-pixel span shaders as a family for the state table.
struct SixteenPixelFamily {
    template <bool P, FastTex T, FastBlend B, FastZ Z>
    static constexpr Pipeline::SpanFn Span = Span16<P, T, B, Z>;
};

bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace

Pipeline::SpanFn SixteenPixelSpanShader(bool perspective, FastTex tex, FastBlend blend, FastZ z) {
    if (!HasAvx512()) return nullptr;
    return wide::PickSpan<SixteenPixelFamily>(perspective, tex, blend, z);
}

}  // namespace host
