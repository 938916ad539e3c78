/*
 * Keeps one on-screen pointer in a heap record held by MousePointer: its position, wheel axis,
 * clip rectangle, shape icons and drawing state. CreateMousePtr builds it from the named icons and
 * hooks its position into the player's input sampling; DeleteMousePtr frees it and removes the
 * hook. MoveMousePtr applies relative moves and clipping, and copies the position to the drawn
 * position only while tracking is set; DrawMousePtr paints the current shape there. Every accessor
 * does nothing, or returns 0, when no pointer exists. ReloadIconsAndMousePtr rebuilds the pointer
 * after the icons, since the pointer holds icon pointers.
 */
#include "hud/MousePtr.h"

#include <algorithm>
#include <climits>

#include "core/Memory.h"
#include "host/Gfx.h"
#include "hud/Icons.h"
#include "platform/Bitmap.h"
#include "platform/Dxgl.h"
#include "render/RenderTables.h"
#include "world/Player.h"

const char* const MouseShapeNames[kMouseShapeCount] = {"mouse0",    "mouse_left", "mouse_right", "mouse_up",
                                                       "mouse_down", "mouse_zoom", "mouse_rot",  "mouse_offensive"};
// Ties the shape indices to the name table's order, so Zoom selects "mouse_zoom" and Rotate
// selects "mouse_rot".
static_assert(static_cast<int>(MouseShape::Zoom) == 5 && static_cast<int>(MouseShape::Rotate) == 6);

MousePtr* MousePointer = nullptr;

namespace {

// The pointer's position for the player's input sampling; (0, 0, 0) without a pointer.
void ReadPointer(int32_t* x, int32_t* y, int32_t* z) { GetMousePtr(x, y, z); }

}  // namespace

void CreateMousePtr() {
    // The shapes are looked up first, so a missing icon leaves no half-made pointer behind.
    QZIcon* shapes[kMouseShapeCount];
    for (int i = 0; i < kMouseShapeCount; ++i) shapes[i] = NamedQZIcon("%s", MouseShapeNames[i]);
    auto* m = static_cast<MousePtr*>(qzAlloc(sizeof(MousePtr), "mouse ptr"));
    *m = MousePtr{};
    for (int i = 0; i < kMouseShapeCount; ++i) m->shapes[i] = shapes[i];
    m->shown = 1;
    m->tracking = 1;
    m->clipXMin = INT32_MIN;
    m->clipYMin = INT32_MIN;
    m->clipXMax = INT32_MAX;
    m->clipYMax = INT32_MAX;
    MousePointer = m;
    m->shape = 0;
    m->currentIcon = m->shapes[0];
    // From here on the player's input sampling reads the position through this hook;
    // DeleteMousePtr clears it again.
    MousePointerPosition = ReadPointer;
}

void DeleteMousePtr() {
    if (!MousePointer) return;
    qzFree(MousePointer);
    MousePointer = nullptr;
    MousePointerPosition = nullptr;
}

void MoveMousePtr(int32_t dx, int32_t dy, int32_t dz) {
    MousePtr* m = MousePointer;
    if (!m) return;
    // Wrapping arithmetic: a huge move must not overflow (the clip then holds the result).
    const auto add2 = [](int32_t v, int32_t d) {
        // Each move counts double: dx = 3 moves x by 6. The sum is taken in 64 bits and held to
        // the int32 range.
        int64_t r = int64_t(v) + 2 * int64_t(d);
        return static_cast<int32_t>(r < INT32_MIN ? INT32_MIN : r > INT32_MAX ? INT32_MAX : r);
    };
    m->x = add2(m->x, dx);
    m->y = add2(m->y, dy);
    // The wheel's position is read as a 16-bit axis: it stops at the axis' ends, so that turning it back
    // moves the axis at once (past an end it would wrap to the other one).
    m->z = std::clamp(add2(m->z, dz), int32_t(INT16_MIN), int32_t(INT16_MAX));
    // The minimum checks come after the maximum checks, so if a clip's minimum lies above its
    // maximum, the minimum wins.
    if (m->x > m->clipXMax) m->x = m->clipXMax;
    if (m->x < m->clipXMin) m->x = m->clipXMin;
    if (m->y > m->clipYMax) m->y = m->clipYMax;
    if (m->y < m->clipYMin) m->y = m->clipYMin;
    // With tracking cleared, the icon stays where it was drawn while x and y keep following the
    // moves.
    if (m->tracking) {
        m->drawnX = m->x;
        m->drawnY = m->y;
    }
}

void GetMousePtr(int32_t* x, int32_t* y, int32_t* z) {
    const MousePtr* m = MousePointer;
    if (x) *x = m ? m->x : 0;
    if (y) *y = m ? m->y : 0;
    if (z) *z = m ? m->z : 0;
}
int32_t GetMousePtrX() { return MousePointer ? MousePointer->x : 0; }
int32_t GetMousePtrY() { return MousePointer ? MousePointer->y : 0; }

// Sets the position without clipping it and without moving the drawn icon; the icon follows at the
// next tracked move.
void SetMousePtrPos(int32_t x, int32_t y) {
    if (!MousePointer) return;
    MousePointer->x = x;
    MousePointer->y = y;
}
void SetMousePtrX(int32_t x) {
    if (MousePointer) MousePointer->x = x;
}
void SetMousePtrY(int32_t y) {
    if (MousePointer) MousePointer->y = y;
}

void SetMousePtrClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    MousePtr* m = MousePointer;
    if (!m) return;
    m->clipXMin = x0;
    m->clipXMax = x1;
    m->clipYMin = y0;
    m->clipYMax = y1;
}

void SetMousePtrShape(int32_t index, int32_t offsetX, int32_t offsetY) {
    MousePtr* m = MousePointer;
    if (!m || index < 0 || index >= kMouseShapeCount) return;
    m->shape = index;
    m->currentIcon = m->shapes[index];
    m->offsetX = offsetX;
    m->offsetY = offsetY;
}
int32_t GetMousePtrShape() { return MousePointer ? MousePointer->shape : 0; }

void SetMousePtrFlag() {
    if (MousePointer) MousePointer->tracking = 1;
}
void ClearMousePtrFlag() {
    if (MousePointer) MousePointer->tracking = 0;
}
void ShowMousePtr() {
    if (MousePointer) MousePointer->shown = 1;
}
void HideMousePtr() {
    if (MousePointer) MousePointer->shown = 0;
}
int IsMousePtrShown() { return MousePointer ? MousePointer->shown : 0; }

void DrawMousePtr() {
    const MousePtr* m = MousePointer;
    if (!m || !m->shown || !m->currentIcon) return;
    // Resets the viewport to the whole surface, so the pointer is not cut to whatever view was
    // drawn last.
    dxgl_SetViewport(0, 0, SurfaceWidth, SurfaceHeight);
    // The icon is drawn shifted by its own height from the drawn point plus the shape's offset.
    DrawQZIcon(m->currentIcon, m->drawnX + m->offsetX, m->drawnY + m->offsetY - m->currentIcon->height);
}

void CenterMousePtr() {
    // The clip's maximum is inclusive, so the pointer can reach ScreenWidth and ScreenHeight
    // themselves.
    SetMousePtrClip(0, 0, ScreenWidth, ScreenHeight);
    SetMousePtrPos(ScreenWidth / 2, ScreenHeight / 2);
}

void ReloadIconsAndMousePtr() {
    // Without a pointer this counts as shown, so the rebuilt pointer is visible.
    const int wasShown = MousePointer ? MousePointer->shown : 1;
    // The pointer is freed before the icons, because its shapes point into the icons being freed.
    DeleteMousePtr();
    IconsFree();
    IconsInit();
    CreateMousePtr();
    if (!wasShown) HideMousePtr();
}
