// The pool of ground marks (see MarkPool.h).
#include "vehicles/modules/MarkPool.h"

#include <cstdio>
#include <cstring>

#include "objects/EffectTypes.h"
#include "objects/WeaponTypes.h"
#include "objects/Itfc.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/QZEvent.h"

ConstructPool* MarkPool_create(const char* objectFolder) {
    char name[64];
    std::snprintf(name, sizeof name, "trails %d", NewConstructSerial());
    ConstructPool* pool = CreateConstructPool(kTrackMarks, name);
    for (int i = 0; i < kTrackMarks; ++i) {
        auto* mark = reinterpret_cast<construct*>(
            Trail_itfc(nullptr, ItfcMethod::CREATE, reinterpret_cast<uintptr_t>(objectFolder ? objectFolder : "")));
        if (mark) AppendToConstructPool(pool, mark);
    }
    return pool;
}

void MarkPool_destroy(ConstructPool** poolRef) {
    ConstructPool* pool = *poolRef;
    if (!pool) return;
    // Each mark's free is queued: outside a pool walk the queue is emptied first when the marks would
    // overrun it (a level torn down with a dozen tracked units in one action unit queued more frees than
    // the queue holds before its next flush).
    MakeRoomForQZEvents(pool->count);
    while (pool->count > 0) {
        construct* mark = pool->constructs[0];
        RemoveFromConstructPool(pool, mark);
        CallItfc(mark, ItfcMethod::DESTROY, 0);
    }
    DeleteConstructPool(pool);
    *poolRef = nullptr;
}

void MarkPool_clear(ConstructPool* pool) {
    // Only a mark that is busy (fading in or out) leaves its busy pool, at once when no pool walk is under
    // way (a saved game loaded with a dozen tracked units on the move has more busy marks than the event
    // queue holds), else through an event; a mark with an event pending keeps the order of its events.
    for (int i = 0; pool && i < pool->count; ++i) {
        construct* mark = pool->constructs[i];
        if (mark->flags & kConBusy) {
            if (BuzyGuard || (mark->flags & kConEventPending))
                CreateQZEvent(QZEventKind::UnBuzy, mark);
            else
                UnMakeBuzy(mark);
        }
        DeactivateConstruct(mark);
    }
}

construct* MarkPool_lay(ConstructPool* pool, const int32_t pos[3], const int32_t orient[9], construct* previous) {
    construct* mark = pool ? NextFreeInConstructPool(pool) : nullptr;
    if (!mark) return nullptr;
    CreateQZEvent(QZEventKind::Buzy2, mark);
    ActivateConstruct(mark);
    std::memcpy(mark->pos, pos, sizeof mark->pos);
    std::memcpy(mark->orient, orient, sizeof mark->orient);
    CallItfc(mark, ItfcMethod::ATTACH, kTrackMarkOpacity);
    CallItfc(mark, ItfcMethod::SETPARAMS, reinterpret_cast<uintptr_t>(previous));
    return mark;
}
