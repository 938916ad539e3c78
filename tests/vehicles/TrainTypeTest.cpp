// The trains in the showroom ("Showroom_EMA_Rail" facing +x, "Showroom_GA_Rail" facing -x), and the run's
// rules on their own: the axis of the run (the diagonal goes along z), the run test on both axes, the start
// by SETMODE at the beginning of the run, the stop at the far bound, hits that never kill or shove it, and
// the saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Memory.h"
#include "vehicles/Showroom.h"
#include "vehicles/types/Train.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace kvtest {
namespace {

TrainBlock* TrainOf(construct* c) { return static_cast<TrainBlock*>(c->itfcData); }

TEST(TrainRun, TheAxisNearestTheHeadingAndTheRunTestOnBothAxes) {
    const struct {
        int32_t fx, fz;
        int32_t velocity[3];
    } axes[] = {
        {32768, 0, {700, 0, 0}},      {-32768, 0, {-700, 0, 0}},   {0, 32768, {0, 0, 700}},
        {0, -32768, {0, 0, -700}},    {23170, 23170, {0, 0, 700}},  // the diagonal goes along z
        {-23170, 23170, {0, 0, 700}}, {23170, -23170, {0, 0, -700}}, {30000, -10000, {700, 0, 0}},
    };
    for (const auto& a : axes) {
        int32_t v[3];
        TrainVelocity(a.fx, a.fz, 700, v);
        EXPECT_EQ(std::memcmp(v, a.velocity, sizeof v), 0) << a.fx << " " << a.fz;
    }
    const int32_t area[4] = {100, 1000, 200, 2000};  // x min, x max, z min, z max
    const struct {
        int32_t pos[3], velocity[3];
        bool runs;
    } runs[] = {
        {{1000, 0, 0}, {5, 0, 0}, true},    {{1001, 0, 0}, {5, 0, 0}, false},
        {{100, 0, 0}, {-5, 0, 0}, true},    {{99, 0, 0}, {-5, 0, 0}, false},
        {{0, 0, 2000}, {0, 0, 5}, true},    {{0, 0, 2001}, {0, 0, 5}, false},
        {{0, 0, 200}, {0, 0, -5}, true},    {{0, 0, 199}, {0, 0, -5}, false},
        {{-99999, 0, 0}, {0, 0, 0}, true},  // a speed of 0 runs in place for ever
    };
    for (const auto& r : runs) EXPECT_EQ(TrainRuns(r.pos, r.velocity, area), r.runs) << r.pos[0] << " " << r.pos[2];
}

class Trains : public Showroom {
public:
    static construct* Ours() { return Unit("Showroom_EMA_Rail", "Train"); }
    static construct* Theirs() { return Unit("Showroom_GA_Rail", "Train"); }
};

// Placed, a train stands: drawn but not ticked; SETMODE with bit 0 puts it at the start of its run and
// starts it; it runs along x by its speed each TICK to the far bound, where it stops and is ticked no more.
// Started again it begins over.
TEST_F(Trains, ATrainStandsUntilStartedRunsToTheFarBoundAndStops) {
    Run(1, ControlInput{});
    construct* c = Ours();
    TrainBlock* b = TrainOf(c);
    EXPECT_FALSE(c->flags & kConBusy);
    EXPECT_TRUE(c->flags & kConActive);
    EXPECT_EQ(b->velocity[0], 700) << "facing +x";
    EXPECT_EQ(b->running, 0);
    // The run: a narrower area than the map, so that the test stays short.
    Clan* clan = c->clan;
    const int32_t kept[4] = {clan->area[0], clan->area[1], clan->area[2], clan->area[3]};
    clan->area[0] = 10 * 65536;
    clan->area[1] = 12 * 65536;
    CallItfc(c, ItfcMethod::SETMODE, 2);
    EXPECT_EQ(b->running, 0) << "bit 0 clear: nothing";
    CallItfc(c, ItfcMethod::SETMODE, 1);
    EXPECT_EQ(b->running, 1);
    EXPECT_EQ(c->pos[0], 10 * 65536);
    FlushQZEvents();
    EXPECT_TRUE(c->flags & kConBusy);
    const int32_t z = c->pos[2], y = c->pos[1];
    const int32_t x0 = c->pos[0];
    CallItfc(c, ItfcMethod::SETMODE, 1);
    EXPECT_EQ(c->pos[0], x0) << "a running train is not started again";
    TickOnce(c, ControlInput{}, ControlInput{});
    EXPECT_EQ(c->pos[0], x0 + 700) << "once per TICK, whatever the busy level";
    int ticks = 0;
    while (b->running && ticks < 1000) TickOnce(c, ControlInput{}, ControlInput{}), ++ticks;
    EXPECT_EQ(b->running, 0);
    EXPECT_GT(c->pos[0], 12 * 65536);
    EXPECT_LE(c->pos[0], 12 * 65536 + 700);
    EXPECT_EQ(c->pos[2], z);
    EXPECT_EQ(c->pos[1], y);
    EXPECT_FALSE(c->flags & kConBusy);
    EXPECT_TRUE(c->flags & kConActive) << "a stopped train still stands where it stopped";
    CallItfc(c, ItfcMethod::SETMODE, 1);
    EXPECT_EQ(c->pos[0], 10 * 65536) << "started again at the start";
    std::memcpy(clan->area, kept, sizeof kept);
}

// The G.A. train faces -x: it starts at the x maximum. Under the world's ticks, the script's SWITCHON a
// game minute in starts both.
TEST_F(Trains, TheScriptStartsBothTrains) {
    construct* ours = Ours();
    construct* theirs = Theirs();
    EXPECT_EQ(TrainOf(theirs)->velocity[0], -700);
    int ticks = 0;
    while (!(TrainOf(ours)->running && TrainOf(theirs)->running) && ticks < 3000) WorldTick(1, 1), ++ticks;
    ASSERT_TRUE(TrainOf(ours)->running && TrainOf(theirs)->running) << ticks;
    // Started at the start of their runs, and moved on since by their speed a TICK at most.
    EXPECT_LE(theirs->pos[0], theirs->clan->area[1]);
    EXPECT_GT(theirs->pos[0], theirs->clan->area[1] - 700 * 4);
    EXPECT_GE(ours->pos[0], ours->clan->area[0]);
    EXPECT_LT(ours->pos[0], ours->clan->area[0] + 700 * 4);
}

// Hits wear the train down but never kill, shove or wreck it; its own clan does it no harm.
TEST_F(Trains, HitsNeverKillOrShoveTheTrain) {
    construct* c = Ours();
    TrainBlock* b = TrainOf(c);
    // Standing in place (a speed of 0), so that only a shove could move it.
    std::memset(b->velocity, 0, sizeof b->velocity);
    struct Case {
        const char* au;
        bool damages;
    };
    for (const Case& cs : {Case{"Showroom_GA", true}, Case{"Showroom_EMA", false}}) {
        SCOPED_TRACE(cs.au);
        b->head.state.shield = 0;
        b->head.state.structure = 1;
        int32_t pos[3];
        std::memcpy(pos, c->pos, sizeof pos);
        c->hits[0] = Unit(cs.au, "EMATank");
        c->hitPoints[0][0] = c->pos[0] - 65536;
        c->hitPoints[0][1] = c->pos[1];
        c->hitPoints[0][2] = c->pos[2];
        c->hits[1] = nullptr;
        TickOnce(c, ControlInput{}, ControlInput{});
        EXPECT_EQ(b->head.state.structure < 1, cs.damages);
        EXPECT_EQ(std::memcmp(pos, c->pos, sizeof pos), 0);
        EXPECT_EQ(b->head.dead, 0u);
        EXPECT_EQ(c->hits[0], nullptr);
    }
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETTURRETYAW), 0x80000000u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::GETACCESSTYPE), 4u);
    EXPECT_EQ(CallItfc(c, ItfcMethod::PLAYERENTER), 0u);
    AIUnitRecord ai{};
    ai.weaponPresent[0] = 3;
    EXPECT_EQ(CallItfc(c, ItfcMethod::UPDATEAIUNIT, reinterpret_cast<uintptr_t>(&ai)), 1u);
    EXPECT_EQ(ai.weaponPresent[0], 0);
}

// The form carries the run from one train to the other; one whose velocity is off its axis is refused.
TEST_F(Trains, TheSavedFormCarriesTheRun) {
    construct* a = Ours();
    construct* b = Theirs();
    TrainOf(a)->running = 1;
    TrainOf(a)->velocity[0] = 321;
    int32_t size = 0;
    auto* form = reinterpret_cast<uint8_t*>(CallItfc(a, ItfcMethod::GETITFCDATA, reinterpret_cast<uintptr_t>(&size)));
    EXPECT_EQ(size_t(size), kTrainSavedSize);
    EXPECT_EQ(CheckSavedBlock(a->itfc, form, size_t(size)), nullptr);
    CallItfc(b, ItfcMethod::SETITFCDATA, reinterpret_cast<uintptr_t>(form));
    EXPECT_EQ(TrainOf(b)->running, 1);
    EXPECT_EQ(TrainOf(b)->velocity[0], 321);
    const struct {
        size_t at;
        int32_t value;
    } damages[] = {{kTrainSavedOwn + 8, 5}, {kTrainSavedOwn + 4, 1}, {kTrainSavedOwn + 12, 2}};
    for (const auto& d : damages) {
        std::vector<uint8_t> bad(form, form + size);
        std::memcpy(&bad[d.at], &d.value, 4);
        EXPECT_NE(CheckSavedBlock(a->itfc, bad.data(), bad.size()), nullptr) << d.at;
    }
    qzFree(form);
}

}  // namespace
}  // namespace kvtest
