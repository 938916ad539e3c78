// The deferred construct event queue, activation and the busy pools.
#include "world/QZEvent.h"

#include "core/Memory.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"

// The fixed queue of deferred events. Kinds 0 to 3 make the construct busy at that level, 4
// removes it from its busy pool, 5 deactivates it and 6 frees it. Other kinds are ignored.
QZEvent QZEventQueue[kMaxQZEvents];
int QZEventCount = 0;
ConstructPool* BuzyPools[4] = {};
ConstructPool* VisiblePool = nullptr;
// While it is non-zero, MakeBuzy and UnMakeBuzy are fatal and MakeRoomForQZEvents does not flush.
int32_t BuzyGuard = 0;

construct* CreateQZEvent(int32_t kind, construct* con) {
    if (QZEventCount >= kMaxQZEvents) FatalError("Error(CreateQZEvent): Too many qzevents");
    // Only the make-busy kinds set the pending bit. The bit keeps NextFreeInConstructPool from
    // handing the construct out again before the flush places it in a busy pool.
    if (kind >= 0 && kind <= 3) con->flags |= kConEventPending;
    QZEventQueue[QZEventCount++] = QZEvent{kind, con};
    return con;
}

void FlushQZEvents() {
    // The count is read again after each event: events queued by an event run in the same flush.
    for (int i = 0; i < QZEventCount; ++i) {
        const QZEvent ev = QZEventQueue[i];
        if (!ev.con) continue;  // its construct was freed after it was queued
        switch (ev.kind) {
            case 0:
            case 1:
            case 2:
            case 3:
                // MakeBuzy returns early for a construct that is already busy, so it must leave
                // its current pool first for a new level to take effect.
                if (ev.con->flags & kConBusy) UnMakeBuzy(ev.con);
                MakeBuzy(ev.con, ev.kind);
                ev.con->flags &= ~kConEventPending;
                break;
            case 4:
                UnMakeBuzy(ev.con);
                break;
            case 5:
                DeactivateConstruct(ev.con);
                break;
            case 6:
                FreeConstruct(ev.con);
                break;
            default:
                break;
        }
    }
    QZEventCount = 0;
}

// Drops the queued events without running them. Pending bits already set on their constructs are
// not cleared here.
void ClearQZEvents() {
    QZEventCount = 0;
}

// Nulls the entries instead of removing them, so the indices of a flush in progress stay valid.
// The flush skips null entries.
void ForgetQZEventsOf(const construct* con) {
    for (int i = 0; i < QZEventCount; ++i)
        if (QZEventQueue[i].con == con) QZEventQueue[i].con = nullptr;
}

void ActivateConstruct(construct* con) {
    if (con->flags & kConActive) return;
    if (!VisiblePool) FatalError("Error(ActivateConstruct): no pool 'visible'");
    AppendToConstructPool(VisiblePool, con);
    con->flags |= kConActive;
}

void DeactivateConstruct(construct* con) {
    if (!(con->flags & kConActive)) return;
    if (VisiblePool) RemoveFromConstructPool(VisiblePool, con);
    con->flags &= ~kConActive;
}

// The level picks both the pool and the bit 0x10 << level. For example, level 2 gives bit 0x40 and
// BuzyPools[2]. A construct that is already busy is left where it is, even if another level is
// requested.
void MakeBuzy(construct* con, int level) {
    if (BuzyGuard) FatalError("Error: MakeBuzy called");
    if (con->flags & kConBusy) return;
    if (level < 0 || level > 3 || !BuzyPools[level]) FatalErrorF("Error(MakeBuzy): no busy pool %d", level);
    AppendToConstructPool(BuzyPools[level], con);
    con->busyLevel = static_cast<uint8_t>(level);
    con->flags |= (kConBusyPool0 << level) | kConBusy;
}

// Leaves only the first busy pool whose bit is set. kConBusy is cleared even when no pool bit was
// set.
void UnMakeBuzy(construct* con) {
    if (BuzyGuard) FatalError("Error: UnMakeBuzy called");
    for (int level = 0; level < 4; ++level) {
        const uint32_t bit = kConBusyPool0 << level;
        if (!(con->flags & bit)) continue;
        if (BuzyPools[level]) RemoveFromConstructPool(BuzyPools[level], con);
        con->flags &= ~bit;
        break;
    }
    con->flags &= ~kConBusy;
}

// Flushes the whole queue when count more events would not fit. Under BuzyGuard nothing is
// flushed, so a later CreateQZEvent can still be fatal.
void MakeRoomForQZEvents(int count) {
    if (!BuzyGuard && QZEventCount + count > kMaxQZEvents) FlushQZEvents();
}
