// The tactical map's debug menu and its way test. D (read from the keyboard, not a binding: the menu is a
// developer's tool) opens and closes the menu at the top left of the view; the line under the pointer
// lights up and the select key's press on it switches it: the frame loop's debug overlay (the frame rate,
// the video memory, the game clock) and the interactive way test, which maps the pointer to the ground
// through the main view and draws its points and way over it.
#include "ai/WayTree.h"
#include "core/Fix3D.h"
#include "core/Keys.h"
#include "hud/MessageLog.h"
#include "hud/TFInput_local.h"
#include "hud/TacticalMap.h"
#include "render/ScreenText.h"
#include "render/Viewport.h"
#include "world/Level.h"
#include "world/Terrain.h"

int32_t MapDebugMenuOpen = 0;
int32_t WayTestOn = 0;

namespace {

constexpr int kDebugMenuKey = 32;   // D_KEY
constexpr int32_t kFirstLine = 12;  // grid rows of 12 pixels from the top: below the message log
constexpr int32_t kMenuTextSize = 11;  // the glyphs fit the rows
constexpr int32_t kMenuWidth = 300;  // pixels from the left edge that the lines take the pointer in
constexpr int32_t kOffScreen = -10000;
const uint8_t kTitleColour[4] = {154, 154, 255, 255};

bool g_keyWas = false;

// The ground under a screen point of the main view.
void PointerToGround(int32_t sx, int32_t sy, int32_t* x, int32_t* z) {
    int32_t p[3] = {0, 0, 0};
    PickGroundAtPointer(MainViewPort, sx, sy, p);
    *x = p[0];
    *z = p[2];
}

// The screen point of the ground at (x, z) in the main view (the overlay draws after it); a point behind
// the eye lies off the screen.
void GroundToScreen(int32_t x, int32_t z, int32_t* sx, int32_t* sy) {
    int32_t p[3] = {x, 0, z};
    if (CurrentMatrix) p[1] = InterpGroundHeight(CurrentMatrix, p, nullptr);
    const FixVec v{p[0], p[1], p[2]};
    ScreenPointF at;
    if (!ProjectWorldPoint(&at, &v)) {
        *sx = *sy = kOffScreen;
        return;
    }
    *sx = static_cast<int32_t>(at.x);
    *sy = static_cast<int32_t>(at.y);
}

}  // namespace

bool MapDebugMenu(const KeyPair& keys, int selectBit, int32_t x, int32_t y) {
    const bool key = RawKeyDown(kDebugMenuKey) && !ChatInputActive;
    if (key && !g_keyWas) MapDebugMenuOpen = !MapDebugMenuOpen;
    g_keyWas = key;
    if (!MapDebugMenuOpen) return false;
    struct Line {
        const char* text;
        int32_t* flag;
    };
    const Line lines[] = {{"debug overlay (frame rate)", &DebugOverlay}, {"way test", &WayTestOn}};
    const int32_t sizeWas = GetTextFont();
    SetTextFont(kMenuTextSize);
    SetTextColor(kTitleColour);
    DrawTextGridf(1, kFirstLine - 1, "debug menu (D closes it)");
    bool taken = false;
    for (int i = 0; i < static_cast<int>(sizeof lines / sizeof lines[0]); ++i) {
        const int32_t row = kFirstLine + i;
        // Left of the menu's edge only; a y of -1 is no line's (the normal colour).
        const bool under = SetMenuLineColor(x >= 0 && x < kMenuWidth ? y : -1, row) != 0;
        DrawTextGridf(1, row, "%s: %s", lines[i].text, *lines[i].flag ? "on" : "off");
        if (!under) continue;
        // A press on a line switches it and is no click on the map.
        if (keys.Pressed(selectBit)) *lines[i].flag = !*lines[i].flag;
        if (keys.Held(selectBit) || keys.HeldBefore(selectBit)) taken = true;
    }
    SetTextFont(sizeWas);
    if (!WayTestOn) ResetWayTest();
    return taken;
}

void MapWayTest(int accessType) {
    SetWayTestMapping(PointerToGround, GroundToScreen);
    WayTestGrid(accessType);
}

void ResetMapDebugMenu() {
    MapDebugMenuOpen = WayTestOn = 0;
    g_keyWas = false;
    ResetWayTest();
}
