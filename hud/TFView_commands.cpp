// The task-force commands of the comm menu and the comm orders they post to the player clan's AI.
#include <cstdint>

#include "ai/AIMessage.h"
#include "ai/Clan.h"
#include "core/Memory.h"
#include "hud/MapSurfaces.h"
#include "hud/MessageLog.h"
#include "hud/TFView_local.h"
#include "objects/UnitShare.h"
#include "render/Viewport.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"

namespace {

// AI messages of the comm orders.
enum : int32_t {
    // Message types handed to NewUnitsMessage; SendOrderToGroup picks the move type for a nonzero
    // kind and the sneak type for zero.
    kMsgMoveTo = 350,
    kMsgSneakTo = 351,
    kMsgHold = 353,
    kMsgHide = 354,
    kMsgFollow = 356,
    kMsgAttack = 358,
};

// A null pool and an empty pool both count as no recipients, so every sender returns without
// posting anything.
bool HasRecipients(const ConstructPool* recipients) {
    return recipients && recipients->count > 0;
}

// Builds one units message for the player clan from the pool, the unit, the other construct and
// the point, then posts it. Without a player clan nothing is built or posted.
void PostToPlayerClan(int type, ConstructPool* units, construct* unit, construct* other,
                      const int32_t* point) {
    if (!PlayerClan) return;
    PostAIMessage(PlayerClan, NewUnitsMessage(PlayerClan, type, 0, units, unit, other, point));
}

}  // namespace

// Code 4 makes the recipients follow the player's unit, 6 hold and 7 hide. Code 10 only shows a
// notice, and any other code is fatal. ExecuteTFCommand passes 4, 6 and 7.
void SendSimpleCommOrder(ConstructPool* recipients, int code) {
    if (!HasRecipients(recipients)) return;
    switch (code) {
        case 4:
            PostToPlayerClan(kMsgFollow, recipients, PlayerUnit, nullptr, nullptr);
            return;
        case 6:
            PostToPlayerClan(kMsgHold, recipients, nullptr, nullptr, nullptr);
            return;
        case 7:
            PostToPlayerClan(kMsgHide, recipients, nullptr, nullptr, nullptr);
            return;
        case 10:
            ShowMessage("NOT IMPLEMENTED", "");
            return;
        default:
            FatalError("Error(SendSimpleCommOrder): not implemented");
    }
}

void SendOrderToGroup(ConstructPool* recipients, const int32_t point[3], int kind) {
    if (!HasRecipients(recipients)) return;
    PostToPlayerClan(kind ? kMsgMoveTo : kMsgSneakTo, recipients, nullptr, nullptr, point);
}

void SendAttackOrder(ConstructPool* recipients, construct* target) {
    // A null target posts nothing. ExecuteTFCommand passes the player unit's lock target, which
    // may be null.
    if (!HasRecipients(recipients) || !target) return;
    PostToPlayerClan(kMsgAttack, recipients, nullptr, target, nullptr);
}

// The search starts at group 1, so group 0 never counts, and it stops at the first group that
// holds the player's unit. The result is true as soon as one recipient is in that group.
bool RecipientsShareGroupWithPlayer(TFView* view, CommMenu* menu) {
    if (!PlayerUnit || !view) return false;
    const ConstructPool* own = nullptr;
    for (int g = 1; g < view->groupCount && !own; ++g)
        if (IsInConstructPool(PlayerUnit, view->groups[g])) own = view->groups[g];
    if (!own || !menu->recipients) return false;
    for (int i = 0; i < menu->recipients->count; ++i)
        if (IsInConstructPool(menu->recipients->constructs[i], own)) return true;
    return false;
}

// A nonzero result blocks the command, and ExecuteTFCommand then only closes the menu.
int IsTFCommandBlocked(TFView* view, CommMenu* menu, uint32_t code) {
    const int count = menu->recipients ? menu->recipients->count : 0;
    switch (code) {
        case kTFTakeControl: {
            if (count < 2) return 0;
            // Several recipients only when they are exactly one formed group.
            const ConstructPool* g = FindExactTFGroup(view, menu->recipients);
            // Blocked when the recipients match no group, or when they match group 0.
            return !g || g == view->groups[0];
        }
        case kTFWatch:
            return count > 1;
        case kTFMove:
        case kTFSneak:
        case kTFHold:
        case kTFHide:
            return RecipientsShareGroupWithPlayer(view, menu);
        case kTFFollow:
            // Follow needs a player unit to follow.
            return !PlayerUnit || RecipientsShareGroupWithPlayer(view, menu);
        case kTFAttack:
            // Attack needs a player unit with a lock target, and that target becomes the order's
            // target.
            return !PlayerUnit || !GetUnitLockTarget(PlayerUnit);
        default:
            return 1;
    }
}

void ExecuteTFCommand(TFView* view, CommMenu* menu, int entry) {
    // An entry index out of range returns at once and leaves the menu open.
    if (!view || !menu || entry < 0 || entry >= menu->entryCount) return;
    const uint32_t code = menu->entries[entry].code;
    if (IsTFCommandBlocked(view, menu, code)) {
        CloseCommMenu(view, menu);
        return;
    }
    ConstructPool* recipients = menu->recipients;
    switch (code) {
        case kTFTakeControl: {
            construct* unit = menu->focus;
            // Without a focus unit there is nothing to take: the menu only closes.
            if (!unit) {
                CloseCommMenu(view, menu);
                return;
            }
            // A focus unit that is not input-driven returns with the menu still open.
            if (!(unit->flags & kConInputDriven)) return;
            EnterUnitView(view, unit, 1);
            CloseCommMenuKeepFocus(view, menu);
            // Step 16 of the input leaves the unit only while leaveLatch is clear. The latch
            // clears only once toggle-mode is released, so the key that took control cannot leave
            // the unit in the same press.
            view->leaveLatch = 1;
            return;
        }
        case kTFWatch:
            // Only the first recipient is watched.
            if (recipients->count > 0)
                OpenWatchView(recipients->constructs[0], ItfcMethod::VIEWINSIDE, 4, MainViewPort);
            CloseCommMenuKeepFocus(view, menu);
            return;
        case kTFMove:
        case kTFSneak:
            // Move and sneak post nothing here, because they still need a map point. orderKind
            // becomes 1 for move and 0 for sneak, the large map opens if it is closed, and
            // pointing mode begins with the menu left open.
            view->orderKind = code == kTFMove ? 1 : 0;
            if (!view->panels[kLargeMap]) OpenLargeMap(view);
            BeginMapPointing(view);
            return;
        case kTFFollow:
            SendSimpleCommOrder(recipients, 4);
            break;
        case kTFAttack:
            SendAttackOrder(recipients, PlayerUnit ? GetUnitLockTarget(PlayerUnit) : nullptr);
            break;
        case kTFHold:
            SendSimpleCommOrder(recipients, 6);
            break;
        case kTFHide:
            SendSimpleCommOrder(recipients, 7);
            break;
        default:
            break;
    }
    // Follow, attack, hold, hide and unknown codes all reach this line and close the menu.
    CloseCommMenu(view, menu);
}
