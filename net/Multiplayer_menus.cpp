// The three menus of a networked round, drawn over the view by the round step: the welcome screen until
// the player confirms it, the side menu until he has a side, and the purchase menu in every buy phase.
// Each draws itself, tests the mouse pointer against its boxes and acts on the left button in the same
// call. The side and purchase menus act once per press (the click latch); the welcome screen's OK and the
// purchase menu's "Equipment" act while the button is held.
//
// Positions are overlay pixels with y counted up from the bottom edge, as the pointer reports them.
#include <cstdio>
#include <cstring>

#include "hud/MousePtr.h"
#include "hud/ViewInstruments.h"
#include "net/Messages.h"
#include "net/Multiplayer.h"
#include "net/Multiplayer_local.h"
#include "net/Session.h"
#include "platform/ScreenVertex.h"
#include "render/Overlay2D.h"
#include "render/ScreenText.h"
#include "world/Level.h"
#include "world/Player.h"
#include "world/WorldTick.h"

namespace {

const uint8_t kPanel[4] = {200, 128, 0, 128};
const uint8_t kHighlight[4] = {200, 128, 0, 180};
constexpr int32_t kTitleFont = 20, kItemFont = 15, kListFont = 12;

struct Box {
    int32_t left, top, right, bottom;  // top above bottom
};

// Every menu call: the pointer is shown and the player may neither drive nor fire.
void MenuCall() {
    ShowMousePtr();
    PlayerRestrictions &= ~(0x1u | 0x200u);
}

void Panel() {
    FillRectAlpha2D(kPanel, 30, 20, ScreenWidth - 30, ScreenHeight - 20);
    DrawRect2D(kPanel, 30, 20, ScreenWidth - 30, ScreenHeight - 20);
}

void Text(int32_t font, int32_t x, int32_t y, bool centred, const char* text) {
    SetTextFont(font);
    SetTextColor(kPanel);
    if (centred)
        DrawTextf3(x, y, "%s", text);
    else
        DrawTextf(x, y, "%s", text);
}

// A button box: outlined, filled in the highlight colour when the pointer is over it.
void ButtonBox(const Box& b, bool over) {
    if (over) FillRectAlpha2D(kHighlight, b.left, b.top, b.right, b.bottom);
    DrawRect2D(kPanel, b.left, b.top, b.right, b.bottom);
}

// A new press: the button is down now and was up at the end of the previous frame.
bool Clicked() { return LeftButtonDown() && MenuClickLatch == 1; }
void FirstLatch() {
    if (MenuClickLatch < 0) MenuClickLatch = 1;
}
void RewriteLatch() { MenuClickLatch = LeftButtonDown() ? 0 : 1; }

// The buy list's item k: row k / 2, column k % 2.
Box ItemBox(int k) {
    const int32_t x0 = (k % 2) * ScreenWidth / 2, r = k / 2, H = ScreenHeight;
    return {x0 + 65, H - 40 * r - 140, x0 + 90, H - 40 * r - 175};
}

bool Inside(const Box& b, int32_t x, int32_t y) {
    return x >= b.left && x <= b.right && y >= b.bottom && y <= b.top;
}

// Draws the items up to the first the funds do not reach; the item under the pointer, or -1.
int ItemList(int count, const char* const* names, const char* const* prices, int32_t px, int32_t py) {
    int over = -1;
    for (int k = 0; k < count; ++k) {
        if (OfferPrice(prices[k]) > OwnPlayer->funds) break;
        const Box b = ItemBox(k);
        const bool here = Inside(b, px, py);
        if (here) over = k;
        ButtonBox(b, here);
        const int32_t x0 = (k % 2) * ScreenWidth / 2, y = ScreenHeight - 40 * (k / 2) - 150;
        char text[64];
        snprintf(text, sizeof text, "%d", k);
        Text(kItemFont, x0 + 80, y, true, text);
        Text(kItemFont, x0 + 100, y, false, names[k]);
        snprintf(text, sizeof text, " - Price: %s", prices[k]);
        Text(kItemFont, x0 + 200, y, false, text);
    }
    return over;
}

// The side's choice, made: on the host at once, elsewhere asked of the host.
void ChooseSide(int32_t clan, bool automatic, const bool offered[2]) {
    if (automatic) OwnPlayer->autoChoice = 1;
    if (!IsHost) {
        if (automatic)
            SendAutoAssign();
        else
            SendWantAssign(clan);
    } else {
        if (automatic) clan = offered[0] ? 0 : 1;
        SendClanAssignment(OwnPlayer->networkId, clan);
        OwnPlayer->flags |= 0x4;
        ChangeAbstractClan(clan);
    }
    ChooseStartPositions();
    PlayerRestrictions |= 0x1;
    HideMousePtr();
}

void BuyVehicle(const VehicleOffer& offer) {
    const int32_t price = OfferPrice(offer.price);
    snprintf(OwnPlayer->unitType, sizeof OwnPlayer->unitType, "%s", offer.type);
    OwnPlayer->flags &= ~0x80u;
    if (!IsHost) {
        SendWantChangeUnit(offer.type);
    } else {
        SendUnitChange(OwnPlayer->networkId, offer.type);
        OwnPlayer->flags = (OwnPlayer->flags & ~0x20u) | 0x200;
        ChangeUnit();
    }
    BuyPage = 1;
    OwnPlayer->funds -= price;
}

}  // namespace

void DrawWelcomeScreen() {
    if (!OwnPlayer) return;
    MenuCall();
    const int32_t was = GetTextFont();
    Panel();
    Text(kTitleFont, ScreenWidth / 2, ScreenHeight - 100, true, "WELCOME");
    int32_t x, y;
    PointerAt(&x, &y);
    const bool over = x > 50 && x < 121 && y > 125 && y < 161;
    ButtonBox({50, 160, 120, 125}, over);
    Text(kItemFont, 85, 150, true, "OK");
    if (over && LeftButtonDown()) OwnPlayer->flags |= 0x2;
    SetTextFont(was);
}

void DrawChooseSideMenu() {
    if (!OwnPlayer) return;
    MenuCall();
    FirstLatch();
    const int32_t was = GetTextFont();
    const int32_t W = ScreenWidth, H = ScreenHeight;
    // With the balance rule, the side more players have chosen is not offered.
    bool offered[2] = {true, true};
    if (forcebalance) {
        const int32_t n0 = CountClanPlayers(0), n1 = CountClanPlayers(1);
        offered[0] = n0 <= n1;
        offered[1] = n1 <= n0;
    }
    Panel();
    Text(kTitleFont, W / 2, H - 100, true, "CHOOSE SIDE");
    int32_t x, y;
    PointerAt(&x, &y);
    const Box boxes[3] = {{100, H / 2 + 10, 300, H / 2 - 25},
                          {W - 300, H / 2 + 10, W - 100, H / 2 - 25},
                          {W / 2 - 100, 160, W / 2 + 100, 125}};
    // The auto box's height excludes its edges.
    const bool over[3] = {offered[0] && Inside(boxes[0], x, y), offered[1] && Inside(boxes[1], x, y),
                          Inside(boxes[2], x, y) && y > 125 && y < 161};
    static const char* const kLabels[3] = {"E.M.A.", "G.A.", "AUTO ASSIGN"};
    const int32_t labelX[3] = {200, W - 200, W / 2}, labelY[3] = {H / 2, H / 2, 150};
    for (int b = 0; b < 3; ++b) {
        if (b < 2 && !offered[b]) continue;
        ButtonBox(boxes[b], over[b]);
        Text(kItemFont, labelX[b], labelY[b], true, kLabels[b]);
    }
    // The players who have a side, under it.
    int32_t listY[2] = {H - 150, H - 150};
    for (int i = 0; i < PlayerCount; ++i) {
        const PlayerCell* cell = PlayerTable[i];
        if (cell == OwnPlayer || !(cell->flags & 0x4) || (cell->clan != 0 && cell->clan != 1)) continue;
        Text(kListFont, cell->clan == 0 ? 100 : W - 200, listY[cell->clan], false, cell->name);
        listY[cell->clan] -= 15;
    }
    if (Clicked()) {
        if (over[0])
            ChooseSide(0, false, offered);
        else if (over[1])
            ChooseSide(1, false, offered);
        else if (over[2])
            ChooseSide(0, true, offered);
    }
    RewriteLatch();
    SetTextFont(was);
}

void DrawBuyMenu() {
    if (!OwnPlayer || OwnPlayer->funds < 500) return;
    MenuCall();
    FirstLatch();
    const int32_t was = GetTextFont();
    const int32_t W = ScreenWidth, H = ScreenHeight;
    int32_t x, y;
    PointerAt(&x, &y);
    if (BuyPage == 0) {
        Panel();
        Text(kTitleFont, W / 2, H - 100, true, "BUY UNIT");
        const VehicleOffer* column = kVehicleTable[OwnPlayer->clan == 1 ? 1 : 0];
        const char* names[kVehicleOffers];
        const char* prices[kVehicleOffers];
        for (int k = 0; k < kVehicleOffers; ++k) names[k] = column[k].display, prices[k] = column[k].price;
        const int over = ItemList(kVehicleOffers, names, prices, x, y);
        const Box equipment = {W / 2 - 100, 135, W / 2 + 100, 100};
        const bool onEquipment = Inside(equipment, x, y);
        ButtonBox(equipment, onEquipment);
        Text(kItemFont, W / 2, 125, true, "Equipment");
        if (over >= 0 && Clicked() && OwnPlayer->funds >= OfferPrice(column[over].price))
            BuyVehicle(column[over]);
        else if (onEquipment && LeftButtonDown())
            BuyPage = 1;
    } else if (BuyPage == 1) {
        Panel();
        Text(kTitleFont, W / 2, H - 100, true, "BUY EQUIPMENT");
        const char* names[kEquipmentOffers];
        const char* prices[kEquipmentOffers];
        for (int k = 0; k < kEquipmentOffers; ++k) names[k] = kEquipmentTable[k].display, prices[k] = kEquipmentTable[k].price;
        const int over = ItemList(kEquipmentOffers, names, prices, x, y);
        if (over >= 0 && Clicked()) {
            // Equipment only costs its price: the vehicle stays as it is.
            OwnPlayer->funds -= OfferPrice(kEquipmentTable[over].price);
            BuyPage = 2;
        }
    }
    char line[64];
    snprintf(line, sizeof line, "Funds: %d", OwnPlayer->funds);
    Text(kItemFont, 100, 100, false, line);
    const float seconds = static_cast<float>(StatusCountdown);
    snprintf(line, sizeof line, "Time: %d:%02d", TimeMinutes(seconds), TimeSecondsPart(seconds));
    Text(kItemFont, 100, H - 100, false, line);
    RewriteLatch();
    SetTextFont(was);
}
