// The AI bridge: the clans' message queues, the AI step of each world-tick call, the mission's damage
// variables and the services the AI asks of the world (line of sight, the tick counter, unit references
// in saved games).
#include "ai/AIStubs.h"

#include <cstring>
#include <new>

#include "ai/AIMessage.h"
#include "ai/AIStream.h"
#include "ai/AI_local.h"
#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "ai/HiLogic.h"
#include "ai/MissionDesc.h"
#include "ai/WayTree.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

// Null until aistubs_Init succeeds and again after aistubs_Shutdown; every user in this file
// checks it, so the bridge keeps running without the high-level AI.
HL_hilogic* HiLogic = nullptr;
// Zero-initialised, so a queue's tail stays null until aistubs_Init or aistubs_Tick points it at
// that queue's own head.
AIQueue AIQueues[3] = {};

namespace {

// The chain is detached first, so the queue is already a valid empty one (tail at its own head)
// while the old messages are freed one by one.
void EmptyQueue(AIQueue& q) {
    AIMessage* m = q.head;
    q.head = nullptr;
    q.tail = &q.head;
    while (m) {
        AIMessage* next = m->next;
        FreeAIMessage(m);
        m = next;
    }
}

// A null rec never matches, so a message with no unit or no other unit is never dropped for that
// field.
bool IsOneOf(const AIUnitRecord* rec, const AIUnitRecord* const gone[kMaxClans]) {
    if (!rec) return false;
    for (int k = 0; k < kMaxClans; ++k)
        if (rec == gone[k]) return true;
    return false;
}

// Takes the records out of the queue's messages: a message about one of them goes, the others lose it.
void PurgeQueue(AIQueue& q, const AIUnitRecord* const gone[kMaxClans]) {
    // Walks by the address of the link to the current message, so unlinking the head and unlinking
    // a later message are the same step and no previous pointer is needed.
    AIMessage** link = &q.head;
    while (AIMessage* m = *link) {
        if (IsOneOf(m->unit, gone)) {
            *link = m->next;
            FreeAIMessage(m);
            continue;
        }
        if (IsOneOf(m->other, gone)) m->other = nullptr;
        // The unit list is null-terminated and compacted in place: kept records are copied down
        // over removed ones and a new terminator follows the last kept one, e.g. [A, gone, B,
        // null] becomes [A, B, null].
        if (m->units) {
            AIUnitRecord** kept = m->units;
            for (AIUnitRecord** r = m->units; *r; ++r)
                if (!IsOneOf(*r, gone)) *kept++ = *r;
            *kept = nullptr;
        }
        link = &m->next;
    }
    // link now addresses the next field of the last message kept, or the head when none is left,
    // which is where the next message must be appended.
    q.tail = link;
}

// The unit's records of its own clan's view and of every clan that holds it in its threat list.
void RefreshViews(construct* con, int ownView, uint8_t captureFlag) {
    UnitShare* rec = GetUnitShare(con);
    if (!rec) return;
    // The own view is always refreshed; another clan's record is refreshed only while the unit
    // sits in that clan's threat list, so it otherwise keeps its last values.
    for (int k = 0; k < kMaxClans; ++k)
        if (k == ownView || rec->inThreatList[k]) aistubs_UpdateAIUnit(&rec->ai[k], captureFlag);
}

}  // namespace

int aistubs_Init() {
    // With nothrow, a failed allocation leaves HiLogic null and is reported through the return
    // value instead of an exception.
    HiLogic = new (std::nothrow) HL_hilogic(kMaxClans);
    // Messages posted before the bridge starts (a hostility set early) stay queued instead of being lost.
    for (AIQueue& q : AIQueues)
        if (!q.head) q.tail = &q.head;
    // One variable per ordered pair, a clan's damage from itself included; CreateDamageVar is
    // fatal unless at least kMaxClans clans exist, and an existing variable is set back to 0.
    for (int a = 0; a < kMaxClans; ++a)
        for (int b = 0; b < kMaxClans; ++b) CreateDamageVar(a, b, 0);
    return HiLogic ? 1 : 0;
}

void aistubs_Shutdown() {
    // The queues are emptied before HiLogic is deleted; messages still in them were never handled.
    for (AIQueue& q : AIQueues) EmptyQueue(q);
    delete HiLogic;
    HiLogic = nullptr;
    // The way test's tree and way belong to the level.
    ResetWayTest();
}

void aistubs_Tick(int ticks) {
    // Units waiting to be captured are refreshed first, with the capture flag 1, for their owner's
    // view and for each clan that has them in its threat list.
    if (ConstructPool* captured = FindConstructPool("tobecaptured"))
        for (int i = 0; i < captured->count; ++i) {
            construct* con = captured->constructs[i];
            RefreshViews(con, ClanIndex(con->clan), 1);
        }
    for (int c = 0; c < kMaxClans; ++c) {
        // Queue slots at or beyond ClanCount are still processed; they just have no clan pool to
        // refresh.
        if (c < ClanCount) {
            Clan* clan = ClanTable[c];
            // A clan's units are refreshed before its Think call, so the AI reads this tick's
            // positions and states.
            for (int i = 0; i < clan->pool->count; ++i) RefreshViews(clan->pool->constructs[i], c, 0);
        }
        AIQueue& q = AIQueues[c];
        // A queue never set up (tail still null) is pointed at its own head before it is read or
        // detached.
        if (!q.tail) q.tail = &q.head;
        AIOrder* orders = HiLogic ? HiLogic->Think(c, ticks, q.head) : nullptr;
        // The handled messages are taken out before the orders act: a message that an order posts to
        // this clan waits in the queue for the next step instead of being freed unread.
        AIQueue handled = q;
        // A copy of an empty queue would keep a tail pointing at the original's head; it is
        // redirected to the copy's own head.
        if (!handled.head) handled.tail = &handled.head;
        q.head = nullptr;
        q.tail = &q.head;
        FreeAIOrderList(orders);
        EmptyQueue(handled);
    }
}

void aistubs_ForgetUnit(construct* unit) {
    UnitShare* share = GetUnitShare(unit);
    if (!share) return;
    const AIUnitRecord* gone[kMaxClans];
    // These addresses of the unit's records, one per clan view, are what messages and the AI hold;
    // they are only compared here.
    for (int k = 0; k < kMaxClans; ++k) gone[k] = &share->ai[k];
    // Every queue is purged, since a message to any clan may name the unit as its subject, as its
    // other unit or in its unit list.
    for (AIQueue& q : AIQueues) PurgeQueue(q, gone);
    if (HiLogic)
        for (int k = 0; k < kMaxClans; ++k) HiLogic->ForgetUnit(k, gone[k]);
}

void aistubs_CreateAIUnit(AIUnitRecord* rec, construct* unit) {
    // The record is zeroed first, so every field not set below, such as the target and the weapon
    // slots, starts at 0.
    std::memset(rec, 0, sizeof *rec);
    rec->agent = nullptr;
    rec->con = unit;
    rec->ownerClan = ClanIndex(unit->clan);
    std::strcpy(rec->text, "none");
    std::memcpy(rec->pos, unit->pos, sizeof rec->pos);
    std::memcpy(rec->orient, unit->orient, sizeof rec->orient);
    // -1 with a blank call sign until the first aistubs_UpdateAIUnit reads the unit's number.
    rec->unitNumber = -1;
    rec->callSign = ' ';
    rec->speed = 0;
    // Shield and structure, and their maxima below, stay 0 when the unit answers the query with
    // null.
    if (auto* state = reinterpret_cast<StateRecord*>(CallItfc(unit, ItfcMethod::GETSTATE))) {
        rec->shield = state->shield;
        rec->structure = state->structure;
    }
    UnitAIInfo info{};
    if (UnitShare* share = GetUnitAIInfo(unit, &info, nullptr, nullptr)) {
        rec->stealthEngaged = share->stateFlag;
        rec->stealthWanted = share->driveMode;
        rec->sightRange = info.sightRange;
    }
    rec->standBy = 0;
    rec->driveWord = 0;
    rec->accessType = int32_t(CallItfc(unit, ItfcMethod::GETACCESSTYPE));
    const uint32_t klass = KlassOf(unit);
    // Gliders and airplanes share one 0/1 flag, while class4 and class2 keep the masked bits
    // themselves.
    rec->class9 = (klass & (kKlassGlider | kKlassAirplane)) ? 1 : 0;
    rec->class4 = int32_t(klass & kKlassVehicle);
    rec->class2 = int32_t(klass & kKlassShip);
    rec->driveByte = 1;
    if (auto* maxima = reinterpret_cast<MaximaRecord*>(CallItfc(unit, ItfcMethod::GETMAXIMA))) {
        rec->maxShield = maxima->shield;
        rec->maxStructure = maxima->structure;
    }
    rec->factor = 0.0234375f;
    rec->driveValue = 0;
    // The unit's type must fill in the rest of the record; a type answering 0 to UPDATEAIUNIT
    // stops the game.
    if (!CallItfc(unit, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(rec)))
        FatalErrorF("Error(aistubs_CreateAIUnit): itfc '%s' does not support UPDATEAIUNIT",
                    reinterpret_cast<const char*>(CallItfc(unit, ItfcMethod::GETNAME)));
}

void aistubs_UpdateAIUnit(AIUnitRecord* rec, uint8_t captureFlag) {
    construct* unit = rec->con;
    std::memcpy(rec->pos, unit->pos, sizeof rec->pos);
    std::memcpy(rec->orient, unit->orient, sizeof rec->orient);
    // Speed keeps its last value when the unit gives no velocity.
    if (const int32_t* v = GetUnitVelocity(unit)) rec->speed = ai::Length3(v);
    rec->unitNumber = unit->bytes2[0];
    static const char kCallSigns[] = "1234567890QWERT";
    // Numbers 0 to 14 map onto the 15 characters in order, e.g. 0 gives '1', 9 gives '0' and 10
    // gives 'Q'; any other number, -1 included, gives a blank.
    rec->callSign = rec->unitNumber >= 0 && rec->unitNumber < 15 ? kCallSigns[rec->unitNumber] : ' ';
    if (auto* state = reinterpret_cast<StateRecord*>(CallItfc(unit, ItfcMethod::GETSTATE))) {
        rec->shield = state->shield;
        rec->structure = state->structure;
    }
    if (UnitShare* share = GetUnitShare(unit)) {
        rec->stealthEngaged = share->stateFlag;
        rec->stealthWanted = share->driveMode;
        rec->aimPointSet = share->aimPointSet;
        rec->strength = share->strength;
        if (share->target) {
            // The target's record is taken from the view of this unit's own clan.
            rec->target = AIRecordOf(share->target, ClanIndex(unit->clan));
            rec->targetFlags = share->detect.flags;
            rec->targetDistance = share->detect.distance;
            // Each direction word is divided by 32768, so 16384 becomes 0.5 and -32768 becomes
            // -1.0.
            for (int k = 0; k < 3; ++k) rec->targetDir[k] = float(share->detect.dir[k]) / 32768.0f;
        } else {
            // Without a target only the pointer is cleared; flags, distance and direction keep
            // their last values.
            rec->target = nullptr;
        }
        rec->alerted = share->alertCountdown > 0 ? 1 : 0;
        for (int k = 0; k < 3; ++k) rec->alertPoint[k] = float(share->alertPoint[k]);
    }
    // 1 only in the refresh of units waiting to be captured; every other refresh sets it back to
    // 0.
    rec->captureCandidate = captureFlag;
    if (!CallItfc(unit, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(rec)))
        FatalErrorF("Error(aistubs_UpdateAIUnit): itfc '%s' does not support UPDATEAIUNIT",
                    reinterpret_cast<const char*>(CallItfc(unit, ItfcMethod::GETNAME)));
}

void CreateDamageVar(int a, int b, int value) {
    // Both indices are checked against ClanCount, the clans that exist, not against kMaxClans.
    if (a < 0 || a >= ClanCount || b < 0 || b >= ClanCount)
        FatalErrorF("Error(CreateDamageVar): clan %d or %d does not exist", a, b);
    char name[64];
    // E.g. clans named RED (a) and BLUE (b) give RED_DAMAGE_FROM_BLUE; a longer result is cut to
    // 63 characters.
    std::snprintf(name, sizeof name, "%s_DAMAGE_FROM_%s", ClanTable[a]->name, ClanTable[b]->name);
    MDVar* var = NamedMDVar(name);
    // An existing variable of that name is reused, so a repeated call only resets its value.
    if (!var) var = CreateMDVar(name);
    var->value = float(value);
}

// Only state fields are copied; dst's construct, owner clan, maxima and class fields stay as they
// were.
void CopyAIUnitRecord(AIUnitRecord* dst, const AIUnitRecord* src) {
    std::memcpy(dst->pos, src->pos, sizeof dst->pos);
    std::memcpy(dst->orient, src->orient, sizeof dst->orient);
    dst->speed = src->speed;
    dst->unitNumber = src->unitNumber;
    dst->callSign = src->callSign;
    dst->shield = src->shield;
    dst->structure = src->structure;
    dst->captureCandidate = src->captureCandidate;
    dst->aimPointSet = src->aimPointSet;
    dst->stealthEngaged = src->stealthEngaged;
    dst->stealthWanted = src->stealthWanted;
    dst->standBy = src->standBy;
    // Weapon slots 8-12, 20 and 21 of both groups are copied; dst's other slots keep their values.
    for (int g = 0; g < 2; ++g) {
        for (int w = 8; w <= 12; ++w) dst->weapon[g][w] = src->weapon[g][w];
        dst->weapon[g][20] = src->weapon[g][20];
        dst->weapon[g][21] = src->weapon[g][21];
    }
    // dst starts without a target and unalerted, whatever src holds.
    dst->target = nullptr;
    dst->alerted = 0;
    // dst keeps its own agent unless src has none.
    if (!src->agent) dst->agent = nullptr;
}

void aistubs_WriteAIUnit(FILE* file, const AIUnitRecord* rec, uint32_t* size) {
    if (!rec) {
        // A reference takes 4 bytes for none and 40 bytes (marker, 32-byte name field, index) for
        // a unit.
        aistream::PutU32(file, 0);
        *size += 4;
        return;
    }
    aistream::PutU32(file, 1);
    *size += 4;
    int index = 0;
    // Only units in an action unit's pool can be saved; aistubs_ReadAIUnit resolves the name and
    // pool index against that same pool.
    AUDef* au = FindAUOfUnit(rec->con, &index);
    if (!au) {
        const char* name = reinterpret_cast<const char*>(CallItfc(rec->con, ItfcMethod::GETNAME));
        FatalErrorF("Error(aistubs_WriteAIUnit): au %s not found", name ? name : "?");
    }
    char field[32] = {};
    std::memcpy(field, au->name, strnlen(au->name, sizeof field - 1));  // zero-filled: the name ends
    aistream::PutBytes(file, field, sizeof field);
    *size += 32;
    aistream::PutU32(file, uint32_t(index));
    *size += 4;
}

AIUnitRecord* aistubs_ReadAIUnit(FILE* stream, int view) {
    const char* who = "aistubs_ReadAIUnit";
    if (aistream::GetU32(stream, who) == 0) return nullptr;
    // 33 bytes around a 32-byte read keep the name terminated even when all 32 bytes are used.
    char name[33] = {};
    aistream::GetBytes(stream, name, 32, who);
    uint32_t index = aistream::GetU32(stream, who);
    AUDef* au = NamedAUDef(name);
    if (!au) FatalErrorF("Error(aistubs_ReadAIUnit): au '%s' not present", name);
    // The index is only resolved once the action unit's pool exists and its units are placed.
    if (!au->pool || !au->placed) FatalErrorF("Error(aistubs_ReadAIUnit): au '%s' not moved", name);
    if (index >= uint32_t(au->pool->count)) FatalErrorF("Error(aistubs_ReadAIUnit): au '%s' has too few units", name);
    if (view < 0 || view >= kMaxClans) FatalErrorF("Error(aistubs_ReadAIUnit): view %d out of range", view);
    // The same saved unit reads back as the record of whichever clan view asks for it.
    AIUnitRecord* rec = AIRecordOf(au->pool->constructs[index], view);
    if (!rec) FatalErrorF("Error(aistubs_ReadAIUnit): au '%s' unit %u keeps no AI record", name, index);
    return rec;
}

int aistubs_InLineOfSight(AIUnitRecord* a, AIUnitRecord* b, int* computed) {
    *computed = 0;
    ThreatEntry* list = nullptr;
    // A unit already in a's threat list is answered from the list with its masked flag bits,
    // without a new test, leaving *computed at 0.
    int n = GetThreatList(a->con, &list);
    for (int i = 0; i < n; ++i)
        if (list[i].con == b->con) return list[i].flags & kThreatObstructed;
    UnitAIInfo ia{}, ib{};
    // When either unit cannot give its sensor point, the line counts as clear and as computed.
    if (!GetUnitAIInfo(a->con, &ia, nullptr, nullptr) || !GetUnitAIInfo(b->con, &ib, nullptr, nullptr)) {
        *computed = 1;
        return 0;
    }
    int32_t d[3];
    for (int k = 0; k < 3; ++k) d[k] = ib.sensorPoint[k] - ia.sensorPoint[k];
    int64_t left = ai::Length3(d);
    int32_t dir[3];
    // dir has length 32768, so dir >> 4 moves the probe by 2048 each step, matching the 2048 taken
    // off left.
    ai::Normalise32768(d, dir);
    int32_t p[3] = {ia.sensorPoint[0], ia.sensorPoint[1], ia.sensorPoint[2]};
    // Probes start at a's sensor point and stop short of b: for a distance of 5000 the points at
    // 0, 2048 and 4096 are tested (left 5000, 2952, 904).
    for (; left > 0; left -= 2048) {
        if (ai::PointObstructed(p)) {
            *computed = 1;
            return 1;
        }
        for (int k = 0; k < 3; ++k) p[k] += dir[k] >> 4;
    }
    *computed = 1;
    return 0;
}

const char* aistubs_UnitTypeInfo(const AIUnitRecord* rec) {
    return UnitGameNameOf(rec->con);
}

int aistubs_IsPlayerClan(int clanIndex) {
    // With skill_level 1 or more, every index gives 1, even one out of range.
    if (clanIndex >= 0 && clanIndex < ClanCount && ClanTable[clanIndex] == PlayerClan) return 1;
    return skill_level >= 1 ? 1 : 0;
}

int aistubs_KnownToOtherClan(construct* unit) {
    if (!HiLogic) return 0;
    int own = ClanIndex(unit->clan);
    for (int c = 0; c < ClanCount; ++c) {
        if (c == own) continue;
        // Each other clan is asked about its own view record of the unit; the first that targets
        // it answers 1.
        AIUnitRecord* rec = AIRecordOf(unit, c);
        if (rec && HiLogic->TargetsUnit(c, rec)) return 1;
    }
    return 0;
}

uint32_t GetFrameCounter() {
    return FrameCounter;
}

const AIVertex* aistubs_vertex_at(const int32_t point[3], int accessType) {
    // One static record: the pointer stays valid, but each call overwrites the values an earlier
    // caller holds.
    static AIVertex vertex;
    uint32_t flags = 0;
    // Without a current terrain matrix the height is 0 and flags stay 0, so types 0-2 find the
    // point accessible.
    vertex.height = CurrentMatrix ? GroundHeight(CurrentMatrix, point, 0, 1, &flags) : 0;
    vertex.underWater =
        int64_t(WaterLevelAt(point[0], point[2])) * 8 > vertex.height && !(flags & kSubBlocked) ? 1 : 0;
    // Each access type 0-2 is blocked by its own set of flag bits; types 3 and 4 accept every
    // point.
    switch (accessType) {
        case 0: vertex.accessible = (flags & 0xE) ? 0 : 1; break;
        case 1: vertex.accessible = (flags & 0xA) ? 0 : 1; break;
        case 2: vertex.accessible = (flags & 0xD) ? 0 : 1; break;
        case 3:
        case 4: vertex.accessible = 1; break;
        default: FatalErrorF("Error(aistubs_vertex_at): unknown AccessType %d", accessType);
    }
    return &vertex;
}
