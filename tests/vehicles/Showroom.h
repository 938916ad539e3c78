// The test mission "Showroom" of the demo tree as a test level (one unit of every vehicle type on each
// side, the test lanes and the dummies), and what the tests of the vehicle types in it share: a look into
// a unit's block, its type's name, a fatal error's text, a threat or a lock held for a test, and how far
// a part lies along its own axis.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "ai/Clan.h"
#include "objects/UnitRecord.h"
#include "support/Fatal.h"
#include "vehicles/DemoLevel.h"
#include "world/Construct.h"

namespace kvtest {

template <typename T>
inline T* At(construct* c, size_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(c->itfcData) + offset);
}
inline const char* NameOf(construct* c) { return reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME)); }

inline std::string FatalText(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalExit& e) {
        return e.what();
    }
    return "";
}

// While alive, the unit's clan holds the other unit in its threat list (so that the AI keeps it as a
// target).
struct HeldThreat {
    Clan* clan;
    HeldThreat(construct* unit, construct* threat) : clan(unit->clan) { clan->threats[clan->threatCount++].con = threat; }
    ~HeldThreat() { clan->threats[--clan->threatCount].con = nullptr; }
};

// While alive, the unit holds the other as its lock target, complete or not, and has it in its own threat
// list (where the unit record's tick looks for it).
struct HeldLock {
    UnitShare* rec;
    HeldLock(construct* unit, construct* target, bool complete) : rec(GetUnitShare(unit)) {
        rec->threats[rec->threatCount++].con = target;
        rec->lockTarget = target;
        rec->locked = complete ? 1 : 0;
        rec->lockCountdown = complete ? 0 : 1000;
    }
    ~HeldLock() {
        rec->threats[--rec->threatCount].con = nullptr;
        rec->lockTarget = nullptr;
        rec->lockEntry = nullptr;
        rec->locked = 0;
    }
};

// How far the part's position lies along its own forward axis from a point (world units).
inline int64_t Along(const construct* part, const int32_t from[3]) {
    int64_t s = 0;
    for (int i = 0; i < 3; ++i) s += int64_t(part->pos[i] - from[i]) * part->orient[6 + i];
    return s >> 15;
}

class Showroom : public DemoLevel {
public:
    Showroom() { mission_ = "Showroom"; }

    // The unit of a type in an action unit of the showroom.
    static construct* Unit(const char* au, const char* type) {
        for (construct* c : UnitsOf(au))
            if (std::strcmp(NameOf(c), type) == 0) return c;
        ADD_FAILURE() << "no " << type << " in " << au;
        return nullptr;
    }
    // The task force's and the G.A. group's unit of a type (anything with a name).
    template <typename K>
    static construct* Ours(const K& k) {
        return Unit("Showroom_EMA", k.name);
    }
    template <typename K>
    static construct* Theirs(const K& k) {
        return Unit("Showroom_GA", k.name);
    }
    // One tick of the unit alone, with the records given (its busy level's time step).
    static void TickOnce(construct* c, const ControlInput& before, const ControlInput& now) {
        TickInput in{};
        in.records[0] = before;
        in.records[1] = now;
        CallItfc(c, ItfcMethod::TICK, reinterpret_cast<uintptr_t>(&in));
        FlushQZEvents();
    }
};

}  // namespace kvtest
