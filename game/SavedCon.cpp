// The saved construct record: a construct's pose, flags and bytes, its type's data block, its
// sub-constructs, billboards and spots, and its membership of the pools "tobecaptured" and "icon".
#include <cstring>

#include "core/Memory.h"
#include "objects/UnitSaved.h"
#include "objects/UnitShare.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Geom.h"
#include "world/QZEvent.h"
#include "game/SavedGame_local.h"

namespace qzgm {
namespace {

// ReadCon copies only this bit from the stored flags into con->flags; the busy bits and kConActive
// in the stored flags act only through the calls they trigger.
constexpr uint32_t kKeptFlag = 0x40000000u;  // the only flag bit a load takes over whole
// The per-entry byte size handed to in.Count together with the billboard count, just as 1, 8 and
// kSubMinBytes go with the type-data, spot and sub-construct counts.
constexpr size_t kBBoardBytes = 48;
constexpr size_t kSubMinBytes = 64;  // a sub-construct entry without billboards

// Writes the fields in the same order ParseBBoards reads them; the byte-wide options, alpha, shade
// and fixed fields are each widened to a full 32-bit word.
void WriteBBoard(Out& out, const bboard* b) {
    out.Raw(b->colour, sizeof b->colour);
    out.I32(b->size1);
    out.I32(b->size2);
    out.U32(b->options[0]);
    out.U32(b->options[1]);
    out.U32(b->alpha);
    out.U32(b->shade);
    out.U32(b->fixedFrame);
    out.U32(b->fixedColour);
    out.I32(b->time);
    out.I32(b->lastTime);
}

// A count followed by that many billboard entries; ParseBBoards reads this pair back.
void WriteBBoards(Out& out, const construct* con) {
    out.I32(con->bboardCount);
    for (int i = 0; i < con->bboardCount; ++i) WriteBBoard(out, con->bboards[i]);
}

// Reads a count and then the entries, resizing the list first so each entry is filled in place;
// reading an entry does not check it against any construct.
void ParseBBoards(In& in, std::vector<SavedBBoard>* list) {
    const uint32_t n = in.Count(kBBoardBytes, "billboards");
    list->resize(n);
    for (SavedBBoard& b : *list) {
        in.Raw(b.colour, sizeof b.colour);
        b.size1 = in.I32();
        b.size2 = in.I32();
        b.option1 = in.U32();
        b.option2 = in.U32();
        b.alpha = in.U32();
        b.shade = in.U32();
        b.fixedFrame = in.U32();
        b.fixedColour = in.U32();
        b.time = in.I32();
        b.lastTime = in.I32();
    }
}

// Expects the list to be no longer than con->bboardCount, which ReadCon checks before each call.
// Narrowed fields keep only their low byte: a stored alpha of 0x1FF becomes 0xFF.
void PutBBoards(const std::vector<SavedBBoard>& list, construct* con) {
    for (size_t i = 0; i < list.size(); ++i) {
        const SavedBBoard& s = list[i];
        bboard* b = con->bboards[i];
        std::memcpy(b->colour, s.colour, sizeof b->colour);
        b->size1 = s.size1;
        b->size2 = s.size2;
        b->options[0] = uint8_t(s.option1);
        b->options[1] = uint8_t(s.option2);
        b->alpha = uint8_t(s.alpha);
        b->shade = uint8_t(s.shade);
        b->fixedFrame = uint8_t(s.fixedFrame);
        b->fixedColour = uint8_t(s.fixedColour);
        b->time = s.time;
        b->lastTime = s.lastTime;
    }
}

// Position words first, then orientation words, matching the reads in ParseSavedCon for both the
// construct and its sub-constructs.
void WritePose(Out& out, const construct* con) {
    for (int32_t v : con->pos) out.I32(v);
    for (int32_t v : con->orient) out.I32(v);
}

// The size of the block the construct's type hands out now; a type's block has one size per
// construct, and SETITFCDATA trusts it, so a stored block of another size is never handed over.
int32_t ItfcDataSize(construct* con) {
    if (!con->itfc) return 0;
    int32_t size = 0;
    void* block = reinterpret_cast<void*>(CallItfc(con, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
    // Only the size is wanted, so the block is freed at once; a null block or a size of zero or
    // less counts as no data.
    qzFree(block);
    return block && size > 0 ? size : 0;
}

// Removing first means a repeated load cannot leave the construct in the pool twice; with member 0
// it simply ends up outside. A missing pool changes nothing.
void PoolMembership(ConstructPool* pool, construct* con, uint32_t member) {
    if (!pool) return;
    RemoveFromConstructPool(pool, con);
    // A forged file may claim more members than the pool holds: the surplus is left out.
    if (member) AppendToConstructPoolIfRoom(pool, con);
}

}  // namespace

// Emits the record in exactly the order ParseSavedCon consumes it: pose, seven 32-bit words, the
// sized type-data block, the subs, the own billboards, the spots and the two pool words.
void WriteSavedCon(Out& out, construct* con) {
    WritePose(out, con);
    out.U32(con->flags);
    out.U32(con->typeWord);
    out.U32(con->marker);
    out.U32(con->shade);
    out.U32(con->byte255);
    out.U32(con->byte0);
    out.U32(con->collisionClass);
    int32_t size = 0;
    void* block = con->itfc ? reinterpret_cast<void*>(CallItfc(con, ItfcMethod::GETITFCDATA,
                                                               reinterpret_cast<uintptr_t>(&size)))
                            : nullptr;
    // A type with no data or a negative reported size writes a length of 0 and no bytes.
    if (!block || size < 0) size = 0;
    out.I32(size);
    out.Raw(block, size_t(size));
    qzFree(block);
    out.I32(con->subCount);
    for (int i = 0; i < con->subCount; ++i) {
        const construct* sub = con->subs[i];
        WritePose(out, sub);
        out.U32(sub->typeWord);
        out.U32(sub->shade);
        out.U32(sub->byte0);
        WriteBBoards(out, sub);
    }
    WriteBBoards(out, con);
    out.I32(con->spotCount);
    for (int i = 0; i < con->spotCount; ++i) {
        out.I32(con->spots[i].countdown);
        out.I32(con->spots[i].value);
    }
    // A pool that does not exist is written as "not a member" (0).
    ConstructPool* captured = FindConstructPool("tobecaptured");
    ConstructPool* icon = FindConstructPool("icon");
    out.U32(captured && IsInConstructPool(con, captured) ? 1 : 0);
    out.U32(icon && IsInConstructPool(con, icon) ? 1 : 0);
}

// Fills rec only. Nothing is compared with a live construct until CheckSavedCon, and nothing is
// applied until ReadCon, which calls FatalError on the same mismatches that the check reports
// through in.Fail.
void ParseSavedCon(In& in, SavedCon* rec) {
    for (int32_t& v : rec->pos) v = in.I32();
    for (int32_t& v : rec->orient) v = in.I32();
    rec->flags = in.U32();
    rec->typeWord = in.U32();
    rec->marker = in.U32();
    rec->shade = in.U32();
    rec->byte255 = in.U32();
    rec->byte0 = in.U32();
    rec->collisionClass = in.U32();
    const uint32_t size = in.Count(1, "type data bytes");
    rec->itfcData.resize(size);
    in.Raw(rec->itfcData.data(), size);
    rec->subs.resize(in.Count(kSubMinBytes, "sub-constructs"));
    for (SavedSub& s : rec->subs) {
        for (int32_t& v : s.pos) v = in.I32();
        for (int32_t& v : s.orient) v = in.I32();
        s.typeWord = in.U32();
        s.shade = in.U32();
        s.byte0 = in.U32();
        ParseBBoards(in, &s.bboards);
    }
    ParseBBoards(in, &rec->bboards);
    // Spots are kept flat as two words each, countdown then value: a stored count of 3 gives six
    // words.
    rec->spots.resize(size_t(in.Count(8, "spots")) * 2);
    for (uint32_t& w : rec->spots) w = in.U32();
    rec->toBeCaptured = in.U32();
    rec->icon = in.U32();
}

// Does nothing once the input has failed, and stops at the first problem found, so only one reason
// is reported.
void CheckSavedCon(In& in, const SavedCon& rec, construct* con) {
    if (!in.ok()) return;
    // The construct's pose and its sub-constructs' poses, as every stored pose is checked.
    if (PoseFarOutsideMap(rec.pos)) return in.Fail("unit stands far outside the map");
    if (PoseBeyondFixed(rec.orient)) return in.Fail("unit has an orientation beyond 1.15");
    for (const SavedSub& sub : rec.subs) {
        if (PoseFarOutsideMap(sub.pos)) return in.Fail("sub con stands far outside the map");
        if (PoseBeyondFixed(sub.orient)) return in.Fail("sub con has an orientation beyond 1.15");
    }
    // The counts of subs, billboards and spots are compared only after the pose checks.
    const int32_t size = ItfcDataSize(con);
    // A type whose look follows its state (a destroyed building shows its wreck) will have the look of
    // the stored state: the record is compared with that one.
    const bool blockFits = rec.itfcData.size() == size_t(size) &&
                           !CheckSavedBlock(con->itfc, rec.itfcData.data(), rec.itfcData.size());
    // SavedLook is consulted only for a block of the current size that CheckSavedBlock accepts
    // (null means no fault); any other block is compared against the construct as it stands.
    const construct* look = blockFits ? SavedLook(con, rec.itfcData.data(), rec.itfcData.size()) : con;
    if (rec.subs.size() != size_t(look->subCount)) return in.Fail("unit has wrong no of subs");
    for (size_t i = 0; i < rec.subs.size(); ++i)
        if (rec.subs[i].bboards.size() != size_t(look->subs[i]->bboardCount))
            return in.Fail("sub con has wrong no of bboards");
    if (rec.bboards.size() != size_t(look->bboardCount)) return in.Fail("unit has wrong no of bboards");
    if (rec.spots.size() / 2 != size_t(look->spotCount)) return in.Fail("unit has wrong no of spots");
    // The size test comes after the count tests, so a record that is wrong in both ways reports
    // its counts.
    if (rec.itfcData.size() != size_t(size))
        return in.Fail("unit has type data of %zu bytes, its type keeps %d", rec.itfcData.size(), size);
    if (const char* why = CheckSavedBlock(con->itfc, rec.itfcData.data(), rec.itfcData.size()))
        in.Fail("unit has damaged type data: %s", why);
}

// Precondition: the record has passed CheckSavedCon against this construct, because every mismatch
// here is fatal.
void ReadCon(const SavedCon& rec, construct* con) {
    std::memcpy(con->pos, rec.pos, sizeof con->pos);
    std::memcpy(con->orient, rec.orient, sizeof con->orient);
    con->typeWord = rec.typeWord;
    con->marker = uint8_t(rec.marker);
    con->shade = uint8_t(rec.shade);
    con->byte255 = uint8_t(rec.byte255);
    con->byte0 = uint8_t(rec.byte0);
    con->collisionClass = uint8_t(rec.collisionClass);
    if (rec.itfcData.size() != size_t(ItfcDataSize(con))) FatalError("Error(ReadCon): unit has wrong size of type data");
    if (!rec.itfcData.empty()) {
        const int size = static_cast<int>(rec.itfcData.size());
        // The stored bytes are copied into a fresh allocation, handed to SETITFCDATA and then
        // freed here.
        void* block = qzAlloc(size, "itfc data");
        std::memcpy(block, rec.itfcData.data(), rec.itfcData.size());
        CallItfc(con, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(block));
        qzFree(block);
    }
    if (rec.subs.size() != size_t(con->subCount)) FatalError("Error(ReadCon): unit has wrong no of subs");
    for (size_t i = 0; i < rec.subs.size(); ++i) {
        const SavedSub& s = rec.subs[i];
        construct* sub = con->subs[i];
        std::memcpy(sub->pos, s.pos, sizeof sub->pos);
        std::memcpy(sub->orient, s.orient, sizeof sub->orient);
        sub->typeWord = s.typeWord;
        sub->shade = uint8_t(s.shade);
        sub->byte0 = uint8_t(s.byte0);
        if (s.bboards.size() != size_t(sub->bboardCount))
            FatalError("Error(ReadChunk_102, SAVEDAU): sub con has wrong no of bboards");
        PutBBoards(s.bboards, sub);
    }
    if (rec.bboards.size() != size_t(con->bboardCount))
        FatalError("Error(ReadChunk_102, SAVEDAU): unit has wrong no of bboards");
    PutBBoards(rec.bboards, con);
    if (rec.spots.size() / 2 != size_t(con->spotCount)) FatalError("Error(ReadCon): unit has wrong no of spots");
    for (int i = 0; i < con->spotCount; ++i) {
        con->spots[i].countdown = int32_t(rec.spots[size_t(i) * 2]);
        con->spots[i].value = int32_t(rec.spots[size_t(i) * 2 + 1]);
    }
    // Clears the busy state, then reapplies one level for each stored bit. For flags 0x90 it calls
    // MakeBuzy at level 3 and then at level 0.
    UnMakeBuzy(con);
    static const int kLevels[4][2] = {{0x80, 3}, {0x40, 2}, {0x20, 1}, {0x10, 0}};
    for (const auto& [bit, level] : kLevels)
        if (rec.flags & uint32_t(bit)) MakeBuzy(con, level);
    // Deactivating first makes the result follow the stored kConActive bit, whatever state the
    // construct was in before.
    DeactivateConstruct(con);
    if (rec.flags & kConActive) ActivateConstruct(con);
    PoolMembership(FindConstructPool("tobecaptured"), con, rec.toBeCaptured);
    PoolMembership(FindConstructPool("icon"), con, rec.icon);
    // Every other bit keeps the value that the live construct and the calls above left in it.
    con->flags = (con->flags & ~kKeptFlag) | (rec.flags & kKeptFlag);
    SnapshotThreatList(con);
}

}  // namespace qzgm
