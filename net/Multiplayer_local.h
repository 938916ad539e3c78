// What the round rules' files share: the vehicle and equipment tables with their prices, the purchase
// page and the click latch of the overlay menus, and the helpers over a player's action unit.
#pragma once

#include <cstdint>

struct AUDef;
struct AUUnitList;
struct Clan;
struct construct;
struct PlayerCell;

// One vehicle a side can buy: the name the menu shows, the unit type, its price as the menu writes it.
struct VehicleOffer {
    const char* display;
    const char* type;
    const char* price;
};
constexpr int kVehicleOffers = 10;
// Per clan (0 E.M.A., 1 G.A.) the ten vehicles in the order the purchase menu lists them.
extern const VehicleOffer kVehicleTable[2][kVehicleOffers];

struct EquipmentOffer {
    const char* display;
    const char* price;
};
constexpr int kEquipmentOffers = 4;
extern const EquipmentOffer kEquipmentTable[kEquipmentOffers];

// The price of an offer (its text read as a decimal number).
int32_t OfferPrice(const char* price);

// The purchase menu's page: 0 vehicles, 1 equipment, 2 done for the round.
extern int32_t BuyPage;
// Whether the left button was up at the end of the previous frame (the side and purchase menus act once
// per press); -1 until the first of them is drawn.
extern int32_t MenuClickLatch;

// The funds a raise gives: 500 more, at most kFundsCap.
constexpr int32_t kFundsRaise = 500;

// The action unit "multi<n>" of the map, or null.
AUDef* MultiplayerAU(int n);
// The level clan an abstract clan maps to, or null.
Clan* MappedClanOf(int32_t abstractClan);
// The unit list of the action unit for that level clan, or null.
AUUnitList* ClanListOf(AUDef* au, const Clan* clan);
// The first unit of the cell's action unit, or null.
construct* FirstUnitOf(const PlayerCell* cell);
// The mouse pointer's position; the left button.
void PointerAt(int32_t* x, int32_t* y);
bool LeftButtonDown();
