// The clan logic: one clan's step over its AI messages, the chains of threads that each agent belongs
// to (a new thread replaces the behaviours its relation row lists or stacks on top of them; a released
// agent returns to the thread below), and the clan's own reactions to the messages.
#include <cmath>

#include "ai/AIStubs.h"
#include "ai/AI_local.h"
#include "objects/Units.h"
#include "ai/Clan.h"
#include "ai/HL_attack.h"
#include "ai/HL_camp.h"
#include "ai/HL_follow.h"
#include "ai/HL_goto.h"
#include "ai/HL_hide.h"
#include "ai/HL_manual.h"
#include "ai/HL_patrol.h"
#include "ai/WayPointList.h"
#include "ai/HiLogic_local.h"
#include "core/Memory.h"

namespace {

// Set by HL_SetPostObserver. PostMessage reports each message that any clan's threads post to it,
// together with the clan's index.
HL_PostObserver g_postObserver = nullptr;

// Pointers go into the paired lists as keys and values at pointer width. Key gives the number
// under which an agent, thread or record is stored.
template <typename T>
uintptr_t Key(const T* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// The sum is computed in double: a coordinate difference of 100000 already squares to 1e10, which
// is beyond int32, so the sum is never formed in integers.
double Distance(const int32_t a[3], const int32_t b[3]) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double d = double(b[k]) - double(a[k]);
        sum += d * d;
    }
    return std::sqrt(sum);
}

}  // namespace

void HL_SetPostObserver(HL_PostObserver observer) {
    g_postObserver = observer;
}

// Hostility starts neutral and damage starts at zero toward every clan, one entry for each index 0
// .. clanCount-1. Both paired lists start empty.
HL_clan::HL_clan(int clanIndex, int clanCount)
    : index(clanIndex),
      count(clanCount),
      hostility(size_t(clanCount), kNeutral),
      damage(size_t(clanCount), 0) {
    PairList_Init(&agents);
    PairList_Init(&threats);
}

// Clear needs the agents list while it walks the agents. So agents and threads are deleted first,
// then the posted queue is freed, and only then are the lists' arrays released.
HL_clan::~HL_clan() {
    Clear();
    EmptyPosted();
    PairList_Free(&agents);
    PairList_Free(&threats);
}

// Each key of the agents list is an owned agent. Setting count to 0 empties the list but keeps its
// arrays. manual is only reset, since it named one of the agents just deleted.
void HL_clan::Clear() {
    for (HL_thread* t : threads) delete t;
    threads.clear();
    for (int i = 0; i < agents.count; ++i) delete AgentAt(i);
    agents.count = 0;
    standBy.clear();
    manual = nullptr;
}

// ---- Lookups.

HL_agent* HL_clan::AgentAt(int i) const {
    uintptr_t key = 0;
    PairList_GetAt(&agents, i, &key, nullptr);
    return reinterpret_cast<HL_agent*>(key);
}

// Both checks are needed. The key lookup rejects a pointer that is not one of this clan's agents,
// and the unit comparison rejects an agent of this clan that drives another record.
HL_agent* HL_clan::AgentOf(const AIUnitRecord* rec) const {
    if (!rec || !rec->agent) return nullptr;
    const int i = PairList_IndexOf(&agents, Key(rec->agent));
    if (i < 0) return nullptr;
    HL_agent* agent = AgentAt(i);
    return agent->unit == rec ? agent : nullptr;
}

// The agents list maps an agent to the first thread of its chain. The lookup yields 0 (null) when
// the agent is unknown or its chain was emptied.
HL_thread* HL_clan::FirstThread(const HL_agent* agent) const {
    return reinterpret_cast<HL_thread*>(PairList_Lookup(&agents, Key(agent)));
}

// Follows each thread's link for this agent from the first thread. The last non-null thread is the
// one that currently drives the agent.
HL_thread* HL_clan::LastThread(const HL_agent* agent) const {
    HL_thread* last = nullptr;
    // A chain is never longer than the thread list; the bound keeps a damaged chain from looping.
    size_t steps = 0;
    for (HL_thread* t = FirstThread(agent); t && steps <= threads.size(); t = t->LinkOf(agent), ++steps)
        last = t;
    return last;
}

int HL_clan::ThreadIndex(const HL_thread* thread) const {
    for (size_t i = 0; i < threads.size(); ++i)
        if (threads[i] == thread) return int(i);
    return -1;
}

// Indices outside 0 .. count-1 answer neutral instead of reading past the row.
int HL_clan::GetHostility(int clanIndex) const {
    return clanIndex >= 0 && clanIndex < count ? hostility[size_t(clanIndex)] : kNeutral;
}

bool HL_clan::TargetsUnit(const AIUnitRecord* rec) {
    for (size_t i = 0; i < threads.size(); ++i)
        if (threads[i]->GetTarget() == rec) return true;
    return false;
}

// A null-ended unit array takes precedence over the single unit. Records without an agent of this
// clan are skipped, so the list may be empty.
std::vector<HL_agent*> HL_clan::MessageAgents(const AIMessage* msg) const {
    std::vector<HL_agent*> list;
    if (msg->units) {
        for (AIUnitRecord** r = msg->units; *r; ++r)
            if (HL_agent* a = AgentOf(*r)) list.push_back(a);
    } else if (HL_agent* a = AgentOf(msg->unit)) {
        list.push_back(a);
    }
    return list;
}

// ---- The step.

void HL_clan::EmptyPosted() {
    // Frees every queued posted message and points the tail back at the head, so the next
    // PostMessage starts an empty queue.
    for (AIMessage* m = postedHead; m;) {
        AIMessage* next = m->next;
        FreeHLMessage(m);
        m = next;
    }
    postedHead = nullptr;
    postedTail = &postedHead;
}

// The tail always points at the last message's next field, or at the head when the queue is empty.
// This keeps appending constant-time, even while Think is draining the queue.
void HL_clan::PostMessage(AIMessage* msg) {
    msg->next = nullptr;
    *postedTail = msg;
    postedTail = &msg->next;
    if (g_postObserver) g_postObserver(index, msg);
}

void HL_clan::DispatchMessage(AIMessage* msg) {
    // Handlers may add threads: the count is read again at every turn.
    for (size_t i = 0; i < threads.size(); ++i) threads[i]->HandleMessage(msg);
    HandleMessage(msg);
}

// The order of a step: stale posted messages are dropped, and each caller message goes to every
// thread and then to the clan. Threads left without agents are deleted before any update, the
// survivors update, and the posted queue is drained until empty.
void HL_clan::Think(int ticks, AIMessage* messages) {
    EmptyPosted();
    for (AIMessage* m = messages; m; m = m->next) DispatchMessage(m);
    DeleteIdleThreads();
    for (size_t i = 0; i < threads.size(); ++i) threads[i]->Update(ticks);
    // Messages posted while these are handled join the end of the list and are handled too.
    while (postedHead) {
        AIMessage* m = postedHead;
        DispatchMessage(m);
        // m->next is read only after dispatch, because a message posted during it is linked behind
        // m. When m was the last message, the tail returns to the head, so a later post starts a
        // new queue.
        postedHead = m->next;
        if (!postedHead) postedTail = &postedHead;
        FreeHLMessage(m);
    }
    EmptyPosted();
}

// ---- Chains.

bool HL_clan::TakesAgent(const HL_thread* thread, const HL_agent* agent) const {
    // Every thread takes every agent except the manual one, which only a MANUAL thread takes.
    return agent != manual || thread->type == kHLManual;
}

// Used for one agent joining a thread. Unlike InsertThread, the thread is told about the added
// agent.
void HL_clan::InsertAgent(HL_thread* thread, HL_agent* agent) {
    if (!TakesAgent(thread, agent)) return;
    PlaceInChain(thread, agent);
    thread->NotifyAgentAdded(agent);
}

// Example: the chain is CAMP -> GOTO, and the new thread's row lists GOTO but not CAMP. CAMP
// becomes prev. At GOTO, CAMP's link is set to the new thread, which takes the agent with a null
// link, and GOTO drops the agent, leaving CAMP -> new. When no thread is listed, the chain's last
// thread is told it is superseded and the new thread is linked after it.
void HL_clan::PlaceInChain(HL_thread* thread, HL_agent* agent) {
    // Records the type and serial of the chain's last thread before the chain changes.
    agent->NoteLastThread(this);
    HL_thread* prev = nullptr;
    bool placed = false;
    size_t steps = 0;
    // The bound allows one more step than LastThread's, because the thread being placed may not
    // yet be in the thread list.
    for (HL_thread* t = FirstThread(agent); t && steps <= threads.size() + 1; ++steps) {
        // The link is read before DropAgent, which removes the agent's entry from t and its link
        // with it.
        HL_thread* next = t->LinkOf(agent);
        if (t != thread && AIRelationAllows(thread, t)) {
            if (!placed) {
                if (prev)
                    prev->SetLink(agent, thread);
                else
                    PairList_SetValue(&agents, Key(agent), Key(thread));
                thread->AddAgent(agent, nullptr);
                placed = true;
            }
            t->DropAgent(agent);
        } else {
            prev = t;
        }
        t = next;
    }
    if (placed) return;
    if (HL_thread* last = LastThread(agent)) {
        last->NotifySuperseded(agent);
        last->SetLink(agent, thread);
    } else {
        // An agent without a chain (its CAMP thread was ended) gets the new thread as its first.
        PairList_SetValue(&agents, Key(agent), Key(thread));
    }
    thread->AddAgent(agent, nullptr);
}

void HL_clan::InsertThread(HL_thread* thread, const std::vector<HL_agent*>& list) {
    for (HL_agent* agent : list)
        if (TakesAgent(thread, agent)) PlaceInChain(thread, agent);
    thread->NotifyInserted();
}

// With an empty list, the thread is kept and appended. With agents, it is kept when at least one
// of them is taken.
void HL_clan::StartThread(HL_thread* thread, const std::vector<HL_agent*>& list) {
    // An order for the player's unit alone makes no thread: it would only wait to be deleted as idle.
    bool any = list.empty();
    for (HL_agent* agent : list) any = any || TakesAgent(thread, agent);
    if (!any) {
        delete thread;
        return;
    }
    // Placing the thread in the chains before appending it means the chains are settled before the
    // thread sees any message or update.
    InsertThread(thread, list);
    threads.push_back(thread);
}

// The agent keeps the type, serial and reason of the thread it leaves. The left thread's successor
// becomes the previous thread's link, or the chain's first. When the left thread was the chain's
// last, the previous thread is told it drives the agent again. Releasing a chain's only thread
// leaves the agent with no chain.
void HL_clan::ReleaseAgent(HL_agent* agent, HL_thread* thread, int reason) {
    agent->lastThreadType = thread->type;
    agent->lastThreadSerial = thread->serial;
    agent->releaseReason = reason;
    HL_thread* prev = nullptr;
    size_t steps = 0;
    for (HL_thread* t = FirstThread(agent); t && steps <= threads.size(); t = t->LinkOf(agent), ++steps) {
        if (t == thread) {
            HL_thread* link = t->LinkOf(agent);
            if (prev) {
                prev->SetLink(agent, link);
                if (!link) prev->NotifyResumed(agent);
            } else {
                PairList_SetValue(&agents, Key(agent), Key(link));
            }
            break;
        }
        prev = t;
    }
    thread->DropAgent(agent);
}

// Each release removes AgentAt(0) from the thread, so the loop ends once the thread holds none.
// The thread itself stays in the list until DeleteIdleThreads.
void HL_clan::EndThread(HL_thread* thread) {
    while (thread->AgentCount() > 0) ReleaseAgent(thread->AgentAt(0), thread, kHLThreadEnded);
}

// Each pass removes the first thread that has no agents by moving the last thread into its slot,
// so thread order is not kept. The scan restarts from 0, because the moved thread may be idle too.
void HL_clan::DeleteIdleThreads() {
    for (;;) {
        size_t i = 0;
        while (i < threads.size() && threads[i]->AgentCount() > 0) ++i;
        if (i == threads.size()) return;
        HL_thread* idle = threads[i];
        threads[i] = threads.back();
        threads.pop_back();
        delete idle;
    }
}

// ---- The clan's own reactions.

void HL_clan::HandlerCall(HL_agent* agent, const char* callName, const AIUnitRecord* other) {
    if (playerFlag && agent != manual) agent->Call(callName, other);
}

// A new unit gets an agent and a CAMP thread as the first thread of its chain. Its type name comes
// from the message's param when set, else from the unit's con.
void HL_clan::UnitJoins(AIMessage* msg) {
    AIUnitRecord* rec = msg->unit;
    if (!rec) return;
    // A unit placed again announces itself again: it keeps the agent it has instead of getting a second
    // one that would drive the same unit beside it.
    for (int i = 0; i < agents.count; ++i)
        if (AgentAt(i)->unit == rec) {
            rec->agent = AgentAt(i);
            return;
        }
    const char* typeName = msg->param ? reinterpret_cast<const char*>(msg->param) : UnitNameOf(rec->con);
    auto* agent = new HL_agent(rec, typeName);
    auto* camp = new HL_camp(kHLCamp, this, NextHLThreadSerial());
    PairList_Append(&agents, Key(agent), Key(camp));
    camp->AddAgent(agent, nullptr);
    camp->NotifyInserted();
    threads.push_back(camp);
}

// Damage from the attacker's clan accumulates and is published whatever the hostility. Only an
// attack by a HOSTILE clan is recorded in the agent's attackers.
void HL_clan::Attacked(AIMessage* msg) {
    HL_agent* agent = AgentOf(msg->unit);
    AIUnitRecord* attacker = msg->other;
    if (!agent || !attacker) return;
    const int from = attacker->ownerClan;
    if (from < 0 || from >= count) return;
    damage[size_t(from)] += int32_t(msg->param);
    CreateDamageVar(index, from, damage[size_t(from)]);
    if (hostility[size_t(from)] != kHostile) return;
    const uintptr_t key = Key(attacker);
    // A known attacker is removed and appended again with the current frame counter, which keeps
    // the list ordered oldest first. The radio call is made only for a new attacker, and only
    // while the agent's current thread is not an ATTACK.
    if (PairList_Contains(&agent->attackers, key)) {
        PairList_RemoveOrdered(&agent->attackers, key);
    } else if (agent->CurrentThreadType(this) != kHLAttack) {
        HandlerCall(agent, "Call_attacked", attacker);
    }
    PairList_Append(&agent->attackers, key, GetFrameCounter());
}

void HL_clan::Destroyed(AIMessage* msg) {
    HL_agent* agent = AgentOf(msg->unit);
    if (!agent) return;
    // The radio call is made before DropAgentForGood deletes the agent that makes it.
    HandlerCall(agent, "Call_destroyed", nullptr);
    DropAgentForGood(agent);
}

void HL_clan::ForgetUnit(const AIUnitRecord* rec) {
    if (!rec) return;
    // Ending these threads releases their agents through the chains while every agent still
    // exists. The unit's own agent is dropped next, then the remaining references in the threats
    // and in each agent's lists.
    for (size_t i = 0; i < threads.size(); ++i)
        if (threads[i]->LeansOn(rec)) EndThread(threads[i]);
    if (HL_agent* agent = AgentOf(rec)) DropAgentForGood(agent);
    PairList_Remove(&threats, Key(rec));
    for (int i = 0; i < agents.count; ++i) {
        HL_agent* a = AgentAt(i);
        PairList_RemoveOrdered(&a->attackers, Key(rec));
        PairList_RemoveOrdered(&a->targets, Key(rec));
    }
    // The ended threads hold no agent: none may see a message or a step with the record gone.
    DeleteIdleThreads();
}

// The agent is dropped from every thread that holds it, found by Holds rather than through the
// chain links. This way no thread keeps the agent after it is deleted.
void HL_clan::DropAgentForGood(HL_agent* agent) {
    for (size_t i = 0; i < threads.size(); ++i)
        if (threads[i]->Holds(agent)) threads[i]->DropAgent(agent);
    RemoveByLast(standBy, agent);
    PairList_Remove(&agents, Key(agent));
    // The manual agent is not owned: it must not name a deleted agent.
    if (manual == agent) manual = nullptr;
    // The record outlives the agent. Clearing its pointer leaves the record naming no agent.
    agent->unit->agent = nullptr;
    delete agent;
}

// Sends the stand-by agent nearest to msg->other on an attack with no range limit; on a tie, the
// earliest listed agent is kept. This happens only when msg->unit belongs to one of this clan's
// agents.
void HL_clan::Intercept(AIMessage* msg) {
    if (!AgentOf(msg->unit) || !msg->other) return;
    HL_agent* nearest = nullptr;
    double best = 0;
    for (HL_agent* a : standBy) {
        if (a == manual) continue;  // the player's unit is not sent anywhere
        const double d = Distance(a->unit->pos, msg->other->pos);
        // Example: stand-by agents lie 300 and 200 from the target. The first is taken, then
        // replaced by the second, because 200 < 300.
        if (!nearest || d < best) nearest = a, best = d;
    }
    if (nearest) StartAttack({nearest}, msg->other, kHLNoRangeLimit);
}

void HL_clan::StartAttack(const std::vector<HL_agent*>& list, AIUnitRecord* target, int32_t rangeLimit) {
    // An attack needs a unit to fight.
    if (list.empty() || !target) return;
    // The attack gets the player-clan flag that aistubs_IsPlayerClan gives for this clan's index.
    StartThread(new HL_attack(this, NextHLThreadSerial(), target, rangeLimit, aistubs_IsPlayerClan(index)), list);
}

void HL_clan::StartPatrol(AIMessage* msg) {
    // A path without points gives the patrol nothing to head for: no thread is made.
    if (!msg->path || !msg->path->points || msg->path->points->count < 1) {
        DebugPrintf("HL_clan: a patrol message without path points starts no thread\n");
        return;
    }
    // The path is handed to the patrol, and the message's field is cleared so the message no
    // longer names it.
    auto* patrol = new HL_patrol(this, NextHLThreadSerial(), msg->path);
    msg->path = nullptr;
    StartThread(patrol, MessageAgents(msg));
}

void HL_clan::StartFollow(AIMessage* msg) {
    // msg->unit is the leader. The followers come only from the unit array, without the manual
    // agent. An absent or empty array gives an empty list, for which StartThread keeps the thread.
    if (!msg->unit) return;
    std::vector<HL_agent*> followers;
    for (AIUnitRecord** r = msg->units; r && *r; ++r)
        if (HL_agent* a = AgentOf(*r); a && a != manual) followers.push_back(a);
    StartThread(new HL_follow(this, NextHLThreadSerial(), msg->unit), followers);
}

void HL_clan::HandleMessage(AIMessage* msg) {
    switch (msg->type) {
        case kMsgUnitJoins:
            UnitJoins(msg);
            break;
        case kMsgAttacked:
            Attacked(msg);
            break;
        case kMsgDestroyed:
            Destroyed(msg);
            break;
        case kMsgHostility:
            // Only a clan named on either side of the message changes its row, and only for
            // indices within 0 .. count-1.
            if (msg->clanA == index) {
                if (msg->clanB >= 0 && msg->clanB < count)
                    hostility[size_t(msg->clanB)] = int32_t(msg->param);
                if (msg->clanB == index) hostility[size_t(msg->clanA)] = int32_t(msg->param);
            } else if (msg->clanB == index && msg->clanA >= 0 && msg->clanA < count) {
                hostility[size_t(msg->clanA)] = int32_t(msg->param);
            }
            break;
        case kMsgThreatEntered:
            // Threats are keyed by record with the frame counter of their entry. A repeated entry
            // appends a second pair, and each leave removes one pair.
            if (msg->unit) PairList_Append(&threats, Key(msg->unit), GetFrameCounter());
            break;
        case kMsgThreatLeft:
            PairList_Remove(&threats, Key(msg->unit));
            break;
        case kMsgStructureDamage:
            if (HL_agent* agent = AgentOf(msg->unit); agent && msg->other)
                HandlerCall(agent, "Call_killed", msg->other);
            break;
        case kMsgIntercept:
            Intercept(msg);
            break;
        case kMsgManualOn:
        case kMsgManualOn2:
            // The agent is marked manual before its MANUAL thread starts. From then on, TakesAgent
            // refuses it to every thread that is not MANUAL.
            if (HL_agent* agent = AgentOf(msg->unit)) {
                manual = agent;
                StartThread(new HL_manual(this, NextHLThreadSerial()), {agent});
            }
            break;
        case kMsgManualOff:
            // Threads see this message before the clan clears the marker, since DispatchMessage
            // hands it to them first.
            manual = nullptr;
            break;
        case kMsgPatrol:
            StartPatrol(msg);
            break;
        case kMsgPlayerClan:
            if (msg->clanA == index) playerFlag = 1;
            break;
        case kMsgGoto:
            StartThread(new HL_goto(kHLGoto, this, NextHLThreadSerial(), msg->point), MessageAgents(msg));
            break;
        case kMsgSneakTo:
            StartThread(new HL_goto(kHLSneakTo, this, NextHLThreadSerial(), msg->point), MessageAgents(msg));
            break;
        case kMsgSneakOpen:
            StartThread(new HL_goto(kHLSneakTo, this, NextHLThreadSerial(), nullptr, nullptr, 0, 1),
                        MessageAgents(msg));
            break;
        case kMsgHold:
            StartThread(new HL_camp(kHLHold, this, NextHLThreadSerial()), MessageAgents(msg));
            break;
        case kMsgHide:
        case kMsgHideFlag:
            StartThread(new HL_hide(this, NextHLThreadSerial(), msg->type == kMsgHideFlag ? 1 : 0),
                        MessageAgents(msg));
            break;
        case kMsgFollow:
            StartFollow(msg);
            break;
        case kMsgAttack:
            StartAttack(MessageAgents(msg), msg->other, kHLNoRangeLimit);
            break;
        case kMsgAttackInRange:
            // A zero param selects kHLDefaultAttackRange, which is 450000 in 16.16.
            StartAttack(MessageAgents(msg), msg->other, msg->param ? int32_t(msg->param) : kHLDefaultAttackRange);
            break;
        case kMsgChase:
            StartThread(new HL_goto(kHLChase, this, NextHLThreadSerial(), msg->point, msg->other),
                        MessageAgents(msg));
            break;
        case kMsgGotoReturn:
            StartThread(new HL_goto(kHLGotoReturn, this, NextHLThreadSerial(), msg->point), MessageAgents(msg));
            break;
        case kMsgSneakToReturn:
            StartThread(new HL_goto(kHLSneakToReturn, this, NextHLThreadSerial(), msg->point, nullptr,
                                    int32_t(msg->param)),
                        MessageAgents(msg));
            break;
        case kMsgHoldWhileHearing:
            StartThread(new HL_camp(kHLHoldWhileHearing, this, NextHLThreadSerial()), MessageAgents(msg));
            break;
        case kMsgStandByOn:
            // The unit's flag is set for every listed agent, but each agent joins standBy only
            // once.
            for (HL_agent* a : MessageAgents(msg)) {
                a->unit->standBy = 1;
                // Listed once: a second stand-by order would leave the agent listed after stand-by off.
                bool listed = false;
                for (HL_agent* s : standBy) listed = listed || s == a;
                if (!listed) standBy.push_back(a);
            }
            break;
        case kMsgStandByOff:
            for (HL_agent* a : MessageAgents(msg)) {
                a->unit->standBy = 0;
                RemoveByLast(standBy, a);
            }
            break;
        case kMsgEndThread:
            for (size_t i = 0; i < threads.size(); ++i)
                if (threads[i]->serial == int32_t(msg->param)) {
                    EndThread(threads[i]);
                    DeleteIdleThreads();
                    break;
                }
            break;
        default:
            break;
    }
}
