// Action units: the table of definitions, their lookups by name and by unit, and their deletion.
#include "ai/AUDef.h"

#include <cstring>

#include "ai/Clan.h"
#include "core/Memory.h"
#include "world/ConstructPool.h"

// Kept without gaps: the first AUDefCount entries are the live action units.
AUDef* AUDefTable[kMaxAUDefs] = {};
int32_t AUDefCount = 0;

AUDef* CreateAUDef() {
    // At most kMaxAUDefs (99) definitions; the 100th call stops the game.
    if (AUDefCount >= kMaxAUDefs) FatalError("Error(CreateAUDef): Too many AUDefs");
    AUDef* au = static_cast<AUDef*>(qzAlloc(sizeof(AUDef), "AUdef cell"));
    std::memset(au, 0, sizeof *au);
    std::strcpy(au->name, "noname");
    // -1 until an abstract clan is read in.
    au->abstractClan = -1;
    AUDefTable[AUDefCount++] = au;
    return au;
}

AUDef* NamedAUDef(const char* name) {
    // Linear search; with duplicate names the one earliest in the table wins, and deleting
    // reorders the table.
    for (int i = 0; i < AUDefCount; ++i)
        if (std::strcmp(AUDefTable[i]->name, name) == 0) return AUDefTable[i];
    return nullptr;
}

AUDef* FindAUOfUnit(const construct* con, int* index) {
    for (int i = 0; i < AUDefCount; ++i) {
        ConstructPool* pool = AUDefTable[i]->pool;
        if (!pool) continue;
        for (int k = 0; k < pool->count; ++k)
            if (pool->constructs[k] == con) {
                // *index is only written on a match, so on null the caller keeps its own initial
                // value.
                if (index) *index = k;
                return AUDefTable[i];
            }
    }
    return nullptr;
}

namespace {

void FreeList(AUUnitList& list) {
    for (int i = 0; i < list.count; ++i)
        if (list.data) qzFree(list.data[i]);
    qzFree(list.units);
    qzFree(list.percentages);
    qzFree(list.places);
    qzFree(list.data);
    qzFree(list.dataSizes);
    list = AUUnitList{};
}

}  // namespace

void DeleteAUDef(AUDef* au) {
    if (!au) return;
    for (int i = 0; i < AUDefCount; ++i)
        if (AUDefTable[i] == au) {
            // The last entry moves into the freed slot, so deleting changes the table's order.
            AUDefTable[i] = AUDefTable[--AUDefCount];
            AUDefTable[AUDefCount] = nullptr;
            break;
        }
    // Units are taken out of the world before they and the pool are destroyed.
    if (au->placed) AUDef_itfc(au, ItfcMethod::UNPLACE);
    if (au->pool) AUDef_itfc(au, ItfcMethod::DESTROY);
    for (AUUnitList& list : au->lists) FreeList(list);
    qzFree(au);
}

void SetAUDefFirstUnit(AUDef* au, int listIndex, Unit* unit, const int32_t place[6]) {
    if (!au || listIndex < 0 || listIndex > 2) return;
    AUUnitList& list = au->lists[listIndex];
    // An empty list gets one-entry arrays; a longer list keeps its other entries and only entry 0
    // is replaced.
    if (list.count < 1) {
        FreeList(list);
        list.units = static_cast<Unit**>(qzAlloc(int(sizeof(Unit*)), "unit list"));
        list.percentages = static_cast<int32_t*>(qzAlloc(4, "unit percentage"));
        list.places = static_cast<int32_t(*)[6]>(qzAlloc(24, "unit coord"));
        list.data = static_cast<void**>(qzAlloc(int(sizeof(void*)), "unit data"));
        list.dataSizes = static_cast<int32_t*>(qzAlloc(4, "unit data size"));
        list.data[0] = nullptr;
        list.dataSizes[0] = 0;
        list.count = 1;
    }
    list.units[0] = unit;
    list.percentages[0] = 100;
    std::memcpy(list.places[0], place, sizeof list.places[0]);
    // The former unit's parameter block belongs to its type.
    if (list.data) {
        qzFree(list.data[0]);
        list.data[0] = nullptr;
    }
    if (list.dataSizes) list.dataSizes[0] = 0;
}
