// The pool of ground marks a drive lays behind it: the tracked drive's track marks and the walking drive's
// footprints. A pool is named "trails <serial>" and holds 72 "Trail" objects made from the type's object
// folder; a mark is taken from it, faded in at busy level 2, placed, attached and linked to the mark laid
// before it on the same track (or by the same foot), so that a chain of marks fades out from its oldest.
#pragma once

#include <cstdint>

struct construct;
struct ConstructPool;

constexpr int kTrackMarks = 72;               // marks in a drive's pool
constexpr int32_t kTrackMarkOpacity = 100;     // the ATTACH argument of a new mark

// A new pool of 72 marks made from the folder's "trail" (an empty folder name when null).
ConstructPool* MarkPool_create(const char* objectFolder);
// Destroys every mark of the pool (their frees are queued), the pool itself, and clears the pointer; a
// null pool does nothing.
void MarkPool_destroy(ConstructPool** pool);
// Every mark leaves the world (after a state copy the chains start again): a busy mark leaves its busy
// pool at once outside a pool walk, else through an event.
void MarkPool_clear(ConstructPool* pool);
// Lays the next free mark at pos with the orientation, linked to previous; answers the mark, or null when
// every mark is in use (nothing is laid then).
construct* MarkPool_lay(ConstructPool* pool, const int32_t pos[3], const int32_t orient[9], construct* previous);
