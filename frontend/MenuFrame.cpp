// The menu frame: one frame of the front end (restore, draw, hit tests, the mouse latch) and the hit tests
// of the widgets under the mouse pointer. The screens' actions are in MenuActions.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Files.h"
#include "core/Keys.h"
#include "frontend/Frontend.h"
#include "frontend/Frontend_local.h"
#include "hud/MousePtr.h"
#include "platform/Bitmap.h"
#include "platform/Dxgl.h"
#include "platform/Font.h"
#include "platform/Sound.h"
#include "render/RenderTables.h"
#include "render/Snapshot.h"
#include "world/Level.h"

// Runs one front-end frame: restores lost display resources, draws the screen and pointer, records
// the mouse state, hit-tests the widget lists and hands the results to the screen actions.
// MenuFrame sets the pointer through TrackPress and SetMenuPointer before any Hit function runs,
// because they all read PointerX, PointerY and NewPress. LatchMouse comes after them, so the next
// frame can tell a new press from a held button. An open message box takes all input, and while a
// slider is dragged only sliders are tested.
int32_t MenuScreen = 0;
int32_t MenuClan = 0;
char MenuMission[64] = "";
// -1 when no slider is being dragged; LatchMouse resets it when the button is released.
int32_t DraggedSlider = -1;
int32_t OpenMsgBox = -1;
// 1 when the button was up at the end of the last frame; a press counts only while this is set.
int32_t MouseReleased = 1;
int32_t DoubleClick = 0;
double FirstClickTime = 0.0;
int32_t FirstClickPos[2] = {0, 0};
dxgl_SoundStreamBuffer* ClickSound = nullptr;

namespace {

constexpr int kKeyLeftButton = 256;
constexpr int kKeyReturn = 28;
constexpr int kKeyPrintScreen = 183;

// This frame's pointer and whether the left button went down now.
int32_t PointerX = 0, PointerY = 0;
bool NewPress = false;

// Inclusive on all four edges; bottom must not exceed top, or no point is inside.
bool Inside(int32_t x, int32_t y, int32_t left, int32_t right, int32_t bottom, int32_t top) {
    return x >= left && x <= right && y >= bottom && y <= top;
}

}  // namespace

void PlayClickSound() {
    // The 3D update runs only when playing returned a valid sound.
    ClickSound = dxgl_PlaySample("mclick.wav", 2, 0, 1, 0);
    if (dxgl_IsSoundValid(ClickSound)) dxgl_UpdateSound3D(ClickSound);
}

void SetMenuPointer(int32_t x, int32_t y, bool press) {
    PointerX = x;
    PointerY = y;
    NewPress = press;
}

// Hover is set on every button each frame, press or not; if overlapping enabled buttons share a
// new press, the highest index wins and one click sounds.
int HitButtons() {
    int hit = -1;
    for (int i = 0; i < Buttons.count; ++i) {
        UIButton& b = Buttons[i];
        b.hover = b.enabled && Inside(PointerX, PointerY, b.left, b.right, b.bottom, b.top);
        if (b.hover && NewPress) hit = i;
    }
    if (hit >= 0) PlayClickSound();
    return hit;
}

int HitCheckboxes() {
    int hit = -1;
    for (int i = 0; i < Checkboxes.count; ++i) {
        Checkbox& c = Checkboxes[i];
        // The hit square spans 18 scaled pixels, from 1 to 19 right of x and from 19 to 1 below y.
        c.hover = c.enabled && Inside(PointerX, PointerY, c.x + ScaleX(1), c.x + ScaleX(19), c.y - ScaleY(19), c.y - ScaleY(1));
        if (c.hover && NewPress) {
            // Every checkbox hit toggles and gets its own click sound; the last index hit is
            // returned.
            c.checked = c.checked ? 0 : 1;
            hit = i;
            PlayClickSound();
        }
    }
    return hit;
}

int HitListboxes() {
    if (!NewPress) return -1;
    // On the second press of a double click the first press's position is used, so both clicks
    // land on the same row even if the pointer moved up to 2 pixels.
    const int32_t x = DoubleClick ? FirstClickPos[0] : PointerX;
    const int32_t y = DoubleClick ? FirstClickPos[1] : PointerY;
    const int32_t rowH = ScaleY(15), header = ScaleY(25);
    int hit = -1;
    for (int i = 0; i < Listboxes.count; ++i) {
        Listbox& l = Listboxes[i];
        if (!l.enabled) continue;
        l.press = 0;
        int32_t rowRight = l.right;
        // Scroll arrows exist only when items outnumber the visible rows; their 20-wide strip at
        // the right edge is then excluded from row picking.
        if (l.count > l.rows) {
            const int32_t bx0 = l.right - ScaleX(20);
            const int32_t bottom = l.y - rowH * l.rows;
            if (Inside(x, y, bx0, l.right, l.y - ScaleY(44), l.y - ScaleY(24))) {
                if (l.first > 0) --l.first;
                PlayClickSound();
            } else if (Inside(x, y, bx0, l.right, bottom - ScaleY(26), bottom - ScaleY(4))) {
                // Scrolling down stops once the last item shows: with 10 items and 6 rows, first
                // stops at 4.
                if (l.count - l.first > l.rows) ++l.first;
                PlayClickSound();
            }
            rowRight = bx0;
        }
        if (x >= l.x && x < rowRight && y >= l.y - header - rowH * l.rows && y <= l.y - header) {
            // Rows count down from below the header: at scale 1, with rowH 15 and header 25, a
            // pointer 40 below l.y gives row 1 plus first.
            const int row = (rowH > 0 ? (l.y - header - y) / rowH : 0) + l.first;
            if (row >= 0 && row < l.count) l.selected = row;
            hit = i;
            PlayClickSound();
        }
    }
    return hit;
}

int HitTextboxes() {
    int hit = -1;
    for (int i = 0; i < Textboxes.count; ++i) {
        Textbox& t = Textboxes[i];
        t.hover = t.enabled && Inside(PointerX, PointerY, t.x, t.x + ScaleX(200), t.y - ScaleY(42), t.y - ScaleY(22));
        if (t.hover && NewPress) {
            // Focus goes to the last textbox hit; TrackPress commits it on the next press.
            FocusedTextbox = i;
            hit = i;
        }
    }
    return hit;
}

namespace {

int32_t SliderValue(const Slider& s) {
    // Left of 24 scaled pixels gives minimum, right of 175 gives maximum, and 150 scaled pixels
    // cover the range between. With minimum 0, maximum 100, scale 1 and the pointer 100 past s.x:
    // (100 - 25) * 100 / 150 = 50.
    if (PointerX < s.x + ScaleX(24)) return s.minimum;
    if (PointerX > s.x + ScaleX(175)) return s.maximum;
    const float span = 150.0f * MenuScaleX;
    if (span <= 0.0f) return s.minimum;
    // Measured from the scale's own start (the view distance's begins at 6).
    return s.minimum + static_cast<int32_t>((static_cast<float>(PointerX - s.x) - 25.0f * MenuScaleX) *
                                            static_cast<float>(s.maximum - s.minimum) / span);
}

}  // namespace

int HitSliders() {
    int hit = -1;
    const bool buttonDown = KeyStateByte(kKeyLeftButton) != 0;
    // The dragged slider follows the pointer even outside its box for as long as the button stays
    // down.
    if (DraggedSlider >= 0 && DraggedSlider < Sliders.count && buttonDown) {
        Sliders[DraggedSlider].value = SliderValue(Sliders[DraggedSlider]);
        hit = DraggedSlider;
    }
    for (int i = 0; i < Sliders.count; ++i) {
        Slider& s = Sliders[i];
        if (i == DraggedSlider) continue;
        s.hover = s.enabled && Inside(PointerX, PointerY, s.x, s.x + ScaleX(200), s.y - ScaleY(50), s.y - ScaleY(24));
        // While the button is held during a drag, another slider under the pointer takes the drag
        // over.
        if (s.hover && (NewPress || (DraggedSlider >= 0 && buttonDown))) {
            s.value = SliderValue(s);
            DraggedSlider = i;
            hit = i;
        }
    }
    return hit;
}

// Unlike buttons, a frame hit plays no click sound.
int HitFrames() {
    int hit = -1;
    for (int i = 0; i < Frames.count; ++i) {
        UIFrame& f = Frames[i];
        f.hover = f.enabled && Inside(PointerX, PointerY, f.left, f.right, f.bottom, f.top);
        if (f.hover && NewPress) hit = i;
    }
    return hit;
}

int HitImages() {
    int hit = -1;
    for (int i = 0; i < Images.count; ++i) {
        UIImage& im = Images[i];
        // Images are tested by visible rather than enabled.
        im.hover = im.visible && Inside(PointerX, PointerY, im.left, im.right, im.bottom, im.top);
        if (im.hover && NewPress) hit = i;
    }
    if (hit >= 0) PlayClickSound();
    return hit;
}

int HitMsgBox() {
    // Returns -1 when no box is open or the index is outside the list.
    if (OpenMsgBox < 0 || OpenMsgBox >= MsgBoxes.count) return -1;
    const UIMsgBox& box = MsgBoxes[OpenMsgBox];
    int32_t left, right;
    MsgBoxExtent(box, &left, &right);
    const int32_t bottom = ScaleY(250), top = ScaleY(280);
    int answer = -1;
    // Kind 1 has a single fixed button, which Return also answers when no press is new. Kind 2 has
    // two buttons inset 30 from the edges of the extent, answering 0 on the left and 1 on the
    // right.
    if (box.kind == 1) {
        if ((NewPress && Inside(PointerX, PointerY, ScaleX(330), ScaleX(469), bottom, top)) ||
            (!NewPress && KeyStateByte(kKeyReturn)))
            answer = 0;
    } else if (box.kind == 2 && NewPress) {
        if (Inside(PointerX, PointerY, left + ScaleX(30), left + ScaleX(130), bottom, top))
            answer = 0;
        else if (Inside(PointerX, PointerY, right - ScaleX(130), right - ScaleX(30), bottom, top))
            answer = 1;
    }
    if (answer >= 0) PlayClickSound();
    return answer;
}

bool TrackPress(int32_t x, int32_t y, bool buttonDown, double now) {
    // A press is only the first frame the button is down after being up.
    const bool press = buttonDown && MouseReleased;
    if (press) {
        // The first press of a pair is remembered; the second completes a double click when it lands
        // within 3 pixels of the first, and either way the next press starts a new pair.
        if (FirstClickTime == 0.0) {
            FirstClickTime = now;
            FirstClickPos[0] = x;
            FirstClickPos[1] = y;
            DoubleClick = 0;
        } else {
            // The second press must land under 3 pixels away on both axes; the timeout below
            // bounds the time between the two presses.
            DoubleClick = std::abs(x - FirstClickPos[0]) < 3 && std::abs(y - FirstClickPos[1]) < 3 ? 1 : 0;
            FirstClickTime = 0.0;
        }
        // Committing here, before the hit tests, lets the same press focus another textbox.
        if (FocusedTextbox != -1) CommitFocusedTextbox();
    }
    // A first press waits 30 hundredths of a second for its second.
    if (FirstClickTime != 0.0 && now - FirstClickTime > 30.0) FirstClickTime = 0.0;
    return press;
}

void LatchMouse(bool buttonDown) {
    // Releasing the button ends any slider drag.
    MouseReleased = buttonDown ? 0 : 1;
    if (!buttonDown) DraggedSlider = -1;
}

int MenuFrame() {
    // The window messages are pumped by the loops that call the frame.
    if (!DisplayOK) {
        dxgl_RestoreAllSurfaces();
        if (ScreenBackgroundName[0]) {
            char name[sizeof ScreenBackgroundName];
            CopyWidgetText(name, sizeof name, ScreenBackgroundName);
            LoadScreenBackground(&ScreenBackground, name);
        }
        for (int i = 0; i < Images.count; ++i) ReloadImagePictures(&Images[i]);
        ReloadIconsAndMousePtr();
        CenterMousePtr();
        DisplayOK = 1;
    }
    const HRESULT hr = dxgl_TestCooperativeLevel();
    // On either of these results the frame returns 0 without drawing or reading input.
    if (hr == static_cast<HRESULT>(0x887600E1u) || hr == static_cast<HRESULT>(0x88760245u)) return 0;

    dxgl_ClearRenderTarget(0xFF000000u, 1);
    DrawScreen();
    DrawMousePtr();
    dxgl_SwapBuffers();
    if (KeyStateByte(kKeyPrintScreen)) {
        // Without the folder the export could not open its file, a fatal error.
        MakeSnapshotFolder();
        dxgl_ExportSurface_bmp(BackBuffer, "Snapshots\\sd.bmp");
    }

    int32_t x, y;
    GetMousePtr(&x, &y, nullptr);
    const bool buttonDown = KeyStateByte(kKeyLeftButton) != 0;
    SetMenuPointer(x, y, TrackPress(x, y, buttonDown, TimerNow()));

    MenuHits hits;
    if (OpenMsgBox == -1) {
        // During a slider drag, other widgets neither hover nor take presses.
        if (DraggedSlider == -1) {
            hits.checkbox = HitCheckboxes();
            hits.button = HitButtons();
            hits.list = HitListboxes();
            hits.textbox = HitTextboxes();
            hits.frame = HitFrames();
            hits.image = HitImages();
        }
        // Sliders are tested every frame, so a drag keeps updating.
        hits.slider = HitSliders();
        if (FocusedTextbox != -1) EditTextField();
    } else {
        hits.msgbox = HitMsgBox();
    }
    // Latched after all hit tests, so this frame's press was seen as new by each of them.
    LatchMouse(buttonDown);
    return RunScreenActions(hits);
}
