// The world's side of record/replay: the world state of a keyframe, the messages, and the panel that
// shows the cut scenes, their tracks and segments over the main view, turns the keypad keys into the
// record/replay operations, asks for texts on the text-input line and exports the replay as bitmaps.
#include "game/CutScenes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "ai/AUDef.h"
#include "ai/DayEvents.h"
#include "ai/RecordReplay.h"
#include "core/FixMath.h"
#include "core/Keys.h"
#include "core/Package.h"
#include "core/Rules.h"
#include "host/Fs.h"
#include "hud/MessageLog.h"
#include "hud/MousePtr.h"
#include "hud/TFView.h"
#include "objects/SceneryLighting.h"
#include "objects/Units.h"
#include "platform/Bitmap.h"
#include "platform/Dxgl.h"
#include "render/ScreenText.h"
#include "render/Sky.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "game/Level.h"
#include "render/Snapshot.h"
#include "game/WorldTick.h"

// The panel's selection. A load or a reset clears it, and CheckSelection clears it once a load or
// a truncation has freed what it points to. Selecting a scene drops the segment, so a selected
// segment belongs to the selected scene.
CutScene* PanelScene = nullptr;
TrackSeg* PanelSegment = nullptr;
// The export folder, filled by the "folder:" answer. snprintf cuts a longer answer at 127
// characters.
char ExportFolder[128] = "";
// The number of the next exported bitmap. It is reset to 0 when an export starts and grows by one
// per exported frame.
int32_t ExportNumber = 0;

namespace {

// The panel's inputs by key code, in the order of PanelInput.
enum PanelInput : int {
    // Each input is an index into kPanelKeyCodes and into the two input arrays.
    kRecord, kReplay, kStartTime, kNewSegment, kStop, kPause, kNextSegment, kPreviousSegment, kTruncate, kLoad,
    kSave, kSelect, kPanelInputs
};
constexpr int kPanelKeyCodes[] = {55, 77, 81, 78, 76, 25, 80, 72, 211, 87, 88, 256};
static_assert(std::size(kPanelKeyCodes) == kPanelInputs);
constexpr int kShiftCode = 276;
constexpr int kAltCode = 274;

// This frame's and the previous frame's key states. Pressed compares the two to find the frame on
// which a key went down.
uint8_t InputBefore[kPanelInputs];
uint8_t InputNow[kPanelInputs];

const uint8_t kNormalColour[4] = {154, 154, 255, 255};
const uint8_t kSelectedColour[4] = {255, 128, 128, 255};
const uint8_t kWhiteColour[4] = {255, 255, 255, 255};

// True only on the frame the key goes down. It needs exactly one ReadInputs per frame.
bool Pressed(int input) { return InputNow[input] && !InputBefore[input]; }

void ReadInputs() {
    std::memcpy(InputBefore, InputNow, sizeof InputNow);
    // While the text-input line is active, every input reads as up, so typing an answer triggers
    // no panel operation.
    for (int i = 0; i < kPanelInputs; ++i) InputNow[i] = ChatInputActive ? 0 : (KeyStateByte(kPanelKeyCodes[i]) ? 1 : 0);
}

bool Held(int code) { return !ChatInputActive && KeyStateByte(code) != 0; }

// The track of the unit that the player drives, when it has one.
CutTrack* PlayerTrack() { return PlayerUnit ? static_cast<CutTrack*>(PlayerUnit->cutTrack) : nullptr; }

bool SceneHoldsPlayer(const CutScene* scene) {
    return scene && PlayerUnit && scene->au && scene->au->pool && IsInConstructPool(PlayerUnit, scene->au->pool);
}

// The row's colour: lit when the mouse pointer stands on it, else the given one. True under the pointer.
bool LineColour(int32_t row, const uint8_t* colour) {
    const bool under = SetMenuLineColor(GetMousePtrY(), row) != 0;
    if (!under) SetTextColor(colour);
    return under;
}

// Unlike the panel inputs, this tests held keys, so the row under the pointer is selected again on
// every frame the keys stay down.
bool Selecting() { return Held(kPanelKeyCodes[kSelect]) && Held(kShiftCode); }

void DrawScenes() {
    SetTextColor(kNormalColour);
    DrawTextGridf(3, 1, "Cut Scenes:");
    for (int i = 0; i < CutSceneCount; ++i) {
        CutScene* scene = CutSceneTable[i];
        const int32_t row = 3 + i;
        if (LineColour(row, scene == PanelScene ? kSelectedColour : kNormalColour) && Selecting()) {
            PanelScene = scene;
            // A new scene drops the segment, which belonged to the old scene's tracks.
            PanelSegment = nullptr;
            UpdateTFSelection(PlayerTFView);
        }
        DrawTextGridf(3, row, "%d: %s", i + 1, scene->au ? scene->au->name : "");
    }
}

void DrawTracks() {
    if (!PanelScene) return;
    SetTextColor(kNormalColour);
    DrawTextGridf(3, 15, "Tracks:");
    // Rows: a track's name, one row per segment, then a blank row. A track with two segments
    // starting at row 17 uses rows 17 to 20, and the next track starts at 21.
    int32_t row = 17;
    for (int t = 0; t < PanelScene->trackCount; ++t) {
        const CutTrack& track = PanelScene->tracks[t];
        const construct* unit = track.unit;
        const bool white = unit && (unit == PlayerUnit || (unit->flags & 0x100000u));
        SetTextColor(white ? kWhiteColour : kNormalColour);
        DrawTextGridf(3, row++, "%d: %s", t + 1, unit ? UnitNameOf(unit) : "(gone)");
        for (int k = 0; k < track.segCount; ++k, ++row) {
            TrackSeg* seg = track.segs[k];
            if (LineColour(row, seg == PanelSegment ? kSelectedColour : kNormalColour) && Selecting()) PanelSegment = seg;
            int32_t a[3], b[3];
            SplitFrameTime(seg->start, a);
            SplitFrameTime(seg->end, b);
            const char* suffix = "";
            // Only one suffix is shown, chosen in this order. RECORDING marks only the last
            // segment of the player's own track, and only while that unit is the one being
            // recorded.
            if (k == track.segCount - 1 && unit && unit == PlayerUnit && unit == RecordedConstruct)
                suffix = "...RECORDING";
            else if (RecordReplayRunning && seg->start <= RecordReplayFrame && RecordReplayFrame < seg->end)
                suffix = "...REPLAYING";
            else if (seg->worldState == 1)
                suffix = " (sets world state)";
            DrawTextGridf(5, row, "seg %d (%02d:%02d:%02d to %02d:%02d:%02d)%s", k + 1, a[0], a[1], a[2], b[0], b[1],
                          b[2], suffix);
        }
        ++row;
    }
}

void DrawState() {
    SetTextColor(kNormalColour);
    // The title depends on whether record/replay is running, whether a construct is being
    // recorded, and the pause flag.
    const char* title = !RecordReplayRunning ? "Record/Replay standby"
                        : RecordedConstruct  ? (RecordReplaySkip ? "Record/Replay RECORDING (PAUSED)" : "Record/Replay RECORDING")
                                             : (RecordReplaySkip ? "Record/Replay REPLAYING (PAUSED)" : "Record/Replay REPLAYING");
    DrawTextGridf(20, 6, "%s", title);
    int32_t t[3];
    SplitFrameTime(RecordReplayFrame, t);
    DrawTextGridf(20, 8, "time: %02d:%02d:%02d", t[0], t[1], t[2]);
    DrawScenes();
    DrawTracks();
}

// The next or previous segment of the player's track (the first when the selection is elsewhere).
void StepSegment(int direction) {
    CutTrack* track = PlayerTrack();
    if (!track || track->segCount < 1) return;
    // When the selection is not on the player's track, the index stays at -1 and the first segment
    // is chosen. Otherwise the step is clamped: with three segments, the third stepped forward
    // stays the third.
    int index = -1;
    for (int i = 0; i < track->segCount; ++i)
        if (track->segs[i] == PanelSegment) index = i;
    if (index < 0) index = 0;
    else index = std::clamp(index + direction, 0, track->segCount - 1);
    PanelSegment = track->segs[index];
}

// The selection forgets a scene or segment that a load or a truncation has freed.
void CheckSelection() {
    // This compares pointers only; the selected scene is never read before it has been found in
    // the table. The segment is looked for only among the tracks of a scene that is still present.
    bool sceneFound = false, segmentFound = false;
    for (int i = 0; i < CutSceneCount; ++i)
        if (CutSceneTable[i] == PanelScene) sceneFound = true;
    if (!sceneFound) PanelScene = nullptr;
    for (int t = 0; PanelScene && t < PanelScene->trackCount; ++t)
        for (int k = 0; k < PanelScene->tracks[t].segCount; ++k)
            if (PanelScene->tracks[t].segs[k] == PanelSegment) segmentFound = true;
    if (!segmentFound) PanelSegment = nullptr;
}

// The answer comes back to RecordReplayCommand together with mode, which picks the operation.
void Prompt(const char* text, intptr_t mode) { BeginChatInput(RecordReplayCommand, text, mode); }

// A bitmap that cannot be written (the folder has gone, the disk is full) ends the export with a notice;
// the replay runs on.
void ExportFrame() {
    // Bitmaps are written only while exporting and while Scroll Lock is on, the same condition
    // under which the frame loop ticks the world by RecordReplayTicksPerFrame.
    if (!RecordReplayExport || !ScrollLockOn()) return;
    char name[192];
    // ExportNumber 7 gives "<folder>\sd00000007.bmp".
    std::snprintf(name, sizeof name, "%s\\sd%08d.bmp", ExportFolder, ExportNumber);
    // A file that already exists, or a frame without a back buffer, is not written, but the number
    // still advances.
    if (!qzpk_exists(name) && BackBuffer && !ExportSurfaceBmpIfPossible(BackBuffer, name)) {
        RecordReplayExport = 0;
        CutSceneMessage("ERROR: export to '%s' failed!", ExportFolder);
        return;
    }
    ++ExportNumber;
}

}  // namespace

// This saves the same fields that SetCutSceneWorldState restores. The clock and the scenery level
// are restored through their setters, not by plain assignment.
void TakeCutSceneWorldState(TrackSeg* seg) {
    seg->clock = GameClockSeconds;
    seg->timedCursor = TimedEventCursor;
    seg->dailyCursor = DailyEventCursor;
    seg->cloudLevel = CloudCover;
    seg->cloudRate = CloudCoverRate;
    seg->starLevel = SkyFade;
    seg->starRate = SkyFadeRate;
    seg->sceneryLevel = SceneryLightingLevel;
    seg->sceneryRate = SceneryLightingRate;
}

void SetCutSceneWorldState(const TrackSeg* seg) {
    SetGameClock(seg->clock);
    TimedEventCursor = seg->timedCursor;
    DailyEventCursor = seg->dailyCursor;
    CloudCover = seg->cloudLevel;
    CloudCoverRate = seg->cloudRate;
    SkyFade = seg->starLevel;
    SkyFadeRate = seg->starRate;
    SetSceneryLightingLevel(seg->sceneryLevel);
    SceneryLightingRate = seg->sceneryRate;
}

void CutSceneMessage(const char* format, ...) {
    char text[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[300];
    // The "%27s" of an empty string indents the message by 27 spaces. The text itself is cut at
    // 255 characters.
    std::snprintf(line, sizeof line, "%27s%s", "", text);
    ShowMessage(line, "");
}

void SplitFrameTime(int32_t frame, int32_t out[3]) {
    // The result is whole parts of 6000, then parts of 100 modulo 60, then the remainder modulo
    // 100. For example, 12345 gives 2, 3 and 45, shown as 02:03:45. The first part does not wrap.
    out[0] = frame / 6000;
    out[1] = (frame / 100) % 60;
    out[2] = frame % 100;
}

int32_t ParseFrameTime(const char* text) {
    // An answer shorter than six characters gives 0.
    if (!text || std::strlen(text) < 6) return 0;
    int32_t parts[3];
    for (int i = 0; i < 3; ++i) {
        // Only the first six characters count, read as three two-digit pairs. "020345" gives
        // 2*6000 + 3*100 + 45 = 12345. A pair that is not a number reads as 0, and a pair such as
        // "-1" makes the result negative.
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        parts[i] = static_cast<int32_t>(std::strtol(pair, nullptr, 10));
    }
    return parts[0] * 6000 + parts[1] * 100 + parts[2];
}

void ResetRecordReplayPanel() {
    RecordReplayFrame = RecordReplayCleanView = RecordReplayInputReplayed = 0;
    PanelScene = nullptr;
    PanelSegment = nullptr;
    RecordReplayExport = 0;
    ExportNumber = 0;
    RecordReplayPanelShown = 0;
    // The input arrays are cleared so that a key held before the reset does not count as newly
    // pressed.
    std::memset(InputBefore, 0, sizeof InputBefore);
    std::memset(InputNow, 0, sizeof InputNow);
}

void RecordReplayCommand(const char* text, intptr_t mode) {
    if (!text) return;
    // The modes are those given to Prompt: 1 truncate, 2 load, 3 save, 4 start time, 5 export
    // folder.
    switch (mode) {
        case 1:
            if (text[0] && text[0] != '\n' && PanelSegment) {
                const int32_t t = ParseFrameTime(text);
                // The cut must fall inside the segment. With start 1000 and end 3000, the answer
                // "001500" gives t = 1500, so end becomes 1500 and inputCount becomes 500. The
                // answer "000500" is ignored. A cut at start leaves the segment empty.
                if (PanelSegment->start <= t && t < PanelSegment->end) {
                    PanelSegment->end = t;
                    PanelSegment->inputCount = t - PanelSegment->start;
                }
            }
            break;
        case 2:
            if (LoadScene(text)) {
                // The old scenes may have been replaced, so the selection is dropped.
                PanelScene = nullptr;
                PanelSegment = nullptr;
                CutSceneMessage("scene '%s' loaded", text);
            } else {
                CutSceneMessage("ERROR: load failed!");
            }
            break;
        case 3:
            if (SaveScene(text)) CutSceneMessage("scene '%s' saved", text);
            else CutSceneMessage("ERROR: save failed!");
            break;
        case 4: {
            const int32_t t = ParseFrameTime(text);
            if (t < 0) break;
            RecordReplay_start(t);
            // The ticks of the frame that took the jump are not run.
            ResyncTicks = 1;
            break;
        }
        case 5:
            // The bitmaps go into a folder that exists: an empty answer, or a name that is no folder, would
            // have every bitmap fail; the export does not start.
            if (!text[0] || host::GetAttributes(text) != host::Attr::Directory) {
                CutSceneMessage("ERROR: no folder '%s' to export to!", text);
                break;
            }
            std::snprintf(ExportFolder, sizeof ExportFolder, "%s", text);
            RecordReplayExport = 1;
            // The rule, when present and holding a value, overrides the ticks per exported frame.
            if (const Rule* r = FindRule("recordreplay_ticksbetweenframes"); r && r->count > 0)
                RecordReplayTicksPerFrame = TruncateToInt32(r->values[0]);
            ExportNumber = 0;
            // An export always replays from the start of the scene, with bitmap numbering from 0.
            RecordReplay_start(0);
            ResyncTicks = 1;
            break;
        default:
            break;
    }
}

void DrawRecordReplayPanel() {
    // Inputs are read first, and the selection is checked before anything draws or uses it.
    ReadInputs();
    CheckSelection();
    // While hidden, the record, replay, start-time and new-segment keys do nothing; stop, pause,
    // stepping, truncate, load and save still work.
    const bool hidden = RecordReplayExport || SnapshotRendering || RecordReplayCleanView;
    RecordReplayPanelShown = hidden ? 0 : 1;
    if (!hidden) DrawState();
    const bool shift = Held(kShiftCode);
    if (!hidden) {
        if (Pressed(kRecord) && SceneHoldsPlayer(PanelScene) && PanelSegment && !RecordReplayRunning) {
            // Recording with Shift held marks the segment as one that sets the world state.
            if (shift) PanelSegment->worldState = 1;
            RecordTrackSeg_start(PanelScene, PanelSegment);
        }
        if (Pressed(kReplay) && PanelScene && !RecordReplayRunning) {
            if (Held(kAltCode)) {
                Prompt("folder:", 5);
                // Returning here skips this frame's remaining keys and its export step.
                return;
            }
            RecordReplay_start(PanelSegment ? PanelSegment->start : 0);
            ResyncTicks = 1;
        }
        if (Pressed(kStartTime) && PanelScene && !RecordReplayRunning) Prompt("start time:", 4);
        // A segment is created only when the player drives a unit that has a track.
        if (Pressed(kNewSegment) && PanelScene && !RecordReplayRunning && PlayerTrack()) {
            PanelSegment = CreateTrackSeg(PanelScene, PlayerUnit);
            PanelSegment->worldState = shift ? 1 : 0;
        }
    }
    if (Pressed(kStop)) {
        // Only a recording stops at the selected scene and segment. In every other case a plain
        // stop is made, even when nothing is running.
        if (RecordReplayRunning && RecordedConstruct) RecordReplay_stopAt(PanelScene, PanelSegment);
        else RecordReplay_stop();
    }
    if (Pressed(kPause) && RecordReplayRunning) RecordReplaySkip = !RecordReplaySkip;
    if (Pressed(kNextSegment) && !RecordReplayRunning) StepSegment(1);
    if (Pressed(kPreviousSegment) && !RecordReplayRunning) StepSegment(-1);
    if (Pressed(kTruncate) && !RecordReplayRunning && PanelSegment) Prompt("truncate at:", 1);
    if (Pressed(kLoad) && !RecordReplayRunning) Prompt("file to load:", 2);
    if (Pressed(kSave) && !RecordReplayRunning) Prompt("file to save as:", 3);
    // This runs after the keys have been handled, on every frame.
    ExportFrame();
}
