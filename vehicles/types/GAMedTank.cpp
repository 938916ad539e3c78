// GAMedTank: the medium tank (see GAMedTank.h), built on the vehicle frame: chain drive (whose AI turns the
// hull toward its target when it has no way to follow), weapon turret on the "turret" with the "cannon",
// two projectile throwers (the cannon and the tail), unit lighting and the sensor tip on the cannon.
#include "vehicles/types/GAMedTank.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "GAMedTank";
constexpr int kBlockSize = static_cast<int>(sizeof(GAMedTankBlock));
static_assert(std::is_standard_layout_v<GAMedTankBlock> && offsetof(GAMedTankBlock, head) == 0);
constexpr VehicleKind kKind = {kName, offsetof(GAMedTankBlock, turret), offsetof(GAMedTankBlock, drive),
                               offsetof(GAMedTankBlock, sensor), offsetof(GAMedTankBlock, lighting)};
// The parts, in slot order: the tail on the body, the turret on the tail, the cannon on the turret.
enum : int { kTail = 0, kTurret = 1, kCannon = 2, kSlots = 3 };
// The tail and the cannon look straight ahead of their carrier.
constexpr int32_t kAhead = -102944;

GAMedTankBlock* Block(construct* con) { return static_cast<GAMedTankBlock*>(con->itfcData); }

construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GAMedTank_itfc, kSlots, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GAMedTankBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* tail = VehicleLoadPart(con, scale, directory, "tail", 0);
    construct* turret = VehicleLoadPartOn(con, tail, scale, directory, "turret", 0);
    VehicleLoadPartOn(con, turret, scale, directory, "cannon", 0);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    GAMedTankBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    SensorTip_release(&b->sensor);
    ChainDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    PjtThrower_free(&b->weapon1);
    VehicleEndUnplace(con);
}

// The lights shine from the cannon, from its "fronthalo1" (billboard positions are quarter units): its
// torch and that halo at full level, the other slots empty.
void InitLighting(GAMedTankBlock* b, construct* con, construct* cannon) {
    const bboard* halo = NamedBBoard(cannon, "fronthalo1");
    int32_t origin[3];
    for (int i = 0; i < 3; ++i) origin[i] = halo->pos[i] << 2;
    UnitLightBoard boards[kUnitLightBoards];
    for (UnitLightBoard& lb : boards) lb = {nullptr, 255};
    boards[0] = {NamedBBoardLevel(cannon, "torch"), 255};
    boards[1] = {NamedBBoardLevel(cannon, "fronthalo1"), 255};
    UnitLighting_init(&b->lighting, con, cannon, origin, boards);
}

void Place(construct* con, const PlacementRecord* place) {
    GAMedTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* cannon = con->subs[kCannon];
    const float scale = VehiclePlaceHead(con, h, place);
    WeaponTurret_init(&b->turret, 0, con, con->subs[kTurret], cannon);
    // The drive's AI turns the hull toward the target: the tail's weapon looks where the hull does.
    ChainDrive_init(&b->drive, con, 1, &h->state.energy, b->directory);
    b->acquireLight = NamedBBoardLevel(cannon, "acquire");
    InitLighting(b, con, cannon);
    SensorTip_init(&b->sensor, con, cannon, 1.0f);
    PjtThrower_init(&b->weapon0, con, cannon, 0, 1.0f);
    PjtThrower_init(&b->weapon1, con, con->subs[kTail], 1, scale);
    b->muzzleFlash = NamedBBoardLevel(cannon, "muzzle");
    TrackedReadKeyMultipliers(con, b->keyMultipliers);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The cannon fires without a shake; the tail's weapon only at a completed lock. The cannon's muzzle
// flashes for the first ticks of its reload.
void Weapons(GAMedTankBlock* b, const ControlInput& current, int k) {
    UnitShare* rec = &b->head.unit;
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, rec->velocity);
        if (InputKeyDown(current, kKeyFire2) && rec->locked) PjtThrower_fire(&b->weapon1, rec->lockTarget, rec->velocity);
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
    // The reload counts world ticks whatever the busy level: the flash lasts as long at every level.
    if (b->muzzleFlash)
        *b->muzzleFlash = b->weapon0.fireDelayCounter > b->weapon0.fireDelay - kMedTankFlashTicks ? 255 : 0;
}

// The tail sits on the body, the turret turns on the tail (no recoil), the cannon pitches on the turret;
// the cockpit looks along the cannon as it stood in the previous tick.
void PlaceParts(construct* con, GAMedTankBlock* b) {
    construct* tail = con->subs[kTail];
    construct* turret = con->subs[kTurret];
    construct* cannon = con->subs[kCannon];
    VehiclePlacePart(con, tail, kAhead, kQuarterTurn);
    VehicleSetViews(con, &b->head, cannon->orient);
    VehiclePlacePart(tail, turret, b->turret.yaw, kQuarterTurn);
    VehiclePlacePart(turret, cannon, kAhead, b->turret.pitch);
}

void AliveStep(construct* con, TickInput* in, int k) {
    GAMedTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, &b->sensor, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    int16_t steer = static_cast<int16_t>(h->look[2]);
    ChainDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    // The chains run on the body and on the tail: their first billboards left, their second right.
    for (construct* carrier : {con, con->subs[kTail]}) {
        if (carrier->bboardCount < 2) continue;
        carrier->bboards[0]->time -= b->drive.trackStep[0];
        carrier->bboards[1]->time -= b->drive.trackStep[1];
    }
    Weapons(b, current, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    GAMedTankBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    for (int jolts = VehicleApplyHits(con, &b->head, 14); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

void SteerAI(construct* con, ControlInput* in) {
    GAMedTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, h, in, b->acquireLight);
    ChainDrive_steerAI(&b->drive, in, rec, k, &rec->detect, nullptr);
    if (target) {
        Turret_aimAtUnit(&b->turret, in, rec, k);
        TrackedNextTargetKey(rec, in);
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
            SetInputKey(in, kKeyFire1, true);
        // The tail's weapon looks where the hull does: at the locked target in front of it, one shot in
        // the air at a time.
        if (VehicleMayFire(rec, 1, b->weapon1.ammo) && rec->lockTarget == rec->target &&
            PointInFrontBox(con->orient, &rec->detect) && !b->weapon1.lastProjectile && rec->targetCountdown == 0 &&
            ObjectInBand(&rec->detect, b->weapon1.range))
            SetInputKey(in, kKeyFire2, true);
    } else {
        VehicleSteerIdle(h, &b->turret, in, k);
    }
    VehicleSteerLights(con, &b->lighting, target, in);
}

// The turret's status goes with the cannon only.
void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    GAMedTankBlock* b = Block(con);
    ChainDrive_status(&b->drive.g, ai);
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
    ai->weaponPresent[0] = 1;
    PjtThrower_status(&b->weapon1, &ai->weapon[1][kWeaponStatusWord]);
    ai->weaponPresent[1] = 1;
}

void WalkOwn(SavedWords& w, void* block) { w.I32s(static_cast<GAMedTankBlock*>(block)->keyMultipliers, kKeyMultiplierCount); }
constexpr size_t kOwnWords = kKeyMultiplierCount * 4;

const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(GAMedTankBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(GAMedTankBlock, turret)},
    {SavedModuleKind::ChainDrive, offsetof(GAMedTankBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GAMedTankBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(GAMedTankBlock, weapon1)},
};
const VehicleForm kForm = {kName, sizeof(GAMedTankBlock), kOwnWords, WalkOwn, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& GAMedTank_form() { return kForm; }

const char* GAMedTank_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t GAMedTank_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::GETGAUGES:
            return TrackedGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::EXPORTDRIVE:
            TrackedExportDrive(Block(con)->keyMultipliers);
            return 0;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            TrackedThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
