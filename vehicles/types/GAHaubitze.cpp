// GAHaubitze: the howitzer (see GAHaubitze.h), built on the vehicle frame: chain drive (whose AI turns the
// hull toward the target), weapon turret on the "gun" with the aiming markers and one projectile thrower.
#include "vehicles/types/GAHaubitze.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "render/ConstructDraw.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "GAHaubitze";
constexpr int kBlockSize = static_cast<int>(sizeof(GAHaubitzeBlock));
// offsetof needs a standard-layout block, and the frame expects the head at its start.
static_assert(std::is_standard_layout_v<GAHaubitzeBlock> && offsetof(GAHaubitzeBlock, head) == 0);
// No lights and no sensor tip; the views leave the player view's inside flag alone.
constexpr VehicleKind kKind = {kName, offsetof(GAHaubitzeBlock, turret), offsetof(GAHaubitzeBlock, drive), kNoModule,
                               kNoModule, true};
// There is one slot: the gun sits directly on the body and serves as both the turret's yaw part
// and its pitch part.
enum : int { kGun = 0, kSlots = 1 };
// A shot shakes the view up to this distance, twice the double tank's range.
constexpr int32_t kShakeRange = 100000;

GAHaubitzeBlock* Block(construct* con) { return static_cast<GAHaubitzeBlock*>(con->itfcData); }

// Only the gun is a slot; the cockpit gun is a free part outside the slots, freed by DESTROY and
// drawn only by DrawOverlay.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GAHaubitze_itfc, kSlots, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GAHaubitzeBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    VehicleLoadPart(con, scale, directory, "gun", 0);
    b->cockpitGun = VehicleLoadFreePart(scale, directory, "cp_gun");
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    // The placed flag makes Unplace return at once on a tank that is not placed, so nothing is
    // released twice.
    if (!(con->flags & kConstructPlaced)) return;
    GAHaubitzeBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    ChainDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    GAHaubitzeBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* gun = con->subs[kGun];
    // The scale returned here is not kept; the thrower takes VehicleScale instead.
    VehiclePlaceHead(con, h, place);
    // The gun is passed as both turret parts, so the turret drives it alone.
    WeaponTurret_init(&b->turret, 1, con, gun, gun);
    ChainDrive_init(&b->drive, con, 1, &h->state.energy, b->directory);
    b->recoil = TrackedRecoil(con);
    // The one thrower is index 0, matching the single weapon entry in UpdateAIUnit.
    PjtThrower_init(&b->weapon0, con, gun, 0, VehicleScale(con));
    TrackedReadKeyMultipliers(con, b->keyMultipliers);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The gun pitches on the body and slides back after a shot; the cockpit looks along the body.
void PlaceParts(construct* con, GAHaubitzeBlock* b, int k) {
    construct* gun = con->subs[kGun];
    // The gun takes only the turret's pitch against the body; the hull's own turning aims it
    // sideways.
    VehiclePlacePart(con, gun, -kQuarterTurn, b->turret.pitch);
    // The run-back follows the gun's fire delay counter and falls by one for each busy level, as
    // in the other tanks.
    TrackedRecoilPart(gun, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    // The views follow the body, not the gun, so the player's view does not pitch with it.
    VehicleSetViews(con, &b->head, con->orient);
}

void AliveStep(construct* con, TickInput* in, int k) {
    GAHaubitzeBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    // The gun follows the axes, the player's too.
    Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    int16_t steer = static_cast<int16_t>(h->look[2]);
    ChainDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    // As on the double tank, the first two billboards run by the left and the right chain's step.
    if (con->bboardCount >= 2) {
        con->bboards[0]->time -= b->drive.trackStep[0];
        con->bboards[1]->time -= b->drive.trackStep[1];
    }
    // The checks run in order, so the gun is only tried while the state flag is zero and the key
    // is down, and the view shakes only when a shot really left.
    if (rec->stateFlag == 0 && InputKeyDown(current, kKeyFire1) && PjtThrower_fire(&b->weapon0, nullptr, rec->velocity))
        CameraShakeByDistance(con->subs[kGun]->pos, 0, 40, 0.8f, kShakeRange);
    // The thrower is ticked every step, so reloading goes on while the tank cannot fire.
    PjtThrower_tick(&b->weapon0, 1 << k);
    // The lighting and the sensor tip go as null, since the tank has neither.
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, nullptr, nullptr, in, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b, k);
}

void Tick(construct* con, TickInput* in) {
    GAHaubitzeBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Each jolt VehicleApplyHits reports jolts the drive once.
    for (int jolts = VehicleApplyHits(con, &b->head, 14); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    // While structure stays above zero the tank lives; after that every tick goes to VehicleDie,
    // again without lighting or sensor.
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, nullptr, nullptr);
}

void SteerAI(construct* con, ControlInput* in) {
    GAHaubitzeBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    // No acquire light is passed: the gun has none.
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    // The hull turns until the shell's predicted way points at the target; before the first probe the
    // gun's own axis stands for it.
    const construct* gun = con->subs[kGun];
    const int32_t* dir = b->turret.impactDir;
    // The OR of the three words is zero only when all are zero, so a zero impact direction counts
    // as not yet probed; the gun's third orientation row then stands in.
    const FixVec facing = (dir[0] | dir[1] | dir[2]) ? FixVec{dir[0], dir[1], dir[2]}
                                                     : FixVec{gun->orient[6], gun->orient[7], gun->orient[8]};
    // Unlike the other tanks, the drive gets a facing to turn the hull by.
    ChainDrive_steerAI(&b->drive, in, rec, k, &rec->detect, &facing);
    if (target) {
        // The shell is probed toward the target where the clan last saw it.
        const TurretShot shot = TrackedShot(&b->weapon0);
        // The probe aims at the target's detected position, not its current one.
        Turret_probeShotAt(&b->turret, &shot, in, k, rec->detect.pos);
        TrackedNextTargetKey(rec, in);
        // The fall is measured against the range the probe aimed at (gun to target), not the sensors'
        // distance: the probe settles the shell a little short of that range.
        const int64_t miss = int64_t{b->turret.impactDistance} - b->turret.aimDistance;
        // The hull must also be aligned, because the gun cannot yaw by itself.
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && std::llabs(miss) < kGAHaubitzeRangeTolerance && b->drive.aligned)
            SetInputKey(in, kKeyFire1, true);
    } else {
        // Without a target the markers of the last probe are released before idling.
        Turret_releaseEvents(&b->turret);
        VehicleSteerIdle(h, &b->turret, in, k);
    }
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    GAHaubitzeBlock* b = Block(con);
    ChainDrive_status(&b->drive.g, ai);
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
    // Only weapon entry 0 is filled and marked present.
    ai->weaponPresent[0] = 1;
}

// The gun as the cockpit shows it, then the cockpit model turned with the body.
void DrawOverlay(construct* con) {
    GAHaubitzeBlock* b = Block(con);
    VehicleHead* h = &b->head;
    const construct* gun = con->subs[kGun];
    // The cockpit gun may be null, after DESTROY or if loading gave none; then only the cockpit is
    // drawn.
    if (construct* cp = b->cockpitGun) {
        std::memcpy(cp->pos, gun->pos, sizeof cp->pos);
        std::memcpy(cp->orient, gun->orient, sizeof cp->orient);
        // The model is only drawn when TransformConstruct succeeds.
        if (TransformConstruct(cp, 0, 0)) DrawConstruct(cp, 0, 0);
    }
    // The cockpit turns with the body, since the gun cannot yaw.
    DrawPartAt(h->cockpit, con->orient, &h->unit, h->lockWarning, h->missileWarning);
}

// The key multipliers are the only own words saved; the turret, drive and thrower go as modules.
void WalkOwn(SavedWords& w, void* block) { w.I32s(static_cast<GAHaubitzeBlock*>(block)->keyMultipliers, kKeyMultiplierCount); }
// Four counted per multiplier; this has to follow WalkOwn.
constexpr size_t kOwnWords = kKeyMultiplierCount * 4;

const SavedModule kSavedModules[] = {
    {SavedModuleKind::Turret, offsetof(GAHaubitzeBlock, turret)},
    {SavedModuleKind::ChainDrive, offsetof(GAHaubitzeBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GAHaubitzeBlock, weapon0)},
};
// No own check is given, so restored multipliers are taken as they are.
const VehicleForm kForm = {kName, sizeof(GAHaubitzeBlock), kOwnWords, WalkOwn, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& GAHaubitze_form() { return kForm; }

const char* GAHaubitze_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// The argument's type follows the method; the result is 0 unless a method returns data or, for
// UPDATEAIUNIT, 1.
uintptr_t GAHaubitze_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        // The cockpit gun is freed only while unplaced, and the pointer is cleared so a second
        // DESTROY or a later draw does not use it.
        case ItfcMethod::DESTROY:
            if (!(con->flags & kConstructPlaced)) {
                FreeConstruct(Block(con)->cockpitGun);
                Block(con)->cockpitGun = nullptr;
            }
            return VehicleFrame_itfc(kKind, con, method, arg);
        case ItfcMethod::DRAWOVERLAY:
            DrawOverlay(con);
            return 0;
        case ItfcMethod::PLAYERENTER:
            // The player sees no aiming markers: those of the AI's last aim go.
            Turret_releaseEvents(&Block(con)->turret);
            return 0;
        // Without a sensor beam there is nothing to clear or mark.
        case ItfcMethod::PLAYERLEAVE:
        // These three return at once, so the frame's handling of them is never reached.
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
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
            // All other methods go to the frame, which finds the turret and drive through kKind.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
