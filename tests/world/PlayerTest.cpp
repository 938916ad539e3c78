/*
 * Tests the player table and its input records: cells are created into and deleted from a
 * fixed-size table that keeps its order, queued remote input is replayed into each cell's records,
 * and bound keys and device axes are sampled into the unit and map pairs of ControlInput records.
 * Sampling shifts the current record into the previous one, which is what makes the press and
 * release edges visible. The functions under test read globals (key states, key tables, axis
 * bindings, the pointer callback, the joystick sample), so both fixtures reset those globals
 * before and after each test. A second fixture checks how SwitchCameraObjects hands the scenery
 * cameras and the local input over to a unit.
 */
#include "world/Player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Files.h"
#include "core/Keys.h"
#include "objects/Itfc.h"
#include "platform/InputDevices.h"
#include "support/Fatal.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"

namespace {

// The pointer position FakePointer reports; each test sets it before sampling and Reset zeroes it.
int32_t g_pointer[3];
// Installed as MousePointerPosition so sampling reads a fixed position; the third value drives the
// wheel axis, as the analogue test's 360 × 0.5 = 180 shows.
void FakePointer(int32_t* x, int32_t* y, int32_t* z) {
    *x = g_pointer[0];
    *y = g_pointer[1];
    *z = g_pointer[2];
}

class Players : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Deletes through slot 0 until the table is empty, since each deletion moves the rest down.
    // Running in both SetUp and TearDown keeps cells and bindings from reaching another test that
    // shares these globals.
    static void Reset() {
        while (PlayerCount > 0) DeletePlayer(PlayerTable[0]);
        OwnPlayer = nullptr;
        memset(KeyStates, 0, sizeof KeyStates);
        memset(PilotKeys, 0, sizeof PilotKeys);
        memset(CommandoKeys, 0, sizeof CommandoKeys);
        // Device axis -1 leaves the axis to its two keys, key code 0 never sets anything, factor
        // 1.0 and the rate 256 that a camera hand-over restores.
        for (AxisBinding& b : AxisBindings) b = {-1, 0, 0, 1.0f, 256};
        g_pointer[0] = g_pointer[1] = g_pointer[2] = 0;
        MousePointerPosition = nullptr;
        JoystickAxesSample = {0, 0, 0, 0, -1};
        for (int32_t& a : JoystickAccumulators) a = 0;
        for (float& s : joystick_step) s = 0;
    }
    // Joins the names in table order with commas, so each deletion case can state the expected
    // table as one string.
    static std::string Names() {
        std::string s;
        for (int i = 0; i < PlayerCount; ++i) s += std::string(i ? "," : "") + PlayerTable[i]->name;
        return s;
    }
};

TEST_F(Players, ANewCellHasItsNameMovieCameraFlagOneAndZeroRecords) {
    PlayerCell* c = CreatePlayer("a name that is much longer than thirty-one characters");
    // The name is cut to its first 31 characters.
    EXPECT_STREQ(c->name, "a name that is much longer than");
    EXPECT_EQ(strlen(c->name), 31u);
    EXPECT_STREQ(c->unitType, "MovieCamera");
    EXPECT_EQ(c->flags, 0x1u);
    EXPECT_EQ(c->actionUnit, nullptr);
    EXPECT_EQ(c->funds, 0);
    EXPECT_EQ(c->remoteCount, 0);
    // Compared byte by byte, so every byte of each of the four records must be zero.
    const ControlInput zero{};
    for (const ControlInput* r : {&c->unitBefore, &c->unitNow, &c->mapBefore, &c->mapNow})
        EXPECT_EQ(memcmp(r, &zero, sizeof zero), 0);
    EXPECT_EQ(PlayerCount, 1);
    EXPECT_EQ(PlayerTable[0], c);
}

TEST_F(Players, TheSeventeenthCellIsFatal) {
    kvtest::FatalCatcher fatal;
    // Fills the table to kMaxPlayers, so the next creation is the one that fails.
    for (int i = 0; i < kMaxPlayers; ++i) CreatePlayer(std::to_string(i).c_str());
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the FatalExit;
    // the count stays at kMaxPlayers after the failure.
    EXPECT_THROW(
        {
            try {
                CreatePlayer("one too many");
            } catch (const kvtest::FatalExit& e) {
                EXPECT_STREQ(e.what(), "Error(CreatePlayer): Too many Players");
                throw;
            }
        },
        kvtest::FatalExit);
    EXPECT_EQ(PlayerCount, kMaxPlayers);
}

TEST_F(Players, DeletionKeepsTheOrderOfTheOthers) {
    struct Case {
        int remove;  // index of a, b, c, d to delete; -1 deletes a cell not in the table, -2 null
        const char* left;
    } cases[] = {{0, "b,c,d"}, {1, "a,c,d"}, {3, "a,b,c"}, {-1, "a,b,c,d"}, {-2, "a,b,c,d"}};
    for (const Case& c : cases) {
        Reset();
        PlayerCell* cells[4] = {CreatePlayer("a"), CreatePlayer("b"), CreatePlayer("c"), CreatePlayer("d")};
        PlayerCell stranger{};
        DeletePlayer(c.remove >= 0 ? cells[c.remove] : c.remove == -1 ? &stranger : nullptr);
        EXPECT_EQ(Names(), c.left) << "remove " << c.remove;
        // After the shift the slot past the last cell must hold null.
        EXPECT_EQ(PlayerTable[PlayerCount], nullptr);
    }
    Reset();
    // Null on an empty table must neither fail nor change the count.
    DeletePlayer(nullptr);  // an empty table
    EXPECT_EQ(PlayerCount, 0);
}

TEST_F(Players, RemoteInputQueuesStayWithTheirPlayersWhenAnEarlierOneLeaves) {
    PlayerCell* a = CreatePlayer("a");
    PlayerCell* b = CreatePlayer("b");
    PlayerCell* c = CreatePlayer("c");
    // Remote button bit 0 maps to key 14 and the three values go to axes 0 to 2, as the button
    // table in the next test shows.
    b->remoteQueue[0] = {7, 0x1, {11, 12, 13}};
    b->remoteCount = 1;
    c->remoteQueue[0] = {9, 0x2, {21, 22, 23}};
    c->remoteQueue[1] = {8, 0x0, {31, 32, 33}};
    c->remoteCount = 2;
    // The queues live in the cells, so when b and c move down to slots 0 and 1 their queues move
    // with them.
    DeletePlayer(a);
    ASSERT_EQ(PlayerTable[0], b);
    ASSERT_EQ(PlayerTable[1], c);
    // Each remaining player replays its own input, not the input of the player that sat at its index.
    ASSERT_TRUE(ReplayRemoteInput(PlayerTable[0]));
    EXPECT_EQ(b->unitNow.axes[0], 11);
    EXPECT_TRUE(InputKeyDown(b->unitNow, 14));
    ASSERT_TRUE(ReplayRemoteInput(PlayerTable[1]));
    // Replay takes the entry at remoteCount - 1 and drops it, so c's count goes from 2 to 1.
    EXPECT_EQ(c->unitNow.axes[0], 31);  // the oldest entry is the last one
    EXPECT_EQ(c->remoteCount, 1);
    // b's single entry was used up, so replay reports nothing to replay.
    EXPECT_FALSE(ReplayRemoteInput(PlayerTable[0]));
}

TEST_F(Players, RemoteButtonsSetAndClearTheirKeyBits) {
    PlayerCell* p = CreatePlayer("remote");
    // Remote button bit n sets key bits[n]; the mapping is not in ascending order (bits 4 and 5
    // drive keys 21 and 18).
    const int bits[11] = {14, 15, 16, 17, 21, 18, 19, 22, 23, 20, 24};
    // Set before replaying to show that replay touches only the button-driven bits.
    SetInputKey(&p->unitNow, 3, true);  // a bit no button drives
    for (int n = 0; n < 11; ++n) {
        p->remoteQueue[0] = {1, 1u << n, {1, 2, 3}};
        p->remoteCount = 1;
        ASSERT_TRUE(ReplayRemoteInput(p));
        for (int m = 0; m < 11; ++m) EXPECT_EQ(InputKeyDown(p->unitNow, bits[m]), m == n) << n << " " << m;
        EXPECT_TRUE(InputKeyDown(p->unitNow, 3));
        EXPECT_EQ(p->unitNow.axes[2], 3);
    }
}

// IDPlayer returns the cell and IDPlayerNo its index; an unknown id is fatal, and the message
// names whichever function was called.
TEST_F(Players, LookupByNetworkIdentifier) {
    kvtest::FatalCatcher fatal;
    CreatePlayer("a")->networkId = 100;
    CreatePlayer("b")->networkId = 200;
    EXPECT_STREQ(IDPlayer(200)->name, "b");
    EXPECT_EQ(IDPlayerNo(100), 0);
    EXPECT_EQ(IDPlayerNo(200), 1);
    // If no fatal exit comes, ADD_FAILURE marks the test failed.
    try {
        IDPlayer(300);
        ADD_FAILURE();
    } catch (const kvtest::FatalExit& e) {
        EXPECT_STREQ(e.what(), "Error(IDPlayer): No such PlayerID: 300");
    }
    try {
        IDPlayerNo(300);
        ADD_FAILURE();
    } catch (const kvtest::FatalExit& e) {
        EXPECT_STREQ(e.what(), "Error(IDPlayerNo): No such PlayerID: 300");
    }
}

// Each pilot slot names a key code, and the slot's bit is set when that code's state byte is
// nonzero; both 0x80 keyboard states and 1 for mouse and joystick codes count as held.
TEST_F(Players, KeyBitsFollowTheBoundKeysOfEverySlot) {
    struct Case {
        int slot;
        int code;
        uint8_t state;
        bool set;
    } cases[] = {
        {18, 57, 0x80, true},  // fire 1 on space
        {19, 256, 1, true},    // fire 2 on the left mouse button
        {14, 17, 0, false},    // bound but not held
        {0, 260, 1, true},     // hat up
        {50, 273, 1, true},    // the last pilot binding on joystick button 10
        {63, 276, 1, true},    // the last slot, either Shift
        {5, 0, 0x80, false},   // unbound: code 0 never sets its bit
    };
    PlayerCell* p = CreatePlayer("me");
    for (const Case& c : cases) {
        // All bindings and states are set first, so a single sampling has to handle every slot at
        // once.
        PilotKeys[c.slot] = c.code;
        KeyStates[c.code] = c.state;
    }
    SampleUnitInput(p, 1);
    for (const Case& c : cases) EXPECT_EQ(InputKeyDown(p->unitNow, c.slot), c.set) << "slot " << c.slot;
    int setBits = 0;
    // Counting all 64 slots catches stray bits: only slots 18, 19, 0, 50 and 63 may be set.
    for (int i = 0; i < 64; ++i) setBits += InputKeyDown(p->unitNow, i);
    EXPECT_EQ(setBits, 5);
    EXPECT_EQ(p->unitNow.keys[2] & 0x0C, 0x0C);  // bits 18 and 19 are bits 2 and 3 of byte 2
}

// A held key moves its axis by (rate × 16 × ticks) >> 8, clamped to the int16 range. For example
// rate 256 over 10 ticks gives 40960 >> 8 = 160, and 32700 + 160 clamps to 32767. Holding both
// keys or neither leaves the axis where it was.
TEST_F(Players, KeyDrivenAxesMoveByRateOverSixteenPerTickAndStopAtTheEnds) {
    struct Case {
        int16_t start;
        bool minus, plus;
        int ticks;
        int32_t rate;
        int16_t expected;
    } cases[] = {
        {0, false, true, 10, 256, 160},
        {0, true, false, 10, 256, -160},
        {5, true, true, 10, 256, 5},
        {7, false, false, 10, 256, 7},
        {0, false, true, 10, 512, 320},
        {0, false, true, 1, 8, 0},     // 8 x 16 >> 8 = 0
        {0, false, true, 3, 100, 18},  // (100 x 48) >> 8
        {32700, false, true, 10, 256, 32767},
        {-32700, true, false, 10, 256, -32768},
        {32767, false, true, 1000000, 256, 32767},  // a long stall: no overflow of the step either
        {0, false, true, 0, 256, 0},
    };
    PlayerCell* p = CreatePlayer("me");
    for (const Case& c : cases) {
        // No device axis; key 203 pulls the axis down and key 205 pushes it up.
        AxisBindings[0] = {-1, 203, 205, 1.0f, c.rate};
        KeyStates[203] = c.minus ? 0x80 : 0;
        KeyStates[205] = c.plus ? 0x80 : 0;
        p->unitNow.axes[0] = c.start;
        SampleUnitInput(p, c.ticks);
        EXPECT_EQ(p->unitNow.axes[0], c.expected)
            << c.start << (c.minus ? " minus" : "") << (c.plus ? " plus" : "") << " ticks " << c.ticks;
        // Sampling copies the current record into unitBefore first, so the previous record holds
        // the starting value.
        EXPECT_EQ(p->unitBefore.axes[0], c.start);
    }
}

// Each analogue axis takes its device value times the device's sensitivity times the binding's
// factor, as the per-line comments work out. The joystick values are first scaled by their
// joystick_step entry: 1000 × 1.0, and -400 × 0.25 = -100.
TEST_F(Players, AnalogueAxesTakeTheirDeviceAxisTimesTheFactor) {
    MousePointerPosition = FakePointer;
    g_pointer[0] = 100;
    g_pointer[1] = -40;
    g_pointer[2] = 360;
    // The sensitivities are not covered by Reset, so they are saved here and restored at the end.
    float savedMouse = mouse_sensitivity, savedJoy = joystick_sensitivity;
    mouse_sensitivity = 2.0f;
    joystick_sensitivity = 0.5f;
    joystick_step[0] = 1.0f;
    joystick_step[2] = 0.25f;
    JoystickAxesSample = {1000, 0, -400, 0, -1};
    AxisBindings[0] = {static_cast<int>(DeviceAxis::MOUSE_X), 0, 0, 1.5f, 256};             // 100 x 2 x 1.5
    AxisBindings[1] = {static_cast<int>(DeviceAxis::MOUSE_Y), 0, 0, 1.0f, 256};             // -40 x 2
    AxisBindings[2] = {static_cast<int>(DeviceAxis::MOUSE_WHEEL), 0, 0, 0.5f, 256};         // 360 x 0.5
    AxisBindings[3] = {static_cast<int>(DeviceAxis::JOYSTICK_X), 0, 0, 1.0f, 256};          // 1000 x 0.5
    AxisBindings[4] = {static_cast<int>(DeviceAxis::JOYSTICK_THROTTLE), 0, 0, -1.0f, 256};  // -100 x 0.5 x -1
    AxisBindings[5] = {static_cast<int>(DeviceAxis::MOUSE_X), 0, 0, 200.0f, 256};           // 40000 wraps
    PlayerCell* p = CreatePlayer("me");
    SampleUnitInput(p, 1);
    // Axis 5 is 100 × 2 × 200 = 40000, which wraps to 40000 - 65536 = -25536 rather than clamping.
    const int16_t expected[6] = {300, -80, 180, 500, 50, static_cast<int16_t>(40000 - 65536)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->unitNow.axes[i], expected[i]) << "axis " << i;
    // The joystick accumulators move once per sampling.
    SampleUnitInput(p, 1);
    // The second sampling adds the joystick step again, so axis 3 goes from 500 to 2000 × 0.5 =
    // 1000.
    EXPECT_EQ(p->unitNow.axes[3], 1000);
    // The wheel's axis stops at its ends where the mouse's wrap.
    for (const auto& [wheel, expect] : {std::pair<int32_t, int16_t>{70000, 32767}, {-70000, -32768}, {65534, 32767}}) {
        g_pointer[2] = wheel;
        SampleUnitInput(p, 1);
        EXPECT_EQ(p->unitNow.axes[2], expect) << wheel;
    }
    mouse_sensitivity = savedMouse;
    joystick_sensitivity = savedJoy;
}

TEST_F(Players, EdgesShowBetweenThePreviousAndTheCurrentRecord) {
    PlayerCell* p = CreatePlayer("me");
    PilotKeys[18] = 57;
    // Held for two samplings, then released: pressed once, held, released once.
    const uint8_t states[4] = {0x80, 0x80, 0, 0};
    const bool pressed[4] = {true, false, false, false};
    const bool released[4] = {false, false, true, false};
    for (int f = 0; f < 4; ++f) {
        KeyStates[57] = states[f];
        SampleUnitInput(p, 2);
        // A press shows only where the bit is clear before and set now, and a release only the
        // other way, so frames 1 and 3 show no edge.
        EXPECT_EQ(InputKeyPressed(p->unitBefore, p->unitNow, 18), pressed[f]) << "frame " << f;
        EXPECT_EQ(InputKeyReleased(p->unitBefore, p->unitNow, 18), released[f]) << "frame " << f;
    }
    // Keeping the previous record makes both equal, so no edge shows.
    KeyStates[57] = 0x80;
    SampleInput(p, 1, 1);
    // The key went down in this sampling, yet no press shows, because the previous record was made
    // equal to the current one.
    EXPECT_EQ(memcmp(&p->unitBefore, &p->unitNow, sizeof(ControlInput)), 0);
    EXPECT_FALSE(InputKeyPressed(p->unitBefore, p->unitNow, 18));
}

// The map pair reads CommandoKeys rather than PilotKeys, and the pointer position goes into axes 0
// to 2. Slot 42 stays clear because key code 1 has no state set, and axis 4 keeps 77 in both map
// records.
TEST_F(Players, TheMapPairTakesCommandoKeysAndThePointerAndLeavesTheOtherAxes) {
    MousePointerPosition = FakePointer;
    g_pointer[0] = 320;
    g_pointer[1] = 240;
    g_pointer[2] = -120;
    CommandoKeys[4] = 256;
    CommandoKeys[42] = 1;
    PilotKeys[4] = 256;  // the pilot table does not reach the map pair
    KeyStates[256] = 1;
    PlayerCell* p = CreatePlayer("me");
    p->mapNow.axes[4] = 77;
    SampleUnitInput2(p);
    EXPECT_TRUE(InputKeyDown(p->mapNow, 4));
    EXPECT_FALSE(InputKeyDown(p->mapNow, 42));
    EXPECT_EQ(p->mapNow.axes[0], 320);
    EXPECT_EQ(p->mapNow.axes[1], 240);
    EXPECT_EQ(p->mapNow.axes[2], -120);
    EXPECT_EQ(p->mapNow.axes[4], 77);
    EXPECT_EQ(p->mapBefore.axes[4], 77);
    const ControlInput zero{};
    // Sampling the map pair leaves the unit records untouched.
    EXPECT_EQ(memcmp(&p->unitNow, &zero, sizeof zero), 0);
    SampleInput2(p, 1);
    // With the previous record kept, mapBefore is made equal to mapNow.
    EXPECT_EQ(memcmp(&p->mapBefore, &p->mapNow, sizeof(ControlInput)), 0);
}

TEST_F(Players, ClearAndCopyCoverAllTwentyBytes) {
    ControlInput a;
    // Filling with 0xAB shows that the clear reaches every byte, not only the named fields.
    memset(&a, 0xAB, sizeof a);
    // ClearInput returns a pointer to the record's axes.
    int16_t* axes = ClearInput(&a);
    EXPECT_EQ(axes, a.axes);
    const ControlInput zero{};
    EXPECT_EQ(memcmp(&a, &zero, sizeof a), 0);
    ControlInput b;
    memset(&b, 0x5C, sizeof b);
    CopyInput(&a, &b);
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
}

TEST_F(Players, DeletingTheLocalCellLeavesNoDanglingOwnPlayer) {
    OwnPlayer = CreatePlayer("me");
    CreatePlayer("other");
    DeletePlayer(OwnPlayer);
    // Deleting the local player's cell also clears OwnPlayer.
    EXPECT_EQ(OwnPlayer, nullptr);
    EXPECT_STREQ(PlayerTable[0]->name, "other");
}

}  // namespace

namespace {

// Scenery-camera stand-ins that record what they were asked.
struct Call {
    // Which construct was called, with which method and argument.
    const construct* con;
    ItfcMethod method;
    uintptr_t arg;
};
std::vector<Call> g_calls;

// GETNAME answers with the dispatcher's name and is not recorded, so g_calls holds only the other
// methods, each answered with 0.
uintptr_t Record(construct* con, ItfcMethod method, uintptr_t arg, const char* name) {
    if (method == ItfcMethod::GETNAME) return reinterpret_cast<uintptr_t>(name);
    g_calls.push_back({con, method, arg});
    return 0;
}
uintptr_t SatCameraItfc(construct* c, ItfcMethod m, uintptr_t a) {
    return Record(c, m, a, "SatCamera");
}
uintptr_t StatCameraItfc(construct* c, ItfcMethod m, uintptr_t a) {
    return Record(c, m, a, "StatCamera");
}
uintptr_t TankItfc(construct* c, ItfcMethod m, uintptr_t a) {
    return Record(c, m, a, "Tank");
}

// Two players, four pools of eight, two camera constructs (sat in pool 0, stat in pool 3), the
// local player's old unit, another player's unit, a new unit and one construct that has no
// dispatcher. The records and scales are set to nonzero values so the hand-over can be seen
// clearing them.
class CameraHandOver : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        memset(KeyStates, 0, sizeof KeyStates);
        // Scale 512 here, so a reset to 256 shows up.
        for (AxisBinding& b : AxisBindings) b = {-1, 0, 0, 1.0f, 512};
        OwnPlayer = CreatePlayer("me");
        other = CreatePlayer("other");
        for (int i = 0; i < 4; ++i) pools[i] = CreateConstructPool(8, ("buzy" + std::to_string(i)).c_str());
        sat = Make(SatCameraItfc, 0);
        stat = Make(StatCameraItfc, 3);
        oldUnit = Make(TankItfc, 1);
        oldUnit->playerCell = OwnPlayer;
        otherUnit = Make(TankItfc, 2);
        otherUnit->playerCell = other;
        newUnit = Make(TankItfc, 0);
        plain = Make(nullptr, 1);  // no dispatcher: passed over
        plain->playerCell = OwnPlayer;
        OwnPlayer->unitBefore.axes[0] = 5;
        OwnPlayer->unitNow.axes[5] = -9;
        OwnPlayer->mapNow.axes[0] = 33;
    }
    void TearDown() override {
        for (ConstructPool* p : pools) DeleteConstructPool(p);
        for (construct* c : made) FreeConstruct(c);
        while (PlayerCount > 0) DeletePlayer(PlayerTable[0]);
        OwnPlayer = nullptr;
        memset(KeyStates, 0, sizeof KeyStates);
    }
    // Adds a construct with the given dispatcher to a pool and remembers it, so TearDown can free
    // it after the pools are deleted.
    construct* Make(ItfcProc itfc, int pool) {
        construct* c = CreateConstruct(1, 0);
        c->itfc = itfc;
        AppendToConstructPool(pools[pool], c);
        made.push_back(c);
        return c;
    }
    ConstructPool* pools[4];
    std::vector<construct*> made;
    PlayerCell* other;
    construct *sat, *stat, *oldUnit, *otherUnit, *newUnit, *plain;
};

// Without Shift (key 276) the satellite camera gets ATTACH, with it ADDTARGET; the static camera
// gets ATTACH either way. The old unit is given back to the local player before each case because
// the previous case released it.
TEST_F(CameraHandOver, CamerasFollowTheNewUnitWhichTakesTheLocalInput) {
    struct Case {
        bool shift;
        ItfcMethod satMethod;
    } cases[] = {{false, ItfcMethod::ATTACH}, {true, ItfcMethod::ADDTARGET}};
    for (const Case& c : cases) {
        g_calls.clear();
        KeyStates[276] = c.shift ? 1 : 0;
        oldUnit->playerCell = OwnPlayer;
        SwitchCameraObjects(newUnit);
        // Exactly two calls, so none of the units receive anything but GETNAME.
        ASSERT_EQ(g_calls.size(), 2u);
        EXPECT_EQ(g_calls[0].con, sat);
        EXPECT_EQ(g_calls[0].method, c.satMethod);
        EXPECT_EQ(g_calls[0].arg, reinterpret_cast<uintptr_t>(newUnit));
        EXPECT_EQ(g_calls[1].con, stat);
        EXPECT_EQ(g_calls[1].method, ItfcMethod::ATTACH);
        EXPECT_EQ(g_calls[1].arg, reinterpret_cast<uintptr_t>(newUnit));
        EXPECT_EQ(newUnit->playerCell, OwnPlayer);
        EXPECT_EQ(oldUnit->playerCell, nullptr);
        EXPECT_EQ(otherUnit->playerCell, other);  // another player's unit keeps its driver
        EXPECT_EQ(plain->playerCell, OwnPlayer);  // without a dispatcher it is not looked at
    }
    // The new receiver starts from still axes and the plain turn rate; the map pair is not touched.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(OwnPlayer->unitBefore.axes[i], 0);
        EXPECT_EQ(OwnPlayer->unitNow.axes[i], 0);
        EXPECT_EQ(AxisBindings[i].scale, 256);
    }
    EXPECT_EQ(OwnPlayer->mapNow.axes[0], 33);
}

TEST_F(CameraHandOver, WithoutAUnitTheLocalInputIsOnlyReleased) {
    // With no unit there is nothing for the cameras to follow; the local player's old unit is
    // still released, but the records and scales are left as they were.
    SwitchCameraObjects(nullptr);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(oldUnit->playerCell, nullptr);
    EXPECT_EQ(otherUnit->playerCell, other);
    EXPECT_EQ(OwnPlayer->unitNow.axes[5], -9);  // no new receiver: the records stay
    EXPECT_EQ(AxisBindings[0].scale, 512);
}

}  // namespace
