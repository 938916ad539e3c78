// The multiplayer settings file (written, read and written again; its defaults and the words it skips),
// the multiplayer log and its bound, and the session record's 244 bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "host/Clock.h"
#include "host/Fs.h"
#include "net/Multiplayer.h"
#include "net/Session.h"
#include "support/Fatal.h"
#include "support/TempDir.h"
#include "tools/datakit/Bytes.h"
#include "tools/datakit/MultiplayerFile.h"
#include "world/Player.h"

namespace {

// Every setting, to put into the game's globals or take from them.
struct Settings {
    std::string playername, gamename, provider, connection, ipaddress;
    int lvlcycle, lvlrandom, maxplayers;
    float leveltime, roundtime, buytime, freezetime, winmsgtime;
    int friendlyfire, chasecamonly, forcebalance;

    // Builds a Settings by aggregate initialization from the game's globals. Fields of the same
    // type can be swapped without a compile error, so this list must keep the exact order of the
    // field declarations above.
    static Settings Current() {
        return {Playername,  Gamename,    Provider,     Connection,     IPAddress,      ::lvlcycle,
                ::lvlrandom, ::maxplayers, ::leveltime, ::roundtime,    ::buytime,      ::freezetime,
                ::winmsgtime, ::friendlyfire, ::chasecamonly, ::forcebalance};
    }
    // snprintf with sizeof of each global buffer cuts a longer text to the buffer size minus one
    // and always ends it with a terminator. Numbers are assigned as they are, with no range
    // checks.
    void Apply() const {
        snprintf(Playername, sizeof Playername, "%s", playername.c_str());
        snprintf(Gamename, sizeof Gamename, "%s", gamename.c_str());
        snprintf(Provider, sizeof Provider, "%s", provider.c_str());
        snprintf(Connection, sizeof Connection, "%s", connection.c_str());
        snprintf(IPAddress, sizeof IPAddress, "%s", ipaddress.c_str());
        ::lvlcycle = lvlcycle;
        ::lvlrandom = lvlrandom;
        ::maxplayers = maxplayers;
        ::leveltime = leveltime;
        ::roundtime = roundtime;
        ::buytime = buytime;
        ::freezetime = freezetime;
        ::winmsgtime = winmsgtime;
        ::friendlyfire = friendlyfire;
        ::chasecamonly = chasecamonly;
        ::forcebalance = forcebalance;
    }
    // Copies the same values into datakit's settings, so the expected file text comes from
    // datakit's own writer and not from the game code under test.
    datakit::MultiplayerSettings Kit() const {
        datakit::MultiplayerSettings k;
        k.playername = playername, k.gamename = gamename, k.provider = provider, k.connection = connection;
        k.ipaddress = ipaddress, k.lvlcycle = lvlcycle, k.lvlrandom = lvlrandom, k.maxplayers = maxplayers;
        k.leveltime = leveltime, k.roundtime = roundtime, k.buytime = buytime, k.freezetime = freezetime;
        k.winmsgtime = winmsgtime, k.friendlyfire = friendlyfire, k.chasecamonly = chasecamonly;
        k.forcebalance = forcebalance;
        return k;
    }
    // The defaulted equality compares floats exactly, so every value read back from the file must
    // equal its written value bit for bit.
    bool operator==(const Settings&) const = default;
};

// Found by gtest through argument-dependent lookup in this namespace, and used by failure messages
// and by the PrintToString in SCOPED_TRACE.
void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{" << s.playername << "|" << s.gamename << "|" << s.provider << "|" << s.connection << "|"
        << s.ipaddress << "|" << s.lvlcycle << " " << s.lvlrandom << " " << s.maxplayers << " " << s.leveltime
        << " " << s.roundtime << " " << s.buytime << " " << s.freezetime << " " << s.winmsgtime << " "
        << s.friendlyfire << " " << s.chasecamonly << " " << s.forcebalance << "}";
}

// The baseline that the reading tests apply first. Its values differ from those in the case files,
// so each expected Settings shows exactly which keys were read.
const Settings kSample = {"Rex", "Skirmish", "UDP", "LAN", "10.1.2.3", 1, 0, 12,
                          25.0f, 2.5f, 30.0f, 3.5f, 7.0f, 1, 0, 1};

class SessionSettingsTest : public ::testing::Test {
protected:
    // Members are built in declaration order (fatal_, dir_, was_, previous_), so dir_ exists
    // before the body changes into it. The directory cache is flushed because the working
    // directory has just changed.
    SessionSettingsTest() : was_(Settings::Current()), previous_(std::filesystem::current_path()) {
        host::SetWorkingDirectory(dir_.path().c_str());
        host::FlushDirectoryCache();
    }
    // Puts back the saved globals and the working directory, and returns to the real clock in case
    // a test used the virtual one. Members such as dir_ are destroyed after this body runs, so the
    // temporary directory is removed only once the process has left it.
    ~SessionSettingsTest() override {
        was_.Apply();
        host::SetWorkingDirectory(previous_.c_str());
        host::FlushDirectoryCache();
        host::UseRealClock();
    }
    // Flushes the directory cache after each write so the next read sees the new file rather than
    // a cached listing.
    void Write(const std::string& name, const std::string& text) {
        dir_.Write(name, text);
        host::FlushDirectoryCache();
    }
    std::string File() const { return dir_.Read("Multiplayer"); }

    kvtest::FatalCatcher fatal_;
    kvtest::TempDir dir_;
    Settings was_;
    std::filesystem::path previous_;
};

// Three settings are round-tripped: the sample, a set of all-empty names with zeros, and one with
// negative and odd values. Each must give identical bytes from the first write, from datakit, and
// from a second write made after reading the file back.
TEST_F(SessionSettingsTest, WrittenReadAndWrittenAgainGivesTheSameBytes) {
    for (const Settings& s : {kSample, Settings{"", "", "", "", "", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
                              Settings{"A", "B", "C", "D", "E", -3, 7, 16, 0.5f, 99.5f, 0.0f, 1.5f, 2.5f, 5, -1, 0}}) {
        SCOPED_TRACE(testing::PrintToString(s));
        s.Apply();
        ASSERT_EQ(WriteMultiplayerFile(), 1);
        const std::string first = File();
        // The layout is the file's, byte for byte (as datakit writes it on its own).
        EXPECT_EQ(first, datakit::MultiplayerFileText(s.Kit()));
        // Filling every setting with junk before the read means each value compared afterwards
        // must have come from the file.
        Settings{"x", "y", "z", "w", "v", 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}.Apply();
        ReadMultiplayerFile("multiplayer");  // the front end's spelling of the name
        EXPECT_EQ(Settings::Current(), s);
        ASSERT_EQ(WriteMultiplayerFile(), 1);
        EXPECT_EQ(File(), first);
    }
}

// With no file present, the read keeps the settings in force and writes them out as a new file.
TEST_F(SessionSettingsTest, AMissingFileIsWrittenWithTheSettingsInForce) {
    kSample.Apply();
    ASSERT_FALSE(std::filesystem::exists(dir_ / "Multiplayer"));
    ReadMultiplayerFile("multiplayer");
    EXPECT_EQ(Settings::Current(), kSample);
    EXPECT_EQ(File(), datakit::MultiplayerFileText(kSample.Kit()));
}

TEST_F(SessionSettingsTest, FilesReadAsWritten) {
    struct Case {
        const char* what;
        std::string text;
        Settings expected;  // read over kSample
    } cases[] = {
        {"keys in another order, unknown words between them",
         "forcebalance 0 lives 3 Gamename Duel\n/* a comment */ extra maxplayers 4 roundtime 2.5 colour red\n",
         {"Rex", "Duel", "UDP", "LAN", "10.1.2.3", 1, 0, 4, 25.0f, 2.5f, 30.0f, 3.5f, 7.0f, 1, 0, 0}},
        {"a game name with a blank reads its first word",
         "Gamename            Big Battle\nlvlcycle 0\n",
         {"Rex", "Big", "UDP", "LAN", "10.1.2.3", 0, 0, 12, 25.0f, 2.5f, 30.0f, 3.5f, 7.0f, 1, 0, 1}},
        {"keys are told apart by case; a missing key leaves its setting",
         "PLAYERNAME Max playername Max buytime 12\n",
         {"Rex", "Skirmish", "UDP", "LAN", "10.1.2.3", 1, 0, 12, 25.0f, 2.5f, 12.0f, 3.5f, 7.0f, 1, 0, 1}},
        {"a value that is no number reads as 0, a number as far as it goes; a game has 2 to 16 players",
         "maxplayers many leveltime 12.5abc friendlyfire 3x\n",
         {"Rex", "Skirmish", "UDP", "LAN", "10.1.2.3", 1, 0, 2, 12.5f, 2.5f, 30.0f, 3.5f, 7.0f, 3, 0, 1}},
        {"texts are cut to their fields",
         "Playername " + std::string(40, 'p') + " Provider " + std::string(20, 'q') + " Gamename " +
             std::string(70, 'g') + "\n",
         {std::string(31, 'p'), std::string(63, 'g'), std::string(15, 'q'), "LAN", "10.1.2.3", 1, 0, 12, 25.0f,
          2.5f, 30.0f, 3.5f, 7.0f, 1, 0, 1}},
        {"an empty text is written as a pair of quotes",
         "Playername \"\"\nGamename \"\"\nProvider \"Wide Net\"\n",
         {"", "", "Wide Net", "LAN", "10.1.2.3", 1, 0, 12, 25.0f, 2.5f, 30.0f, 3.5f, 7.0f, 1, 0, 1}},
        {"times that are no finite number read as 0, huge ones are cut",
         "roundtime 1e999 buytime -1e30 winmsgtime nan leveltime 1e7 maxplayers 99999999999\n",
         {"Rex", "Skirmish", "UDP", "LAN", "10.1.2.3", 1, 0, 16, 1e6f, 0.0f, -1e6f, 3.5f, 0.0f, 1, 0, 1}},
    };
    // Each case starts again from kSample. For example, "maxplayers many" reads as 0 and is raised
    // to 2, "12.5abc" gives 12.5, and "3x" gives 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kSample.Apply();
        Write("Multiplayer", c.text);
        ReadMultiplayerFile("multiplayer");
        EXPECT_EQ(Settings::Current(), c.expected);
    }
}

// Names with the characters the reader gives a meaning to: written so that they cannot swallow the rest
// of the file (a quote would open a string to the end of the file and end the program).
TEST_F(SessionSettingsTest, NamesThatWouldBreakTheFileAreWrittenSafely) {
    Settings s = kSample;
    s.playername = "a\"b";
    s.gamename = "back\\";
    s.provider = "x/*y";
    s.Apply();
    ASSERT_EQ(WriteMultiplayerFile(), 1);
    // The all-zero settings, maxplayers included, ensure that each name checked afterwards was
    // read from the file.
    Settings{"", "", "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}.Apply();
    // Read with a capital M here, while the other tests use the lower-case name, so both spellings
    // find the file.
    ReadMultiplayerFile("Multiplayer");
    Settings expected = kSample;
    expected.playername = "a_b";
    expected.gamename = "back_";
    expected.provider = "x/_y";
    EXPECT_EQ(Settings::Current(), expected);
}

// If no own player exists, one is created for the test and deleted at the end, leaving OwnPlayer
// as it was found. A single Playername line must update both the cell's name and the global.
TEST_F(SessionSettingsTest, TheOwnCellTakesThePlayerName) {
    PlayerCell* own = OwnPlayer;
    PlayerCell* cell = own ? nullptr : CreatePlayer("");
    if (!own) OwnPlayer = cell;
    Write("Multiplayer", "Playername Wolf\n");
    ReadMultiplayerFile("multiplayer");
    EXPECT_STREQ(OwnPlayer->name, "Wolf");
    EXPECT_STREQ(Playername, "Wolf");
    if (cell) {
        OwnPlayer = nullptr;
        DeletePlayer(cell);
    }
}

// Times are printed with two decimals. The 300-character message is cut to 255 characters before
// its newline.
TEST_F(SessionSettingsTest, TheLogTakesTimeStampedLinesUpToItsBound) {
    host::UseVirtualClock(250.0);
    host::AdvanceVirtualClock();  // 2.5 seconds
    MPLog("CREATEPLAYER %s", "BEGIN");
    MPLog("%s", std::string(300, 'w').c_str());
    EXPECT_EQ(dir_.Read("MPLog.txt"), "2.50 CREATEPLAYER BEGIN\n2.50 " + std::string(255, 'w') + "\n");

    // A log near its bound: a line that fits is written, the next that does not is dropped, and so is
    // every later one, however short.
    const std::string line = "2.50 WANTASSIGN Rex(1)\n";
    // The filler leaves room for exactly one line plus three bytes. The first line fits and ends
    // the file at kMPLogLimit - 3. Neither the repeated line nor the seven-byte "2.50 X\n" fits
    // into the three bytes left, so the size stays the same.
    Write("MPLog.txt", std::string(kMPLogLimit - line.size() - 3, 'x'));
    MPLog("WANTASSIGN Rex(1)");
    MPLog("WANTASSIGN Rex(1)");
    MPLog("X");
    const std::string log = dir_.Read("MPLog.txt");
    EXPECT_EQ(static_cast<long>(log.size()), kMPLogLimit - 3);
    EXPECT_EQ(log.substr(log.size() - line.size()), line);
}

// The layout is three 64-byte texts (game name at 0, password at 64, mission at 128), then
// little-endian words from 192. Each word takes 4 bytes: 192 maxplayers, 196 status, 200 flags,
// floats from 204 to 220, and integers from 224 to 240. The last word ends at 244.
TEST(SessionRecord, FieldsLieAtTheirOffsets) {
    SessionRecord r{};
    snprintf(r.gameName, sizeof r.gameName, "Duel");
    snprintf(r.password, sizeof r.password, "pw");
    memset(r.missionName, 'm', 64);  // no terminator: the field keeps 63 characters
    r.maxplayers = 16;
    r.gameStatus = 0x4;
    r.mpFlags = 0x8;
    r.leveltime = 20.0f;
    r.roundtime = 2.5f;
    r.buytime = 30.0f;
    r.freezetime = 1.5f;
    r.winmsgtime = 7.0f;
    r.friendlyfire = 1;
    r.chasecamonly = -1;
    r.forcebalance = 1;
    r.lvlcycle = 0;
    r.lvlrandom = 1;
    // The extra 0xEE byte after the record shows whether the encoder writes past
    // kSessionRecordSize.
    uint8_t bytes[kSessionRecordSize + 1];
    bytes[kSessionRecordSize] = 0xEE;
    EncodeSessionRecord(r, bytes);
    EXPECT_EQ(bytes[kSessionRecordSize], 0xEE);
    // Puts four bytes together in little-endian order. For example, chasecamonly -1 reads back as
    // 0xFFFFFFFF at offset 228.
    auto u32 = [&](int at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
    auto f32 = [&](int at) {
        uint32_t b = u32(at);
        float f;
        memcpy(&f, &b, 4);
        return f;
    };
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "Duel");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 64), "pw");
    // The 64 unterminated 'm' bytes are encoded as 63 characters with a zero in the field's last
    // byte, at 191.
    EXPECT_EQ(bytes[128 + 62], 'm');
    EXPECT_EQ(bytes[128 + 63], 0);
    const struct {
        int offset;
        uint32_t value;
    } words[] = {{192, 16}, {196, 4}, {200, 8}, {224, 1}, {228, 0xFFFFFFFFu}, {232, 1}, {236, 0}, {240, 1}};
    for (const auto& w : words) EXPECT_EQ(u32(w.offset), w.value) << w.offset;
    const struct {
        int offset;
        float value;
    } floats[] = {{204, 20.0f}, {208, 2.5f}, {212, 30.0f}, {216, 1.5f}, {220, 7.0f}};
    for (const auto& f : floats) EXPECT_EQ(f32(f.offset), f.value) << f.offset;

    SessionRecord back{};
    ASSERT_TRUE(DecodeSessionRecord(bytes, kSessionRecordSize, &back));
    EXPECT_EQ(std::string(back.missionName), std::string(63, 'm'));
    EXPECT_STREQ(back.gameName, "Duel");
    EXPECT_EQ(back.chasecamonly, -1);
    EXPECT_EQ(back.roundtime, 2.5f);
    EXPECT_EQ(back.lvlrandom, 1);
    // The decoder accepts only a buffer of exactly kSessionRecordSize bytes; one byte shorter or
    // longer is refused.
    EXPECT_FALSE(DecodeSessionRecord(bytes, kSessionRecordSize - 1, &back));
    EXPECT_FALSE(DecodeSessionRecord(bytes, kSessionRecordSize + 1, &back));
}

TEST_F(SessionSettingsTest, TheSettingsFillTheSessionRecord) {
    kSample.Apply();
    snprintf(SessionPassword, sizeof SessionPassword, "secret");
    snprintf(MultiplayerLevel, sizeof MultiplayerLevel, "MultiCanyon");
    // The round status and the deferred flags are saved and restored straight after the fill, so a
    // failing expectation below cannot leave them changed for later tests.
    const uint32_t statusWas = RoundStatus, flagsWas = MPDeferredFlags;
    RoundStatus = 0x2;
    MPDeferredFlags = 0x4;
    SessionRecord r;
    FillSessionRecord(&r);
    RoundStatus = statusWas;
    MPDeferredFlags = flagsWas;
    EXPECT_STREQ(r.gameName, "Skirmish");
    EXPECT_STREQ(r.password, "secret");
    EXPECT_STREQ(r.missionName, "MultiCanyon");
    EXPECT_EQ(r.maxplayers, 12);
    EXPECT_EQ(r.gameStatus, 0x2u);
    EXPECT_EQ(r.mpFlags, 0x4u);
    EXPECT_EQ(r.roundtime, 2.5f);
    EXPECT_EQ(r.freezetime, 3.5f);
    EXPECT_EQ(r.winmsgtime, 7.0f);
    EXPECT_EQ(r.forcebalance, 1);
    // Clears the password and level set above, since both are globals that other tests read.
    SessionPassword[0] = MultiplayerLevel[0] = 0;
}

}  // namespace
