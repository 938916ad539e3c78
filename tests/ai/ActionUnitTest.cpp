// Action units: definitions read from the world file's chunk body (good and malformed), and their units
// created, placed, removed and destroyed through the units file.
#include <cstdio>
#include <functional>

#include "AIFixtures.h"
#include "ai/HL_attack.h"
#include "ai/HiLogic_local.h"
#include "core/Config.h"
#include "objects/Units.h"
#include "support/MemTrack.h"
#include "tools/datakit/WorldFile.h"
#include "tools/datakit/UnitsFile.h"

namespace aitest {
namespace {

// The fixture puts Fake_itfc in this slot and restores the whole saved table afterwards; Fake_itfc
// answers GETNAME with "EMAJeep", and each jeep built here gets its interface from it.
constexpr int kJeepSlot = 4;  // the registry slot of "EMAJeep"

// Each test gets the patched registry, a zeroed destroy counter and a units file with two types,
// read before the test body runs.
class ActionUnits : public AIScene {
protected:
    ActionUnits() {
        // The whole table is saved so that the destructor can put back every slot; otherwise later
        // tests would still find Fake_itfc in slot 4.
        std::memcpy(savedSlots_, ItfcRegistry, sizeof savedSlots_);
        ItfcRegistry[kJeepSlot] = Fake_itfc;
        // Fake_itfc's DESTROY counts into this global, and the tests compare exact totals, so it
        // starts at zero for each one.
        g_destroyed = 0;
        // The jeep type uses the "EMAJeep" interface patched in above, and the hut names "Train",
        // so creating an action unit makes no construct for a hut entry.
        std::vector<datakit::UnitEntry> entries = {
            {"Jeep", "EMAJeep", "Jeep", "jeep", {"VEHICLE"}, {}, ""},
            {"Hut", "Train", "Hut", "hut", {"SCENERY"}, {}, ""},  // a type not built here
        };
        // The file goes into the test's temporary directory, and the directory cache is flushed
        // after writing and before the file is read back.
        EXPECT_TRUE(datakit::WriteUnitsFile(dir_ / "units", entries));
        host::FlushDirectoryCache();
        ReadUnitsFile((dir_ / "units").c_str());
    }
    // This runs before the base scene's destructor, so action units and the units table are
    // emptied here while the patched registry slot is still in place, and only then is the table
    // restored.
    ~ActionUnits() override {
        while (AUDefCount > 0) DeleteAUDef(AUDefTable[0]);
        while (UnitCount > 0) FreeUnit(UnitTable[0]);
        std::memcpy(ItfcRegistry, savedSlots_, sizeof savedSlots_);
    }
    // The place array holds x, y, z and three more words. The trailing 4096 comes back as the
    // heading on PLACE, and a percentage of 0 keeps the unit from being placed.
    static datakit::WorldAUUnit Entry(const char* type, int32_t x, int32_t z, int32_t percentage = 100) {
        datakit::WorldAUUnit e;
        e.type = type;
        e.percentage = percentage;
        e.place = {x, 0, z, 0, 0, 4096};
        return e;
    }
    // Reader word 7 comes back as readerWord, and the map name "Maps\Test" appears in every
    // ReadAUDef error message below.
    static AUDef* Read(const std::vector<uint8_t>& body) {
        AUDef* au = CreateAUDef();
        ReadAUDefBody(au, 7, body.data(), body.size(), "Maps\\Test");
        return au;
    }
    // The outpost: GA's list (level clan 1) holds two jeeps (the second with data and not placed) and a
    // hut; EMA's list one jeep.
    static datakit::WorldAUDef Outpost() {
        // Abstract clan 1 is the level clan that CREATE looks up in AbstractClanMap; headerWord 42
        // only has to come back unchanged.
        datakit::WorldAUDef def;
        def.name = "outpost";
        def.abstractClan = 1;
        def.headerWord = 42;
        def.lists[0] = {Entry("Jeep", 1, 2)};
        // List 1 holds a jeep at (10, 20) tiles, then the hut, then a jeep at percentage 0. The
        // data block goes to index 2, so the pool's second construct is the one that carries it.
        def.lists[1] = {Entry("Jeep", 10 * 65536, 20 * 65536), Entry("Hut", 0, 0), Entry("Jeep", 5, 6, 0)};
        def.lists[1][2].data = std::vector<uint8_t>{1, 2, 3};
        return def;
    }

private:
    // Sized to the whole registry, so both memcpy calls copy every slot.
    ItfcProc savedSlots_[kItfcSlotCount];
};

TEST_F(ActionUnits, ADefinitionIsReadWithItsListsAndDataBlocks) {
    AUDef* au = Read(datakit::AUDefBody(Outpost()));
    EXPECT_STREQ(au->name, "outpost");
    EXPECT_EQ(au->abstractClan, 1);
    EXPECT_EQ(au->headerWord, 42);
    EXPECT_EQ(au->readerWord, 7);
    EXPECT_EQ(au->lists[0].count, 1);
    // An empty list reads as count 0 with no array allocated.
    EXPECT_EQ(au->lists[2].count, 0);
    EXPECT_EQ(au->lists[2].units, nullptr);
    const AUUnitList& l = au->lists[1];
    ASSERT_EQ(l.count, 3);
    // The hut's entry is still read and resolved by name even though CREATE later builds nothing
    // for it.
    EXPECT_EQ(l.units[0], NamedUnit("Jeep"));
    EXPECT_EQ(l.units[1], NamedUnit("Hut"));
    EXPECT_EQ(l.places[0][2], 20 * 65536);
    EXPECT_EQ(l.data[0], nullptr);  // no "DATA": the next entry's name followed
    EXPECT_EQ(l.percentages[2], 0);
    ASSERT_NE(l.data[2], nullptr);
    EXPECT_EQ(l.dataSizes[2], 3);
    EXPECT_EQ(static_cast<uint8_t*>(l.data[2])[2], 3);
    // Lookup by name is case-sensitive: "Outpost" finds nothing.
    EXPECT_EQ(NamedAUDef("outpost"), au);
    EXPECT_EQ(NamedAUDef("Outpost"), nullptr);
}

// The file holds the body followed by a four-byte marker.
TEST_F(ActionUnits, ReadingFromTheStreamLeavesItAtTheEndOfTheChunk) {
    std::vector<uint8_t> body = datakit::AUDefBody(Outpost());
    std::string path = dir_ / "chunk.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(body.data(), 1, body.size(), f);
    // Any value serves here; it only has to be read back unchanged right after the chunk.
    const uint32_t next = 0xC0FFEE;
    std::fwrite(&next, 4, 1, f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    AUDef* au = CreateAUDef();
    // The size passed is the body plus 8 bytes, yet the marker read next proves that exactly
    // body.size() bytes were taken from the stream. The 8 extra bytes count in chunkSize but are
    // not read here.
    ReadAUDef(au, 8, int(body.size()) + 8, f);
    uint32_t after = 0;
    EXPECT_EQ(std::fread(&after, 4, 1, f), 1u);
    std::fclose(f);
    EXPECT_EQ(after, next);
    EXPECT_EQ(au->readerWord, 8);
    EXPECT_EQ(au->chunkSize, int(body.size()) + 8);
    EXPECT_EQ(au->lists[1].count, 3);
}

TEST_F(ActionUnits, MalformedDefinitionsAreRefused) {
    // Each refused definition must leave nothing allocated; this is checked after every case has
    // run.
    kvtest::MemTrack mem;
    // Each malformed body starts from a valid one-entry definition named "bad" and changes one
    // thing.
    auto entryBody = [](const std::function<void(datakit::WorldAUDef&)>& edit) {
        datakit::WorldAUDef def;
        def.name = "bad";
        def.lists[0] = {Entry("Jeep", 0, 0)};
        edit(def);
        return datakit::AUDefBody(def);
    };
    std::vector<uint8_t> unterminated = entryBody([](auto&) {});
    std::memset(unterminated.data() + 44, 'J', 32);  // the entry's type name without its terminator
    std::vector<uint8_t> bigData = entryBody([](auto& d) { d.lists[0][0].data = std::vector<uint8_t>{9}; });
    bigData[bigData.size() - 13] = 0xFF;  // "DATA" size 255 with nine bytes left
    std::vector<uint8_t> bigCount = entryBody([](auto&) {});
    bigCount[40] = 0xFF;  // list 0 count 255
    std::vector<uint8_t> unnamed = entryBody([](auto&) {});
    // Cut to 20 bytes, the header itself runs past the end, so the name is not known yet and the
    // message shows '?'.
    unnamed.resize(20);
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        const char* message;
    } cases[] = {
        {"type name without terminator", unterminated,
         "Error(ReadAUDef): a name without its terminator in action unit 'bad' of 'Maps\\Test'"},
        {"data beyond the chunk", bigData,
         "Error(ReadAUDef): a unit data block larger than the chunk in action unit 'bad' of 'Maps\\Test'"},
        {"count beyond the chunk", bigCount,
         "Error(ReadAUDef): a unit count larger than the chunk in action unit 'bad' of 'Maps\\Test'"},
        {"header cut short", unnamed, "Error(ReadAUDef): a header past the end of the chunk in action unit '?' of 'Maps\\Test'"},
        {"unknown unit", entryBody([](auto& d) { d.lists[0][0].type = "Nope"; }), "Error: unit 'Nope' not found"},
        {"place near the 32-bit limit", entryBody([](auto& d) { d.lists[0][0].place[0] = 2147480000; }),
         "Error(ReadAUDef): a place far outside the map in action unit 'bad' of 'Maps\\Test'"},
        {"place far below", entryBody([](auto& d) { d.lists[0][0].place[1] = -2147483647 - 1; }),
         "Error(ReadAUDef): a place far outside the map in action unit 'bad' of 'Maps\\Test'"},
        {"abstract clan 3", entryBody([](auto& d) { d.abstractClan = 3; }),
         "Error(ReadAUDef): an abstract clan other than 0, 1 or 2 in action unit 'bad' of 'Maps\\Test'"},
    };
    // FatalText returns the thrown message, or "" if nothing is thrown. The AUDefs are deleted
    // after each case so that partly read definitions are freed and the table does not fill up
    // across cases.
    for (const Case& c : cases) {
        EXPECT_EQ(FatalText([&] { Read(c.body); }), c.message) << c.name;
        while (AUDefCount > 0) DeleteAUDef(AUDefTable[0]);
    }
    EXPECT_EQ(mem.Live(), 0);
}

// The rule line gives the outpost the UNITCAPTURE action. A pool named "tobecaptured" then
// collects the AU's units on PLACE and is emptied on DESTROY.
TEST_F(ActionUnits, UnitsAreCreatedPlacedRemovedAndDestroyed) {
    Rules("outpost_Action UNITCAPTURE 5 6 7;");
    ConstructPool* captured = CreateConstructPool(32, "tobecaptured");
    AUDef* au = Read(datakit::AUDefBody(Outpost()));
    // CREATE needs AbstractClanMap to map the AU's abstract clan to a real clan, and fails while
    // it does not.
    EXPECT_EQ(FatalText([&] { AUDef_itfc(au, ItfcMethod::CREATE); }), "Error(AUDef): This AU's abstract clan is not mapped");
    AbstractClanMap[1] = ga();
    // With GA as the player's clan, its placed units get 255 in bytes2[1].
    SetPlayerClan(ga());
    AUDef_itfc(au, ItfcMethod::CREATE);
    ASSERT_NE(au->pool, nullptr);
    EXPECT_STREQ(au->pool->name, "audef outpost pool");
    ASSERT_EQ(au->pool->count, 2);  // the hut's type is not built: it made no unit
    construct* first = au->pool->constructs[0];
    construct* second = au->pool->constructs[1];
    EXPECT_EQ(first->clan, ga());
    // The second construct is the entry with the three-byte data block; CREATE gave it exactly one
    // SETPARAMS call.
    EXPECT_EQ(Block(second)->params, 1);
    EXPECT_EQ(au->action, kActionUnitCapture);
    // Of the three values in the rule line, the test expects the middle one, 6, at index 3.
    EXPECT_EQ(au->actionValues[3], 6);

    // The second PLACE leaves placed at 1 and the first unit's PLACE count at 1.
    AUDef_itfc(au, ItfcMethod::PLACE);
    AUDef_itfc(au, ItfcMethod::PLACE);  // placed already: nothing happens
    EXPECT_EQ(au->placed, 1);
    EXPECT_EQ(Block(first)->placed, 1);
    // The entry was written with x = 10 tiles and z = 20 tiles; the PlacementRecord arrives with x
    // = 20 tiles and z = 10 tiles. Strength 100 is the entry's percentage.
    EXPECT_EQ(Block(first)->lastPlace.x, 20 * 65536);  // x and z exchanged
    EXPECT_EQ(Block(first)->lastPlace.z, 10 * 65536);
    EXPECT_EQ(Block(first)->lastPlace.heading, 4096);
    EXPECT_EQ(Block(first)->lastPlace.strength, 100);
    EXPECT_EQ(Block(second)->placed, 0);  // percentage 0
    EXPECT_EQ(first->bytes2[1], 255);     // the player's clan takes its units' control
    EXPECT_EQ(captured->count, 2);
    EXPECT_EQ(FindAUOfUnit(second, nullptr), au);
    int index = -1;
    // The pool index and the list index differ: the second construct is entry 2 of list 1, because
    // the hut at entry 1 made no construct. The call returns that entry's place and sets index to
    // 2.
    EXPECT_EQ(AUDef_FindUnitSlot(au, second, &index), au->lists[1].places[2]);
    EXPECT_EQ(index, 2);

    // UNPLACE clears placed and issues UNPLACE even to the unit that PLACE skipped. After both
    // calls, the first unit has been unplaced exactly once.
    AUDef_itfc(au, ItfcMethod::UNPLACE);
    EXPECT_EQ(au->placed, 0);
    EXPECT_EQ(Block(second)->unplaced, 1);  // unplaced though it was never placed
    AUDef_itfc(au, ItfcMethod::UNPLACE);
    EXPECT_EQ(Block(first)->unplaced, 1);

    // DESTROY destroys both constructs through their interface, resets the action, drops them from
    // the capture pool and deletes the AU's named pool.
    AUDef_itfc(au, ItfcMethod::DESTROY);
    EXPECT_EQ(au->pool, nullptr);
    EXPECT_EQ(au->action, kActionNone);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(captured->count, 0);
    EXPECT_EQ(FindConstructPool("audef outpost pool"), nullptr);
    DeleteConstructPool(captured);
}

TEST_F(ActionUnits, DeleteTakesPlacedUnitsOutAndFreesEverything) {
    kvtest::MemTrack mem;
    AbstractClanMap[1] = ga();
    AUDef* au = Read(datakit::AUDefBody(Outpost()));
    AUDef_itfc(au, ItfcMethod::CREATE);
    AUDef_itfc(au, ItfcMethod::PLACE);
    // Deleting a placed, created AU also destroys its units. A null pointer is accepted, and
    // MemTrack confirms that nothing is left.
    DeleteAUDef(au);
    DeleteAUDef(nullptr);
    EXPECT_EQ(AUDefCount, 0);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(mem.Live(), 0);
}

// A destroyed action unit's units leave the clans' AI at once: a message about one of them still queued
// (the player leaving the unit he drove says so) is dropped, one naming it as the other unit names none,
// a unit list loses it, its agent goes and a thread aimed at it ends. The AI's next step reads none of
// the freed units.
TEST_F(ActionUnits, ADestroyedUnitLeavesTheQueuesAndTheClansAI) {
    // The joins are posted and then processed by one tick, so GA's logic holds agents for both of
    // its units and EMA's for the hunter.
    AbstractClanMap[1] = ga();
    AUDef* au = Read(datakit::AUDefBody(Outpost()));
    AUDef_itfc(au, ItfcMethod::CREATE);
    AUDef_itfc(au, ItfcMethod::PLACE);
    construct* gone = au->pool->constructs[0];
    construct* kept = Unit(ga(), 0, 0, 0);
    construct* hunter = Unit(ema(), 0, 0, 0);
    for (construct* con : {gone, kept, hunter})
        PostUnitMessage(con->clan, kMsgUnitJoins, reinterpret_cast<intptr_t>("EMAJeep"), con, nullptr);
    aistubs_Tick(1);
    HL_clan* gaLogic = HiLogic->GetClan(1);
    HL_clan* emaLogic = HiLogic->GetClan(0);
    ASSERT_EQ(gaLogic->agents.count, 2);
    HL_agent* hunterAgent = emaLogic->AgentOf(AIRecordOf(hunter, 0));
    ASSERT_NE(hunterAgent, nullptr);
    // The hunter gets an attack thread aimed at the unit about to be destroyed, and that unit is
    // also put on EMA's threat list.
    emaLogic->StartThread(new HL_attack(emaLogic, NextHLThreadSerial(), AIRecordOf(gone, 0), 0, 0), {hunterAgent});
    ASSERT_EQ(emaLogic->FirstThread(hunterAgent)->LinkOf(hunterAgent)->GetType(), kHLAttack);
    PairList_Append(&emaLogic->threats, reinterpret_cast<uintptr_t>(AIRecordOf(gone, 0)), 1);

    // Three messages wait in GA's queue. One is solely about the doomed unit and should vanish.
    // One names it as the other unit and should keep the kept unit. The last carries a unit list
    // holding both units.
    PostUnitMessage(ga(), kMsgManualOff, 0, gone, nullptr);
    PostUnitMessage(ga(), kMsgManualOn2, 0, kept, gone);
    ConstructPool* both = CreateConstructPool(2, "both");
    AppendToConstructPool(both, gone);
    AppendToConstructPool(both, kept);
    PostAIMessage(ga(), NewUnitsMessage(ga(), kMsgFollow, 0, both, kept, nullptr, nullptr));
    // The pool is deleted right after posting; the message keeps its own record array, which is
    // checked after the purge.
    DeleteConstructPool(both);

    AUDef_itfc(au, ItfcMethod::DESTROY);
    // The message solely about the destroyed unit is gone; the other two stay in their order.
    ASSERT_EQ(Queued(1), (std::vector<int>{kMsgManualOn2, kMsgFollow}));
    AIMessage* manual = AIQueues[1].head;
    // Records are per clan index: the message in GA's queue refers to the kept unit's record at
    // GA's index 1.
    EXPECT_EQ(manual->unit, AIRecordOf(kept, 1));
    EXPECT_EQ(manual->other, nullptr);
    AIUnitRecord** units = manual->next->units;
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units[0], AIRecordOf(kept, 1));
    // The array stays null-terminated after the destroyed unit is removed from it.
    EXPECT_EQ(units[1], nullptr);
    EXPECT_EQ(gaLogic->agents.count, 1) << "the freed unit's agent went";
    EXPECT_EQ(emaLogic->threats.count, 0);
    EXPECT_EQ(emaLogic->LastThread(hunterAgent)->GetType(), kHLCamp) << "the attack on it ended";
    // This tick processes the purged queue and the ended thread with the freed units gone.
    aistubs_Tick(1);
    // The queue takes new messages after the purge.
    PostUnitMessage(ga(), kMsgAttacked, 0, kept, nullptr);
    EXPECT_EQ(Queued(1), std::vector<int>{kMsgAttacked});
}

TEST_F(ActionUnits, TheTableHolds99) {
    // 99 creations succeed on the empty table, and the hundredth is fatal.
    for (int i = 0; i < 99; ++i) CreateAUDef();
    EXPECT_EQ(FatalText([] { CreateAUDef(); }), "Error(CreateAUDef): Too many AUDefs");
    std::strcpy(AUDefTable[3]->name, "twin");
    std::strcpy(AUDefTable[5]->name, "twin");
    // NamedAUDef returns the first match in table order, so duplicate names resolve to the lower
    // slot.
    EXPECT_EQ(NamedAUDef("twin"), AUDefTable[3]);
}

}  // namespace
}  // namespace aitest
