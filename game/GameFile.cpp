// The saved-game commands (save, load, load with a change of mission, forced load) and the player's
// default task force.
#include <cstdio>
#include <cstring>

#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "frontend/Frontend.h"
#include "hud/MessageLog.h"
#include "objects/Units.h"
#include "platform/Music.h"
#include "platform/Sound.h"
#include "game/Level.h"
#include "game/SavedGame.h"
#include "game/Startup.h"

char GameFileName[256] = "";
int32_t SavedNoticeTicks = 0;
int32_t LoadedNoticeTicks = 0;
char GameFileQuestion[128] = "none";
int GameFileDone = 0;
char GameFileRefusal[128] = "";
char TFDefaultNames[10][32];
int32_t TFDefaultCount = 0;

namespace {

GameFileSaver SaveGameFile = SaveQZGM;
GameFileLoader LoadGameFile = LoadQZGM;

enum GameFileCommandCode { kLoad = 6, kSave = 7, kForcedLoad = 8, kLoadSameMission = 9 };

// A refusal goes to the message log and is kept for the menus, which show it over their screen.
void Refuse(const char* text) {
    snprintf(GameFileRefusal, sizeof GameFileRefusal, "%s", text);
    ShowSystemMessage(text);
}

// A saved game that is damaged or does not fit the running level was refused; the level is unchanged.
void ShowRefusal() {
    char text[128];
    snprintf(text, sizeof text, "failed, damaged QZGM: %s", SavedGameRefusal());
    Refuse(text);
}

// Reports a load's answer that refused the game (the version questions are no refusal).
void RefuseLoad(int result, const char* other) {
    char text[128];
    switch (result) {
        case kQZGMOtherMission: snprintf(text, sizeof text, "failed, change map to %s", other); break;
        case kQZGMCannotOpen: snprintf(text, sizeof text, "failed to open"); break;
        case kQZGMNotASavedGame: snprintf(text, sizeof text, "failed, not an QZGM"); break;
        case kQZGMRefused: ShowRefusal(); return;
        default: return;
    }
    Refuse(text);
}

bool NoName() { return GameFileName[0] == 0 || GameFileName[0] == '\n'; }

void Save(bool named) {
    // The restart point is written only by its own command; a save without a name of its own (the
    // quick-save key) never overwrites it, also when the last game handled was the restart point itself
    // ("Restart mission" loads it).
    if (NoName()) return;
    const bool restartPoint = strcmp(GameFileName, kMissionStartName) == 0;
    if (restartPoint && !named) return;
    if (!SaveGameFile(GameFileName)) {
        // The old file stays as it was; say why when the writer told.
        if (SaveGameFile == SaveQZGM && SavedGameRefusal()[0]) {
            char text[128];
            snprintf(text, sizeof text, "failed, %s", SavedGameRefusal());
            ShowSystemMessage(text);
        } else {
            ShowSystemMessage("failed to open");
        }
    } else {
        // The restart point is written at every mission start, not by the player: it puts up no notice.
        if (!restartPoint) SavedNoticeTicks = 100;
        InGameMenuOpen = 0;
        GameFileDone = 1;
    }
    if (restartPoint) GameFileName[0] = 0;
}

// Tears the running level down (when there is one) and builds the saved game's mission, with its
// restart point and its music.
void SwitchMission(const char* mission) {
    if (MissionName[0]) {
        dxgl_DisableSound();
        TeardownLevel();
        dxgl_EnableSound();
        StopBgdMusic();
    }
    snprintf(MissionName, sizeof MissionName, "%s", mission);
    char path[512];
    snprintf(path, sizeof path, "%s%c%s.txt", SCRIPTROOT, kPathSeparator, MissionName);
    ReadTaskForceDefaults(path);
    ReadRules("app/rules");
    dxgl_DisableSound();
    InitLevel(0);
    dxgl_EnableSound();
    GameFileCommand(kMissionStartName, kSave);
    StartRuleMusic("soundtrack");
}

// A load of another mission's game that was refused after that mission was built: with no level running
// before, the new one goes again so that nothing half-made runs; a level that ran before is gone, and the
// new mission stays at its restart point.
void UndoSwitch(bool levelBefore) {
    if (levelBefore || !MissionName[0]) return;
    dxgl_DisableSound();
    TeardownLevel();
    dxgl_EnableSound();
    StopBgdMusic();
}

void ForcedLoad() {
    char other[64] = "";
    int r = LoadGameFile(GameFileName, 1, other);
    // Forced, a game is never loaded into another mission's level; between levels, where none runs, its
    // own mission is built for it first.
    const bool levelBefore = MissionName[0] != 0;
    if (r == kQZGMOtherMission && !levelBefore) {
        char name[256];
        snprintf(name, sizeof name, "%s", GameFileName);
        SwitchMission(other);
        snprintf(GameFileName, sizeof GameFileName, "%s", name);
        GameFileDone = 0;  // the restart point's save is not this command's
        r = LoadGameFile(GameFileName, 1, other);
    }
    if (r == kQZGMLoaded) {
        LoadedNoticeTicks = 100;
        GameFileDone = 1;
    } else {
        RefuseLoad(r, other);
        UndoSwitch(levelBefore);
    }
    InGameMenuOpen = 0;
}

void Load(int command, bool mayRebuild) {
    if (NoName()) return;
    char other[64] = "";
    const bool levelBefore = MissionName[0] != 0;
    const int r = LoadGameFile(GameFileName, 0, other);
    switch (r) {
        case kQZGMLoaded:
            LoadedNoticeTicks = 100;
            GameFileDone = 1;
            break;
        case kQZGMOtherMission: {
            if (command == kLoadSameMission) break;
            if (!mayRebuild) {
                // The rebuilt mission still is not the saved game's: report it rather than build again.
                RefuseLoad(r, other);
                break;
            }
            char name[256];
            snprintf(name, sizeof name, "%s", GameFileName);
            SwitchMission(other);
            snprintf(GameFileName, sizeof GameFileName, "%s", name);
            GameFileDone = 0;  // the restart point's save is not this command's
            Load(command, false);
            if (!GameFileDone) UndoSwitch(levelBefore);
            break;
        }
        case kQZGMWorldNewer:
            snprintf(GameFileQuestion, sizeof GameFileQuestion, "qzwd file too new. attempt anyway?");
            break;
        case kQZGMScriptNewer:
            snprintf(GameFileQuestion, sizeof GameFileQuestion, "script file too new. attempt anyway?");
            break;
        case kQZGMObsolete:
            snprintf(GameFileQuestion, sizeof GameFileQuestion, "QZGM version obsolete. attempt anyway?");
            break;
        default: RefuseLoad(r, other); break;
    }
    InGameMenuOpen = 0;
}

// Replaces one clan's unit list of an action unit by the given unit types (no places, no data).
void ReplaceUnitList(AUUnitList* list, Unit* const* units, int count) {
    qzFree(list->units);
    qzFree(list->percentages);
    qzFree(list->places);
    for (int i = 0; i < list->count; ++i)
        if (list->data) qzFree(list->data[i]);
    qzFree(list->data);
    qzFree(list->dataSizes);
    *list = AUUnitList{};
    if (count <= 0) return;
    list->units = static_cast<Unit**>(qzAlloc(count * static_cast<int>(sizeof(Unit*)), "unit list"));
    list->percentages = static_cast<int32_t*>(qzAlloc(count * 4, "unit percentage"));
    list->places = static_cast<int32_t(*)[6]>(qzAlloc(count * 24, "unit coord"));
    list->data = static_cast<void**>(qzAlloc(count * static_cast<int>(sizeof(void*)), "unit data"));
    list->dataSizes = static_cast<int32_t*>(qzAlloc(count * 4, "unit data size"));
    for (int i = 0; i < count; ++i) {
        list->units[i] = units[i];
        list->percentages[i] = 100;
        memset(list->places[i], 0, sizeof list->places[i]);
        list->data[i] = nullptr;
        list->dataSizes[i] = 0;
    }
    list->count = count;
}

}  // namespace

void SetGameFileHandlers(GameFileSaver save, GameFileLoader load) {
    SaveGameFile = save ? save : SaveQZGM;
    LoadGameFile = load ? load : LoadQZGM;
}

void GameFileCommand(const char* name, int command) {
    if (name) snprintf(GameFileName, sizeof GameFileName, "%s", name);
    GameFileDone = 0;
    GameFileRefusal[0] = 0;
    snprintf(GameFileQuestion, sizeof GameFileQuestion, "none");
    switch (command) {
        case kSave: Save(name != nullptr); break;
        case kForcedLoad: ForcedLoad(); break;
        case kLoad:
        case kLoadSameMission: Load(command, true); break;
        default: break;
    }
}

void RedefineTF() {
    TFDefaultCount = 0;
    for (int n = 1; n <= 10; ++n) {
        const Rule* r = FindRulef("tf_default_%d", n);
        if (!r || !r->info[0]) continue;
        snprintf(TFDefaultNames[n - 1], sizeof TFDefaultNames[n - 1], "%s", r->info[0]);
        ++TFDefaultCount;
    }
    AUDef* au = NamedAUDef("friendposition1");
    if (!au) return;
    if (au->abstractClan < 0 || au->abstractClan > 3 || !AbstractClanMap[au->abstractClan])
        FatalError("Error(RedefineTF): This AU's abstract clan is not mapped");
    const int clan = ClanIndex(AbstractClanMap[au->abstractClan]);
    Unit* units[10];
    int count = 0;
    for (int i = 0; i < TFDefaultCount; ++i)
        if (Unit* unit = NamedUnit(TFDefaultNames[i])) units[count++] = unit;
    ReplaceUnitList(&au->lists[clan], units, count);
    if (!au->pool) AUDef_itfc(au, ItfcMethod::CREATE);
    if (!au->placed) AUDef_itfc(au, ItfcMethod::PLACE);
}
