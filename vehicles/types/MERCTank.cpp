// MERCTank: the mercenaries' tank (see MERCTank.h), built on the vehicle frame: chain drive, weapon turret
// on the "top" with the "gun", two projectile throwers (the gun and the top's), unit lighting and the
// sensor tip.
#include "vehicles/types/MERCTank.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "hud/TFView.h"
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

// The one name is used for the frame's kind and for the saved form, so both refer to this tank by
// the same name.
constexpr const char* kName = "MERCTank";
// The size handed to VehicleAllocBlock in Create; it is the whole block, directory included.
constexpr int kBlockSize = static_cast<int>(sizeof(MERCTankBlock));
// The module offsets below come from offsetof, which this assertion requires to be a
// standard-layout type; the head must also stay at the block's start.
static_assert(std::is_standard_layout_v<MERCTankBlock> && offsetof(MERCTankBlock, head) == 0);
// These offsets tell VehicleFrame_itfc where this block keeps its turret, drive, sensor tip and
// lighting, for every method that this file hands on to the frame.
constexpr VehicleKind kKind = {kName, offsetof(MERCTankBlock, turret), offsetof(MERCTankBlock, drive),
                               offsetof(MERCTankBlock, sensor), offsetof(MERCTankBlock, lighting)};
// The parts, in slot order.
enum : int { kTop = 0, kGun = 1, kSlots = 2 };
constexpr int32_t kShakeRange = 100000;

// Every method except CREATE reaches the block through itfcData; Create works on the pointer that
// VehicleAllocBlock returns.
MERCTankBlock* Block(construct* con) { return static_cast<MERCTankBlock*>(con->itfcData); }

// Loads the body first, then the top on the body and the gun on the top. Their slots are the ones
// Place and the tick read back as subs[kTop] and subs[kGun]. The cockpit gun gets no slot, so
// DrawOverlay moves it and DESTROY frees it.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, MERCTank_itfc, kSlots, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    // The block is allocated before any part is loaded, because the cockpit gun and the cockpit
    // are stored in it.
    auto* b = static_cast<MERCTankBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 0);
    VehicleLoadPartOn(con, top, scale, directory, "gun", 0);
    b->cockpitGun = VehicleLoadFreePart(scale, directory, "cp_gun");
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// The placed flag guard makes a second UNPLACE, or one on a tank that was never placed, do
// nothing. Each module that Place set up is released before VehicleEndUnplace.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    MERCTankBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    SensorTip_release(&b->sensor);
    ChainDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    PjtThrower_free(&b->weapon1);
    VehicleEndUnplace(con);
}

// VehiclePlaceHead runs first because its scale sizes the sensor tip and both throwers. Weapon0 is
// set up on the gun as thrower 0 and weapon1 on the top as thrower 1. The chain drive gets a
// pointer to the head's energy, not a copy.
void Place(construct* con, const PlacementRecord* place) {
    MERCTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* top = con->subs[kTop];
    construct* gun = con->subs[kGun];
    const float scale = VehiclePlaceHead(con, h, place);
    WeaponTurret_init(&b->turret, 0, con, top, gun);
    ChainDrive_init(&b->drive, con, 0, &h->state.energy, b->directory);
    // Clears any smoke left over from an earlier placement.
    b->smoke = MuzzleSmoke{};
    b->acquireLight = NamedBBoardLevel(top, "acquire");
    b->recoil = TrackedRecoil(con);
    VehicleInitLighting(con, &b->lighting, false);
    SensorTip_init(&b->sensor, con, gun, scale);
    PjtThrower_init(&b->weapon0, con, gun, 0, scale);
    PjtThrower_init(&b->weapon1, con, top, 1, scale);
    TrackedReadKeyMultipliers(con, b->keyMultipliers);
    // Passes 0 while a saved game is being restored and 1 otherwise.
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The gun's shot shakes the view and throws its flare and smoke; the top's weapon fires only at a
// completed lock.
void Weapons(construct* con, MERCTankBlock* b, const ControlInput& current, int k) {
    // Firing is gated on stateFlag being zero, but both throwers and the smoke still tick every
    // time. With k = 2, for example, each thrower's tick is passed 4.
    UnitShare* rec = &b->head.unit;
    construct* gun = con->subs[kGun];
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) {
            int32_t muzzle[3];
            // The muzzle offset is taken before the shot, so the smoke starts at the muzzle this
            // shot used.
            NextMuzzleOffset(&b->weapon0, muzzle);
            // The view shakes and smoke puffs only when the thrower reports that it actually
            // fired.
            if (PjtThrower_fire(&b->weapon0, nullptr, rec->velocity)) {
                CameraShakeByDistance(gun->pos, 0, 40, 0.8f, kShakeRange);
                MuzzleSmoke_shot(&b->smoke, con, gun, muzzle);
            }
        }
        // Weapon1 is aimed at the lock target and fires only when a lock is held.
        if (InputKeyDown(current, kKeyFire2) && rec->locked) PjtThrower_fire(&b->weapon1, rec->lockTarget, rec->velocity);
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
    MuzzleSmoke_tick(&b->smoke, gun, k);
}

// The top turns without recoil; the gun pitches and runs back after a shot; the cockpit looks along the
// top.
void PlaceParts(construct* con, MERCTankBlock* b, int k) {
    construct* top = con->subs[kTop];
    construct* gun = con->subs[kGun];
    // The top turns by the turret's yaw, and the gun on the top is pitched by the turret's pitch.
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    VehiclePlacePart(top, gun, -kQuarterTurn, b->turret.pitch);
    // The gun's run-back is driven by weapon0's fire delay counter and the recoil value read in
    // Place.
    TrackedRecoilPart(gun, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    VehicleSetViews(con, &b->head, top->orient, top);
}

// The order matters. The turret is aimed before the drive and the weapons run, and the parts are
// placed after the velocity update. The sensor tip is updated last, once the gun it sits on has
// been placed for this tick.
void AliveStep(construct* con, TickInput* in, int k) {
    MERCTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    // The player aims through the view and the sensor tip; every other controller aims through the
    // control record's yaw and pitch axes.
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, &b->sensor, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    // ChainDrive_update writes through an int16_t pointer, so look[2] passes through a 16-bit copy
    // that is written back afterwards.
    int16_t steer = static_cast<int16_t>(h->look[2]);
    ChainDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    // The chains run: the body's first two billboards are the left and the right chain.
    if (con->bboardCount >= 2) {
        // Subtracting each chain's track step from its billboard time makes that chain's texture
        // run at its own speed.
        con->bboards[0]->time -= b->drive.trackStep[0];
        con->bboards[1]->time -= b->drive.trackStep[1];
    }
    Weapons(con, b, current, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b, k);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    MERCTankBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Each jolt that VehicleApplyHits returns is fed to the wheel drive, so three jolts call
    // WheelDrive_jolt three times.
    for (int jolts = VehicleApplyHits(con, &b->head, 14); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    // A structure of zero or below sends the tank to VehicleDie on every tick instead of the alive
    // step.
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

void SteerAI(construct* con, ControlInput* in) {
    MERCTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    // This call reports whether the tank has a target, and the drive is steered either way.
    const bool target = VehicleSteerBegin(con, h, in, b->acquireLight);
    ChainDrive_steerAI(&b->drive, in, rec, k, &rec->detect, nullptr);
    if (target) {
        Turret_aimAtUnit(&b->turret, in, rec, k);
        TrackedNextTargetKey(rec, in);
        // Weapon0 needs ammo, leave to fire and the turret ready for its range before fire key 1
        // is set.
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
            SetInputKey(in, kKeyFire1, true);
        // The second weapon only at the target itself, one shot in the air at a time.
        if (VehicleMayFire(rec, 1, b->weapon1.ammo) && rec->lockTarget == rec->target && !b->weapon1.lastProjectile &&
            VehicleReadyToFire(&b->turret, rec, b->weapon1.range))
            SetInputKey(in, kKeyFire2, true);
    } else {
        // Without a target, the turret is handled by VehicleSteerIdle instead of aiming.
        VehicleSteerIdle(h, &b->turret, in, k);
    }
    VehicleSteerLights(con, &b->lighting, target, in);
}

// Both weapon entries get the same turret status, because both throwers ride the one turret.
void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    MERCTankBlock* b = Block(con);
    ChainDrive_status(&b->drive.g, ai);
    const PjtThrower* weapons[2] = {&b->weapon0, &b->weapon1};
    for (int n = 0; n < 2; ++n) {
        Turret_status(&b->turret, &ai->weapon[n][kTurretStatusWord]);
        ai->weaponPresent[n] = 1;
        PjtThrower_status(weapons[n], &ai->weapon[n][kWeaponStatusWord]);
    }
}

// The gun as the cockpit shows it, then the cockpit model turned with the top.
void DrawOverlay(construct* con) {
    MERCTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    const construct* gun = con->subs[kGun];
    // The free part is copied onto the gun's position and orientation on every draw, and it is
    // drawn only when TransformConstruct succeeds. A null cockpitGun is skipped.
    if (construct* cp = b->cockpitGun) {
        std::memcpy(cp->pos, gun->pos, sizeof cp->pos);
        std::memcpy(cp->orient, gun->orient, sizeof cp->orient);
        if (TransformConstruct(cp, 0, 0)) DrawConstruct(cp, 0, 0);
    }
    // The cockpit model is drawn with the top's orientation and the head's lock and missile
    // warnings.
    DrawPartAt(h->cockpit, con->subs[kTop]->orient, &h->unit, h->lockWarning, h->missileWarning);
}

// The saved form's own words: the key multipliers and the gun's smoke (a game saved between puffs
// releases the rest after loading).
void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<MERCTankBlock*>(block);
    w.I32s(b->keyMultipliers, kKeyMultiplierCount);
    MuzzleSmoke_walk(w, &b->smoke);
}
// Four per key multiplier plus the smoke's words; this count must match what WalkOwn walks.
constexpr size_t kOwnWords = kKeyMultiplierCount * 4 + kMuzzleSmokeWords;

// Only the smoke is checked; the key multipliers are accepted as they are.
const char* CheckOwn(const void* block) { return MuzzleSmoke_check(&static_cast<const MERCTankBlock*>(block)->smoke); }

// Neither these modules nor WalkOwn save the sensor tip, the recoil value, the acquire light or
// the cockpit gun.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(MERCTankBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(MERCTankBlock, turret)},
    {SavedModuleKind::ChainDrive, offsetof(MERCTankBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(MERCTankBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(MERCTankBlock, weapon1)},
};
// The module count comes from std::size, so it follows any entry added to the table.
const VehicleForm kForm = {kName, sizeof(MERCTankBlock), kOwnWords, WalkOwn, CheckOwn, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& MERCTank_form() { return kForm; }

// Returns VehicleFormCheck's answer for this tank's form.
const char* MERCTank_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// Each case casts arg to what that method carries. CREATE passes the unit entry in con's place and
// returns the new construct. UPDATEAIUNIT returns 1. The other cases here return 0, except those
// that pass on a value from a helper or from the frame.
uintptr_t MERCTank_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::DESTROY:
            // The free cockpit gun goes first; a placed tank is refused by the frame.
            if (!(con->flags & kConstructPlaced)) {
                FreeConstruct(Block(con)->cockpitGun);
                // Clearing the pointer keeps a later DESTROY or DrawOverlay from reaching the
                // freed part.
                Block(con)->cockpitGun = nullptr;
            }
            return VehicleFrame_itfc(kKind, con, method, arg);
        case ItfcMethod::DRAWOVERLAY:
            DrawOverlay(con);
            return 0;
        case ItfcMethod::GETGAUGES:
            return TrackedGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            // Going through uint32_t keeps the answer to 32 bits, with no sign extension into the
            // wider uintptr_t.
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::EXPORTDRIVE:
            TrackedExportDrive(Block(con)->keyMultipliers);
            return 0;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            // SETITFCDATA gets no size; checking the form against its size is
            // MERCTank_checkSaved's job.
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            TrackedThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        default:
            // Every other method is handled by the frame, using the module offsets in kKind.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
