// Every test of the AI leaves the game as it found it: the globals that point into a level (the player's
// unit, the units and action units the clans' status pass found, the terrain, the clans, the AI) and the
// level's settings are back at rest when the test ends. A test that leaves one set fails, naming it, and
// the global is put back, so that the tests after it in the same process neither read a freed construct
// nor run under another test's settings.
#include <gtest/gtest.h>

#include <string>

#include "ai/AIStubs.h"
#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "hud/TFView.h"
#include "world/Level.h"
#include "world/Terrain.h"

namespace {

class GameStateCheck : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::string left;
        auto check = [&left](bool atRest, const char* name, auto reset) {
            if (atRest) return;
            left += left.empty() ? name : std::string(", ") + name;
            reset();
        };
        check(PlayerUnit == nullptr, "PlayerUnit", [] { PlayerUnit = nullptr; });
        check(ReloadUnit == nullptr, "ReloadUnit", [] { ReloadUnit = nullptr; });
        check(NearestRadioactive == nullptr, "NearestRadioactive", [] { NearestRadioactive = nullptr; });
        check(ActionTargetAU == nullptr, "ActionTargetAU", [] { ActionTargetAU = nullptr; });
        check(PlayerClan == nullptr, "PlayerClan", [] { PlayerClan = nullptr; });
        check(CurrentMatrix == nullptr, "CurrentMatrix", [] { CurrentMatrix = nullptr; });
        check(HiLogic == nullptr, "HiLogic", [] { aistubs_Shutdown(); });
        check(ClanCount == 0, "the clans", [] {
            while (ClanCount > 0) DeleteClan(ClanTable[0]);
        });
        check(AUDefCount == 0, "the action units", [] {
            while (AUDefCount > 0) DeleteAUDef(AUDefTable[0]);
        });
        check(LevelShowDayEvents == 0, "ShowDayEvents", [] { LevelShowDayEvents = 0; });
        check(WinCountdown == 0 && LoseCountdown == 0 && MissionWon == 0 && MissionLost == 0,
              "the mission's end countdowns", [] { WinCountdown = LoseCountdown = MissionWon = MissionLost = 0; });
        if (!left.empty()) ADD_FAILURE() << "the test left game state behind: " << left;
    }
};

// Registered before the tests run (the listeners' end events run before the result printer's).
const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new GameStateCheck);
    return true;
}();

}  // namespace
