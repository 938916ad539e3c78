// The players' action units in a networked game: each player has one of the map's action units
// "multi1" to "multi16"; its first unit is the player's vehicle, or the movie camera while he has none.
// Changing a vehicle or a side destroys the action unit's units and makes them anew from its unit list.
//
// Every machine holds the other players' action units at abstract clan 2 when they are on its own
// player's side and at 0 when they are not; its own is at 2.
#include <cstdio>
#include <cstring>

#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "core/Files.h"
#include "core/Memory.h"
#include "hud/MousePtr.h"
#include "hud/TFView.h"
#include "net/Multiplayer.h"
#include "net/Multiplayer_local.h"
#include "net/Session.h"
#include "objects/Itfc.h"
#include "objects/Units.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Level.h"
#include "world/Player.h"

namespace {

constexpr int kMultiplayerAUs = 16;

void RebuildAllLists() {
    for (int i = 0; i < ClanCount; ++i)
        if (ClanTable[i]) BuildAUWaypointLists(ClanTable[i]);
    UpdateTFSelection(PlayerTFView);
}

// The unit takes the cell's input. Taking input puts the mouse pointer at the corner; the menus over the
// view need it where it was (a change of another player's vehicle must not move it).
void GiveInput(construct* unit, PlayerCell* cell) {
    int32_t x, y;
    PointerAt(&x, &y);
    SetInputConstruct(unit, cell);
    SetMousePtrPos(x, y);
}

bool HoldsPlayerUnit(const AUDef* au) {
    if (!PlayerUnit || !au || !au->pool) return false;
    return IsInConstructPool(PlayerUnit, au->pool);
}

// Takes the action unit's units out of the world and frees them. When the player drives one of them he
// leaves it first: the view, the cameras and his input must not keep a unit that no longer exists.
// Returns whether he did.
bool DestroyUnits(AUDef* au) {
    const bool left = HoldsPlayerUnit(au);
    if (left && PlayerTFView) LeaveUnitView(PlayerTFView);
    if (left) PlayerUnit = nullptr;
    // Leaving marks the unit left as highlighted on the tactical map: it goes, so the mark goes too.
    if (left) ClearHighlighted();
    // The view cameras follow the own player's unit (the movie camera too): they let go of it first.
    if (OwnPlayer && au == OwnPlayer->actionUnit)
        for (construct* camera : {SatCamera, StatCamera})
            if (camera) CallItfc(camera, ItfcMethod::ATTACH, 0);
    if (au->pool || au->placed) AUDef_itfc(au, ItfcMethod::DESTROY);
    return left;
}

// Makes the action unit's units from its list for the clan: the type first, at the start position.
void MakeUnits(AUDef* au, AUUnitList* list, Unit* type, const int32_t start[6]) {
    SetAUDefFirstUnit(au, static_cast<int>(list - au->lists), type, start);
    if (!au->pool) AUDef_itfc(au, ItfcMethod::CREATE);
    if (!au->placed) AUDef_itfc(au, ItfcMethod::PLACE);
}

// Whether the cell's vehicle can be made for the action unit at that abstract clan; says why not.
AUUnitList* ListForChange(const char* who, const PlayerCell* cell, AUDef* au, int32_t abstractClan,
                          Unit** type) {
    *type = NamedUnit(cell->unitType);
    if (!*type) {
        MPLog("%s: No Unit with name %s for %s", who, cell->unitType, cell->name);
        return nullptr;
    }
    AUUnitList* list = ClanListOf(au, MappedClanOf(abstractClan));
    if (!list || list->count < 1) {
        MPLog("%s: This AU's abstract clan is not mapped (%s of %s)", who, au->name, cell->name);
        return nullptr;
    }
    return list;
}

// Moves another player's action unit to the abstract clan; its units are made anew there when they were
// in the world. A vehicle that cannot be made there leaves the action unit as it was.
void MoveToAbstractClan(PlayerCell* cell, int32_t abstractClan, const char* who) {
    AUDef* au = cell->actionUnit;
    const bool made = au->pool || au->placed;
    Unit* type = nullptr;
    AUUnitList* list = ListForChange(who, cell, au, abstractClan, &type);
    if (!list) return;
    if (made) DestroyUnits(au);
    au->abstractClan = abstractClan;
    if (made) {
        MakeUnits(au, list, type, cell->startPosition);
        if (construct* unit = FirstUnitOf(cell)) GiveInput(unit, cell);
    }
}

}  // namespace

void CheckMultiplayerAUs() {
    const Clan* sides[2] = {MappedClanOf(2), MappedClanOf(0)};
    for (int n = 1; n <= kMultiplayerAUs; ++n) {
        AUDef* au = MultiplayerAU(n);
        char name[32];
        snprintf(name, sizeof name, "multi%d", n);
        if (!au) FatalErrorF("Error(AssignAUToPlayer): unknown AU: %s", name);
        for (const Clan* side : sides) {
            const AUUnitList* list = ClanListOf(au, side);
            if (!list || list->count < 1)
                FatalErrorF("Error(AssignAUToPlayer): AU %s has no unit for clan %s", name, side ? side->name : "(none)");
        }
    }
}

void AssignAUToPlayer(PlayerCell* cell) {
    if (!cell || cell->actionUnit) return;
    const int32_t last = maxplayers < 1 ? 1 : maxplayers > kMultiplayerAUs ? kMultiplayerAUs : maxplayers;
    for (int n = 1; n <= last; ++n) {
        AUDef* au = MultiplayerAU(n);
        if (!au) {
            MPLog("Error(AssignAUToPlayer): unknown AU: multi%d", n);
            return;
        }
        bool taken = false;
        for (int i = 0; i < PlayerCount; ++i) taken = taken || (PlayerTable[i] != cell && PlayerTable[i]->actionUnit == au);
        if (taken) continue;
        cell->actionUnit = au;
        if (au->lists[0].count > 0) memcpy(cell->startPosition, au->lists[0].places[0], sizeof cell->startPosition);
        return;
    }
    // More players than the session was hosted for: the player has no vehicle and watches.
    MPLog("Error(AssignAUToPlayer): No unused AU found for Player %s", cell->name);
}

void ChangeUnit() {
    for (int i = 0; i < PlayerCount; ++i) {
        PlayerCell* cell = PlayerTable[i];
        AUDef* au = cell->actionUnit;
        if (!(cell->flags & 0x200) || !au) continue;
        MPLog("INIT UNIT: %s(%s)", cell->name, cell->unitType);
        Unit* type = nullptr;
        AUUnitList* list = ListForChange("ChangeUnit", cell, au, au->abstractClan, &type);
        if (!list) {
            cell->flags &= ~0x200u;  // refused: the player keeps what he has
            continue;
        }
        Clan* clan = MappedClanOf(au->abstractClan);
        const bool drove = DestroyUnits(au);
        BuildAUWaypointLists(clan);
        MakeUnits(au, list, type, cell->startPosition);
        BuildAUWaypointLists(clan);
        UpdateTFSelection(PlayerTFView);
        construct* unit = FirstUnitOf(cell);
        if (!unit) {
            // A vehicle whose object type is not built makes no unit: the player has no vehicle.
            MPLog("ChangeUnit: %s makes no unit for %s", cell->unitType, cell->name);
            cell->flags &= ~0x200u;
            continue;
        }
        if (drove && PlayerTFView) {
            int32_t x, y;
            PointerAt(&x, &y);
            EnterUnitView(PlayerTFView, unit, 1);
            SetMousePtrPos(x, y);
        }
        GiveInput(unit, cell);
        cell->flags = (cell->flags & ~0x200u) | 0x40;
    }
}

void ChangeClan() {
    if (!OwnPlayer) return;
    for (int i = 0; i < PlayerCount; ++i) {
        PlayerCell* cell = PlayerTable[i];
        if (cell == OwnPlayer || !cell->actionUnit) continue;
        const int32_t wanted = cell->clan == OwnPlayer->clan ? 2 : 0;
        if (cell->actionUnit->abstractClan == wanted) continue;
        MPLog("CHANGE CLAN: %s(%d)", cell->name, cell->clan);
        MoveToAbstractClan(cell, wanted, "ChangeClan");
    }
    RebuildAllLists();
}

void ChangeAbstractClan(int32_t clan) {
    if (!OwnPlayer || OwnPlayer->clan == clan) return;
    MPLog("CHANGE ABSTRACT CLAN: %s(%d)", OwnPlayer->name, OwnPlayer->clan);
    for (int i = 0; i < PlayerCount; ++i) {
        PlayerCell* cell = PlayerTable[i];
        if (cell == OwnPlayer || !cell->actionUnit) continue;
        MoveToAbstractClan(cell, cell->actionUnit->abstractClan == 2 ? 0 : 2, "ChangeAbstractClan");
    }
    OwnPlayer->clan = clan;
    RebuildAllLists();
}

void SetMovieCamera() {
    AUDef* au = OwnPlayer ? OwnPlayer->actionUnit : nullptr;
    if (!au) return;
    MPLog("SETMOVIECAM");
    snprintf(OwnPlayer->unitType, sizeof OwnPlayer->unitType, "MovieCamera");
    // The camera needs only the player's side mapped: it becomes the first unit of that side's list,
    // which is made when the action unit has none.
    Unit* type = NamedUnit(OwnPlayer->unitType);
    AUUnitList* list = ClanListOf(au, MappedClanOf(2));
    if (!type || !list) {
        MPLog("SetMovieCamera: %s", type ? "This AU's abstract clan is not mapped" : "No Unit with name MovieCamera");
        return;
    }
    DestroyUnits(au);
    au->abstractClan = 2;
    MakeUnits(au, list, type, OwnPlayer->startPosition);
    construct* camera = FirstUnitOf(OwnPlayer);
    for (construct* view : {SatCamera, StatCamera})
        if (view && camera) CallItfc(view, ItfcMethod::ATTACH, reinterpret_cast<uintptr_t>(camera));
    RebuildAllLists();
    if (camera) GiveInput(camera, OwnPlayer);
    OwnPlayer->flags |= 0x80;
}
