// Day events: the five blocks read from the script (good and malformed), and the scheduler over a
// scripted clock (timed, daily across midnight, span, triggered with its delay, repeat toggling, and the
// clock it remembers across a level build).
#include <cmath>

#include "MissionFixtures.h"
#include "support/MemTrack.h"

namespace aitest {
namespace {

// Game time is counted in seconds: a day is 86400 and an hour 3600, so a block's day, hour and
// minute give day*kDay + hour*kHour + minute*60.
constexpr float kDay = 86400.0f;
constexpr float kHour = 3600.0f;

// Each test writes a script, builds the day events from it and then drives the scheduler with
// StepAt, reading the results back through the global lists, cursors, variables and the message
// log.
class DayEvents : public MissionScene {
protected:
    // The script's rules and the day events made from them.
    void Script(const std::string& text) {
        Rules(text);
        // CreateDayEvents reads its blocks from the rules loaded just before, so the two calls
        // must run in this order.
        CreateDayEvents();
    }
    static DayEvent* Event(int list, int i) { return DayEventList[list][i]; }
    // The texts of the log's lines: MSGOUT events name their order there.
    static std::string Log() {
        std::string s;
        // Each text is followed by ';', so an empty log gives "" and two MSGOUT lines give "a;b;".
        for (int i = 0; i < MessageLogCount; ++i) s += std::string(MessageLog[i].text) + ";";
        return s;
    }
};

TEST_F(DayEvents, TheFiveBlocksAreReadIntoTheirLists) {
    Script("event_timed_0 1 2 3 \"INCVAR\" \"a\";"
           "event_timed_5 1 2 3 7 8 9 10 11 \"SETVAR\" \"b\" \"c\";"  // gap; more than four params
           "event_dayly_0 6 30 \"RAINSTART\";"
           "event_span_0 0 10 0 0 10 30 4 \"MSGOUT\" \"hello\";"
           "event_triggered_0 2.5 1 \"cond\" \"PRIMARY\";"
           "event_repeat_7 3 \"cond\" \"INCVAR\" \"r\";"
           "cond_A_0 \"VARGREATER\" \"a\" 0;");
    // Indices 0 and 5 leave a gap, yet the list holds just two entries with no empty slots between
    // them.
    ASSERT_EQ(DayEventCount[kTimedEvents], 2);
    const DayEvent* t0 = Event(kTimedEvents, 0);
    EXPECT_EQ(t0->type, kDEIncVar);
    // "1 2 3" is day 1, hour 2, minute 3: 86400 + 7200 + 180 = 93780.
    EXPECT_EQ(t0->gameTime, 1 * kDay + 2 * kHour + 180);
    EXPECT_STREQ(t0->attribute1, "a");
    EXPECT_STREQ(t0->attribute2, "");
    EXPECT_STREQ(t0->expression, "<none>");
    EXPECT_EQ(t0->condition, nullptr);
    EXPECT_EQ(t0->values[0], 0.0f);
    const DayEvent* t5 = Event(kTimedEvents, 1);
    EXPECT_EQ(t5->type, kDESetVar);
    EXPECT_STREQ(t5->attribute2, "c");
    EXPECT_EQ(t5->values[0], 7.0f);
    EXPECT_EQ(t5->values[3], 10.0f) << "params past the fourth are dropped";
    ASSERT_EQ(DayEventCount[kDailyEvents], 1);
    // "6 30" is 6*3600 + 30*60 = 23400 seconds after midnight.
    EXPECT_EQ(Event(kDailyEvents, 0)->gameTime, 6 * kHour + 1800);
    ASSERT_EQ(DayEventCount[kSpanEvents], 1);
    const DayEvent* span = Event(kSpanEvents, 0);
    // The span runs from 10:00 to 10:30 on day 0, and its time is a whole second drawn within
    // [36000, 37800]; the "4" after the end time lands in values[0].
    EXPECT_GE(span->gameTime, 10 * kHour);
    EXPECT_LE(span->gameTime, 10 * kHour + 1800);
    EXPECT_EQ(span->gameTime, std::trunc(span->gameTime));
    EXPECT_EQ(span->values[0], 4.0f);
    ASSERT_EQ(DayEventCount[kTriggeredEvents], 1);
    const DayEvent* trig = Event(kTriggeredEvents, 0);
    // A delay of 2.5 becomes 250 ticks, which is 100 ticks per unit.
    EXPECT_EQ(trig->gameTime, 250.0f) << "the delay in ticks";
    EXPECT_STREQ(trig->expression, "cond");
    EXPECT_EQ(trig->condition, NamedMDExpr("cond"));
    EXPECT_EQ(trig->values[0], 1.0f);
    ASSERT_EQ(DayEventCount[kRepeatEvents], 1);
    const DayEvent* rep = Event(kRepeatEvents, 0);
    EXPECT_EQ(rep->gameTime, -1.0f);
    EXPECT_EQ(rep->condition, trig->condition) << "one expression for both";
    EXPECT_EQ(rep->values[0], 3.0f);
    // The triggered and the repeat event both name "cond", so only one expression is built and
    // they share it.
    EXPECT_EQ(MDExprCount, 1);
    // Only ACTIVATEAU events count; the INCVAR naming "a" gives 0.
    EXPECT_EQ(FindActivateAUEvent(DayEventList[kTimedEvents], "a", DayEventCount[kTimedEvents]), 0);
}

TEST_F(DayEvents, MalformedBlocksAreRefused) {
    kvtest::MemTrack mem;
    std::string many;
    // Indices 0 to 400 run in order and all fall at time 0, so the only fault is the 401st block.
    for (int i = 0; i <= 400; ++i) many += "event_timed_" + std::to_string(i) + " 0 0 0 \"RAINSTOP\";";
    const struct {
        const char* what;
        std::string script;
        const char* message;
    } cases[] = {
        {"timed out of order", "event_timed_0 0 1 0 \"RAINSTOP\"; event_timed_1 0 0 59 \"RAINSTOP\";",
         "Error(CreateDayEvents): timed events non-sequential"},
        {"daily out of order", "event_dayly_3 5 0 \"RAINSTOP\"; event_dayly_4 4 0 \"RAINSTOP\";",
         "Error(CreateDayEvents): dayly events non-sequential"},
        {"timed index 400", many, "Error(CreateDayEvents): too many timed events"},
        {"daily index 400", "event_dayly_400 0 0 \"RAINSTOP\";", "Error(CreateDayEvents): too many dayly events"},
        {"triggered index 400", "event_triggered_400 0 \"c\" \"RAINSTOP\";",
         "Error(CreateDayEvents): too many triggered events"},
        {"repeat index 400", "event_repeat_400 \"c\" \"RAINSTOP\";", "Error(CreateDayEvents): too many repeat events"},
        {"timed without time", "event_timed_0 0 1 \"RAINSTOP\";",
         "Error(CreateDayEvents): timed event without time specifier"},
        {"daily without time", "event_dayly_0 6 \"RAINSTOP\";",
         "Error(CreateDayEvents): dayly event without time specifier"},
        {"span without time", "event_span_0 0 1 0 0 2 \"RAINSTOP\";",
         "Error(CreateDayEvents): span event without time specifier"},
        {"triggered without delay", "event_triggered_0 \"c\" \"RAINSTOP\";",
         "Error(CreateDayEvents): triggered event without delay time"},
        {"span ending before it starts", "event_span_0 0 2 0 0 1 0 \"RAINSTOP\";",
         "Error(CreateDayEvents): wrong time span"},
        {"unknown kind", "event_timed_0 0 0 0 \"SUNRISE\";", "Error(NamedDayEventType): unknown day event 'SUNRISE'"},
        {"kind in other case", "event_timed_0 0 0 0 \"RainStart\";",
         "Error(NamedDayEventType): unknown day event 'RainStart'"},
        {"timed without kind", "event_timed_2 0 0 0;", "Error(CreateDayEvents): 'event_timed_2' without event kind"},
        {"repeat without kind", "event_repeat_1 \"c\";", "Error(CreateDayEvents): 'event_repeat_1' without event kind"},
        {"triggered without words", "event_triggered_0 1;",
         "Error(CreateDayEvents): 'event_triggered_0' without event kind"},
        {"condition without rules", "event_repeat_0 \"nothing\" \"RAINSTOP\";",
         "Error(CreateMDExpr): expression 'nothing' is empty"},
        // An area past 16384 tiles would go into every saved game, and each one's load would refuse it.
        {"area past 16384 tiles", "event_timed_0 0 0 0 \"AREACONSTRAINT\" \"GA\" 0 16385 0 10;",
         "Error(CreateDayEvents): 'event_timed_0' AREACONSTRAINT 16385 lies more than 16384 tiles out"},
        {"area far below the origin", "event_repeat_3 \"c\" \"AREACONSTRAINT\" \"GA\" -1 1 -1000000000 1;",
         "Error(CreateDayEvents): 'event_repeat_3' AREACONSTRAINT -1e+09 lies more than 16384 tiles out"},
    };
    for (const auto& c : cases) {
        FreeRules();
        // The rule c_A_0 defines the expression "c" that the triggered and repeat cases name.
        // Fresh rules for each case keep one case's blocks from reaching the next.
        Rules("c_A_0 \"VAREQUAL\" \"v\" 1;" + c.script);
        EXPECT_EQ(FatalText([] { CreateDayEvents(); }), c.message) << c.what;
        // Events and expressions are freed after each case, so every case starts with empty lists
        // and no expressions.
        FreeDayEvents();
        while (MDExprCount > 0) FreeMDExpr(MDExprTable[0]);
    }
    // A span block has no limit test: index 400 is simply not read. An area of 16384 tiles is the largest
    // taken; a fifth number is no part of it.
    FreeRules();
    Rules("event_span_400 0 0 0 0 0 0 \"RAINSTOP\";"
          "event_timed_0 0 0 0 \"AREACONSTRAINT\" \"GA\" -16384 16384 0 16384 99999;");
    EXPECT_EQ(FatalText([] { CreateDayEvents(); }), "");
    EXPECT_EQ(DayEventCount[kSpanEvents], 0);
    EXPECT_EQ(DayEventCount[kTimedEvents], 1);
    FreeDayEvents();
    // Every day event that the cases and the last build allocated has been released.
    EXPECT_EQ(mem.Live("day event"), 0);
}

TEST_F(DayEvents, TargetsAndNamesLongerThanTheirFieldsAreCut) {
    const std::string longTarget(200, 't');
    const std::string longCondition(100, 'k');
    Script("event_repeat_0 \"" + longCondition + "\" \"INCVAR\" \"" + longTarget + "\" \"" + longTarget + "\";" +
           longCondition + "_A_0 \"VAREQUAL\" \"x\" 0;");
    const DayEvent* ev = Event(kRepeatEvents, 0);
    // Targets keep 127 characters and the expression name keeps 63, with room left for the
    // terminator.
    EXPECT_EQ(std::string(ev->attribute1), longTarget.substr(0, 127));
    EXPECT_EQ(std::string(ev->attribute2), longTarget.substr(0, 127));
    EXPECT_EQ(std::string(ev->expression), longCondition.substr(0, 63));
    // The repeat's condition holds at the first step, so its INCVAR runs once on the variable read
    // below.
    StepAt(0);
    EXPECT_EQ(Var(longTarget.c_str()), 1.0f);
}

TEST_F(DayEvents, TimedAndDailyEventsFollowTheClockAcrossMidnight) {
    Script("event_timed_0 0 0 0 \"MSGOUT\" \"t0\";"
           "event_timed_1 0 12 0 \"MSGOUT\" \"t1\";"
           "event_timed_2 0 12 0 \"MSGOUT\" \"t2\";"  // the same time: in index order, in one step
           "event_dayly_0 6 0 \"MSGOUT\" \"d6\";"
           "event_dayly_1 18 0 \"MSGOUT\" \"d18\";");
    // All three timed events and the 06:00 daily event are already due at noon. The two timed
    // events at 12:00 come in index order, in the same step.
    StepAt(12 * kHour);
    EXPECT_EQ(Log(), "t0;t1;t2;d6;") << "the clock starts at noon: the morning's events come at once";
    StepAt(12 * kHour + 60);
    StepAt(18 * kHour);
    EXPECT_EQ(Log(), "t0;t1;t2;d6;d18;");
    // Once the clock has passed midnight, nothing fires until 06:00 comes round again; the timed
    // list does not repeat.
    StepAt(kDay + 60);  // past midnight: the daily list starts over
    StepAt(kDay + 5 * kHour);
    EXPECT_EQ(Log(), "t0;t1;t2;d6;d18;");
    StepAt(kDay + 6 * kHour);
    EXPECT_EQ(Log(), "t0;t1;t2;d6;d18;d6;");
    // The timed cursor stands past all three timed events, and the daily cursor stands past the
    // 06:00 event only.
    EXPECT_EQ(TimedEventCursor, 3);
    EXPECT_EQ(DailyEventCursor, 1);
}

TEST_F(DayEvents, ABuildForgetsTheClockOfThePreviousLevel) {
    Script("event_dayly_0 6 0 \"INCVAR\" \"six\";");
    // One step at 23:00 fires the 06:00 event once.
    StepAt(23 * kHour);
    EXPECT_EQ(Var("six"), 1.0f);
    // The next level starts at 10:30: its morning event comes once, not again in the second step.
    FreeDayEvents();
    CreateDayEvents();
    StepAt(10.5f * kHour);
    StepAt(10.5f * kHour + 1);
    // A count of 2 after two steps at 10:30 shows that the rebuilt list fired its 06:00 event
    // exactly once.
    EXPECT_EQ(Var("six"), 2.0f);
}

TEST_F(DayEvents, SpanEventsComeOnceWhenTheirTimeIsReached) {
    Script("event_span_0 0 10 0 0 10 0 \"INCVAR\" \"s\";");  // a span of no length: exactly 10:00
    // One second before 10:00 the span event is not yet due.
    StepAt(10 * kHour - 1);
    EXPECT_EQ(Var("s"), 0.0f);
    StepAt(10 * kHour);
    StepAt(11 * kHour);
    EXPECT_EQ(Var("s"), 1.0f);
    // State 1 marks the span as done, so the 11:00 step does not run it again.
    EXPECT_EQ(Event(kSpanEvents, 0)->state, 1);
}

TEST_F(DayEvents, TriggeredEventsWaitTheirDelayEvenWhenTheConditionEnds) {
    CreateMDVar("go");
    Script("event_triggered_0 0 \"ready\" \"INCVAR\" \"now\";"
           "event_triggered_1 0.05 \"ready\" \"INCVAR\" \"later\";"
           "ready_A_0 \"VARGREATER\" \"go\" 0;");
    StepAt(0);
    // While "go" is 0 the event is not triggered, so its delay field stays 0.
    EXPECT_EQ(Event(kTriggeredEvents, 0)->delay, 0);
    NamedMDVar("go")->value = 1;
    StepAt(0);  // found true: triggered, nothing more in this tick
    // A delay field of 1 marks the event as triggered; the action itself waits for a later tick.
    EXPECT_EQ(Event(kTriggeredEvents, 0)->delay, 1);
    EXPECT_EQ(Var("now"), 0.0f);
    NamedMDVar("go")->value = 0;
    StepAt(0);
    // Once triggered, the event runs even though the condition has turned false again.
    EXPECT_EQ(Var("now"), 1.0f) << "delay 0: the tick after";
    int ticks = 1;
    while (Var("later") == 0.0f && ticks < 100) {
        StepAt(0);
        ++ticks;
    }
    // The counter starts at 1 for the step that ran "now", so it counts the steps after the one in
    // which the condition came true. A delay of 0.05 is 5 ticks, so "later" runs on the 6th of
    // these steps.
    EXPECT_EQ(ticks, 6) << "a delay of 5 ticks executes 5 + 1 ticks after the condition came true";
    for (int i = 0; i < 10; ++i) StepAt(0);
    // Each triggered event runs only once; ten more steps change nothing.
    EXPECT_EQ(Var("now"), 1.0f);
    EXPECT_EQ(Var("later"), 1.0f);
}

TEST_F(DayEvents, RepeatEventsComeOnEveryChangeToTrue) {
    CreateMDVar("on");
    Script("event_repeat_0 \"lit\" \"INCVAR\" \"count\";"
           "lit_A_0 \"VAREQUAL\" \"on\" 1;");
    // The count rises only when "on" goes from 0 to 1, here at positions 0, 4 and 6. Staying at 1,
    // as at positions 1 and 7, adds nothing, so the expected count is 3.
    const float pattern[] = {1, 1, 0, 0, 1, 0, 1, 1};
    for (float on : pattern) {
        NamedMDVar("on")->value = on;
        StepAt(0);
    }
    EXPECT_EQ(Var("count"), 3.0f);
}

TEST_F(DayEvents, EquivalentEventsAreFoundForASavedGame) {
    Script("event_span_0 0 1 0 0 2 0 \"MSGOUT\" \"m\";"
           "event_timed_0 0 1 0 5 \"SETVAR\" \"v\";"
           "event_triggered_0 3 \"c\" \"SETVAR\" \"v\";"
           "c_A_0 \"VAREQUAL\" \"v\" 0;");
    DayEvent stored = *Event(kSpanEvents, 0);
    // For a span event, the gameTime of a saved event is not part of the match.
    stored.gameTime += 999;  // drawn again at the build: the span's time is not compared
    EXPECT_EQ(FindEquivalentDayEvent(DayEventList[kSpanEvents], &stored, DayEventCount[kSpanEvents]),
              Event(kSpanEvents, 0));
    stored = *Event(kTriggeredEvents, 0);
    // For a triggered event, gameTime holds the delay that is left, so it is ignored in the match
    // too.
    stored.gameTime = 12;  // the delay left
    EXPECT_EQ(FindEquivalentDayEvent(DayEventList[kTriggeredEvents], &stored, DayEventCount[kTriggeredEvents]),
              Event(kTriggeredEvents, 0));
    stored = *Event(kTimedEvents, 0);
    // With a count of 1, only the first timed entry is searched.
    EXPECT_EQ(FindEquivalentDayEvent(DayEventList[kTimedEvents], &stored, 1), Event(kTimedEvents, 0));
    stored.gameTime += 1;
    // For a timed event the time takes part in the match: one second off and no match is found.
    EXPECT_EQ(FindEquivalentDayEvent(DayEventList[kTimedEvents], &stored, 1), nullptr);
    stored = *Event(kTimedEvents, 0);
    stored.values[0] = 6;
    // values[0] is also compared, so a changed value finds no match.
    EXPECT_EQ(FindEquivalentDayEvent(DayEventList[kTimedEvents], &stored, 1), nullptr);
    stored = *Event(kTimedEvents, 0);
    snprintf(stored.expression, sizeof stored.expression, "c");
    EXPECT_EQ(FindEquivalentDayEvent(DayEventList[kTimedEvents], &stored, 1), nullptr);
}

TEST_F(DayEvents, ActivatedActionUnitsAreFound) {
    Script("event_triggered_2 0 \"c\" \"ACTIVATEAU\" \"late\";"
           "event_timed_0 0 0 0 \"DISACTIVATEAU\" \"early\";"
           "c_A_0 \"VAREQUAL\" \"v\" 0;");
    // The ACTIVATEAU event naming "late" is found in the triggered list. It is stored at index 2,
    // so the blocks' gaps do not affect the search.
    EXPECT_EQ(FindActivateAUEvent(DayEventList[kTriggeredEvents], "late", DayEventCount[kTriggeredEvents]), 1);
    // Names are compared with case.
    EXPECT_EQ(FindActivateAUEvent(DayEventList[kTriggeredEvents], "Late", DayEventCount[kTriggeredEvents]), 0);
    // A DISACTIVATEAU event naming the same action unit is not counted.
    EXPECT_EQ(FindActivateAUEvent(DayEventList[kTimedEvents], "early", DayEventCount[kTimedEvents]), 0);
}

}  // namespace
}  // namespace aitest
