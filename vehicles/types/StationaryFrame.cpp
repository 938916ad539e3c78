// The stationary units' common steps (see StationaryFrame.h).
#include "vehicles/types/StationaryFrame.h"

#include <cstring>

#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "vehicles/types/VehicleFrame.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/Terrain.h"

namespace {

// Indices into con->subs: the top sits at kTop and the part pitching on it at kPitchPart, as the
// two placing functions read them.
constexpr int kTop = 0;
constexpr int kPitchPart = 1;
// The pitching part's yaw on the top: straight ahead.
constexpr int32_t kPitchPartYaw = -102944;

}  // namespace

void StationaryLoadBody(construct* con, float scale, const char* directory, const char* pitchPart) {
    // The top is loaded before the pitching part because that part is hung on the construct
    // returned for the top; the box is set only once all geometry and the wreck are loaded.
    VehicleLoadBody(con, scale, directory, "body", false, 1);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 0);
    VehicleLoadPartOn(con, top, scale, directory, pitchPart, 0);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
}

float StationaryPlaceHead(construct* con, VehicleHead* head, const PlacementRecord* place) {
    VehicleCheckImpact(con);
    VehicleBeginPlace(con, 0);
    VehiclePlaceBody(con, place, false);
    // Without a current matrix the body keeps the height that VehiclePlaceBody gave it.
    if (CurrentMatrix) {
        // On a raised surface (a roof, a deck) where the level has one and the unit's klass asks for it.
        const int top = TopTileFieldPresent && con->unit && (con->unit->klass & kKlassRaised) ? 1 : 0;
        // GroundHeight reads con->pos, so its height is first set to the int32 maximum and then
        // replaced by the answer.
        con->pos[1] = 0x7fffffff;
        con->pos[1] = GroundHeight(CurrentMatrix, con->pos, top, 0, nullptr);
    }
    const float scale = VehicleScale(con);
    InitUnitShare(con, &head->unit, scale);
    std::memset(head->look, 0, sizeof head->look);
    head->stealthMode = 0;
    head->dead = 0;
    VehicleReadCombatRules(con, head, place);
    VehicleFindWarnings(head);
    return scale;
}

void StationaryApplyHits(construct* con, VehicleHead* head) {
    // Slots are taken in order and the first null one ends the loop; each handled slot is cleared
    // so the same hit is not applied twice.
    for (int slot = 0; slot < 4 && con->hits[slot]; ++slot) {
        construct* h = con->hits[slot];
        const int32_t* p = con->hitPoints[slot];
        static const DamageRecord kNoDamage{};
        const auto* d = reinterpret_cast<const DamageRecord*>(CallItfc(h, ItfcMethod::GETDAMAGE));
        // A hitter that answers GETDAMAGE with null counts as dealing a zeroed DamageRecord.
        if (!d) d = &kNoDamage;
        const auto* s = reinterpret_cast<const StateRecord*>(CallItfc(h, ItfcMethod::GETSTATE));
        SpawnPooledEffect(con, &head->state, s, p);
        if (!SameClan(h->clan, con->clan)) {
            // The direction from the hit point to the unit's centre only steers the debris; the
            // unit itself is never moved.
            const FixVec away{con->pos[0] - p[0], con->pos[1] - p[1], con->pos[2] - p[2]};
            FixVec dir{0, 0, 0};
            NormaliseF(&dir, &away);
            const int32_t r = ApplyHitToUnit(con, slot, &head->state, d);
            const int32_t push[3] = {dir.x, dir.y, dir.z};
            if (r != 0) SpawnDebris(con, slot, &head->state, push, r, 0);
        }
        con->hits[slot] = nullptr;
        con->hitOwners[slot] = nullptr;
    }
}

// The top turns by yaw on the body at the fixed pitch kQuarterTurn; the pitching part then turns
// by pitch on the top at a fixed straight-ahead yaw.
void StationaryPlaceTop(construct* con, int32_t yaw) { VehiclePlacePart(con, con->subs[kTop], yaw, kQuarterTurn); }

void StationaryPlacePitchPart(construct* con, int32_t pitch) {
    VehiclePlacePart(con->subs[kTop], con->subs[kPitchPart], kPitchPartYaw, pitch);
}
