// The map panel (threat display), the unit symbols every map draws and the large map page.
#include "hud/MapPanels.h"

#include <cmath>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Rules.h"
#include "hud/Icons.h"
#include "hud/MapPanels_local.h"
#include "hud/TFSelection.h"
#include "hud/MissionStatus.h"
#include "hud/TacticalMap.h"
#include "hud/Overlay_local.h"
#include "hud/TFView.h"
#include "objects/Itfc.h"
#include "objects/UnitRecord.h"
#include "objects/Units.h"
#include "platform/Bitmap.h"
#include "render/Immediate.h"
#include "render/ScreenText.h"
#include "render/SpecialRoutines.h"
#include "render/Viewport.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

using namespace hud_local;

namespace {

// Map units: the whole terrain matrix spans 0 to 32768 on each axis, whatever its tile count, so
// one tile of 65536 world units covers 32768 / tiles map units.
constexpr int32_t kMapRange = 32768;
// DrawThreats keeps its window inside these bounds by sliding it, not shrinking it;
// FullScreenMapFrame makes exactly this band fill the screen height.
constexpr int32_t kWindowLow = 128, kWindowHigh = 32640;
// The member pool is cut to this many entries before TFMemberSymbol picks their icons.
constexpr int kMaxMemberSymbols = 11;
constexpr int32_t kSightOpening = 80000;  // 16.16 radians
// The sight shape's fill shows whether the unit's threat list holds the player's clan; kSightRim
// outlines either one.
const uint8_t kSightSeesUs[4] = {240, 128, 128, 240};
const uint8_t kSightOther[4] = {192, 192, 96, 240};
const uint8_t kSightRim[4] = {180, 180, 180, 64};
const uint8_t kRadarRing[4] = {255, 255, 255, 128};
const uint8_t kBallistic[4] = {96, 255, 96, 128};
const uint8_t kThreatCount[4] = {240, 0, 0, 0};
const uint8_t kViewMarkerGrey[4] = {128, 128, 128, 128};

// A missing matrix counts as one tile, so the map divisions never divide by zero.
int32_t TilesX() {
    return CurrentMatrix ? MatrixTilesX(CurrentMatrix) : 1;
}
int32_t TilesZ() {
    return CurrentMatrix ? MatrixTilesZ(CurrentMatrix) : 1;
}

// A world distance as map units along x.
float MapDistance(float world) {
    // With 4 tiles, 100000 world units are 100000 * 32768 / 262144 = 12500 map units.
    return world * kMapRange / (static_cast<float>(TilesX()) * 65536.0f);
}

// The rule's first value, or 0 when the rule is missing or has no values.
int32_t RuleInt(const char* name) {
    const Rule* r = FindRule(name);
    return r && r->count > 0 ? static_cast<int32_t>(r->values[0]) : 0;
}

// Only a hostility value of 2 toward the player's clan counts; a missing construct, clan or player
// clan is never hostile.
bool Hostile(const construct* con) {
    return con && con->clan && PlayerClan && con->clan->hostility[PlayerClan->index] == 2;
}

// The clipped blit of an icon centred on a screen point.
void BlitCentred(const QZIcon* icon, int32_t x, int32_t y) {
    if (!icon || !icon->surface || !BlitRoutine) return;
    Bitmap bitmap = {icon->width, icon->height, icon->surface};
    BlitRoutine(&bitmap, x - icon->width / 2, y - icon->height / 2);
}

// The player's unit targets the construct (its lock target with its threat entry).
bool PlayerTargets(const construct* con) {
    // Both must hold: the lock points at the construct and the lock has a threat entry.
    const UnitShare* rec = PlayerUnit ? GetUnitShare(PlayerUnit) : nullptr;
    return rec && rec->lockTarget == con && rec->lockEntry;
}

}  // namespace

// The screen axes run against the map's: map 0 lands at x0 - offsetX + span and map 32768 at x0 -
// offsetX. With size 200, scale 1, no offsets, x0 10 and one tile, world x 32768 gives mx 16384
// and sx 10 + 200 * 0.5 = 110.
void MapPoint(const MapFrame& f, int32_t x, int32_t z, float* sx, float* sy) {
    const float mx = static_cast<float>(x) * kMapRange / (static_cast<float>(TilesX()) * 65536.0f);
    const float mz = static_cast<float>(z) * kMapRange / (static_cast<float>(TilesZ()) * 65536.0f);
    const float span = static_cast<float>(f.size) * f.scale;
    *sx = static_cast<float>(f.x0) - f.offsetX + span * (1.0f - mx / kMapRange);
    *sy = static_cast<float>(f.y0) - f.offsetY + span * (1.0f - mz / kMapRange);
}

// Draws in a fixed order, each set blitted over the one before: nav points, icon constructs,
// task-force members, then the threats. The first three stay clamped on screen on the map panel;
// threats never do.
void DrawSymbolSets(TFView* view, const MapFrame& f, bool mapPanel) {
    auto symbol = [&](construct* con, const ThreatEntry* entry, int member, int keep, int colour) {
        DrawUnitSymbol(con, entry, member, keep, colour, f.offsetX, f.offsetY, f.scale, f.size, f.x0, f.y0,
                       view);
    };
    const int keep = mapPanel ? 1 : 0;
    if (ConstructPool* nav = FindConstructPool("nav"))
        for (int i = 0; i < nav->count; ++i) {
            construct* c = nav->constructs[i];
            // On the map panel the current nav point blinks: it shows its own colour for 32
            // frames, then 32 frames as a plain nav point.
            const bool current = c == CurrentNavPoint && (!mapPanel || (FrameCounter & 0x20));
            symbol(c, nullptr, 0, keep, current ? kSymbolCurrentNavPoint : kSymbolNavPoint);
        }
    if (ConstructPool* icons = FindConstructPool("icon"))
        for (int i = 0; i < icons->count; ++i) {
            construct* c = icons->constructs[i];
            // The large map draws every icon construct in the hostile colour; only the panel asks
            // the clan.
            symbol(c, nullptr, 0, keep, !mapPanel || Hostile(c) ? kSymbolHostile : kSymbolFriend);
        }
    if (view && view->members)
        for (int i = 0; i < view->members->count && i < kMaxMemberSymbols; ++i) {
            construct* c = view->members->constructs[i];
            // A member's colour comes from its own byte, not from hostility.
            if (c) symbol(c, nullptr, 1, keep, c->bytes2[0]);
        }
    if (!PlayerClan) return;
    const bool blink = (FrameCounter & 0x20) != 0;
    // With the rule missing or 0 the map shows only what the player's clan knows (its threat
    // entries, lost ones at their last known place); otherwise every construct of every other clan
    // shows as hostile at its true place.
    if (RuleInt("allhostilesvisible") == 0) {
        for (int i = 0; i < PlayerClan->threatCount; ++i) {
            const ThreatEntry* e = &PlayerClan->threats[i];
            if (!e->con) continue;
            const bool hostile = Hostile(e->con);
            int colour = hostile ? kSymbolHostile : kSymbolFriend;
            // The locked threat alternates with its plain colour every 32 frames.
            if (PlayerTargets(e->con) && blink) colour = hostile ? kSymbolHostileTarget : kSymbolFriendTarget;
            symbol(e->con, e, 0, 0, colour);
        }
        return;
    }
    for (int k = 0; k < ClanCount; ++k) {
        const Clan* clan = ClanTable[k];
        if (!clan || clan == PlayerClan || !clan->pool) continue;
        for (int i = 0; i < clan->pool->count; ++i) {
            construct* c = clan->pool->constructs[i];
            if (c) symbol(c, nullptr, 0, 0, PlayerTargets(c) ? kSymbolHostileTarget : kSymbolHostile);
        }
    }
}

// A kite from the camera's map point along the camera's forward direction flattened onto the
// ground; nothing is drawn when that flat direction cannot be normalised.
void DrawOwnViewMarker(TFView* view, const MapFrame& f) {
    if (!view || !MainViewPort || !RadarMarkerRoutine) return;
    const FixVec forward = {MainViewPort->view.m[6], 0, MainViewPort->view.m[8]};
    FixVec d;
    if (!NormaliseF(&d, &forward)) return;
    float px, py;
    MapPoint(f, MainViewPort->cameraPos.x, MainViewPort->cameraPos.z, &px, &py);
    // The far corner 64 pixels along the view direction (screen axes run against the world's).
    const float dx = static_cast<float>(d.x) * -64.0f / 32768.0f,
                dy = static_cast<float>(d.z) * -64.0f / 32768.0f;
    // Facing world +x (d = 32768, 0) gives dx -64, dy 0, so the corners are (px, py), (px-32,
    // py-32), (px-64, py), (px-32, py+32): 64 pixels long, 64 wide at its middle.
    const float mx = px + dx / 2, my = py + dy / 2, hx = -dy / 2, hy = dx / 2;
    const int16_t corners[8] = {static_cast<int16_t>(px),      static_cast<int16_t>(py),
                                static_cast<int16_t>(mx + hx), static_cast<int16_t>(my + hy),
                                static_cast<int16_t>(px + dx), static_cast<int16_t>(py + dy),
                                static_cast<int16_t>(mx - hx), static_cast<int16_t>(my - hy)};
    RadarMarkerRoutine(view->camPointerTex, kViewMarkerGrey, corners);
}

void DrawUnitSymbol(construct* unit, const ThreatEntry* entry, int member, int keepOnScreen, int colour,
                    float offsetX, float offsetY, float scale, int size, int x0, int y0, TFView* view) {
    if (!unit || !view) return;
    const int32_t* at = unit->pos;
    // An entry at least one tick old draws at its stored position in a lost colour, and gets no
    // heading arrow below.
    const bool lost = entry && entry->age >= 1;
    if (lost) {
        at = entry->pos;
        colour = colour >= 2 ? kSymbolFriendTarget : kSymbolHostileLost;
    }
    const MapFrame f{offsetX, offsetY, scale, size, x0, y0};
    float fx, fy;
    MapPoint(f, at[0], at[2], &fx, &fy);
    // The conversion goes through int16_t, so a screen point beyond 16 bits wraps.
    int32_t sx = static_cast<int16_t>(fx), sy = static_cast<int16_t>(fy);
    const uint32_t klass = KlassOf(unit);
    const UnitShare* rec = GetUnitShare(unit);
    const float centre[3] = {static_cast<float>(sx), static_cast<float>(sy), kOverlayZ};
    // Pixels per world unit. Scale 1, size 200 and 4 tiles give 200 / 262144, so a sight range of
    // 131072 draws a 100 pixel radius.
    const float perWorldUnit = scale * static_cast<float>(size) / (static_cast<float>(TilesX()) * 65536.0f);

    // A member past the ten member symbols shows the neutral unit symbol; a colour past its icon set has
    // no symbol: nothing is drawn for it.
    QZIcon* icon = nullptr;
    if (member) {
        icon = TFMemberSymbol(view, colour);
        if (!icon) return;
        if ((klass & kKlassRadar) && rec)
            DrawCircle2D(centre, static_cast<int32_t>(static_cast<float>(rec->sightRange) * perWorldUnit),
                         kRadarRing, 1, 0);
    } else {
        // Any of the low five class bits selects icon set D, otherwise set E; the colour indexes
        // that set.
        const bool setD = (klass & 0x1F) != 0;
        const int count =
            setD ? static_cast<int>(std::size(view->iconsD)) : static_cast<int>(std::size(view->iconsE));
        if (colour < 0 || colour >= count) return;
        icon = setD ? view->iconsD[colour] : view->iconsE[colour];
        if (rec) {
            const uint8_t* sight =
                ThreatListHasClan(unit, const_cast<UnitShare*>(rec), PlayerClan) ? kSightSeesUs : kSightOther;
            if (rec->sightType == kSightRadar) {
                DrawHudSymbolA(centre,
                               static_cast<int32_t>(static_cast<float>(rec->sightRange) * perWorldUnit),
                               sight, kSightRim);
            } else {
                // Units without radar sight draw a sector of the eyesight_range rule (0 when the
                // rule is missing) along their orientation's third row, 80000 / 65536, about 1.22
                // radians, wide.
                const Rule* eyesight = FindRule("eyesight_range");
                const float range = eyesight && eyesight->count > 0 ? eyesight->values[0] : 0.0f;
                DrawSector2D(centre, static_cast<int32_t>(range * perWorldUnit), &unit->orient[6],
                             kSightOpening, sight, kSightRim);
            }
        }
    }
    // Clamps the centre so the whole icon stays inside the clip rectangle: half-width 8 and xmin
    // 10 move sx 5 to 18.
    if (keepOnScreen && icon) {
        const int32_t hw = icon->width / 2, hh = icon->height / 2;
        if (sx < ClipRect.xmin + hw) sx = ClipRect.xmin + hw;
        if (sx > ClipRect.xmax - hw) sx = ClipRect.xmax - hw;
        if (sy < ClipRect.ymin + hh) sy = ClipRect.ymin + hh;
        if (sy > ClipRect.ymax - hh) sy = ClipRect.ymax - hh;
    }
    BlitCentred(icon, sx, sy);

    if ((klass & 0x60) || lost) return;
    const int32_t* v = GetUnitVelocity(unit);
    // Units slower than 56 on both x and z get no heading arrow.
    if (!v || (std::abs(v[0]) <= 55 && std::abs(v[2]) <= 55)) return;
    // A full, half and eighth turn in 16.16 radians. The half turn flips the heading for the
    // reversed screen axes; half an eighth centres each octant on its direction. A FixAtan2 of 0
    // gives 231623, octant 4.
    constexpr int32_t kTurn = 411774, kHalfTurn = 205887, kEighthTurn = 51472;
    int32_t a = FixAtan2(v[0] / 4, v[2] / 4) + kHalfTurn + kEighthTurn / 2;
    a %= kTurn;
    if (a < 0) a += kTurn;
    const int octant = static_cast<int>(a / kEighthTurn) & 7;
    BlitCentred(member ? view->iconsA[octant] : view->iconsB[octant], sx, sy);
}

void DrawThreats(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TFView* view) {
    if (!view) return;
    SetViewportRect(x0, y0, x1, y1);
    const int32_t s = view->mapZoom, cx = view->mapParams[0], cy = view->mapParams[1];
    // The window is the panel centre plus and minus the zoom. Centre 100 and zoom 1000 give
    // -900..1100, slid to 128..2128, still 2000 wide.
    int32_t u0 = cx - s, u1 = cx + s, t0 = cy - s, t1 = cy + s;
    auto fit = [](int32_t* lo, int32_t* hi) {
        if (*lo < kWindowLow) *hi += kWindowLow - *lo, *lo = kWindowLow;
        if (*hi > kWindowHigh) *lo -= *hi - kWindowHigh, *hi = kWindowHigh;
    };
    fit(&u0, &u1);
    fit(&t0, &t1);
    // The larger map coordinate at the left and lower edge.
    if (ThreatMarkerRoutine) ThreatMarkerRoutine(view->mapTex, x0, y0, x1, y1, u0, t0, u1, t1);
    // Only a zoom of 0 leaves the window empty; symbols would then divide by zero.
    if (u1 != u0) {
        const float scale = static_cast<float>(kMapRange) / static_cast<float>(u1 - u0);
        const float span = static_cast<float>(view->mapPanelSize) * scale;
        // The offsets put map u1 at x0 and u0 at x0 + mapPanelSize through MapPoint, so the window
        // fills the panel.
        const MapFrame f{span * (1.0f - static_cast<float>(u1) / kMapRange),
                         span * (1.0f - static_cast<float>(t1) / kMapRange),
                         scale,
                         view->mapPanelSize,
                         x0,
                         y0};
        DrawSymbolSets(view, f, true);
        DrawOwnViewMarker(view, f);
        const UnitShare* rec = PlayerUnit ? GetUnitShare(PlayerUnit) : nullptr;
        // The impact point gets a circle at 100000 world units and four ticks reaching out to
        // 200000.
        if (rec && rec->ballistic) {
            DrawTextf(100, 100, "draw ballistic hit");
            float ix, iy;
            MapPoint(f, rec->impactPoint[0], rec->impactPoint[2], &ix, &iy);
            const float near = MapDistance(100000.0f) * span / kMapRange,
                        far = MapDistance(200000.0f) * span / kMapRange;
            const float centre[3] = {ix, iy, kOverlayZ};
            DrawCircle2D(centre, static_cast<int32_t>(near), kBallistic, 1, 0);
            const float dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& d : dirs) {
                const float a[3] = {ix + d[0] * near, iy + d[1] * near, kOverlayZ};
                const float b[3] = {ix + d[0] * far, iy + d[1] * far, kOverlayZ};
                DrawBlendedLine(a, b, kBallistic);
            }
        }
    }
    // The full screen returns before the count, which is drawn 15 pixels above the panel's top.
    SetViewportRect(0, 0, ScreenWidth, ScreenHeight);
    if (const UnitShare* rec = PlayerUnit ? GetUnitShare(PlayerUnit) : nullptr) {
        SetTextColor(kThreatCount);
        DrawTextf(x0 + 4, y0 - 15, "Threats: %d", rec->threatCount);
    }
}

void DrawPageSurface(host::GfxSurface* surface) {
    if (!surface || !BlitRoutine) return;
    Bitmap bitmap = {0, 0, surface};
    // The blit is as big as the surface and sits on the screen's bottom edge.
    dxgl_GetSurfaceSize(surface, &bitmap.width, &bitmap.height);
    BlitRoutine(&bitmap, 0, ScreenHeight - bitmap.height);
}

MapFrame FullScreenMapFrame() {
    const float scale = 128.0f / 127.0f;
    // Scale 128 / 127 and offset span / 256 put map 128 exactly at the bottom edge (H) and 32640
    // at the top (0); the outer 128 map units on each side fall H / 254 pixels off screen.
    const float offset = static_cast<float>(ScreenHeight) * scale / 256.0f;
    return {offset, offset, scale, ScreenHeight, 0, 0};
}

void DrawRadarMap(TFView* view) {
    if (!view) return;
    DrawPageSurface(view->pageSurface[kLargeMap]);
    const MapFrame f = FullScreenMapFrame();
    // The large map keeps no symbol on screen, colours every icon construct hostile and does not
    // blink the current nav point.
    DrawSymbolSets(view, f, false);
    DrawOwnViewMarker(view, f);
}
