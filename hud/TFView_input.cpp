// The player's keys while he drives a unit: quick-save and quick-load, the empty trigger, the action key,
// the radiation click, navigation points, the chat line, the map pages and the pointing mode, leaving the
// unit, the outside camera, the extra view windows and the automatic target view, the view keys, the
// selection by unit and group keys with the comm menu, the map zoom, the cockpit panels and the
// countdowns to the notices' and the mission's end.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "core/Config.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Keys.h"
#include "core/Rules.h"
#include "hud/MapSurfaces.h"
#include "hud/MessageLog.h"
#include "hud/MissionStatus.h"
#include "hud/TFInput_local.h"
#include "hud/TacticalMap.h"
#include "objects/Cameras.h"
#include "objects/UnitRecord.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "render/Viewport.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Level.h"
#include "world/QZEvent.h"
#include "world/TickCounter.h"
#include "world/WorldTick.h"

namespace {

using PK = PilotKey;
// A PilotKey's value is its bit index in the KeyPair tests.
constexpr int Bit(PK key) { return static_cast<int>(key); }
// UnitKeyBit(kFirstUnitBit, i) yields the key bit of unit slot i.
constexpr int kFirstUnitBit = Bit(PK::UNIT1);

// A nearest radioactive source at this distance or farther makes no click.
constexpr int32_t kRadiationReach = 500000;
// Zoom speed the outside camera must exceed, inward or outward, to pass through the cockpit.
constexpr int32_t kZoomThrough = 700;
// After more than this many ticks in wreck mode, the player takes the first member.
constexpr int32_t kWreckViewTicks = 300;
constexpr uint32_t kNoWatchKlass = 0x1000000;  // units the automatic target view never watches
// Camera kind of the target watch window. Kinds 1 to 3 are the windows OpenRestoredWindow reopens,
// and kind 4 watches a member.
constexpr int kWatchKind = 5;
// SatCamera mode that WreckView sets, and checks on later calls to tell that the wreck view
// already runs.
enum : int { kModeWreck = 7 };

uintptr_t Word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Hands the current input cell to the construct's look.
void LookReset(construct* con, PlayerCell* player) {
    CallIfAny(con, ItfcMethod::SETLOOK, Word(&player->unitNow));
}

// Makes the construct the main view's source and attaches the main viewport through the given
// method.
void ViewThrough(construct* source, ItfcMethod method) {
    MainViewSource = source;
    CallIfAny(source, method, Word(MainViewPort));
}

// A countdown clamped at zero: 20 less 8 ticks gives 12, and 5 less 8 gives 0.
int32_t Less(int32_t value, int ticks) {
    return value > ticks ? value - ticks : 0;
}

bool HasTurret(construct* con) {
    // The turret yaw call answers INT32_MIN for a construct without a turret. A null construct
    // also counts as no turret.
    return con && static_cast<int32_t>(CallItfc(con, ItfcMethod::GETTURRETYAW)) != INT32_MIN;
}

// The SatCamera's mode for the construct it follows: 2 behind a turret, else 1.
void SatModeForFollowed() {
    SatCameraState st{};
    // The zeroed state leaves followed null when no state is read, so the mode falls back to 1.
    const bool turret = SatCamera && GetSatCameraState(SatCamera, &st) && HasTurret(st.followed);
    CallIfAny(SatCamera, ItfcMethod::SETMODE, turret ? 2 : 1);
}

// Opens one of the windows the player may ask for again after a watch window: 1 his unit from outside,
// 2 the outside camera, 3 the fixed camera.
void OpenRestoredWindow(int kind) {
    // Any other kind, such as the -1 that restoreViewKind may hold, opens nothing.
    switch (kind) {
        case 1:
            OpenWatchView(PlayerUnit, ItfcMethod::VIEWOUTSIDE, 1, MainViewPort);
            break;
        case 2:
            OpenWatchView(SatCamera, ItfcMethod::VIEWINSIDE, 2, MainViewPort);
            CallIfAny(SatCamera, ItfcMethod::SETMODE, 1);
            break;
        case 3:
            OpenWatchView(StatCamera, ItfcMethod::VIEWINSIDE, 3, MainViewPort);
            break;
        default:
            break;
    }
}

// The watch window on the target, its camera attached to it and watching from the player's unit.
void OpenTargetWatch(construct* target) {
    if (!WatchCamera) return;
    // Already watched: the camera is not attached again (the automatic view asks every frame).
    ViewPort* windows[3];
    for (int i = ExtraWindows(windows) - 1; i >= 0; --i)
        if (windows[i]->follows == WatchCamera && windows[i]->cameraKind == kWatchKind &&
            windows[i]->overlayObject == target)
            return;
    // The camera is made busy only when it is not busy already. It is then attached to the target
    // and given the player's unit to watch, before the window opens on it.
    if (!(WatchCamera->flags & kConBusy)) MakeBuzy(WatchCamera, 0);
    CallItfc(WatchCamera, ItfcMethod::ATTACH, Word(target));
    CallItfc(WatchCamera, ItfcMethod::SETWATCHVALUE, Word(PlayerUnit));
    OpenWatchViewWithOverlay(WatchCamera, ItfcMethod::VIEWINSIDE, kWatchKind, MainViewPort, target);
}

ViewPort* FirstExtraWindow() {
    ViewPort* windows[3];
    return ExtraWindows(windows) > 0 ? windows[0] : nullptr;
}

// Step 5: the action key on the action unit in reach, one step of progress per call.
void ActionKey(TFView* view, const KeyPair& keys, UnitShare* rec) {
    // Cleared on every call, so ActionDecay in the same call only spares an AU that this call
    // worked on.
    ActionActive = 0;
    const auto* state = reinterpret_cast<const StateRecord*>(CallItfc(PlayerUnit, ItfcMethod::GETSTATE));
    // Needs restriction bit 0x80, a state whose structure is at least 1, and the action key held.
    if (!(PlayerRestrictions & 0x80) || !state || state->structure < 1 || !keys.Held(Bit(PK::ACTION))) return;
    const bool press = keys.Pressed(Bit(PK::ACTION));
    AUDef* au = ActionTargetAU;
    bool allowed = false;
    // The AU in reach counts only when it is in the player unit's share list of action AUs.
    for (int i = 0; au && rec && i < rec->actionAUCount; ++i) allowed = allowed || rec->actionAUs[i] == au;
    if (!au || !allowed || au->action == kActionDone) {
        // The failure sound plays on the press only, not on every held frame.
        if (press) PlayActionFailedSound();
        return;
    }
    ActionActive = 1;
    const int32_t start = au->actionValues[1], target = au->actionValues[2];
    int32_t& progress = au->actionValues[3];
    if (progress != target) {
        // Progress moves one step per call from start toward target. With start 0 and target 3,
        // the action completes on the third held call. ActionIndicator stays -1 while it moves.
        progress += target < start ? -1 : 1;
        ActionIndicator = -1;
    }
    if (progress != target) return;
    // A finished unit capture takes the AU pool's constructs out of the "tobecaptured" pool,
    // rebuilds the clan's waypoint lists and refreshes the selection.
    if (au->action == kActionUnitCapture && au->pool) {
        if (ConstructPool* captured = FindConstructPool("tobecaptured"))
            for (int k = 0; k < au->pool->count; ++k) RemoveFromConstructPool(captured, au->pool->constructs[k]);
        if (PlayerUnit->clan) BuildAUWaypointLists(PlayerUnit->clan);
        UpdateTFSelection(view);
    }
    // A finished AU is marked done, so later presses fail. The indicator shows 100, and each
    // construct of the AU's pool gets mode 1.
    au->action = kActionDone;
    ActionIndicator = 100;
    for (int k = 0; au->pool && k < au->pool->count; ++k) CallItfc(au->pool->constructs[k], ItfcMethod::SETMODE, 1);
}

// Step 6: captures left unfinished fall back toward their start.
void ActionDecay() {
    const AUDef* worked = ActionActive ? ActionTargetAU : nullptr;
    for (int i = 0; i < AUDefCount; ++i) {
        AUDef* au = AUDefTable[i];
        // Only object captures with a nonzero actionValues[0] decay, and never the one worked this
        // call.
        if (!au || au == worked || au->actionValues[0] == 0 || au->action != kActionObjectCapture) continue;
        const int32_t start = au->actionValues[1];
        int32_t& progress = au->actionValues[3];
        // One step toward start per call: progress 2 with start 0 becomes 1, then 0.
        if (progress != start) progress += progress < start ? 1 : -1;
    }
}

void RadiationClick(int ticks) {
    if (!NearestRadioactive) return;
    RadiationClickTimer -= ticks;
    // The timer runs down by ticks, and a click needs the source within reach and the timer below
    // 1.
    if (NearestRadioactiveDistance >= kRadiationReach || RadiationClickTimer >= 1) return;
    PlayRadiationSound();
    // The next wait is random, up to the distance shifted right by 12. A distance of 409600 gives
    // a wait of up to 100.
    RadiationClickTimer = static_cast<int32_t>(RandomInRange(0.0f, static_cast<float>(NearestRadioactiveDistance >> 12)));
}

void NavPoints(const KeyPair& keys) {
    // Nav point keys act only while shift is down.
    if (!RawKeyDown(kShiftKey)) return;
    ConstructPool* nav = FindConstructPool("nav");
    if (!nav) return;
    int at = -1;
    // at stays -1 when there is no current nav point, or when it is not in the "nav" pool.
    for (int i = 0; CurrentNavPoint && i < nav->count; ++i)
        if (nav->constructs[i] == CurrentNavPoint) at = i;
    if (keys.Pressed(Bit(PK::NEXTTARGET))) {
        const int next = at + 1;
        // Next from none gives the first point. Past the last point it gives null: with 3 points
        // and at 2, the result is null.
        CurrentNavPoint = next < nav->count ? nav->constructs[next] : nullptr;
    } else if (keys.Pressed(Bit(PK::PREVTARGET))) {
        // Previous from none gives the last point. Before the first point it gives null.
        const int prev = at < 0 ? nav->count - 1 : at - 1;
        CurrentNavPoint = prev >= 0 ? nav->constructs[prev] : nullptr;
    }
}

// Steps 12 - 15: the map pages; true when one was open or has been opened (the call ends).
bool MapPages(TFView* view, const KeyPair& keys) {
    const bool archive = keys.Pressed(Bit(PK::TOGGLEARCHIVE)), status = keys.Pressed(Bit(PK::TOGGLESTATUS));
    const bool large = keys.Pressed(Bit(PK::TOGGLELMAP)), close = keys.Pressed(Bit(PK::CLOSE));
    // The status page never opens during record replay.
    const bool statusAllowed = status && !RecordReplayActive;
    if (view->panels[kArchiveMap]) {
        const bool up = RawKeyDown(kPageUpKey), down = RawKeyDown(kPageDownKey);
        // Page up and page down step the archive once per press. Stepping clears archiveLatch, and
        // it is set again only when neither key is down. Page up raises the index up to
        // MessageArchiveCount - 1, and page down lowers it to 0.
        if (up && view->archiveLatch && view->archiveIndex >= 0) {
            view->archiveLatch = 0;
            if (view->archiveIndex < MessageArchiveCount - 1) ++view->archiveIndex;
        } else if (down && view->archiveLatch && view->archiveIndex >= 0) {
            view->archiveLatch = 0;
            if (view->archiveIndex > 0) --view->archiveIndex;
        }
        // The page's own key or close shuts the page; the other page keys swap to their page.
        if (archive || close) {
            CloseArchiveMap(view);
        } else if (statusAllowed) {
            CloseArchiveMap(view);
            OpenStatusMap(view);
        } else if (large) {
            CloseArchiveMap(view);
            OpenLargeMap(view);
        }
        if (!up && !down) view->archiveLatch = 1;
        // An open page returns true even when no key acted, so it holds every later step.
        return true;
    }
    if (view->panels[kStatusMap]) {
        if (status || close) {
            CloseStatusMap(view);
        } else if (archive) {
            CloseStatusMap(view);
            OpenArchiveMap(view);
        } else if (large) {
            CloseStatusMap(view);
            OpenLargeMap(view);
        }
        return true;
    }
    if (view->panels[kLargeMap]) {
        if (large || close) {
            CloseLargeMap(view);
        } else if (archive) {
            CloseLargeMap(view);
            OpenArchiveMap(view);
        } else if (statusAllowed) {
            CloseLargeMap(view);
            OpenStatusMap(view);
        }
        return true;
    }
    if (archive) {
        OpenArchiveMap(view);
        return true;
    }
    if (statusAllowed) {
        OpenStatusMap(view);
        return true;
    }
    if (large) {
        OpenLargeMap(view);
        return true;
    }
    return false;
}

// Step 18 of a cockpit-only level whose player unit is gone: the outside camera circles the wreck, then
// the player takes the first member.
void WreckView(TFView* view, PlayerCell* player, const KeyPair& keys, int ticks) {
    if (MainViewSource == SatCamera && SatCamera && CallItfc(SatCamera, ItfcMethod::GETMODE) == kModeWreck) {
        // Axis 3 of both the previous and the current input grows by 6 per tick, so 10 ticks add
        // 60.
        for (ControlInput* in : {&player->unitBefore, &player->unitNow})
            in->axes[3] = static_cast<int16_t>(in->axes[3] + ticks * 6);
        SatCameraState st{};
        GetSatCameraState(SatCamera, &st);
        // When wreck mode has run more than 300 ticks, or toggle-mode is held, the player enters
        // the first member. leaveLatch is set so the held key does not leave at once.
        if ((st.modeTicks > kWreckViewTicks || keys.Held(Bit(PK::TOGGLEMODE))) && view->members &&
            view->members->count > 0) {
            EnterUnitView(view, view->members->constructs[0], 1);
            view->leaveLatch = 1;
        }
        return;
    }
    // First call: the outside camera takes the main view in wreck mode. Then every extra window is
    // detached, repeating until the detach call returns false.
    MainViewSource = SatCamera;
    CallIfAny(SatCamera, ItfcMethod::SETMODE, kModeWreck);
    LookReset(SatCamera, player);
    CallIfAny(SatCamera, ItfcMethod::VIEWINSIDE, Word(MainViewPort));
    while (DetachLastExtraWindow()) {
    }
}

// Step 19: zooming the outside camera into the cockpit, and out of it.
void ZoomThroughCockpit(TFView* view, PlayerCell* player) {
    SatCameraState st{};
    if (!SatCamera || !GetSatCameraState(SatCamera, &st)) return;
    // A fast zoom inward at minimum distance moves the view into the cockpit and stops the camera.
    // A fast zoom outward from the cockpit puts the camera back at its minimum distance, aimed by
    // OutsideCameraHeading.
    if (MainViewSource == SatCamera && st.distance <= st.minDistance && st.zoomSpeed > kZoomThrough) {
        ViewThrough(PlayerUnit, ItfcMethod::VIEWINSIDE);
        CallItfc(SatCamera, ItfcMethod::SETMODE, 0);
        preferred_view = 0;
    } else if (MainViewSource == PlayerUnit && st.zoomSpeed < -kZoomThrough) {
        MainViewSource = SatCamera;
        SetSatCameraDistance(SatCamera, st.minDistance);
        LookReset(SatCamera, player);
        OutsideCameraHeading(view);
        CallItfc(SatCamera, ItfcMethod::VIEWINSIDE, Word(MainViewPort));
    }
}

// Steps 21 - 24: the extra windows by hand and the automatic target view.
void ExtraWindowKeys(TFView* view, const KeyPair& keys) {
    bool watchClosed = false;
    if (keys.Pressed(Bit(PK::TOGGLEEXTERN))) {
        ViewPort* windows[3];
        const int n = ExtraWindows(windows);
        // Only the newest window that follows something closes per press. Its target is remembered
        // in closedWatchTarget, so the automatic view does not reopen it.
        for (int i = n - 1; i >= 0; --i) {
            ViewPort* vp = windows[i];
            if (!vp->follows) continue;
            const int kind = vp->cameraKind;
            view->closedWatchTarget = vp->overlayObject;
            DetachViewPort(vp);
            // Closing a watch window reopens the window it replaced.
            if (kind == kWatchKind && PlayerUnit) {
                watchClosed = true;
                OpenRestoredWindow(view->restoreViewKind);
            }
            break;
        }
    }
    construct* lock = PlayerUnit ? GetUnitLockTarget(PlayerUnit) : nullptr;
    const bool watchable = lock && !(KlassOf(lock) & kNoWatchKlass);
    // The automatic view asks only on frames with bit 0x20 of FrameCounter set, which gives 32
    // frames on and 32 off. It never asks for a lock the player closed by hand.
    if (auto_target_view && watchable && lock != view->closedWatchTarget && (FrameCounter & 0x20)) {
        ViewPort* first = FirstExtraWindow();
        const int kind = first && first->follows ? first->cameraKind : -1;
        OpenTargetWatch(lock);
        view->closedWatchTarget = nullptr;
        // The kind of window being replaced is kept for later restoring, unless that window was
        // already a watch window.
        if (kind != kWatchKind) view->restoreViewKind = kind;
    }
    if (keys.Pressed(Bit(PK::TOGGLEEXTERN)) && lock) {
        if (lock == view->closedWatchTarget) {
            // When the press just closed this target's watch and the automatic view would reopen
            // it, the target stays marked closed. Otherwise the mark clears, so the target may be
            // watched again.
            if (!auto_target_view || !watchable || !watchClosed) view->closedWatchTarget = nullptr;
        } else {
            OpenTargetWatch(lock);
            view->closedWatchTarget = nullptr;
            // A watch opened by hand replaces nothing, so closing it restores no window.
            view->restoreViewKind = -1;
        }
    }
    ViewPort* first = FirstExtraWindow();
    // A watch window whose target is no longer the lock closes, and the window it replaced
    // returns.
    if (first && first->follows && first->cameraKind == kWatchKind && first->overlayObject != lock) {
        DetachViewPort(first);
        if (PlayerUnit) OpenRestoredWindow(view->restoreViewKind);
    }
}

// The watch target shown in extra window 0 counts as closed by hand when another window replaces it.
void NoteWatchTarget(TFView* view) {
    ViewPort* first = FirstExtraWindow();
    if (first && first->follows && first->overlayObject) view->closedWatchTarget = first->overlayObject;
}

void ToggleFreeTorsoLook(TFView* view) {
    int32_t angles[3];
    AnglesFromMatrix(angles, reinterpret_cast<const FixMatrix*>(PlayerUnit->orient));
    free_torso_look = !free_torso_look;
    // lookYaw gains the unit's third orientation angle when free torso look turns on, and loses it
    // when free look turns off.
    view->lookYaw += free_torso_look ? angles[2] : -angles[2];
    const Rule* rule = FindRule(free_torso_look ? "EnableFreeTorsoLook_text" : "DisableFreeTorsoLook_text");
    // A missing rule or rule text shows an empty notice.
    SetViewNotice(rule && rule->info[0] ? rule->info[0] : "", 100);
}

// Steps 25 - 26: the view keys.
void ViewKeys(TFView* view, PlayerCell* player, const KeyPair& keys) {
    // With the modifier held, the view keys open extra windows and the main view keys are not
    // read.
    if (keys.Held(Bit(PK::VIEWMODEMOD))) {
        if (keys.Pressed(Bit(PK::VIEWMODE2))) {
            NoteWatchTarget(view);
            OpenWatchView(PlayerUnit, ItfcMethod::VIEWOUTSIDE, 1, MainViewPort);
        }
        if (keys.Pressed(Bit(PK::VIEWMODE3))) {
            NoteWatchTarget(view);
            OpenWatchView(SatCamera, ItfcMethod::VIEWINSIDE, 2, MainViewPort);
            SatModeForFollowed();
        }
        if (keys.Pressed(Bit(PK::VIEWMODE4))) {
            NoteWatchTarget(view);
            OpenWatchView(StatCamera, ItfcMethod::VIEWINSIDE, 3, MainViewPort);
        }
        if (!ChatInputActive && view->members) {
            // Only the first 15 members have unit keys. A held key calls OpenWatchView on every
            // frame it stays down.
            const int n = view->members->count < 15 ? view->members->count : 15;
            for (int i = 0; i < n; ++i) {
                construct* member = view->members->constructs[i];
                if (member != PlayerUnit && keys.Held(UnitKeyBit(kFirstUnitBit, i)))
                    OpenWatchView(member, ItfcMethod::VIEWINSIDE, 4, MainViewPort);
            }
        }
        return;
    }
    // The main view switches only while the unit is busy; preferred_view is recorded either way.
    const bool busy = (PlayerUnit->flags & kConBusy) != 0;
    if (keys.Pressed(Bit(PK::VIEWMODE1))) {
        if (busy) {
            ViewThrough(PlayerUnit, ItfcMethod::VIEWINSIDE);
            CallIfAny(SatCamera, ItfcMethod::SETMODE, 0);
        }
        preferred_view = 0;
    }
    if (keys.Pressed(Bit(PK::VIEWMODE2))) {
        if (busy) ViewThrough(PlayerUnit, ItfcMethod::VIEWOUTSIDE);
        preferred_view = 1;
    }
    if (keys.Pressed(Bit(PK::VIEWMODE3)) && SatCamera) {
        if (MainViewSource == SatCamera) {
            // A repeat press on the outside camera toggles free torso look, but only with a turret
            // and the camera in mode 2. The mode is then set to 2 with a turret, or 1 without.
            if (HasTurret(PlayerUnit) && CallItfc(SatCamera, ItfcMethod::GETMODE) == 2) ToggleFreeTorsoLook(view);
            CallItfc(SatCamera, ItfcMethod::SETMODE, HasTurret(PlayerUnit) ? 2 : 1);
        } else {
            MainViewSource = SatCamera;
            OutsideCameraHeading(view);
        }
        LookReset(SatCamera, player);
        CallItfc(SatCamera, ItfcMethod::VIEWINSIDE, Word(MainViewPort));
        preferred_view = 2;
    }
    if (keys.Pressed(Bit(PK::VIEWMODE4)) && StatCamera) {
        ViewThrough(StatCamera, ItfcMethod::VIEWINSIDE);
        preferred_view = 3;
    }
}

// Step 28: the unit and group keys select members and open the comm menu.
void UnitAndGroupKeys(TFView* view, CommMenu* menu, const KeyPair& keys) {
    if (ChatInputActive || !view->members) return;
    const int n = view->members->count < 15 ? view->members->count : 15;
    for (int i = 0; i < n; ++i) {
        construct* member = view->members->constructs[i];
        if (member == PlayerUnit) continue;
        // The unit key comes from the member's bytes2[0], not from its slot index.
        const SelectionKeys bits{UnitKeyBit(kFirstUnitBit, member->bytes2[0]), Bit(PK::ALLUNITS),
                                   Bit(PK::ADDRECIPIENT), true};
        // The first member whose keys act ends the selection for this call.
        if (MemberSelectionKeys(view, menu, keys, member, bits)) return;
    }
    const bool adding = keys.Held(Bit(PK::ADDRECIPIENT));
    // Groups 1 to 4 map to GROUP1 to GROUP4; group 0 has no key.
    for (int g = 1; g <= 4 && g < view->groupCount; ++g) {
        const int bit = Bit(PK::GROUP1) + g - 1;
        ConstructPool* group = view->groups[g];
        if (keys.Pressed(bit))
            for (int k = 0; k < group->count; ++k) group->constructs[k]->flags |= kConSelected;
        // On release, with restriction bit 0x08, the group's members become the recipients. The
        // recipients are cleared first unless members are being added to an open menu. The
        // player's unit and duplicates are skipped, and appends stop when the pool is full.
        if ((PlayerRestrictions & 0x08) && keys.Released(bit)) {
            if (!(adding && menu->open)) menu->recipients->count = 0;
            for (int k = 0; k < group->count; ++k) {
                construct* con = group->constructs[k];
                if (con != PlayerUnit && !IsInConstructPool(con, menu->recipients))
                    AppendToConstructPoolIfRoom(menu->recipients, con);
            }
            // The first recipient becomes the focus, and the menu opens only when there is at
            // least one recipient.
            if (menu->recipients->count > 0) {
                menu->focus = menu->recipients->constructs[0];
                OpenCommMenu(menu);
            }
        }
    }
}

void Countdowns(int ticks) {
    // Zero or negative ticks change no countdown.
    if (ticks <= 0) return;
    UpdateMissionCountdowns(ticks);
    // The two net end countdowns run only when their array exists.
    for (int k = 0; NetEndCountdowns && k < 2; ++k) NetEndCountdowns[k] = Less(NetEndCountdowns[k], ticks);
}

// Steps 1 to 31; a step that ends the call's handling returns.
void PlayerViewSteps(TFView* view, PlayerCell* player, int ticks) {
    // Every step needs the view, the player cell, a player unit and the player's comm menu.
    if (!view || !player || !PlayerUnit || !PlayerCommMenu) return;
    CommMenu* menu = PlayerCommMenu;
    const KeyPair keys{player->unitBefore, player->unitNow};

    // 1 - 3.
    view->tacticalMap = 0;
    UnitShare* rec = GetUnitShare(PlayerUnit);
    // Quick-save is refused while a win or lose countdown runs or after the mission has ended.
    // Quick-load is always taken, and both end the call.
    if (keys.Pressed(Bit(PK::QUICKSAVE)) && !WinCountdown && !LoseCountdown && !MissionLost && !MissionWon)
        return GameFileCommandHook("quicksave", 7);
    if (keys.Pressed(Bit(PK::QUICKLOAD))) return GameFileCommandHook("quicksave", 9);

    // 4 - 10.
    if (keys.Pressed(Bit(PK::FIRE1)) && GetUnitAmmo(PlayerUnit, 0) == 0) PlayTriggerClickSound();
    // The second fire key checks ammo slot 1 as the first checks slot 0. Each press with an empty
    // slot clicks.
    if (keys.Pressed(Bit(PK::FIRE2)) && GetUnitAmmo(PlayerUnit, 1) == 0) PlayTriggerClickSound();
    // ActionKey runs before ActionDecay, which reads the ActionActive flag it sets.
    ActionKey(view, keys, rec);
    ActionDecay();
    RadiationClick(ticks);
    NavPoints(keys);
    if (MultiplayerOn && RawKeyDown(kTKey) && !ChatInputActive && ChatLineSender)
        BeginChatInput(ChatLineSender, "say:", 0);
    if (view->panelTimer > 0) view->panelTimer = Less(view->panelTimer, ticks);

    // 11 - 15: the pointing mode and the map pages hold every other key.
    if (view->pointing) return MapPointingStep(view, menu, ticks);
    // Pointing mode and an open map page end the call here, so later keys are ignored.
    if (MapPages(view, keys)) return;

    // 16. Out of the unit for the tactical map.
    if (!LevelCockpitOnly && (PlayerRestrictions & 0x04) && keys.Pressed(Bit(PK::TOGGLEMODE)) && !view->leaveLatch &&
        !MultiplayerOn) {
        // The unit is remembered, and leaveLatch stops another leave until toggle-mode is
        // released.
        LastPlayerUnit = PlayerUnit;
        LeaveUnitView(view);
        view->leaveLatch = 1;
        return;
    }

    // 17 - 18: the outside camera's flight ended; the unit gone.
    HandBackOutsideCamera(player);
    // A player unit that is no longer busy counts as gone.
    if (!(PlayerUnit->flags & kConBusy)) {
        LastPlayerUnit = nullptr;
        // Outside cockpit-only levels the player drops to the tactical map.
        if (!LevelCockpitOnly) return LeaveUnitView(view);
        // Nothing else of the unit is handled; the countdowns still run, so that a lost mission ends.
        WreckView(view, player, keys, ticks);
        return;
    }

    // 19 - 20.
    ZoomThroughCockpit(view, player);
    // The latch clears only once toggle-mode is up, so one long press leaves or enters a unit
    // once.
    if (!keys.Held(Bit(PK::TOGGLEMODE))) view->leaveLatch = 0;

    // 21 - 26: the windows and the views.
    ExtraWindowKeys(view, keys);
    ViewKeys(view, player, keys);

    // 27 - 28: the comm menu and the selection.
    bool menuHolds = false;
    // With the view modifier held, the comm menu and the selection are skipped, because ViewKeys
    // uses those keys.
    if (!keys.Held(Bit(PK::VIEWMODEMOD))) {
        if (menu->open && !ChatInputActive && !keys.Held(Bit(PK::ADDRECIPIENT))) {
            // Entry keys that acted end the call.
            if (CommMenuEntryKeys(view, menu, keys, kFirstUnitBit, ticks)) return;
            menuHolds = menu->open && !keys.Held(Bit(PK::ADDRECIPIENT));
        }
        if (!menuHolds) UnitAndGroupKeys(view, menu, keys);
    }

    // 29 - 32.
    if (keys.Held(Bit(PK::MAPZOOMIN))) view->mapZoom = std::max(kMinMapZoom, view->mapZoom - 100 * ticks);
    // The map zoom changes by 100 per tick held, clamped to its limits: 5 ticks zoom by 500.
    if (keys.Held(Bit(PK::MAPZOOMOUT))) view->mapZoom = std::min(kMaxMapZoom, view->mapZoom + 100 * ticks);
    // Bit 0 of CockpitPanels needs restriction 0x10. Showing it starts tfPanelTimer at 200.
    if ((PlayerRestrictions & 0x10) && keys.Pressed(Bit(PK::TOGGLETFVIEW))) {
        CockpitPanels ^= 1;
        if (CockpitPanels & 1) view->tfPanelTimer = 200;
    }
    // Bit 1 needs restriction 0x20.
    if ((PlayerRestrictions & 0x20) && keys.Pressed(Bit(PK::TOGGLEMAPVIEW))) CockpitPanels ^= 2;
    // A close press that reaches this step, meaning no map page was open, closes the comm menu.
    if (keys.Pressed(Bit(PK::CLOSE))) CloseCommMenu(view, menu);
}

}  // namespace

void PlayerViewInput(TFView* view, PlayerCell* player, int ticks) {
    // Countdowns run after the steps, so an early return still counts down.
    PlayerViewSteps(view, player, ticks);
    // 32. The countdowns run in every call, whatever the steps did: a map page left open, the pointing
    // mode or a quick-save must not hold the notices or the end of a won or lost mission.
    Countdowns(ticks);
}
