// GunBoat: the gun boat (see GunBoat.h), built on the vehicle frame: boat drive, weapon turret on the
// "top" part with its "barrels", one projectile thrower on the barrels.
#include "vehicles/types/GunBoat.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/RecordReplay.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "vehicles/types/BoatFrame.h"
#include "vehicles/types/TrackedFrame.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "GunBoat";
constexpr int kBlockSize = static_cast<int>(sizeof(GunBoatBlock));
constexpr int kTop = 0;
constexpr int kBarrels = 1;
// The barrels' yaw on the top: straight ahead.
constexpr int32_t kBarrelsYaw = -102944;
// The barrels' brightness word falls by this per tick down to minus this.
constexpr int32_t kBarrelsFade = 5;
static_assert(std::is_standard_layout_v<GunBoatBlock> && offsetof(GunBoatBlock, head) == 0);
constexpr VehicleKind kKind = {kName, offsetof(GunBoatBlock, turret), offsetof(GunBoatBlock, drive), kNoModule,
                               kNoModule};

GunBoatBlock* Block(construct* con) { return static_cast<GunBoatBlock*>(con->itfcData); }

construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GunBoat_itfc, 2, kFixedUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GunBoatBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    BoatLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 0);
    VehicleLoadPartOn(con, top, scale, directory, "barrels", 0);
    VehiclePreloadWreck(con, directory);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    GunBoatBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    PjtThrower_free(&b->weapon0);
    BoatDrive_release(&b->drive);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    GunBoatBlock* b = Block(con);
    const float scale = VehiclePlaceHead(con, &b->head, place, false);
    construct* top = con->subs[kTop];
    construct* barrels = con->subs[kBarrels];
    WeaponTurret_init(&b->turret, 0, con, top, barrels);
    PjtThrower_init(&b->weapon0, con, barrels, 0, scale);
    BoatDrive_init(&b->drive, con);
    b->recoil = TrackedRecoil(con);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The top slides back along its own axis while the fire delay runs; the barrels sit on it.
void PlaceParts(construct* con, int k) {
    GunBoatBlock* b = Block(con);
    construct* top = con->subs[kTop];
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    TrackedRecoilPart(top, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    VehiclePlacePart(top, con->subs[kBarrels], kBarrelsYaw, b->turret.pitch);
    VehicleSetViews(con, &b->head, con->orient);
}

void AliveStep(construct* con, TickInput* in, int k) {
    GunBoatBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    // The player aims as the AI does: through the control record's turret axes.
    Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    int16_t steer = static_cast<int16_t>(h->look[2]);
    BoatDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, rec->velocity);
    PjtThrower_tick(&b->weapon0, 1 << k);
    int32_t& glow = con->subs[kBarrels]->effectPhase;
    if (glow > -(kBarrelsFade << k)) glow -= kBarrelsFade << k;
    if (InputKeyDown(current, kKeyCenterTorso)) b->turret.recenterYaw = b->turret.recenterPitch = 1;
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, k);
}

void Tick(construct* con, TickInput* in) {
    GunBoatBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    BoatApplyHits(con, &b->head, &b->drive);
    // The impact countdown that a hit sets runs down as on every vehicle, so the AI's idle recentring
    // comes back after a ramming hit.
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, nullptr, nullptr);
}

void SteerAI(construct* con, ControlInput* in) {
    GunBoatBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    BoatDrive_steerAI(&b->drive, in, static_cast<int16_t>(h->look[2]), rec);
    if (!target) {
        if ((FrameCounter & 511) == 0 && rec->status == 0) SetInputKey(in, kKeyCenterTorso, true);
        return;
    }
    Turret_aimAtUnit(&b->turret, in, rec, k);
    if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
        SetInputKey(in, kKeyFire1, true);
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    GunBoatBlock* b = Block(con);
    BoatDrive_status(&b->drive, ai);
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
    ai->weaponPresent[0] = 1;
}

// The saved form: the head and the boat drive; the turret and the weapon are not carried.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::BoatDrive, offsetof(GunBoatBlock, drive)},
};
const VehicleForm kForm = {kName, sizeof(GunBoatBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& GunBoat_form() { return kForm; }

const char* GunBoat_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t GunBoat_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::GETACCESSTYPE:
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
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
        // Answered with nothing: no gauges, no sensor beam or marks, no throttle, no ground to follow.
        case ItfcMethod::GETGAUGES:
        case ItfcMethod::PLAYERENTER:
        case ItfcMethod::PLAYERLEAVE:
        case ItfcMethod::GETTHROTTLE:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::GROUNDCHANGED:
            return 0;
        // The turret's yaw is its own: it cannot be set from outside.
        case ItfcMethod::SETTURRETYAW:
            return VehicleUnknownMethod(kName, method);
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
