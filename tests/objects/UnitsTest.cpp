// The units file: its reader over good and malformed files, the entries' dispatcher with clone rules and
// flags, and the lookups that go through an entry.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Keys.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "host/Fs.h"
#include "objects/Units.h"
#include "platform/Sound.h"
#include "support/DebugCapture.h"
#include "support/Fatal.h"
#include "support/MemTrack.h"
#include "support/TempDir.h"
#include "tools/datakit/RulesText.h"
#include "tools/datakit/UnitsFile.h"
#include "world/Construct.h"
#include "world/Player.h"

namespace {

// A test type standing in for a registered object type: records what reaches it.
struct Seen {
    // createArg and createPath hold what CREATE received, placeExtra the extra flags in the PLACE
    // record, and methods each other method that reached the type.
    construct* createArg = nullptr;
    std::string createPath;
    int32_t placeExtra = -1;
    std::vector<ItfcMethod> methods;
} g_seen;

// CREATE returns a fresh construct served by this same procedure; GETNAME and CREATE return before
// the method is recorded, so methods lists only the others.
uintptr_t Jeep_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    if (method == ItfcMethod::GETNAME) return reinterpret_cast<uintptr_t>("EMAJeep");
    if (method == ItfcMethod::CREATE) {
        g_seen.createArg = con;
        g_seen.createPath = reinterpret_cast<const char*>(arg);
        construct* made = CreateConstruct(0, 0);
        made->itfc = Jeep_itfc;
        return reinterpret_cast<uintptr_t>(made);
    }
    if (method == ItfcMethod::PLACE) g_seen.placeExtra = reinterpret_cast<PlacementRecord*>(arg)->extraFlags;
    g_seen.methods.push_back(method);
    return 0;
}
// Only names itself; the entries using it are checked for their flags and never created.
uintptr_t Giant_itfc(construct*, ItfcMethod method, uintptr_t) {
    if (method == ItfcMethod::GETNAME) return reinterpret_cast<uintptr_t>("GiantElem");
    return 0;
}

// Registry slots whose entries answer to the type names EMAJeep and GiantElem when the reader
// resolves an entry's type.
constexpr int kJeepSlot = 4;
constexpr int kGiantSlot = 26;

class UnitsTest : public ::testing::Test {
protected:
    // The registry and OBJROOT are saved for restoring later; OBJROOT "app\\objects" is put in
    // front of each entry's directory.
    UnitsTest() {
        std::memcpy(savedSlots_, ItfcRegistry, sizeof savedSlots_);
        std::strcpy(savedRoot_, OBJROOT);
        std::strcpy(OBJROOT, "app\\objects");
        ItfcRegistry[kJeepSlot] = Jeep_itfc;
        ItfcRegistry[kGiantSlot] = Giant_itfc;
        g_seen = Seen{};
    }
    // FreeUnit fills the gap with the last entry, so freeing index 0 repeatedly empties the table;
    // each test thus ends with no entries, no rules and the saved registry and root.
    ~UnitsTest() override {
        while (UnitCount > 0) FreeUnit(UnitTable[0]);
        FreeRules();
        std::memcpy(ItfcRegistry, savedSlots_, sizeof savedSlots_);
        std::strcpy(OBJROOT, savedRoot_);
        host::FlushDirectoryCache();
    }
    // Every read uses the same file name, so the directory cache is flushed after each write for
    // the reader to see the new text.
    void ReadText(const std::string& text) {
        dir_.Write("units", text);
        host::FlushDirectoryCache();
        ReadUnitsFile((dir_ / "units").c_str());
    }
    void ReadRulesText(const std::string& text) {
        // The rules text is closed with "end" before it is written.
        ASSERT_TRUE(datakit::WriteRulesText(dir_ / "rules", text + "end\n"));
        host::FlushDirectoryCache();
        ReadRules((dir_ / "rules").c_str());
    }
    template <typename Fn>
    static std::string FatalText(Fn fn) {
        try {
            fn();
        } catch (const kvtest::FatalExit& e) {
            return e.what();
        }
        return "";
    }
    kvtest::FatalCatcher fatal_;
    kvtest::TempDir dir_;

private:
    ItfcProc savedSlots_[kItfcSlotCount];
    char savedRoot_[kRootSize];
};

TEST_F(UnitsTest, ReadsEveryFieldOfAnEntry) {
    kvtest::DebugCapture debug;
    // Each entry: name, type, game name, directory, klass flags, extra flags, comment.
    std::vector<datakit::UnitEntry> entries = {
        {"EMAJeep", "EMAJeep", "E.M.A. Jeep", "ema\\jeep", {"VEHICLE", "TARGET"}, {}, "a comment line"},
        {"Tower", "GiantElem", "Watch tower", "bld\\tower", {}, {"LARGE", "ACCESSIBLE", "CORNERRAILING"}, ""},
        {"Fir", "Car4WD", "Fir", "scen\\fir", {"SCENERY", "DARKENED", "NOTARGETVIEW"}, {"SEETHROUGH"}, ""},
    };
    ReadText(datakit::UnitsFileText(entries));
    ASSERT_EQ(UnitCount, 3);

    Unit* jeep = NamedUnit("EMAJeep");
    ASSERT_NE(jeep, nullptr);
    EXPECT_STREQ(jeep->rulePrefix, "EMAJeep");
    EXPECT_STREQ(jeep->gameName, "E.M.A. Jeep");
    EXPECT_STREQ(jeep->path, "app\\objects\\ema\\jeep");
    // VEHICLE and TARGET give 0x4 | 0x800; there are no extra flags.
    EXPECT_EQ(jeep->klass, 0x4u | 0x800u);
    EXPECT_EQ(jeep->extra, 0u);
    EXPECT_EQ(jeep->itfc, Jeep_itfc);

    Unit* tower = NamedUnit("Tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->itfc, Giant_itfc);
    EXPECT_EQ(tower->klass, 0u);
    // The three extra flags add up to 0x10000 | 0x20000 | 0x200000; the tower has no klass flags.
    EXPECT_EQ(tower->extra, 0x10000u | 0x20000u | 0x200000u);

    // A type the registry has a slot for but that is not built yet: kept by name, said once.
    Unit* fir = NamedUnit("Fir");
    ASSERT_NE(fir, nullptr);
    EXPECT_EQ(fir->itfc, nullptr);
    EXPECT_STREQ(fir->itfcName, "Car4WD");
    // Three klass flags give 0x200 | 0x400000 | 0x1000000, and SEETHROUGH gives extra 0x800.
    EXPECT_EQ(fir->klass, 0x200u | 0x400000u | 0x1000000u);
    EXPECT_EQ(fir->extra, 0x800u);
    // The entry keeps the type's name with a null procedure, and the reader reports it once on the
    // debug channel.
    EXPECT_EQ(debug.text(), "units: type 'Car4WD' of 'Fir' is not built yet\n");

    // Lookup is exact, so a name in another case finds nothing.
    EXPECT_EQ(NamedUnit("emajeep"), nullptr) << "names are compared exactly";
    EXPECT_EQ(NamedUnit("Nothing"), nullptr);
}

TEST_F(UnitsTest, LayoutVariantsOfGoodFiles) {
    // Each case gives the number of entries read and, for the first, its game name and flags; SHIP
    // adds 0x2 to VEHICLE's 0x4, RADAR gives 0x800000 and GIANT extra 0x10000000.
    struct Case {
        const char* what;
        const char* text;
        int count;
        const char* gameName;  // of the first entry
        uint32_t klass, extra;
    } cases[] = {
        {"empty file", "", 0, nullptr, 0, 0},
        {"only blanks and a comment", "  \n/* nothing */\n", 0, nullptr, 0, 0},
        {"starts with end", "end\nA EMAJeep \"x\" d(VEHICLE)();\n", 0, nullptr, 0, 0},
        {"no end", "A EMAJeep \"Jeep\" d(VEHICLE)();\n", 1, "Jeep", 0x4, 0},
        {"blank before the lists", "A EMAJeep \"Jeep\" d (VEHICLE SHIP) (LARGE);\nend\n", 1, "Jeep", 0x6, 0x10000},
        {"lists over lines", "A EMAJeep J d(\nVEHICLE\nRADAR)(\nGIANT\n)\n;end", 1, "J", 0x800004, 0x10000000},
        {"unquoted game name", "A EMAJeep Jeep d()();end", 1, "Jeep", 0, 0},
        {"empty quoted game name", "A EMAJeep \"\" d()();end", 1, "", 0, 0},
        {"text after end is not read", "A EMAJeep J d()();\nend\nthis is not an entry(", 1, "J", 0, 0},
        {"two entries", "A EMAJeep J d()();B GiantElem G e()();", 2, "J", 0, 0},
    };
    // Reading stops at "end" or the end of the text; an entry's flag lists may be spread over
    // lines, and the game name may be quoted, unquoted or empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadText(c.text);
        // Each case frees its entries afterwards, so the next read starts from an empty table.
        ASSERT_EQ(UnitCount, c.count);
        if (c.count > 0) {
            EXPECT_STREQ(UnitTable[0]->gameName, c.gameName);
            EXPECT_EQ(UnitTable[0]->klass, c.klass);
            EXPECT_EQ(UnitTable[0]->extra, c.extra);
        }
        while (UnitCount > 0) FreeUnit(UnitTable[0]);
    }
}

TEST_F(UnitsTest, MalformedFilesAreRefused) {
    struct Case {
        const char* what;
        const char* text;
        const char* error;
    } cases[] = {
        {"klass in lower case", "A EMAJeep J d(vehicle)();", "Error(NamedKlass): unknown klass"},
        {"unknown klass", "A EMAJeep J d(TANK)();", "Error(NamedKlass): unknown klass"},
        {"klass name as construct flag", "A EMAJeep J d()(VEHICLE);", "Error(NamedConstructFlag): unknown flag"},
        {"unknown type", "A Tank J d()();", "Error(NamedItfc): unknown itfc"},
        {"type name in the wrong case", "A emajeep J d()();", "Error(NamedItfc): unknown itfc"},
        {"directory without lists", "A EMAJeep J d;", "Error(ReadUnitsFile): expected a '('"},
        {"directory ends the file", "A EMAJeep J d", "Error(ReadUnitsFile): expected a '('"},
        {"word between the lists", "A EMAJeep J d()x();", "Error(ReadUnitsFile): expected a '('"},
        {"second list missing", "A EMAJeep J d();", "Error(ReadUnitsFile): expected a '('"},
        {"comma in the klass list", "A EMAJeep J d(VEHICLE,SHIP)();",
         "Error(ReadUnitsFile): strange klass flag list"},
        {"comma in the extra list", "A EMAJeep J d()(LARGE,GIANT);",
         "Error(ReadUnitsFile): strange extra flag list"},
        {"end inside the klass list", "A EMAJeep J d(VEHICLE", "Error(ReadUnitsFile): premature end of file"},
        {"end inside the klass list after a blank", "A EMAJeep J d(VEHICLE ",
         "Error(ReadUnitsFile): premature end of file"},
        {"end inside the extra list", "A EMAJeep J d()(LARGE ", "Error(ReadUnitsFile): premature end of file"},
        {"no semicolon", "A EMAJeep J d()(),\n", "Error(ReadUnitsFile): expected a ';'"},
        {"semicolon missing at the end", "A EMAJeep J d()()", "Error(ReadUnitsFile): expected a ';'"},
    };
    // Flag names must match exactly, in upper case and in their own list, flags are separated by
    // blanks only, and a missing list, end of file inside a list or a missing semicolon stops with
    // the message shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FatalText([&] { ReadText(c.text); }), c.error);
        while (UnitCount > 0) FreeUnit(UnitTable[0]);
    }
}

TEST_F(UnitsTest, UnclosedQuoteAsGameNameRunsToTheEndOfTheFile) {
    // A quote that the file ends before closing takes the rest of the text into the name (without
    // losing its last character); a quote at the very end gives an empty name. Either way the entry
    // then lacks its flag lists.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {{"A EMAJeep \"(d)()();", "(d)()();"}, {"A EMAJeep \"", ""}};
    // In the first text the quote takes "(d)()();" whole; in the second the name is empty; either
    // way the entry is already in the table when the reader stops.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FatalText([&] { ReadText(c.text); }), "Error(ReadUnitsFile): expected a '('");
        ASSERT_EQ(UnitCount, 1);
        EXPECT_STREQ(UnitTable[0]->gameName, c.name);
        while (UnitCount > 0) FreeUnit(UnitTable[0]);
    }
}

TEST_F(UnitsTest, TableHoldsAtMost1024Entries) {
    // Fills the table to kMaxUnits; one more stops fatally and leaves the count unchanged.
    for (int i = 0; i < kMaxUnits; ++i) CreateUnit();
    EXPECT_EQ(UnitCount, kMaxUnits);
    EXPECT_EQ(FatalText([] { CreateUnit(); }), "Error(CreateUnit): Too many Units");
    EXPECT_EQ(UnitCount, kMaxUnits);
}

TEST_F(UnitsTest, FreeUnitMovesTheLastEntryIntoTheGapAndFreesEverything) {
    kvtest::MemTrack track;
    // Three entries A, B, C: freeing A moves C into slot 0, leaving C, B.
    ReadText("A EMAJeep \"a\" d()();B EMAJeep \"b\" d()();C EMAJeep \"c\" d()();");
    ASSERT_EQ(UnitCount, 3);
    FreeUnit(NamedUnit("A"));
    ASSERT_EQ(UnitCount, 2);
    EXPECT_STREQ(UnitTable[0]->name, "C");
    EXPECT_STREQ(UnitTable[1]->name, "B");
    // FreeUnit is also handed null; after the table is emptied, every tracked allocation must be
    // gone.
    FreeUnit(nullptr);
    while (UnitCount > 0) FreeUnit(UnitTable[0]);
    EXPECT_EQ(track.Live(), 0);
}

TEST_F(UnitsTest, CreateAndPlaceThroughTheEntry) {
    // Scout's rules name EMAJeep as its clone; speed is given under both prefixes, mass only under
    // EMAJeep.
    ReadRulesText("Scout_is_clone_of \"EMAJeep\";\nEMAJeep_speed 10;\nScout_speed 12;\nEMAJeep_mass 3;\n");
    ReadText("Scout EMAJeep \"Scout\" ema\\jeep(DARKENED)(LARGE FLOATING);\nEMAJeep EMAJeep J ema\\jeep()();");
    Unit* scout = NamedUnit("Scout");
    ASSERT_NE(scout, nullptr);
    // Before any CREATE the prefix is still the entry's own name.
    EXPECT_STREQ(scout->rulePrefix, "Scout") << "the clone rule is resolved at CREATE";

    // The dispatcher forwards CREATE with the entry itself as construct argument and the full
    // path, then ties the new construct to the entry.
    auto* con = reinterpret_cast<construct*>(UnitType_itfc(scout, nullptr, ItfcMethod::CREATE, 0));
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(g_seen.createArg, reinterpret_cast<construct*>(scout)) << "the type gets the entry";
    EXPECT_EQ(g_seen.createPath, "app\\objects\\ema\\jeep");
    EXPECT_EQ(con->unit, scout);
    // kind is 9 with DARKENED and stays 8 without it, as the plain entry below shows.
    EXPECT_EQ(con->kind, 9) << "DARKENED";
    // After CREATE the clone rule has replaced the prefix with EMAJeep.
    EXPECT_STREQ(scout->rulePrefix, "EMAJeep");

    // A second CREATE leaves the same prefix; the rules come from the clone first, then the prefix.
    auto* con2 = reinterpret_cast<construct*>(UnitType_itfc(scout, nullptr, ItfcMethod::CREATE, 0));
    EXPECT_STREQ(scout->rulePrefix, "EMAJeep");
    // speed resolves to Scout_speed 12 under the entry's name before EMAJeep_speed 10; mass falls
    // through to EMAJeep_mass 3; a missing rule is reported under the prefix.
    EXPECT_EQ(NamedUnitRule(scout, "speed")->values[0], 12.0f);
    EXPECT_EQ(NamedUnitRule(scout, "%s", "mass")->values[0], 3.0f);
    EXPECT_EQ(FindUnitRule(scout, "armour"), nullptr);
    EXPECT_EQ(FatalText([&] { NamedUnitRule(scout, "armour"); }),
              "Error(NamedUnitRule): Rule 'EMAJeep_armour' not found");

    Unit* plain = NamedUnit("EMAJeep");
    auto* con3 = reinterpret_cast<construct*>(UnitType_itfc(plain, nullptr, ItfcMethod::CREATE, 0));
    EXPECT_EQ(con3->kind, 8) << "kind stays as created without DARKENED";

    // PLACE carries the entry's extra flags in word 7; other methods are handed on or answered with 0.
    PlacementRecord rec{};
    rec.extraFlags = 12345;
    // PLACE overwrites the record's 12345 with the entry's extra flags, LARGE | FLOATING = 0x10000
    // | 0x2000, before the type sees it.
    EXPECT_EQ(UnitType_itfc(scout, con, ItfcMethod::PLACE, reinterpret_cast<uintptr_t>(&rec)), 0u);
    EXPECT_EQ(rec.extraFlags, 0x10000 | 0x2000);
    EXPECT_EQ(g_seen.placeExtra, 0x10000 | 0x2000);
    // Every method listed answers 0 here.
    for (ItfcMethod m : {ItfcMethod::UNPLACE, ItfcMethod::SETPARAMS, ItfcMethod::TICK, ItfcMethod::GETNAME,
                         ItfcMethod::GETUNIT, static_cast<ItfcMethod>(22), ItfcMethod::DESTROY})
        EXPECT_EQ(UnitType_itfc(scout, con, m, 0), 0u);
    // Of these only PLACE, UNPLACE, SETPARAMS and DESTROY reached the type; TICK, GETUNIT and
    // method 22 did not, and GETNAME returns before Jeep_itfc would record it.
    const std::vector<ItfcMethod> forwarded = {ItfcMethod::PLACE, ItfcMethod::UNPLACE, ItfcMethod::SETPARAMS,
                                               ItfcMethod::DESTROY};
    EXPECT_EQ(g_seen.methods, forwarded);
    for (construct* c : {con, con2, con3}) FreeConstruct(c);
}

TEST_F(UnitsTest, EntryOfATypeNotBuiltYetCreatesNothingUntilItIsRegistered) {
    kvtest::DebugCapture debug;
    ReadText("Jeep EMAJeep J d()();");
    // Jeep was read while its type was registered; Later is read after the slot is emptied, so it
    // keeps a null procedure.
    ItfcRegistry[kJeepSlot] = nullptr;
    ReadText("Later EMAJeep J d()();");
    Unit* later = NamedUnit("Later");
    ASSERT_EQ(later->itfc, nullptr);
    // CREATE with no procedure creates nothing and returns 0.
    EXPECT_EQ(UnitType_itfc(later, nullptr, ItfcMethod::CREATE, 0), 0u);
    ItfcRegistry[kJeepSlot] = Jeep_itfc;
    // Once registered, CREATE finds the procedure by the kept name, stores it in the entry and
    // creates.
    auto* con = reinterpret_cast<construct*>(UnitType_itfc(later, nullptr, ItfcMethod::CREATE, 0));
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(later->itfc, Jeep_itfc);
    EXPECT_EQ(con->unit, later);
    FreeConstruct(con);
}

TEST_F(UnitsTest, LookupsThroughAnEntry) {
    // The rules hold an engine sound under the prefix Heavy, a plain Boom sound, and axis
    // multipliers for Tank and Scout.
    ReadRulesText(
        "Heavy_Engine 65536 100 200 \"heavy.wav\";\nBoom 1000 0 0 \"boom.wav\";\n"
        "Tank_KeyMultipliers 0.5 2 1 1 1.25 3;\nScout_KeyMultipliers 2;\n");
    ReadText("Tank EMAJeep T d()();Scout EMAJeep S d()();Plain EMAJeep P d()();");
    Unit* tank = NamedUnit("Tank");
    qzFree(tank->rulePrefix);  // replaced as a clone rule would
    // Tank's prefix becomes Heavy, so its Engine lookup reaches Heavy_Engine.
    tank->rulePrefix = qzStrDup("Heavy", "rule prefix");

    SoundDesc d{};
    // A found sound returns 1 and fills the description; Scout has no Scout_Engine, so 0 and an
    // empty file name; a null entry looks the name up without any prefix.
    EXPECT_EQ(LookupRuleSound(tank, &d, "%s", "Engine"), 1);
    EXPECT_STREQ(d.file, "heavy.wav");
    EXPECT_EQ(LookupRuleSound(NamedUnit("Scout"), &d, "Engine"), 0);
    EXPECT_STREQ(d.file, "");
    EXPECT_EQ(LookupRuleSound(static_cast<const Unit*>(nullptr), &d, "Boom"), 1);
    EXPECT_STREQ(d.file, "boom.wav");

    // The axis multipliers of the player's input follow the unit it drives.
    construct* con = CreateConstruct(0, 0);
    struct Case {
        const char* unit;
        int32_t scales[6];
    } cases[] = {
        {"Tank", {128, 512, 256, 256, 320, 768}},
        {"Plain", {256, 256, 256, 256, 256, 256}},
        {"Scout", {512, 256, 256, 256, 256, 256}},
    };
    PlayerCell* cell = CreatePlayer("tester");
    // Scales are 256 times each multiplier: 0.5, 2, 1, 1, 1.25, 3 give 128, 512, 256, 256, 320,
    // 768; Scout's single 2 sets only the first axis, and Plain keeps 256 on all six;
    // Tank_KeyMultipliers is found although Tank's prefix is now Heavy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        con->unit = NamedUnit(c.unit);
        SetInputConstruct(con, cell);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(AxisBindings[i].scale, c.scales[i]) << i;
    }

    // A missing billboard names the unit.
    con->unit = tank;
    // With an entry the message ends with its name in parentheses; without one it stops after the
    // bboard name.
    EXPECT_EQ(FatalText([&] { NamedBBoard(con, "flare"); }),
              "Error(NamedBBoard): bboard named 'flare' not present (Tank)");
    con->unit = nullptr;
    EXPECT_EQ(FatalText([&] { NamedBBoard(con, "flare"); }), "Error(NamedBBoard): bboard named 'flare' not present");
    // con no longer names the cell when the cell is deleted.
    con->playerCell = nullptr;
    DeletePlayer(cell);
    FreeConstruct(con);
}

TEST_F(UnitsTest, NamedFlagsShowTheNameBeforeTheFatalError) {
    // GLIDER is 0x1 and NOTARGETVIEW 0x1000000; construct flags have their own names, with
    // SUPERFORCECOLLISION 0x40000000 and NORAILING 0x1000.
    EXPECT_EQ(NamedKlass("GLIDER"), 0x1u);
    EXPECT_EQ(NamedKlass("NOTARGETVIEW"), 0x1000000u);
    EXPECT_EQ(NamedConstructFlag("SUPERFORCECOLLISION"), 0x40000000u);
    EXPECT_EQ(NamedConstructFlag("NORAILING"), 0x1000u);
    // Both lookups are case-sensitive.
    EXPECT_EQ(FatalText([] { NamedKlass("Glider"); }), "Error(NamedKlass): unknown klass");
    EXPECT_EQ(FatalText([] { NamedConstructFlag("large"); }), "Error(NamedConstructFlag): unknown flag");
}

}  // namespace

namespace {

TEST_F(UnitsTest, DemoUnitsFileNamesEveryTypeOfTheRegistry) {
    kvtest::DebugCapture debug;
    // Reads the data file from the source tree, converts it with WriteUnitsText and reads the
    // result like any units file.
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/data/app/units", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(datakit::WriteUnitsText(dir_ / "units", source));
    host::FlushDirectoryCache();
    ReadUnitsFile((dir_ / "units").c_str());
    // Every type name the registry knows must be the type of at least one entry.
    for (const char* type : ItfcSlotNames) {
        bool named = false;
        for (int i = 0; i < UnitCount; ++i) named = named || std::strcmp(UnitTable[i]->itfcName, type) == 0;
        EXPECT_TRUE(named) << type;
    }
    // Entries the data file must also contain, found by exact name.
    for (const char* fir : {"e9fir1", "e9fir2", "e9fir3", "e9fir4", "WayPointer", "Bunker", "Tower", "Crate", "Tree"})
        EXPECT_NE(NamedUnit(fir), nullptr) << fir;
}

}  // namespace
