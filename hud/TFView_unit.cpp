// The unit view: the player taking a unit's cockpit and leaving it for the tactical map, the outside
// camera handing the view back when its flight ends, and the servicing of units at reload points.
#include <climits>
#include <cstring>
#include <initializer_list>

#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "core/Config.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "hud/MousePtr.h"
#include "hud/TFView_local.h"
#include "hud/UnitMarks.h"
#include "hud/ViewInstruments.h"
#include "objects/Cameras.h"
#include "objects/UnitRecord.h"
#include "objects/UnitShare.h"
#include "platform/ScreenVertex.h"
#include "render/Viewport.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/QZEvent.h"
#include "world/WorldTick.h"

namespace {

// Message codes posted for the unit's clan: 150 when the player takes a unit with none driven
// before, 152 when switching from another unit, 151 when leaving for the map.
enum : int32_t { kMsgManualOn = 150, kMsgManualOff = 151, kMsgManualSwitch = 152 };

constexpr int32_t kQuarterTurn = 102943;
constexpr int32_t kThreeQuarterTurn = 308830;
// The value GETTURRETYAW returns for a unit without a turret, as CameraHeading tests it.
constexpr int32_t kNoTurret = INT32_MIN;
// Input key bit set on entering a unit flagged kConCentreTorso.
constexpr int kCentreTorsoKey = 21;
// LeaveUnitView detaches following view ports except the main one and those of this camera kind.
constexpr int kMemberCockpitKind = 4;  // extra view windows showing a member's cockpit stay open
// Servicing: the timer restarts at 100 ticks; after it runs out, a unit nearer than 20000 gains 10
// of each of shield, structure and energy, capped at the maximum (energy 495 of 500 becomes 500).
constexpr int32_t kServiceTicks = 100;
constexpr int32_t kServiceReach = 20000;
constexpr int32_t kServiceStep = 10;
constexpr int32_t kManualControlNotice = 200;  // ticks

// The camera takes the main view's camera position and orientation, so that its flight starts where the
// main view stands (nothing before the main view has been drawn once).
void TakeMainViewCamera(construct* cam) {
    if (!cam || !MainViewPort) return;
    const FixMatrix& m = MainViewPort->view;
    bool drawn = false;
    // An all-zero view matrix means the main view has not been drawn, so the camera keeps its own
    // position.
    for (int32_t v : m.m) drawn = drawn || v != 0;
    if (!drawn) return;
    cam->pos[0] = MainViewPort->cameraPos.x;
    cam->pos[1] = MainViewPort->cameraPos.y;
    cam->pos[2] = MainViewPort->cameraPos.z;
    std::memcpy(cam->orient, m.m, sizeof cam->orient);
}

// Busy-pool changes while the pools are walked wait for the deferred events.
void MakeBusy(construct* con) {
    if (!con || (con->flags & kConBusy)) return;
    // While BuzyGuard is set, the change goes through a deferred event rather than altering the
    // pools at once.
    if (BuzyGuard)
        CreateQZEvent(QZEventKind::Buzy0, con);
    else
        MakeBuzy(con, 0);
}

void MakeIdle(construct* con) {
    if (!con || !(con->flags & kConBusy)) return;
    if (BuzyGuard)
        CreateQZEvent(QZEventKind::UnBuzy, con);
    else
        UnMakeBuzy(con);
}

// Flagged highlighted and, when not there yet, appended to the pool "highlighted" while it has room.
void Highlight(construct* con) {
    ConstructPool* highlighted = FindConstructPool("highlighted");
    if (!highlighted) return;
    // Already in the pool: only the flag is set again, so the unit is never appended twice; a full
    // pool leaves a new unit unflagged.
    if (IsInConstructPool(con, highlighted)) {
        con->flags |= kConHighlighted;
    } else if (highlighted->count < highlighted->capacity) {
        con->flags |= kConHighlighted;
        AppendToConstructPool(highlighted, con);
    }
}

void UnflagMembers(TFView* view) {
    if (!view || !view->members) return;
    for (int i = 0; i < view->members->count; ++i) view->members->constructs[i]->flags &= ~kConHighlighted;
}

// The heading of the outside camera behind a unit: along its turret's aim when it has a turret (mode
// 2), else along its forward axis (mode 1).
void CameraHeading(TFView* view, construct* unit) {
    if (!SatCamera || !unit) return;
    const bool turret = static_cast<int32_t>(CallItfc(unit, ItfcMethod::GETTURRETYAW)) != kNoTurret;
    // Without a view, a turreted unit still gets the forward axis, though the mode set below is
    // still 2.
    const int32_t* dir = turret && view ? view->aimDir : &unit->orient[6];
    // The heading is three quarters of a turn minus the angle of (x, z), the same formula the
    // tactical map uses.
    SetSatCameraHeading(SatCamera, kThreeQuarterTurn - FixAtan2(dir[0], dir[2]));
    CallItfc(SatCamera, ItfcMethod::SETMODE, turret ? 2 : 1);
}

}  // namespace

void EnterUnitView(TFView* view, construct* unit, int announce) {
    if (!unit) return;
    // Input is cleared on entry so that no key from the map leaks into the unit.
    if (WayPointer) DeactivateConstruct(WayPointer);
    if (OwnPlayer) {
        ClearInput(&OwnPlayer->unitBefore);
        ClearInput(&OwnPlayer->unitNow);
    }
    construct* old = PlayerUnit;
    if (old) {
        SetUnitAimPoint(old, nullptr, 0);
        CallItfc(old, ItfcMethod::PLAYERLEAVE);
        // Pending events are flushed after PLAYERLEAVE and before the crosshairs are freed.
        FlushQZEvents();
        FreeCrosshairs(old);
    }
    ClearHighlighted();
    UnflagMembers(view);
    PlayerUnit = unit;
    // A recording follows only the unit it started with; entering another unit drops it.
    if (RecordedConstruct && RecordedConstruct != unit) RecordedConstruct = nullptr;
    SetInputConstruct(unit, OwnPlayer);
    if (announce) PostUnitMessage(unit->clan, old ? kMsgManualSwitch : kMsgManualOn, 0, unit, old);

    // A fire key held while entering fires only after it was released: it is disarmed until then.
    if (OwnPlayer) {
        SampleUnitInput(OwnPlayer, 0);
        ControlInput& now = OwnPlayer->unitNow;
        int32_t* armed[2] = {&Fire1Armed, &Fire2Armed};
        ControlInput* seen[2] = {&Fire1Seen, &Fire2Seen};
        const int bits[2] = {kInputFire1, kInputFire2};
        const ControlInput sampled = now;
        // Example: fire 1 held on entry with Fire1Armed 0 keeps the flag at 0 and removes the key
        // from this sample; the first sample with the key up sets the flag, and later presses
        // fire. LeaveUnitView resets both flags to 0.
        for (int k = 0; k < 2; ++k) {
            if (!InputKeyDown(now, bits[k])) *armed[k] = 1;
            if (!*armed[k]) SetInputKey(&now, bits[k], false);
            // The fire gate hears the key as held already: no refusal sound for this press.
            *seen[k] = sampled;
        }
        CallItfc(unit, ItfcMethod::SETLOOK, reinterpret_cast<uintptr_t>(&now));
    }
    CallItfc(unit, ItfcMethod::PLAYERENTER);
    LoadCrosshairs(unit);
    GetWeaponName(unit);

    // The cockpit camera is made busy and attached to the unit; the outside camera starts from the
    // main view's place and follows the unit, directly when preferred_view is 2.
    MakeBusy(StatCamera);
    CallIfAny(StatCamera, ItfcMethod::ATTACH, reinterpret_cast<uintptr_t>(unit));
    if (SatCamera) {
        TakeMainViewCamera(SatCamera);
        CallItfc(SatCamera, ItfcMethod::VIEWINSIDE, reinterpret_cast<uintptr_t>(MainViewPort));
        CallItfc(SatCamera, preferred_view == 2 ? ItfcMethod::FOLLOWUNIT : ItfcMethod::FOLLOWTOGGLE,
                 reinterpret_cast<uintptr_t>(unit));
    }
    MainViewSource = SatCamera;
    SwitchCameraObjects(unit);

    if (view) {
        int32_t angles[3];
        AnglesFromMatrix(angles, reinterpret_cast<const FixMatrix*>(unit->orient));
        const bool follows = MainViewPort && MainViewPort->follows == unit;
        // The torso look starts at the unit's yaw only with free torso look and a main view not
        // following this unit; otherwise it starts at 0.
        view->lookYaw = free_torso_look && !follows ? angles[2] : 0;
        view->lookPitch = kQuarterTurn - angles[1];
        // The cockpit overlay says "MANUAL CONTROL" for two seconds: the player has taken the unit.
        view->panelTimer = kManualControlNotice;
    }
    CallItfc(unit, ItfcMethod::MANUALCONTROL, 0);
    if (MainViewPort) ActivateViewPort(MainViewPort);
    HideMousePtr();
    SetMousePtrClip(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    if ((unit->flags & kConCentreTorso) && OwnPlayer) SetInputKey(&OwnPlayer->unitNow, kCentreTorsoKey, true);
}

void LeaveUnitView(TFView* view) {
    // View ports following units are detached, but member cockpit windows stay open.
    for (int i = 0; i < ViewPortCount; ++i) {
        ViewPort* vp = ViewPortTable[i];
        if (vp != MainViewPort && vp->follows && vp->cameraKind != kMemberCockpitKind) DetachViewPort(vp);
    }
    UnflagMembers(view);
    construct* unit = PlayerUnit;
    if (unit) {
        SetUnitAimPoint(unit, nullptr, 0);
        if (RecordReplayActive) SetUnitAimPoint(unit, nullptr, 0);
        PostUnitMessage(unit->clan, kMsgManualOff, 0, unit, nullptr);
    } else if (view && view->members && view->members->count > 0) {
        unit = view->members->constructs[0];
    }
    if (unit) {
        CallIfAny(SatCamera, ItfcMethod::ATTACH, reinterpret_cast<uintptr_t>(unit));
        ConstructPool* group = view ? FindTFGroupOfUnit(view, unit) : nullptr;
        // Group 0 counts as no group: only the unit itself is highlighted; in another group, all
        // its members are.
        if (!group || group == view->groups[0]) {
            Highlight(unit);
        } else {
            for (int i = 0; i < group->count; ++i) Highlight(group->constructs[i]);
        }
        CallItfc(unit, ItfcMethod::PLAYERLEAVE);
        FlushQZEvents();
        FreeCrosshairs(unit);
        // The unit is handed back to its own control after the leave call and the event flush.
        SetInputConstruct(unit, nullptr);
    }
    // A cockpit-only level keeps the pointer hidden on the map as well.
    if (LevelCockpitOnly)
        HideMousePtr();
    else
        ShowMousePtr();
    SetMousePtrClip(-6, -6, ScreenWidth + 6, ScreenHeight + 6);

    // Both auxiliary cameras are detached and made idle.
    for (construct* cam : {StatCamera, WatchCamera}) {
        CallIfAny(cam, ItfcMethod::ATTACH, 0);
        MakeIdle(cam);
    }
    SwitchCameraObjects(nullptr);

    if (SatCamera) {
        TakeMainViewCamera(SatCamera);
        CallItfc(SatCamera, ItfcMethod::VIEWINSIDE, reinterpret_cast<uintptr_t>(MainViewPort));
        CallItfc(SatCamera, ItfcMethod::SETMODE, 0);
        // The heading is set along the unit's forward axis only when the camera has targets to
        // frame.
        if (unit && SatCameraTargetCount(SatCamera) > 0)
            SetSatCameraHeading(SatCamera, kThreeQuarterTurn - FixAtan2(unit->orient[6], unit->orient[8]));
        CallItfc(SatCamera, ItfcMethod::FRAMETARGETS, 1);
    }
    MainViewSource = SatCamera;
    PlayerUnit = nullptr;
    SetMousePtrPos(ScreenWidth / 2, ScreenHeight / 2);
    if (OwnPlayer) {
        ClearInput(&OwnPlayer->mapBefore);
        ClearInput(&OwnPlayer->mapNow);
    }
    // With both flags at 0, a fire key held when a unit is next entered stays disarmed until it is
    // released.
    Fire1Armed = Fire2Armed = 0;
}

void HandBackOutsideCamera(PlayerCell* player) {
    if (!SatCamera || !PlayerUnit || MainViewSource != SatCamera) return;
    // Acts only while the outside camera feeds the main view and reports mode 6.
    if (CallItfc(SatCamera, ItfcMethod::GETMODE) != 6) return;
    const uintptr_t look = player ? reinterpret_cast<uintptr_t>(&player->unitNow) : 0;
    const uintptr_t main = reinterpret_cast<uintptr_t>(MainViewPort);
    // 0 and 1 give the view to the unit (inside or outside), 2 keeps the outside camera behind the
    // unit, 3 gives it to the cockpit camera; any other value changes nothing.
    switch (preferred_view) {
        case 0:
        case 1:
            MainViewSource = PlayerUnit;
            CallItfc(PlayerUnit, preferred_view == 0 ? ItfcMethod::VIEWINSIDE : ItfcMethod::VIEWOUTSIDE,
                     main);
            CallItfc(SatCamera, ItfcMethod::SETMODE, 0);
            CallItfc(SatCamera, ItfcMethod::SETLOOK, look);
            break;
        case 2:
            CallItfc(SatCamera, ItfcMethod::SETLOOK, look);
            CameraHeading(PlayerTFView, PlayerUnit);
            break;
        case 3:
            // Without a cockpit camera, the view stays with the outside camera.
            if (!StatCamera) break;
            MainViewSource = StatCamera;
            CallItfc(StatCamera, ItfcMethod::VIEWINSIDE, main);
            CallItfc(SatCamera, ItfcMethod::SETMODE, 0);
            CallItfc(SatCamera, ItfcMethod::SETLOOK, look);
            break;
        default:
            break;
    }
}

void UpdateStandStillTimer(int ticks) {
    construct* unit = ReloadUnit;
    UnitShare* rec = unit ? GetUnitShare(unit) : nullptr;
    if (!rec) return;
    // The timer counts down in every call, whether or not the unit is in reach.
    rec->serviceTimer -= ticks;
    auto* state = reinterpret_cast<StateRecord*>(CallItfc(unit, ItfcMethod::GETSTATE));
    const auto* maxima = reinterpret_cast<const MaximaRecord*>(CallItfc(unit, ItfcMethod::GETMAXIMA));
    if (!state || !maxima) return;
    int32_t* values[3] = {&state->shield, &state->structure, &state->energy};
    const int32_t limits[3] = {maxima->shield, maxima->structure, maxima->energy};
    bool full = true;
    for (int k = 0; k < 3; ++k) full = full && *values[k] == limits[k];
    // A fully serviced unit restarts the wait, so a fresh loss is repaired only after a full 100
    // ticks.
    if (full) rec->serviceTimer = kServiceTicks;
    // Example: a timer at 100 with one tick per call reaches 0 after 100 calls; then, within
    // reach, each value below its maximum gains up to 10.
    if (ReloadUnitDistance >= kServiceReach || rec->serviceTimer >= 1) return;
    for (int k = 0; k < 3; ++k)
        if (*values[k] < limits[k])
            *values[k] = *values[k] + kServiceStep > limits[k] ? limits[k] : *values[k] + kServiceStep;
    rec->serviceTimer = kServiceTicks;
}
