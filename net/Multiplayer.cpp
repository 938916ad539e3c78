// The round rules of a networked game: the round step the frame loop runs, the phases (waiting for both
// sides, buying at the start positions, fighting, a side's win), the start positions, the funds and the
// prices, and the frags and deaths shown while a player watches.
//
// The host decides each phase and tells the others through GameStatus; the work that needs the world
// (placing, a new vehicle, the fight) runs here on the game thread, asked for by the receivers through
// MPDeferredFlags. A round is won when one side has no vehicle left; every machine sees that alone.
#include "net/Multiplayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "core/Files.h"
#include "core/FixMath.h"
#include "core/Keys.h"
#include "hud/MousePtr.h"
#include "hud/TFView.h"
#include "net/Messages.h"
#include "net/Multiplayer_local.h"
#include "net/Session.h"
#include "objects/Itfc.h"
#include "platform/ScreenVertex.h"
#include "render/ScreenText.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/QZEvent.h"
#include "world/WorldTick.h"

uint32_t RoundStatus = 0;
double PhaseStartTime = 0;
int32_t StatusCountdown = 0;
int32_t MultiplayerPhase = 3;
uint32_t MPDeferredFlags = 0;
int32_t MPEndCounter[2] = {0, 0};
float winmsgtime = 0;  // buytime and roundtime are the multiplayer settings (net/Session.cpp)
int32_t NetworkGameEnded = 0;
int32_t BuyPage = 0;
int32_t MenuClickLatch = -1;

const VehicleOffer kVehicleTable[2][kVehicleOffers] = {
    {{"Ranger", "EMAJeep", "500"},
     {"Manticore", "EMAManticor", "800"},
     {"Rascal", "EMATank", "1100"},
     {"Linebacker", "Linebacker", "2000"},
     {"Firestarter", "EMALauncher", "1200"},
     {"Blockbuster", "EMAHaubitze", "1600"},
     {"Heli", "EMAHeli", "2000"},
     {"Harrier", "EMAHarrier", "2500"},
     {"Amazon", "EMAHover", "2000"},
     {"Blizzard", "EMASnowMob", "2000"}},
    {{"Sting", "GAJeep", "500"},
     {"Medium Tank", "GAMedTank", "800"},
     {"Bloodhound", "GAMech", "1300"},
     {"Grand Dragon", "GAGrand", "2000"},
     {"Wolftrap", "GALauncher", "1200"},
     {"Boltthrower", "GAHaubitze", "1600"},
     {"Piranha", "GAAirBike", "2000"},
     {"Ghost", "GALgCopter", "2800"},
     {"Whistler", "GAAmph", "2000"},
     {"Sunfire", "GADTank", "2000"}},
};

const EquipmentOffer kEquipmentTable[kEquipmentOffers] = {
    {"Shield", "500"}, {"Structure", "500"}, {"Ammo 1", "200"}, {"Ammo 2", "400"}};

int32_t OfferPrice(const char* price) { return static_cast<int32_t>(strtol(price, nullptr, 10)); }

AUDef* MultiplayerAU(int n) {
    char name[32];
    snprintf(name, sizeof name, "multi%d", n);
    return NamedAUDef(name);
}

Clan* MappedClanOf(int32_t abstractClan) {
    return abstractClan >= 0 && abstractClan < 3 ? AbstractClanMap[abstractClan] : nullptr;
}

AUUnitList* ClanListOf(AUDef* au, const Clan* clan) {
    const int index = clan ? ClanIndex(clan) : -1;
    return au && index >= 0 && index < 3 ? &au->lists[index] : nullptr;
}

construct* FirstUnitOf(const PlayerCell* cell) {
    const AUDef* au = cell ? cell->actionUnit : nullptr;
    return au && au->pool && au->pool->count > 0 ? au->pool->constructs[0] : nullptr;
}

void PointerAt(int32_t* x, int32_t* y) {
    int32_t z = 0;
    GetMousePtr(x, y, &z);
}

bool LeftButtonDown() { return KeyStateByte(256) != 0; }

namespace {

constexpr uint32_t kWaiting = 0x1, kBuying = 0x2, kFighting = 0x4, kEmaWins = 0x8, kGaWins = 0x10;
constexpr uint32_t kRoundOver = kEmaWins | kGaWins;

double ElapsedSeconds() { return (TimerNow() - PhaseStartTime) * 0.01; }

// The player takes the first unit of his action unit again (the cameras, the cockpit, his input).
void ReenterOwnUnit() {
    construct* unit = FirstUnitOf(OwnPlayer);
    if (!PlayerTFView || !unit) return;
    EnterUnitView(PlayerTFView, unit, 1);
    if (PlayerUnit) MakeBuzy(PlayerUnit, 0);
}

void CenteredText(int32_t font, const char* text) {
    const int32_t was = GetTextFont();
    SetTextFont(font);
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    SetTextColor(kWhite);
    DrawTextf3(ScreenWidth / 2, ScreenHeight / 2, "%s", text);
    SetTextFont(was);
}

}  // namespace

void MultiplayerRoundStep() {
    const double elapsed = ElapsedSeconds();
    // 1. The phase: its clock, and what the host decides when the clock has run out.
    if (RoundStatus & kWaiting) {
        if (OwnPlayer && (OwnPlayer->flags & 0x4)) CenteredText(20, "LOOKING UP FOR TEAMS");
        if (IsHost) StartRound();
    } else if (RoundStatus & kBuying) {
        const double remaining = buytime - elapsed;
        StatusCountdown = static_cast<int32_t>(remaining);
        MultiplayerPhase = 0;
        if (IsHost && remaining < 0) {
            BeginFightPhase();
            SendGameStatus(RoundStatus);
        }
    } else if (RoundStatus & kFighting) {
        // The fight ends only when a side is wiped out; past its time the host repeats the status.
        const double remaining = roundtime * 60.0 - elapsed;
        StatusCountdown = static_cast<int32_t>(remaining);
        MultiplayerPhase = 3;
        if (IsHost && remaining < 0) SendGameStatus(RoundStatus);
    } else if (RoundStatus & kRoundOver) {
        const double remaining = winmsgtime - elapsed;
        StatusCountdown = static_cast<int32_t>(remaining);
        CenteredText(20, (RoundStatus & kEmaWins) ? "EMA TEAM WINS" : "GA TEAM WINS");
        if (IsHost && remaining < 0) {
            ChooseStartPositions();
            SendStartPositions();
            PlaceAtStartPositions();
            SendGameStatus(RoundStatus);
            FundRaiseAll();
            RoundStatus &= ~kRoundOver;
        }
    }
    // 2. What the messages asked for.
    ProcessMPFlags();
    // 3. The fight: who is still alive, whether a side has lost, the player's input or his watching.
    if (RoundStatus & kFighting) {
        UpdatePlayersAlive();
        if (!(RoundStatus & kRoundOver)) CheckRoundEnd();
        if (!PlayerUnit) {
            if (OwnPlayer && !(OwnPlayer->flags & 0x80)) SetMovieCamera();
            DrawFragsDeaths();
        } else if (OwnPlayer && !(OwnPlayer->flags & 0x80)) {
            SendSingleInput();
        }
        if (IsHost) SendUpdatedata();
    }
    // 4. The menus over the view.
    if (!OwnPlayer) return;
    if (!(OwnPlayer->flags & 0x2))
        DrawWelcomeScreen();
    else if (!(OwnPlayer->flags & 0x4))
        DrawChooseSideMenu();
    else if (RoundStatus & kBuying)
        DrawBuyMenu();
}

void ProcessMPFlags() {
    // Without a side the deferred actions wait: a player is placed and fights only once he has one.
    if (!OwnPlayer || !(OwnPlayer->flags & 0x4)) return;
    if (MPDeferredFlags & kDeferBeginFight) {
        BeginFightPhase();
        MPDeferredFlags &= ~kDeferBeginFight;
    }
    if (MPDeferredFlags & kDeferPlaceAtStart) {
        PlaceAtStartPositions();
        MPDeferredFlags &= ~kDeferPlaceAtStart;
    }
    if (MPDeferredFlags & kDeferChangeUnit) {
        ChangeUnit();
        MPDeferredFlags &= ~kDeferChangeUnit;
    }
}

void StartRound() {
    if (CountClanPlayers(0) <= 0 || CountClanPlayers(1) <= 0) return;
    MPLog("START ROUND");
    ChooseStartPositions();
    SendStartPositions();
    PlaceAtStartPositions();
    RoundStatus &= ~kWaiting;
    SendGameStatus(RoundStatus);
    FundRaiseAll();
}

void FundRaiseAll() {
    for (int i = 0; i < PlayerCount; ++i) {
        PlayerCell* cell = PlayerTable[i];
        const int64_t raised = static_cast<int64_t>(cell->funds) + kFundsRaise;
        cell->funds = static_cast<int32_t>(std::min<int64_t>(raised, kFundsCap));
        // The host's own funds are its cell's; the others hear theirs.
        if (cell != OwnPlayer) SendFundRaise(cell->networkId, cell->funds);
    }
}

void ChooseStartPositions() {
    // The slots come from the game's 15-bit generator, seeded with the time the positions are chosen.
    SeedRand15(static_cast<uint32_t>(static_cast<int64_t>(TimerNow())));
    int slots[kMaxPlayers] = {};
    for (int i = 0; i < PlayerCount && i < kMaxPlayers; ++i) {
        int slot;
        bool taken;
        do {
            slot = (Rand15() & 15) + 1;
            taken = std::find(slots, slots + i, slot) != slots + i;
        } while (taken);
        slots[i] = slot;
        PlayerCell* cell = PlayerTable[i];
        // E.M.A. players start where the own side's list of the slot's action unit says, G.A. players where
        // the other side's does.
        AUUnitList* list = ClanListOf(MultiplayerAU(slot), MappedClanOf(cell->clan == 0 ? 2 : 0));
        if (list && list->count > 0) memcpy(cell->startPosition, list->places[0], sizeof cell->startPosition);
    }
}

void PlaceAtStartPositions() {
    if (PlayerTFView) LeaveUnitView(PlayerTFView);
    for (int i = 0; i < PlayerCount; ++i) {
        PlayerCell* cell = PlayerTable[i];
        if (!(cell->flags & 0x40)) cell->flags &= ~0x20u;
        AUDef* au = cell->actionUnit;
        AUUnitList* list = au ? ClanListOf(au, MappedClanOf(au->abstractClan)) : nullptr;
        if (!list || list->count < 1) continue;
        memcpy(list->places[0], cell->startPosition, sizeof cell->startPosition);
        // A vehicle that lived through the round is taken to its start position as well.
        if (au->placed && (cell->flags & 0x40)) {
            AUDef_itfc(au, ItfcMethod::UNPLACE);
            AUDef_itfc(au, ItfcMethod::PLACE);
        }
    }
    ReenterOwnUnit();
    ShowMousePtr();
    CenterMousePtr();
    if (OwnPlayer) OwnPlayer->flags = (OwnPlayer->flags & ~0x10u) | 0x8;
    BuyPage = 0;
    RoundStatus = (RoundStatus & ~(kFighting | kRoundOver)) | kBuying;
    PlayerRestrictions = 0;
    PhaseStartTime = TimerNow();
}

void BeginFightPhase() {
    HideMousePtr();
    for (int i = 0; i < PlayerCount; ++i)
        if (PlayerTable[i]->flags & 0x40) PlayerTable[i]->flags |= 0x20;
    if (PlayerTFView) LeaveUnitView(PlayerTFView);
    ReenterOwnUnit();
    if (OwnPlayer) OwnPlayer->flags = (OwnPlayer->flags & ~0x8u) | 0x10;
    RoundStatus = (RoundStatus & ~kBuying) | kFighting;
    PlayerRestrictions |= 0x1;
    if (OwnPlayer && (OwnPlayer->flags & 0x20)) PlayerRestrictions |= 0x200;
    PhaseStartTime = TimerNow();
}

void UpdatePlayersAlive() {
    for (int i = 0; i < PlayerCount; ++i) {
        PlayerCell* cell = PlayerTable[i];
        construct* unit = FirstUnitOf(cell);
        if (!unit) continue;
        const auto* state = reinterpret_cast<const StateRecord*>(CallItfc(unit, ItfcMethod::GETSTATE));
        if (state && state->structure < 1) cell->flags &= ~0x40u;
    }
}

void CheckRoundEnd() {
    bool present[2] = {false, false}, alive[2] = {false, false};
    for (int i = 0; i < PlayerCount; ++i) {
        const PlayerCell* cell = PlayerTable[i];
        if (!(cell->flags & 0x20) || (cell->clan != 0 && cell->clan != 1)) continue;
        present[cell->clan] = true;
        if (cell->flags & 0x40) alive[cell->clan] = true;
    }
    const bool emaOut = present[0] && !alive[0], gaOut = present[1] && !alive[1];
    if (!emaOut && !gaOut) return;
    // Both out in the same frame: the G.A. win.
    RoundStatus = (RoundStatus & ~kFighting) | (emaOut ? kGaWins : kEmaWins);
    MPLog("ROUND OVER %s", emaOut ? "GA" : "EMA");
    PlayerRestrictions = 0;
    PhaseStartTime = TimerNow();
}

int32_t CheckFunds(PlayerCell* cell, const char* unitType) {
    if (!cell || !unitType) return 0;
    const VehicleOffer* column = kVehicleTable[cell->clan == 1 ? 1 : 0];
    for (int i = 0; i < kVehicleOffers; ++i) {
        if (strcmp(column[i].type, unitType) != 0) continue;
        const int32_t price = OfferPrice(column[i].price);
        if (cell->funds < price) return 0;
        cell->funds -= price;
        return 1;
    }
    // Any peer can name any text: a vehicle its side does not sell is refused, not fatal.
    MPLog("CheckFunds: unknown unit %s for %s", unitType, cell->name);
    return 0;
}

int32_t CountClanPlayers(int32_t clan) {
    int32_t n = 0;
    for (int i = 0; i < PlayerCount; ++i)
        if ((PlayerTable[i]->flags & 0x4) && PlayerTable[i]->clan == clan) ++n;
    return n;
}

void DrawFragsDeaths() {
    const int32_t w = ScreenWidth / 10, H = ScreenHeight;
    static const uint8_t kOwn[4] = {0x00, 0x00, 0xFF, 0x40}, kOther[4] = {0xFF, 0xFF, 0xFF, 0x40};
    for (int k = 0; k < PlayerCount; ++k) {
        const PlayerCell* cell = PlayerTable[k];
        const int32_t x = (2 + k) * w;
        SetTextColor(cell == OwnPlayer ? kOwn : kOther);
        DrawTextf(x, static_cast<int32_t>(H * 0.55f), "%s", cell->name);
        DrawTextf(x, static_cast<int32_t>(H * 0.50f), "Frags: %d", cell->frags);
        DrawTextf(x, static_cast<int32_t>(H * 0.45f), "Deaths: %d", cell->deaths);
    }
}
