// CruiserCannon: the gun emplacement (see CruiserCannon.h), built on the vehicle frame and the stationary
// units' steps: weapon turret on the "top" with its "barrels", one projectile thrower on the barrels.
#include "vehicles/types/CruiserCannon.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/RecordReplay.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "vehicles/types/StationaryFrame.h"
#include "vehicles/types/TrackedFrame.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace {

// Slots of con->subs, which Create asks for two of: Place hands the top to the turret and the
// barrels to both the turret and the gun, and AliveStep moves each in turn.
constexpr const char* kName = "CruiserCannon";
constexpr int kBlockSize = static_cast<int>(sizeof(CruiserCannonBlock));
constexpr int kTop = 0;
constexpr int kBarrels = 1;
// Below this structure the damaged emplacement smokes and burns.
constexpr int32_t kSpotStructure = 100;
// With the head at offset 0 in a standard-layout block, the itfcData pointer that Block casts is
// also a pointer to the VehicleHead.
static_assert(std::is_standard_layout_v<CruiserCannonBlock> && offsetof(CruiserCannonBlock, head) == 0);
// Only the turret's offset is given to the frame; the other module slots are kNoModule, so the
// frame's default methods find no drive, sensor or lighting in this block.
constexpr VehicleKind kKind = {kName, offsetof(CruiserCannonBlock, turret), kNoModule, kNoModule, kNoModule};

CruiserCannonBlock* Block(construct* con) { return static_cast<CruiserCannonBlock*>(con->itfcData); }

// Two sub parts with the fixed-unit flags. The block is allocated with the directory before the
// body is loaded, and the cockpit and shards are set on the block's head afterwards.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, CruiserCannon_itfc, 2, kFixedUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<CruiserCannonBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    StationaryLoadBody(con, scale, directory, "barrels");
    b->head.cockpit = VehicleLoadCockpit(con);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// A construct that is not placed is left alone, so a second UNPLACE does nothing. The unit share,
// turret and gun are freed before VehicleEndUnplace.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    CruiserCannonBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    PjtThrower_free(&b->weapon0);
    VehicleEndUnplace(con);
}

// The turret is built on the top and barrels and the gun on the barrels, so both parts must exist
// before PLACE. The AI records get 0 while a saved game is being restored and 1 otherwise.
void Place(construct* con, const PlacementRecord* place) {
    CruiserCannonBlock* b = Block(con);
    StationaryPlaceHead(con, &b->head, place);
    WeaponTurret_init(&b->turret, 0, con, con->subs[kTop], con->subs[kBarrels]);
    PjtThrower_init(&b->weapon0, con, con->subs[kBarrels], 0, 1.0f);
    b->recoil = TrackedRecoil(con);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// Order matters: aim first, then the unit share tick, then fire and the gun's tick, and only then
// the views and the parts. That way the recoil on the top reads the fire delay this step has just
// set.
void AliveStep(construct* con, TickInput* in, int k) {
    CruiserCannonBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    construct* top = con->subs[kTop];
    VehicleRecover(h);
    // The player aims from the turret view with both input records. Otherwise the yaw and pitch
    // axes that SteerAI wrote drive the turret. Both paths update look[0] and look[1].
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, nullptr, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    TickUnitShare(con, rec, k, previous, current);
    // Damage never shades the emplacement.
    con->shade = 255;
    // A standing gun lends its shots no velocity of its own.
    if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, nullptr);
    // The gun advances by the ticks this step stands for: busy level k runs every 2^k ticks, so k
    // = 1 gives 2.
    PjtThrower_tick(&b->weapon0, 1 << k);
    if (h->state.structure < kSpotStructure) UpdateSpotEffects(con);
    // Both recentre flags are set together, so yaw and pitch return at once.
    if (InputKeyDown(current, kKeyCenterTorso)) b->turret.recenterYaw = b->turret.recenterPitch = 1;
    // Self-destruct works only while record/replay is active.
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    // The inside view rides on the top where the last tick left it.
    VehicleSetViews(con, h, top->orient, top);
    StationaryPlaceTop(con, b->turret.yaw);
    // The top slides back by the unit's recoil rule, scaled by the gun's fire delay counter.
    TrackedRecoilPart(top, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    // The barrels are pitched after the top has been turned.
    StationaryPlacePitchPart(con, b->turret.pitch);
}

// Hits and countdowns run before the structure test, so a hit that takes structure to 0 leads to
// VehicleDie in the same tick. Only the turret is handed to the wreck step.
void Tick(construct* con, TickInput* in) {
    CruiserCannonBlock* b = Block(con);
    const int k = con->busyLevel;
    StationaryApplyHits(con, &b->head);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, nullptr, nullptr, nullptr);
}

// When VehicleSteerBegin declines, the turret idles and no fire key is set. Otherwise the turret
// aims at the unit, and fire is pressed only when the gun has ammo and the turret is ready at the
// gun's range.
void SteerAI(construct* con, ControlInput* in) {
    CruiserCannonBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    if (!VehicleSteerBegin(con, h, in, nullptr)) {
        VehicleSteerIdle(h, &b->turret, in, k);
        return;
    }
    Turret_aimAtUnit(&b->turret, in, rec, k);
    if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
        SetInputKey(in, kKeyFire1, true);
}

// The turret's and the gun's status go into the first weapon row, which is then marked present.
void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    CruiserCannonBlock* b = Block(con);
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
    ai->weaponPresent[0] = 1;
}

// The saved form: the head, the turret and the gun.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Turret, offsetof(CruiserCannonBlock, turret)},
    {SavedModuleKind::PjtThrower, offsetof(CruiserCannonBlock, weapon0)},
};
// The module count comes from std::size, so a new entry in kSavedModules is counted without
// further edits.
const VehicleForm kForm = {kName, sizeof(CruiserCannonBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& CruiserCannon_form() { return kForm; }

// A null result means the block may be taken over; the check itself is the form's generic one.
const char* CruiserCannon_checkSaved(const uint8_t* block, size_t size) {
    return VehicleFormCheck(kForm, block, size);
}

// On CREATE, the con argument carries the Unit entry and arg carries the directory. Every method
// not listed here falls through to the vehicle frame with kKind.
uintptr_t CruiserCannon_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(
                Create(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg)));
        case ItfcMethod::TICK:
            Tick(con, reinterpret_cast<TickInput*>(arg));
            return 0;
        case ItfcMethod::PLACE:
            Place(con, reinterpret_cast<const PlacementRecord*>(arg));
            return 0;
        case ItfcMethod::UNPLACE:
            Unplace(con);
            return 0;
        case ItfcMethod::STEERAI:
            SteerAI(con, reinterpret_cast<ControlInput*>(arg));
            return 0;
        case ItfcMethod::DRAWOVERLAY: {
            // The cockpit turns with the top.
            VehicleHead* h = &Block(con)->head;
            // Nothing is drawn when no cockpit model was loaded.
            if (h->cockpit)
                DrawPartAt(h->cockpit, con->subs[kTop]->orient, &h->unit, h->lockWarning, h->missileWarning);
            return 0;
        }
        case ItfcMethod::GETACCESSTYPE:
            return 4;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        case ItfcMethod::GETDRIVEFLAG:
            return 1;
        // Answered with nothing: no gauges, no sensor beam, no throttle, no marks, no ground to follow.
        case ItfcMethod::GETGAUGES:
        case ItfcMethod::PLAYERENTER:
        case ItfcMethod::PLAYERLEAVE:
        case ItfcMethod::GETTHROTTLE:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::GROUNDCHANGED:
            return 0;
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
