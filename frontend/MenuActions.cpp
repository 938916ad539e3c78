// The screen state machine: what each screen does with the widgets pressed in a frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Config.h"
#include "core/Files.h"
#include "core/Keys.h"
#include "core/Package.h"
#include "core/Rules.h"
#include "frontend/Campaigns.h"
#include "frontend/Credits.h"
#include "frontend/Frontend.h"
#include "frontend/Frontend_local.h"
#include "frontend/KeyConfig.h"
#include "host/Fs.h"
#include "host/InputScript.h"
#include "host/Window.h"
#include "hud/Icons.h"
#include "hud/MousePtr.h"
#include "net/Session.h"
#include "platform/Bitmap.h"
#include "platform/Dxgl.h"
#include "platform/Font.h"
#include "platform/InputDevices.h"
#include "platform/Music.h"
#include "platform/Sound.h"
#include "render/RenderTables.h"
#include "render/Viewport.h"
#include "world/Level.h"
#include "world/Player.h"

namespace {

// Commands of the saved-game files.
constexpr int kGameLoad = 6;
// The commands passed to GameFileCommandHook: 6 loads a named game, 7 saves under a name, and 8
// loads again without the version question after the player answered yes to it.
constexpr int kGameSave = 7;
constexpr int kGameForcedLoad = 8;
// The restart point the game saves right after a level is built.
constexpr const char* kMissionStart = "__mission_start";

// MenuScreen is set before the widgets are built because BuildScreen leaves it to the caller, and
// RunScreenActions dispatches on it next frame; the two stay in step only if every screen change
// goes through here.
void Build(int n) {
    MenuScreen = n;
    BuildScreen(n);
}

// Swoosh out, build, swoosh in.
int Switch(int n) {
    // Returns 0 so a handler can end with "return Switch(n)" and still report that the menus
    // continue.
    SwooshOut();
    Build(n);
    SwooshIn();
    return 0;
}

// Frees the briefing speech if one is playing. It is called before every way out of a campaign or
// notice screen, so speech does not run on under the next screen.
void StopBriefing() {
    if (BriefingSpeech) dxgl_FreeSound(&BriefingSpeech);
}

// A name longer than a mission name is cut to fit.
void CopyMission(const char* name) {
    // A null name gives an empty MissionName. A name of sizeof MissionName characters or more
    // keeps only its first sizeof MissionName - 1, which leaves room for the terminator written
    // below.
    const size_t length = name ? strnlen(name, sizeof MissionName - 1) : 0;
    if (length) memcpy(MissionName, name, length);
    MissionName[length] = 0;
}

// Handlers read Listboxes by fixed index; this check stops a screen built with fewer lists from
// being indexed past its count.
bool Selectable(int list) { return list >= 0 && list < Listboxes.count; }

// Returns "" when there is no such list, nothing is selected (-1) or the selection lies past the
// items. Callers can then pass the result straight to strcmp, strstr or MissionPlayable, which
// rejects "".
const char* SelectedItem(int list) {
    if (!Selectable(list)) return "";
    const Listbox& l = Listboxes[list];
    return l.selected >= 0 && l.selected < l.count ? l.items[l.selected] : "";
}

// The music is started by the game through its hook, given the name of a rule.
void RestartMusic(const char* rule) { MenuGame.startRuleMusic(rule); }

// ---- screen 0: the main menu -----------------------------------------------------------------------

int MainMenu(const MenuHits& h) {
    // Exactly one title picture: the side's while its button is hovered, the tutorial's, or none.
    if (Images.count >= 4 && Buttons.count >= 5) {
        // Images 0, 1 and 2 follow hover over buttons 0, 1 and 4. With none of them hovered, image
        // 3 alone is visible.
        const int shown = Buttons[0].hover ? 0 : Buttons[1].hover ? 1 : Buttons[4].hover ? 2 : 3;
        for (int i = 0; i < 4; ++i) Images[i].visible = i == shown;
    }
    // A button press wins. Otherwise a click on image 0 or 1 acts as buttons 0 or 1. Example:
    // image 1 clicked with no button gives pressed = 1, side 1 and screen 5.
    const int pressed = h.button >= 0 ? h.button : h.image == 0 ? 0 : h.image == 1 ? 1 : -1;
    switch (pressed) {
        case 0:
        case 1:
            SwooshOut();
            // The side is set before the build so that the campaign screen is built for it; side 0
            // goes with screen 4 and side 1 with screen 5.
            MenuClan = pressed;
            Build(pressed == 0 ? kScreenCampaignEma : kScreenCampaignGa);
            SwooshIn();
            return 0;
        case 2: return Switch(kScreenLoad);
        case 3:
            // Continue: lastmap becomes MissionName, and returning 1 asks the outer loop to start
            // that map. The background is freed because the menus leave.
            CopyMission(lastmap);
            SwooshOut();
            FreeScreenBackground(&ScreenBackground);
            return 1;
        case 4:
            SwooshOut();
            MenuClan = 1;
            // Button 4 opens the notice screen with side 1.
            Build(kScreenNotice);
            SwooshIn();
            return 0;
        case 5:
            SwooshOut();
            // The multiplayer settings file is read before screen 100 is built, so its widgets can
            // show those values.
            ReadMultiplayerFile("multiplayer");
            Build(kScreenMultiplayer);
            MultiplayerOn = 1;
            SwooshIn();
            return 0;
        case 6: return Switch(kScreenOptions);
        case 7: return Switch(kScreenCredits);
        // Button 8 opens message box 0. Its answer is handled below: 0 (yes) closes the box and
        // returns -1 to quit; 1 (no) only closes it.
        case 8: OpenMsgBox = 0; return 0;
        default: break;
    }
    if (h.msgbox == 0) {
        OpenMsgBox = -1;
        return -1;
    }
    if (h.msgbox == 1) OpenMsgBox = -1;
    return 0;
}

// ---- screens 4 and 5: the campaigns ----------------------------------------------------------------

int StartCampaignMission() {
    // An empty campaign has nothing to start, and lastmap never becomes empty.
    if (!MenuMission[0]) return 0;
    // Before the mission starts, the briefing stops and the background is released.
    StopBriefing();
    SwooshOut();
    FreeScreenBackground(&ScreenBackground);
    CopyMission(MenuMission);
    // lastmap and lastclan record the mission and side, and WriteConfigFile keeps them so that the
    // main menu's Continue starts the same mission. Returning 1 starts the map now in MissionName.
    snprintf(lastmap, sizeof lastmap, "%s", MissionName);
    lastclan = MenuClan;
    WriteConfigFile();
    return 1;
}

int Campaign(const MenuHits& h) {
    // Back to the main menu with the briefing stopped; the build is not followed by a swoosh in
    // here.
    if (h.button == 0) {
        StopBriefing();
        SwooshOut();
        Build(kScreenMain);
        return 0;
    }
    if (h.button == 1) return StartCampaignMission();
    // The screen needs three lists: 0 holds the mission file names, 1 the rows shown in the same
    // order, and 2 the skill levels. A click on list 1 moves list 0 to the same row so that its
    // item gives the file name. Text, picture and speech reload only when the row changes, so a
    // second click on the same row does not restart the speech.
    if (h.list == 1 && Listboxes.count >= 3) {
        Listbox& names = Listboxes[0];
        const Listbox& shown = Listboxes[1];
        if (names.selected != shown.selected && shown.selected >= 0 && shown.selected < names.count) {
            names.selected = shown.selected;
            snprintf(MenuMission, sizeof MenuMission, "%s", names.items[names.selected]);
            if (LTextboxes.count > 0)
                snprintf(LTextboxes[0].file, sizeof LTextboxes[0].file, "Brief_%.50s.txt", MenuMission);
            if (Images.count > 0) {
                UIImage& image = Images[0];
                // The previous mission's picture is released before the new one is loaded into
                // slot 0, so changing rows does not pile up surfaces.
                if (image.pictures[0]) dxgl_ReleaseSurface(image.pictures[0]);
                char picture[kWidgetTextSize];
                snprintf(picture, sizeof picture, "Screens%c%.55s", kPathSeparator, MenuMission);
                CopyWidgetText(image.picture, sizeof image.picture, picture);
                image.pictures[0] = LoadMenuPicture(picture);
            }
            StopBriefing();
            char speech[160];
            // With MenuMission holding at most 63 characters, the path is at most 63 + 1 + 6 + 63
            // + 4 = 137 characters, so it fits the 160-byte buffer uncut.
            snprintf(speech, sizeof speech, "%s%cBrief_%s.wav", MenuMission, kPathSeparator, MenuMission);
            // The new speech is kept in BriefingSpeech so that StopBriefing can free it later; its
            // 3D state is updated only when the handle is valid.
            BriefingSpeech = dxgl_PlaySample(speech, 2, 0, 1, 0);
            if (dxgl_IsSoundValid(BriefingSpeech)) dxgl_UpdateSound3D(BriefingSpeech);
        }
        if (DoubleClick) {
            // A double click starts the mission. The skill is read from list 2 first, because the
            // list-2 branch below does not run for a list-1 hit.
            skill_level = Listboxes[2].selected;
            return StartCampaignMission();
        }
    }
    // The skill level follows the row selected in list 2.
    if (h.list == 2 && Listboxes.count >= 3) skill_level = Listboxes[2].selected;
    return 0;
}

// ---- screens 6, 8: notice and debriefing -----------------------------------------------------------

int Notice(const MenuHits& h) {
    // The notice screen has a single way out: button 0 to the main menu.
    if (h.button == 0) {
        StopBriefing();
        SwooshOut();
        Build(kScreenMain);
    }
    return 0;
}

int Debriefing(const MenuHits& h) {
    // Button 0 returns to the main menu. Button 1 opens the campaign of lastclan; a lastclan other
    // than 0 or 1 builds the debriefing screen again.
    if (h.button == 0) {
        SwooshOut();
        FreeScreenBackground(&ScreenBackground);
        Build(kScreenMain);
    } else if (h.button == 1) {
        MenuClan = lastclan;
        Build(MenuClan == 0 ? kScreenCampaignEma : MenuClan == 1 ? kScreenCampaignGa : kScreenDebriefing);
    }
    return 0;
}

// ---- screens 9 to 12: in-game menu, load, save, mission lost ---------------------------------------

// Message boxes of screens 9 to 12: each answer belongs to the box that is open.
constexpr int kBoxQuit = 0;              // screens 9 and 12
// Box numbers belong to each screen's own list of boxes, so one number names different boxes on
// different screens. Each handler reads OpenMsgBox to tell which box an answer belongs to.
constexpr int kBoxRestart = 1;           // screen 9
constexpr int kBoxRestartFailed = 2;     // screen 9
constexpr int kBoxLostRestartFailed = 1; // screen 12
constexpr int kBoxDelete = 0;            // screen 10
constexpr int kBoxLoadFailed = 1;        // screen 10
constexpr int kBoxLoadAnyway = 2;        // screen 10
constexpr int kBoxOverwrite = 0;         // screen 11
constexpr int kBoxSaveDelete = 1;        // screen 11
constexpr int kYes = 0;                  // an answer of HitMsgBox: yes or OK

// Opens a screen's box with a text of the game's own in place of its caption (the caption stays when
// there is none).
void OpenBoxWithText(int box, const char* text) {
    // A box number the screen does not have opens nothing. The caption is replaced only by a
    // non-empty text.
    if (box < 0 || box >= MsgBoxes.count) return;
    if (text && text[0]) CopyWidgetText(MsgBoxes[box].text, sizeof MsgBoxes[box].text, text);
    OpenMsgBox = box;
}

// A game was loaded: the menus leave, and the side whose debriefing and campaign follow the mission is
// the loaded mission's (by its name, as the save lists tell the side), not the campaign played before.
// It is written to the configuration at once: the level's teardown reads the configuration again.
int Loaded() {
    // A mission name containing "Ema" gives side 0; any other name gives side 1.
    lastclan = strstr(MissionName, "Ema") ? 0 : 1;
    WriteConfigFile();
    FreeScreenBackground(&ScreenBackground);
    // The widgets are freed here only when no level is running.
    if (!InGame) FreeWidgets();
    return 2;
}

// The load screen's Load and Delete for a selected row: a saved game may be loaded, a numbered one deleted.
void LoadButtonsFor(const char* text) {
    // A row reading " - " is an empty slot and " - [QUICK]" an empty quick slot. Load (button 1)
    // is enabled for every occupied row, including the quick save. Delete (button 2) is enabled
    // only for occupied rows without [QUICK], which matches DeleteSlot never touching row 0.
    Buttons[1].enabled = strcmp(text, " - ") != 0 && strcmp(text, " - [QUICK]") != 0;
    Buttons[2].enabled = strcmp(text, " - ") != 0 && !strstr(text, "[QUICK]");
}

// The load screen built again after a refused load keeps the row the player picked, with its buttons.
void KeepLoadSelection(int selected) {
    // This does nothing unless the screen built again is the load screen with a list and three
    // buttons, so a restart refused on screen 9 or 12 restores nothing.
    if (MenuScreen != kScreenLoad || !Selectable(0) || Buttons.count < 3) return;
    Listbox& l = Listboxes[0];
    if (selected < 0 || selected >= l.count) return;
    l.selected = selected;
    // A row below the visible ones is scrolled onto the last visible row. Example: rows 8 and
    // selected 10 give first 3, so rows 3 to 10 show.
    if (selected >= l.rows) l.first = selected - l.rows + 1;
    LoadButtonsFor(l.items[selected]);
}

// Loads a saved game (or the restart point) with the given command; 2 when it was loaded. A load that
// was refused runs nothing: the screen is built again (a refused switch of missions may have torn a level
// down under it) with the game's reason in its notice box, or, for a game of another version, with the
// question whether to load it anyway.
int LoadGame(const char* name, int command, int noticeBox, int questionBox) {
    SwooshOut();
    // The hook sets GameFileDone. On success Loaded returns 2 to the outer loop.
    GameFileCommandHook(name, command);
    if (GameFileDone) return Loaded();
    // The screen and its selection are read before Build, because Build discards the widgets they
    // live in.
    const int screen = MenuScreen;
    const int selected = Selectable(0) ? Listboxes[0].selected : -1;
    Build(screen);
    KeepLoadSelection(selected);
    SwooshIn();
    // A question box of -1 means no version question can be asked. A GameFileQuestion of "none"
    // means the game raised none, and the refusal reason goes to the notice box instead.
    if (questionBox >= 0 && strcmp(GameFileQuestion, "none") != 0)
        OpenBoxWithText(questionBox, GameFileQuestion);
    else
        OpenBoxWithText(noticeBox, GameFileRefusal);
    return 0;
}

int InGameMenu(const MenuHits& h) {
    switch (h.button) {
        case 0:
            SwooshOut();
            FreeScreenBackground(&ScreenBackground);
            return 1;
        // Restart and Quit only open their boxes; the answer arrives in a later frame and is
        // handled below.
        case 1: OpenMsgBox = kBoxRestart; return 0;
        case 2: return Switch(kScreenLoad);
        case 3: return Switch(kScreenSave);
        // Options is built without a swoosh. Its back button returns to screen 9 while a level
        // runs.
        case 4: Build(kScreenOptions); return 0;
        case 5: OpenMsgBox = kBoxQuit; return 0;
        default: break;
    }
    if (h.msgbox < 0) return 0;
    // The open box is read before it is cleared. Every answer closes the box, but only yes (0)
    // acts.
    const int box = OpenMsgBox;
    OpenMsgBox = -1;
    if (h.msgbox != kYes) return 0;
    if (box == kBoxQuit) {
        SwooshOut();
        FreeScreenBackground(&ScreenBackground);
        WriteConfigFile();
        // The configuration is written first. Then 4 is returned when the mission name contains
        // "Tut", and -1 otherwise, to leave the level.
        return strstr(MissionName, "Tut") ? 4 : -1;
    }
    // Restart reloads the restart point saved after the level was built. A refusal is shown in box
    // 2, and no version question is offered.
    if (box == kBoxRestart) return LoadGame(kMissionStart, kGameLoad, kBoxRestartFailed, -1);
    return 0;
}

// The saved-game name of the list's selection: the quick save in row 0, "savegameNN" below.
void SlotName(char* name, size_t size) {
    // Row 0, or no list, gives "quicksave"; row n gives "savegame" with n in two digits (row 3
    // gives "savegame03").
    const int sel = Selectable(0) ? Listboxes[0].selected : 0;
    if (sel < 1)
        snprintf(name, size, "quicksave");
    else
        snprintf(name, size, "savegame%02d", sel);
}

void DeleteSlot() {
    const int sel = Selectable(0) ? Listboxes[0].selected : 0;
    // Only the numbered slots are deleted, never the quick save.
    if (sel < 1 || sel > 19) return;
    char path[512];
    // The file removed is SAVEDGAMESROOT, the separator and "savegameNN", the same name SlotName
    // gives that row.
    snprintf(path, sizeof path, "%s%csavegame%02d", SAVEDGAMESROOT, kPathSeparator, sel);
    host::RemoveFile(path);
}

int LoadSelected() {
    char name[32];
    SlotName(name, sizeof name);
    // A refused load shows its reason in box 1; a game of another version asks through box 2.
    return LoadGame(name, kGameLoad, kBoxLoadFailed, kBoxLoadAnyway);
}

// The version question answered yes: the same game, loaded without the question.
int LoadAnyway() {
    SwooshOut();
    // No name is passed with the forced load. On a refusal the reason goes to box 1, and the
    // question is not asked again.
    GameFileCommandHook(nullptr, kGameForcedLoad);
    if (GameFileDone) return Loaded();
    const int selected = Selectable(0) ? Listboxes[0].selected : -1;
    Build(MenuScreen);
    KeepLoadSelection(selected);
    SwooshIn();
    OpenBoxWithText(kBoxLoadFailed, GameFileRefusal);
    return 0;
}

int LoadScreen(const MenuHits& h) {
    switch (h.button) {
        // Back goes to the in-game menu while a level runs, to the lost screen when a lost mission
        // is still named, and otherwise to the main menu.
        case 0:
            // The lost-mission screen is where this one was opened from while a lost level still runs.
            if (InGame)
                Build(kScreenInGame);
            else if (MissionLost && MissionName[0])
                Build(kScreenLost);
            else {
                SwooshOut();
                Build(kScreenMain);
            }
            return 0;
        case 1: return LoadSelected();
        case 2: OpenMsgBox = kBoxDelete; return 0;
        default: break;
    }
    // A click on the list refreshes Load and Delete. A double click loads only when Load is
    // enabled, so double clicking an empty row does nothing.
    if (h.list == 0 && Buttons.count >= 3) {
        LoadButtonsFor(SelectedItem(0));
        if (DoubleClick && Buttons[1].enabled) return LoadSelected();
    }
    if (h.msgbox < 0) return 0;
    const int box = OpenMsgBox;
    OpenMsgBox = -1;
    if (h.msgbox != kYes) return 0;
    if (box == kBoxDelete) {
        // The screen is built again after the delete so the list reads the slots afresh; the
        // selection is not kept.
        DeleteSlot();
        Build(kScreenLoad);
    } else if (box == kBoxLoadAnyway) {
        return LoadAnyway();
    }
    return 0;
}

int SaveSelected(bool numbered) {
    char name[32];
    if (numbered) {
        // Without a list, a numbered save goes to slot 1. Unnumbered saves use SlotName, so row 0
        // saves as "quicksave".
        const int sel = Selectable(0) ? Listboxes[0].selected : 1;
        snprintf(name, sizeof name, "savegame%02d", sel);
    } else {
        SlotName(name, sizeof name);
    }
    SwooshOut();
    // 3 is returned after the hook is called, telling the level's loop that the running game was
    // saved; the background is freed first because the menus leave.
    GameFileCommandHook(name, kGameSave);
    FreeScreenBackground(&ScreenBackground);
    return 3;
}

int SaveScreen(const MenuHits& h) {
    switch (h.button) {
        case 0: return Switch(kScreenInGame);
        case 1:
            // An empty slot is saved at once; an occupied one asks through the overwrite box
            // before saving.
            if (strcmp(SelectedItem(0), " - ") == 0) return SaveSelected(false);
            OpenMsgBox = kBoxOverwrite;
            return 0;
        case 2: OpenMsgBox = kBoxSaveDelete; return 0;
        default: break;
    }
    if (h.list == 0 && Buttons.count >= 3) {
        const char* text = SelectedItem(0);
        // Save is enabled for any row without [QUICK]; Delete is enabled only for occupied
        // numbered rows.
        Buttons[1].enabled = !strstr(text, "[QUICK]");
        Buttons[2].enabled = strcmp(text, " - ") != 0 && !strstr(text, "[QUICK]");
        if (DoubleClick && Buttons[1].enabled) {
            if (strcmp(text, " - ") == 0) return SaveSelected(true);
            OpenMsgBox = kBoxOverwrite;
            return 0;
        }
    }
    if (h.msgbox < 0) return 0;
    const int box = OpenMsgBox;
    OpenMsgBox = -1;
    if (h.msgbox != kYes) return 0;
    if (box == kBoxOverwrite) return SaveSelected(true);
    if (box == kBoxSaveDelete) {
        DeleteSlot();
        Build(kScreenSave);
    }
    return 0;
}

int LostScreen(const MenuHits& h) {
    switch (h.button) {
        // Restart reloads the restart point; a refusal shows in box 1 of this screen, and no
        // question is asked.
        case 0: return LoadGame(kMissionStart, kGameLoad, kBoxLostRestartFailed, -1);
        case 1: return Switch(kScreenLoad);
        case 2: OpenMsgBox = kBoxQuit; return 0;
        default: break;
    }
    if (h.msgbox < 0) return 0;
    const int box = OpenMsgBox;
    OpenMsgBox = -1;
    // Any answer closes the box. Only yes to the quit box writes the configuration and returns -1.
    if (h.msgbox == kYes && box == kBoxQuit) {
        SwooshOut();
        FreeScreenBackground(&ScreenBackground);
        WriteConfigFile();
        return -1;
    }
    return 0;
}

// ---- screen 20: credits ----------------------------------------------------------------------------

int Credits(const MenuHits& h) {
    if (h.button == 0) {
        // Before returning to the main menu, the credits are ended and, when background music is
        // on, the intro music starts again.
        RunCredits(-1);
        SwooshOut();
        if (use_bgdmusic) RestartMusic("intromusic");
        Build(kScreenMain);
    }
    return 0;
}

// ---- screens 100 to 107: multiplayer ---------------------------------------------------------------

int Multiplayer(const MenuHits& h) {
    switch (h.button) {
        // Host and Join create the DirectPlay objects before their screens are built. Back closes
        // them and clears MultiplayerOn.
        case 0: CreateDirectPlay(); Build(kScreenHost); break;
        case 1: CreateDirectPlay(); Build(kScreenJoin); break;
        case 2: ReadMultiplayerFile("multiplayer"); Build(kScreenTeam); break;
        case 3:
            CloseDirectPlay();
            MultiplayerOn = 0;
            SwooshOut();
            Build(kScreenMain);
            break;
        default: break;
    }
    return 0;
}

int HostScreen(const MenuHits& h) {
    // Any answer closes the screen's box, which is opened only for an unplayable map.
    if (h.msgbox >= 0) OpenMsgBox = -1;
    if (h.button == 0 && Textboxes.count >= 1) {
        snprintf(Gamename, sizeof Gamename, "%s", Textboxes[0].edit);
        WriteMultiplayerFile();
        Build(kScreenMultiplayer);
        return 0;
    }
    // Start, or a double click on the map list, needs textboxes 0 to 5 and lists 0 to 2.
    if ((h.button == 1 || (h.list == 2 && DoubleClick)) && Textboxes.count >= 6 && Listboxes.count >= 3) {
        // A map that cannot be built is said so; the screen stays (no map listed, or one without script).
        if (!MissionPlayable(SelectedItem(2))) {
            OpenMsgBox = 0;
            return 0;
        }
        // The host's own player is given the unit type "MovieCamera".
        if (OwnPlayer) snprintf(OwnPlayer->unitType, sizeof OwnPlayer->unitType, "MovieCamera");
        snprintf(Gamename, sizeof Gamename, "%s", Textboxes[0].edit);
        snprintf(SessionPassword, sizeof SessionPassword, "%s", Textboxes[1].edit);
        snprintf(MultiplayerLevel, sizeof MultiplayerLevel, "%s", SelectedItem(2));
        // Player count passes through BoundedMaxPlayers. Level and round times keep fractions, but
        // buy time goes through atoi: "30.5" gives level time 30.5 and buy time 30.
        maxplayers = BoundedMaxPlayers(atoi(Textboxes[2].edit));
        leveltime = static_cast<float>(atof(Textboxes[3].edit));
        roundtime = static_cast<float>(atof(Textboxes[4].edit));
        buytime = static_cast<float>(atoi(Textboxes[5].edit));
        // The host flag is set and the level becomes MissionName; returning 1 starts it. The
        // settings are written to the multiplayer file first.
        IsHost = 1;
        CopyMission(MultiplayerLevel);
        FreeScreenBackground(&ScreenBackground);
        WriteMultiplayerFile();
        return 1;
    }
    // Picking a provider enumerates its adapters, empties list 1 and fills it again with their
    // names, and chooses the first adapter until list 1 picks another.
    if (h.list == 0 && ProviderList && Listboxes[0].selected < ProviderCount) {
        memcpy(ChosenProvider, ProviderList[Listboxes[0].selected].guid, 16);
        EnumSPAdapters(ChosenProvider);
        while (Listboxes[1].count > 0) RemoveListItem(&Listboxes[1]);
        Listboxes[1].selected = 0;
        for (int i = 0; i < AdapterCount && AdapterList; ++i) {
            char name[65];
            CopyWidgetText(name, sizeof name, AdapterList[i].name);
            AddListItem(&Listboxes[1], name);
        }
        if (AdapterList && AdapterCount > 0) memcpy(ChosenAdapter, AdapterList[0].guid, 16);
    }
    if (h.list == 1 && AdapterList && Listboxes[1].selected < AdapterCount)
        memcpy(ChosenAdapter, AdapterList[Listboxes[1].selected].guid, 16);
    // Checkboxes 0 to 4 set friendly fire, chase camera only, force balance, level cycle and
    // random level, in that order.
    if (h.checkbox >= 0 && h.checkbox < 5) {
        int32_t* settings[5] = {&friendlyfire, &chasecamonly, &forcebalance, &lvlcycle, &lvlrandom};
        *settings[h.checkbox] = Checkboxes[h.checkbox].checked;
    }
    return 0;
}

void ShowSessionDetails(int index) {
    // This needs nine labels and a valid game index; otherwise nothing changes. Times are shown
    // with one decimal, so 30 becomes "30.0".
    if (index < 0 || index >= NetGameCount || !NetGames || Labels.count < 9) return;
    const SessionRecord& g = NetGames[index];
    char text[kWidgetTextSize];
    CopyWidgetText(Labels[0].text, kWidgetTextSize, g.password[0] ? "password enabled" : "no password");
    snprintf(text, sizeof text, "max. players: %d", g.maxplayers);
    CopyWidgetText(Labels[1].text, kWidgetTextSize, text);
    snprintf(text, sizeof text, "leveltime: %3.1f", static_cast<double>(g.leveltime));
    CopyWidgetText(Labels[2].text, kWidgetTextSize, text);
    snprintf(text, sizeof text, "roundtime: %3.1f", static_cast<double>(g.roundtime));
    CopyWidgetText(Labels[3].text, kWidgetTextSize, text);
    snprintf(text, sizeof text, "buytime: %3.1f", static_cast<double>(g.buytime));
    CopyWidgetText(Labels[4].text, kWidgetTextSize, text);
    CopyWidgetText(Labels[5].text, kWidgetTextSize, g.friendlyfire ? "ff on" : "ff off");
    CopyWidgetText(Labels[6].text, kWidgetTextSize, g.chasecamonly ? "chasecam only" : "freelook");
    CopyWidgetText(Labels[7].text, kWidgetTextSize, g.forcebalance ? "balance on" : "no balance");
    snprintf(text, sizeof text, "map: %.50s", g.missionName);
    CopyWidgetText(Labels[8].text, kWidgetTextSize, text);
}

int JoinSelected(bool byButton) {
    const int sel = Selectable(0) ? Listboxes[0].selected : -1;
    // Nothing happens without a selected row that names a found game.
    if (sel < 0 || sel >= NetGameCount || !NetGames) return 0;
    const SessionRecord& g = NetGames[sel];
    // A game on a map this machine cannot build is said so; the screen stays.
    if (!MissionPlayable(g.missionName)) {
        OpenMsgBox = 0;
        return 0;
    }
    snprintf(MultiplayerLevel, sizeof MultiplayerLevel, "%s", g.missionName);
    // The joined game's own settings replace the local ones. Force balance is copied only when the
    // player pressed Join, not on a double click.
    maxplayers = BoundedMaxPlayers(g.maxplayers);
    leveltime = g.leveltime;
    roundtime = g.roundtime;
    buytime = g.buytime;
    friendlyfire = g.friendlyfire;
    chasecamonly = g.chasecamonly;
    if (byButton) forcebalance = g.forcebalance;
    // The join password comes from textbox 2; JoinSessionIndex records which found game to join.
    if (Textboxes.count >= 3) snprintf(JoinPassword, sizeof JoinPassword, "%s", Textboxes[2].edit);
    IsHost = 0;
    JoinSessionIndex = sel;
    CopyMission(MultiplayerLevel);
    FreeScreenBackground(&ScreenBackground);
    return 1;
}

int JoinScreen(const MenuHits& h) {
    // Any answer closes the screen's box, which is opened only for an unplayable map.
    if (h.msgbox >= 0) OpenMsgBox = -1;
    switch (h.button) {
        case 0: WriteMultiplayerFile(); Build(kScreenMultiplayer); return 0;
        case 1: return JoinSelected(true);
        case 2:
            if (Textboxes.count >= 2) {
                // Search reads host name and port from textboxes 0 and 1, frees the previous
                // results, empties the list and hides the detail labels before EnumSessions fills
                // NetGames again.
                snprintf(JoinHostName, sizeof JoinHostName, "%s", Textboxes[0].edit);
                snprintf(JoinPort, sizeof JoinPort, "%s", Textboxes[1].edit);
            }
            FreeNetGames();
            while (Listboxes.count > 0 && Listboxes[0].count > 0) RemoveListItem(&Listboxes[0]);
            for (int i = 0; i < Labels.count; ++i) Labels[i].visible = 0;
            EnumSessions();
            // Every game found is listed; a game to join enables Join.
            for (int i = 0; i < NetGameCount && NetGameHosts && Listboxes.count > 0; ++i) {
                char name[kWidgetTextSize];
                CopyWidgetText(name, sizeof name, NetGameHosts[i].sessionName);
                AddListItem(&Listboxes[0], name);
            }
            // A search that finds nothing leaves nothing to join.
            if (Buttons.count >= 2) Buttons[1].enabled = NetGameCount > 0;
            // Details are shown, and the labels made visible, only when a game was found; game 0's
            // details are shown first.
            if (NetGameCount > 0) {
                ShowSessionDetails(0);
                for (int i = 0; i < Labels.count; ++i) Labels[i].visible = 1;
            }
            return 0;
        default: break;
    }
    if (h.list == 0) {
        // A double click joins only while Join is enabled; a single click shows the details of the
        // row.
        if (DoubleClick && Buttons.count >= 2 && Buttons[1].enabled) return JoinSelected(false);
        if (NetGameCount > 0) ShowSessionDetails(Listboxes[0].selected);
    }
    return 0;
}

// Loads a team logo (BITMAPROOT\name, as the screen's logo image) into the team's logo surface and into
// the screen's last image; false when the picture cannot be had (both are then empty).
bool LoadTeamLogo(TeamEntry* team, const char* name) {
    if (team) {
        // The team's old logo is released before the new one is loaded from BITMAPROOT. The
        // screen's last image gets the same picture through LoadMenuPicture, which is given the
        // name unchanged.
        if (team->logo) dxgl_ReleaseSurface(team->logo);
        char path[512];
        snprintf(path, sizeof path, "%s%c%s", BITMAPROOT, kPathSeparator, name);
        team->logo = dxgl_ReloadBitmap(path);
    }
    host::GfxSurface* picture = nullptr;
    if (Images.count > 0) {
        UIImage& image = Images[Images.count - 1];
        if (image.pictures[0]) dxgl_ReleaseSurface(image.pictures[0]);
        image.pictures[0] = picture = LoadMenuPicture(name);
    }
    // With a team, the result is whether its logo loaded; without one, whether the screen picture
    // loaded.
    return team ? team->logo != nullptr : picture != nullptr;
}

int TeamScreen(const MenuHits& h) {
    if (h.button == 0 && Textboxes.count >= 1) {
        // Back keeps the player name from textbox 0 and writes the multiplayer file.
        CopyWidgetText(Playername, sizeof Playername, Textboxes[0].edit);
        WriteMultiplayerFile();
        Build(kScreenMultiplayer);
        return 0;
    }
    if (h.list == 0 && Textboxes.count >= 3 && Sliders.count >= 3) {
        // FindTeamEntry is given the selected team name, textbox 2 and sliders 0 to 2. The own
        // team record then takes the selected name.
        FindTeamEntry(SelectedItem(0), &Textboxes[2], &Sliders[0], &Sliders[1], &Sliders[2]);
        TeamEntry* team = OwnTeam();
        if (team) CopyWidgetText(team->name, sizeof team->name, SelectedItem(0));
        char logo[kWidgetTextSize];
        // The logo is looked for under App/teams by the name in textbox 2, capped at 50
        // characters. An empty name or a failed load falls back to "defaultlogo".
        snprintf(logo, sizeof logo, "App%cteams%c%.50s", kPathSeparator, kPathSeparator, Textboxes[2].edit);
        if (!Textboxes[2].edit[0] || !LoadTeamLogo(team, logo)) {
            snprintf(logo, sizeof logo, "App%cteams%cdefaultlogo", kPathSeparator, kPathSeparator);
            LoadTeamLogo(team, logo);
        }
    }
    // The team's colour, one byte each.
    if (h.slider >= 0 && h.slider < 3 && h.slider < Sliders.count)
        if (TeamEntry* team = OwnTeam()) team->colour[h.slider] = static_cast<uint8_t>(Sliders[h.slider].value);
    return 0;
}

// ---- screens 200 to 204: options -------------------------------------------------------------------

int Options(const MenuHits& h) {
    // Buttons 0 to 3 open screens 201 to 204; button 2, for example, opens 202, the sound options.
    // Button 4 writes the configuration and goes back, to screen 9 while a level runs.
    if (h.button >= 0 && h.button <= 3) return Switch(kScreenGraphics + h.button);
    if (h.button == 4) {
        WriteConfigFile();
        if (InGame)
            Build(kScreenInGame);
        else {
            SwooshOut();
            Build(kScreenMain);
        }
    }
    return 0;
}

// The resolution and colour depth of the graphics screen's lists 2 and 3.
void ListedMode(int* width, int* height, int* depth) {
    // Rows 0 to 3 of list 2 choose the resolution. A missing list or a row outside 0 to 3 gives
    // 800 x 600. List 3 row 0 gives 16 bits; any other row, or no list, gives 32.
    static const int kModes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    const int row = Selectable(2) ? Listboxes[2].selected : 1;
    const int r = row >= 0 && row < 4 ? row : 1;
    *width = kModes[r][0];
    *height = kModes[r][1];
    *depth = Selectable(3) && Listboxes[3].selected == 0 ? 16 : 32;
}

void ApplyGraphicsMode() {
    int width, height, depth;
    ListedMode(&width, &height, &depth);
    // Nothing is done when the listed mode equals the current one. Otherwise the background, mouse
    // pointer and icons are freed before the devices close, and are made again after the display
    // reopens.
    if (width == xres && height == yres && depth == colourdepth) return;
    FreeScreenBackground(&ScreenBackground);
    DeleteMousePtr();
    IconsFree();
    MenuGame.closeDevices();
    const int oldW = xres, oldH = yres, oldD = colourdepth;
    xres = width;
    yres = height;
    colourdepth = depth;
    // A window takes the new size, centred on a 1152 x 864 screen as at start-up.
    if (!fullscreen) host::PlaceMainWindow(576 - xres / 2, 432 - yres / 2, xres, yres);
    // If the new mode cannot be opened, the old resolution, depth and window place are restored
    // and the display is opened again.
    if (!MenuGame.openDisplay()) {
        MenuGame.closeDevices();
        xres = oldW;
        yres = oldH;
        colourdepth = oldD;
        if (!fullscreen) host::PlaceMainWindow(576 - xres / 2, 432 - yres / 2, xres, yres);
        MenuGame.openDisplay();
    }
    InitRenderMode();
    IconsInit();
    CreateMousePtr();
    CenterMousePtr();
    LoadFont();
    if (use_bgdmusic) RestartMusic("intromusic");
    // The graphics screen's background "ui_201" is loaded at the new size, and the current screen
    // is built again; MenuScreen stays as it was.
    LoadScreenBackground(&ScreenBackground, "ui_201");
    BuildScreen(MenuScreen);
}

bool ModeUnchanged() {
    // A current width not in the table counts as matching any row. Only width and depth are
    // compared. Example: 1024 wide, list 2 on row 2, depth 32 and list 3 on row 1 counts as
    // unchanged.
    static const int kWidths[4] = {640, 800, 1024, 1280};
    int row = -1;
    for (int i = 0; i < 4; ++i)
        if (xres == kWidths[i]) row = i;
    const bool sameWidth = row < 0 || (Selectable(2) && Listboxes[2].selected == row);
    const bool sameDepth = Selectable(3) && Listboxes[3].selected == (colourdepth == 16 ? 0 : 1);
    return sameWidth && sameDepth;
}

// In a level the main view takes its level of detail at once from the rules the two detail settings name
// (a setting without its rule keeps that half of the table).
void SetMainViewDetail() {
    // A rule is used only if it has at least four values; otherwise null is passed for that half.
    if (!InGame || !MainViewPort) return;
    const Rule* lod = MainViewPort_ScapeDetail[0] ? FindRule(MainViewPort_ScapeDetail) : nullptr;
    const Rule* morph = MainViewPort_MirroredScapeDetail[0] ? FindRule(MainViewPort_MirroredScapeDetail) : nullptr;
    SetViewPortLOD(MainViewPort, lod && lod->count >= 4 ? lod->values : nullptr,
                   morph && morph->count >= 4 ? morph->values : nullptr);
}

// In a level the main view's water reflection follows the list at once: full, none, or the level's
// recommendation.
void SetMainViewReflection(int row) {
    if (!InGame || !MainViewPort) return;
    // Row 0 is full reflection, row 1 none, and row 2 the first info entry of
    // "RecommendedReflection". A missing rule or empty entry leaves none.
    int type = kReflectNone;
    if (row == 0) {
        type = kReflectFull;
    } else if (row == 2) {
        if (const Rule* r = FindRule("RecommendedReflection"); r && r->info[0]) type = NamedReflectionType(r->info[0]);
    }
    SetScapeDetail(MainViewPort, type);
}

int Graphics(const MenuHits& h) {
    // One detail rule name for each row of list 0, from lowest to highest.
    static const char* const kDetail[5] = {"lod_minimum", "lod_low", "lod_high", "lod_very_high", "lod_maximum"};
    if (h.button == 0) {
        // OK writes the configuration and leaves when the mode is unchanged or a level runs.
        // Otherwise box 2 asks whether the new mode should be applied.
        if (ModeUnchanged() || InGame) {
            WriteConfigFile();
            return Switch(kScreenOptions);
        }
        OpenMsgBox = 2;
        return 0;
    }
    if (h.button == 1) {
        // In a level the mode cannot be changed, and box 0 is opened instead.
        if (InGame)
            OpenMsgBox = 0;
        else
            ApplyGraphicsMode();
        return 0;
    }
    if (h.list == 0) {
        const int row = Listboxes[0].selected;
        if (row >= 0 && row < 5) {
            // The mirrored detail is capped at "lod_high": rows 0 and 1 map to themselves, and
            // rows 2 to 4 to "lod_high". Row 4, for example, gives "lod_maximum" and "lod_high".
            snprintf(MainViewPort_ScapeDetail, sizeof MainViewPort_ScapeDetail, "%s", kDetail[row]);
            snprintf(MainViewPort_MirroredScapeDetail, sizeof MainViewPort_MirroredScapeDetail, "%s",
                     kDetail[row < 2 ? row : 2]);
            SetMainViewDetail();
        }
    }
    if (h.list == 1) {
        // Rows 0, 1 and 2 give 1, -1 and 0, matching the full, none and recommended cases of
        // SetMainViewReflection.
        static const int kReflection[3] = {1, -1, 0};
        const int row = Listboxes[1].selected;
        if (row >= 0 && row < 3) {
            water_reflection = kReflection[row];
            SetMainViewReflection(row);
        }
    }
    if (h.list == 4) {
        // Texture settings cannot change in a level, so box 1 opens. Otherwise row 0 gives shrinks
        // 0 and 0, row 1 gives 1 and 0, and rows from 2 on give 2 and 1.
        if (InGame) {
            OpenMsgBox = 1;
        } else {
            const int row = Listboxes[4].selected;
            scape_texture_shrink = row <= 0 ? 0 : row == 1 ? 1 : 2;
            object_texture_shrink = row <= 1 ? 0 : 1;
        }
    }
    if (h.list == 5) {
        if (InGame)
            OpenMsgBox = 1;
        else if (Listboxes[5].selected == 0) {
            // Row 0 selects 16-bit textures with 4 alpha bits; any other row selects 32-bit
            // textures with 8 alpha bits.
            texturebpp = 16;
            AlphaBits = 4;
        } else {
            texturebpp = 32;
            AlphaBits = 8;
        }
    }
    if (h.checkbox >= 0 && h.checkbox < 3) {
        int* settings[3] = {&weather_effects, &shadows_and_marks, &dynamic_lighting};
        *settings[h.checkbox] = Checkboxes[h.checkbox].checked;
    }
    if (h.slider == 0) {
        // Brightness runs opposite to the slider: 0 gives 3.25, 50 gives 1.75 and 100 gives 0.25.
        gamma_brightness = static_cast<float>(100 - Sliders[0].value) * 0.01f * 3.0f + 0.25f;
        dxgl_SetGamma(gamma_brightness);
    }
    if (h.slider == 1) {
        MainViewPort_DepthOfView = Sliders[1].value;  // the slider shows the distance itself
        if (InGame && MainViewPort) {
            // In a level the view radius changes at once, and the detail is applied again for it.
            SetViewRadius(MainViewPort, MainViewPort_DepthOfView);
            SetMainViewDetail();
        }
    }
    // Boxes 0 and 1 close on answer 0.
    if (h.msgbox == 0 && (OpenMsgBox == 0 || OpenMsgBox == 1)) OpenMsgBox = -1;
    if (h.msgbox >= 0 && OpenMsgBox == 2) {
        OpenMsgBox = -1;
        // For box 2, yes applies the mode, which rebuilds the graphics screen, and then options is
        // built. No writes the configuration and leaves without applying the mode.
        if (h.msgbox == 0) {
            ApplyGraphicsMode();
            Build(kScreenOptions);
            SwooshIn();
        } else {
            WriteConfigFile();
            return Switch(kScreenOptions);
        }
    }
    return 0;
}

int Sound(const MenuHits& h) {
    if (h.button == 0) {
        WriteConfigFile();
        return Switch(kScreenOptions);
    }
    // The message mode is the selected row of list 0.
    if (h.list == 0) msg_mode = Listboxes[0].selected;
    if (h.checkbox == 0) {
        // Turning music off stops it. Turning it on starts "soundtrack" in a level and
        // "intromusic" in the menus.
        use_bgdmusic = Checkboxes[0].checked;
        if (!use_bgdmusic)
            StopBgdMusic();
        else
            RestartMusic(InGame ? "soundtrack" : "intromusic");
    }
    if (h.checkbox == 1) swap_stereo = Checkboxes[1].checked;
    if (h.checkbox == 2) use_directsound3d = Checkboxes[2].checked;
    if (h.slider == 0) {
        // The slider value in hundredths: 50 gives 0.5.
        music_volume = static_cast<float>(Sliders[0].value) * 0.01f;
        SetBgdMusicVolume(music_volume);
    }
    if (h.slider == 1) {
        // The master volume is the slider fraction to the power 0.3, for both channels. 50 gives
        // about 0.81, and 10 about 0.50.
        const float v = static_cast<float>(std::pow(static_cast<double>(Sliders[1].value) * 0.01, 0.3));
        dxgl_SetMasterVolume(v, v);
    }
    return 0;
}

int Controls(const MenuHits& h) {
    if (h.button == 0) {
        WriteConfigFile();
        return Switch(kScreenOptions);
    }
    // Checkboxes 0 to 6 set the seven control settings in the order of the table below.
    if (h.checkbox >= 0 && h.checkbox < 7) {
        const int v = Checkboxes[h.checkbox].checked;
        int* settings[7] = {&auto_target_view,  &free_torso_look,    &auto_terrain_following, &airborne_auto_recentering,
                            &auto_look_forward, &mouse_invert_torso, &mouse_invert_aircraft};
        *settings[h.checkbox] = v;
    }
    if (h.slider == 0) mouse_sensitivity = static_cast<float>(Sliders[0].value);  // the configured value itself
    return 0;
}

int Keys(const MenuHits& h) {
    // While the rebind prompt (box 0) is open, each frame only polls CaptureKey. On a capture the
    // box closes and the screen is built again to show the new binding.
    if (OpenMsgBox == 0) {
        if (CaptureKey()) {
            OpenMsgBox = -1;
            Build(kScreenKeys);
        }
        return 0;
    }
    if (h.button == 0) {
        WriteConfigFile();
        return Switch(kScreenOptions);
    }
    if (h.button == 1) {
        // The default rules are read from "default.qzk", then the bindings are read again and the
        // screen is rebuilt.
        ReadRules("default.qzk");
        ReadKeyBindings();
        Build(kScreenKeys);
        return 0;
    }
    // Frames 0 to 25 are the action rows; the frame's index becomes RebindAction.
    if (h.frame >= 0 && h.frame <= 25) {
        // The rebinding starts once the button is up again.
        while (KeyStateByte(256) && host::MoreInputCanArrive() && !host::QuitRequested()) {
            MenuGame.pumpMessages();
            dxgl_UpdateKeyboardState();
            dxgl_UpdateMouseState();
            MoveMousePtr(MouseState.lX, -MouseState.lY, MouseState.lZ);
        }
        RebindAction = h.frame;
        OpenMsgBox = 0;
        // Axes are measured from the moment the prompt opens: the click's own movement is not a choice.
        DetectAxis();
    }
    // Box 1 closes on answer 0.
    if (h.msgbox == 0 && OpenMsgBox == 1) OpenMsgBox = -1;
    return 0;
}

}  // namespace

int RunScreenActions(const MenuHits& hits) {
    // Screen numbers without a case, such as 1 to 3, do nothing and keep the menus running.
    switch (MenuScreen) {
        case kScreenMain: return MainMenu(hits);
        case kScreenCampaignEma:
        case kScreenCampaignGa: return Campaign(hits);
        case kScreenNotice: return Notice(hits);
        case kScreenDebriefing: return Debriefing(hits);
        case kScreenInGame: return InGameMenu(hits);
        case kScreenLoad: return LoadScreen(hits);
        case kScreenSave: return SaveScreen(hits);
        case kScreenLost: return LostScreen(hits);
        case kScreenCredits: return Credits(hits);
        case kScreenMultiplayer: return Multiplayer(hits);
        case kScreenHost: return HostScreen(hits);
        case kScreenJoin: return JoinScreen(hits);
        case kScreenTeam: return TeamScreen(hits);
        case kScreenOptions: return Options(hits);
        case kScreenGraphics: return Graphics(hits);
        case kScreenSound: return Sound(hits);
        case kScreenControls: return Controls(hits);
        case kScreenKeys: return Keys(hits);
        default: return 0;
    }
}

bool MissionPlayable(const char* mission) {
    // A null or empty name is never playable.
    if (!mission || !mission[0]) return false;
    char path[512];
    // Both the script SCRIPTROOT/<mission>.txt and the world file QZWDROOT/<mission> must exist;
    // the script is checked first.
    snprintf(path, sizeof path, "%s%c%s.txt", SCRIPTROOT, kPathSeparator, mission);
    if (!qzpk_exists(path)) return false;
    snprintf(path, sizeof path, "%s%c%s", QZWDROOT, kPathSeparator, mission);
    return qzpk_exists(path);
}
