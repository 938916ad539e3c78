// GADTank: the double tank (see GADTank.h), built on the vehicle frame: chain drive, weapon turret on the
// "top" with the "gun", two projectile throwers (the gun and the launcher), unit lighting and the sensor
// tip.
#include "vehicles/types/GADTank.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "core/Fix3D.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

// The same name goes both into the kind handed to VehicleFrame_itfc and into the saved form kForm,
// so the frame and the saved data name the tank alike.
constexpr const char* kName = "GADTank";
// One GADTankBlock holds all of this tank's state; Create allocates it in a single call of this
// size, and Block reaches it afterwards through con->itfcData.
constexpr int kBlockSize = static_cast<int>(sizeof(GADTankBlock));
// offsetof is only defined for standard-layout types, and kKind and kSavedModules are built from
// it; head must also open the block.
static_assert(std::is_standard_layout_v<GADTankBlock> && offsetof(GADTankBlock, head) == 0);
// The byte offsets of the turret, chain drive, sensor tip and lighting inside the block let
// VehicleFrame_itfc, which gets every method the switch below does not take, reach these modules
// without knowing GADTankBlock.
constexpr VehicleKind kKind = {kName, offsetof(GADTankBlock, turret), offsetof(GADTankBlock, drive),
                               offsetof(GADTankBlock, sensor), offsetof(GADTankBlock, lighting)};
// The parts, in slot order.
enum : int { kTop = 0, kGun = 1, kLauncher = 2, kSlots = 3 };
// The gun's shot shakes the view lightly.
constexpr int32_t kShakeRange = 50000;

// Casts the construct's interface data back to the block that Create allocated; it is only
// meaningful once Create has run.
GADTankBlock* Block(construct* con) { return static_cast<GADTankBlock*>(con->itfcData); }

// The loading order matters: the top, then the gun and the launcher hung on the top, must arrive
// in the slot order of the enum, because Place, PlaceParts and the itfc handler read them as
// subs[kTop], subs[kGun] and subs[kLauncher].
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GADTank_itfc, kSlots, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GADTankBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 0);
    VehicleLoadPartOn(con, top, scale, directory, "gun", 0);
    VehicleLoadPartOn(con, top, scale, directory, "launcher", 0);
    // The cockpit is loaded after all parts and kept in the head; DRAWOVERLAY later draws it
    // turned with the top.
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// The placed flag makes a second call, or a call on a tank that was never placed, return at once,
// so nothing is freed twice.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    GADTankBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    SensorTip_release(&b->sensor);
    ChainDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    PjtThrower_free(&b->weapon1);
    // The frame's own unplacing comes last, after every module the tank set up has been released.
    VehicleEndUnplace(con);
}

// Place runs after Create and sets up every module that Unplace releases; the scale returned by
// VehiclePlaceHead is handed to the sensor tip and both throwers.
void Place(construct* con, const PlacementRecord* place) {
    GADTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* top = con->subs[kTop];
    construct* gun = con->subs[kGun];
    const float scale = VehiclePlaceHead(con, h, place);
    // The turret yaws on the top and pitches the gun; the launcher takes the same pitch only
    // through PlaceParts.
    WeaponTurret_init(&b->turret, 0, con, top, gun);
    ChainDrive_init(&b->drive, con, 0, &h->state.energy, b->directory);
    b->acquireLight = NamedBBoardLevel(top, "acquire");
    b->recoil = TrackedRecoil(con);
    VehicleInitLighting(con, &b->lighting, false);
    SensorTip_init(&b->sensor, con, gun, scale);
    PjtThrower_init(&b->weapon0, con, gun, 0, scale);
    // The gun is thrower index 0 and the launcher index 1, the order that Weapons, UpdateAIUnit
    // and the saved modules also keep.
    PjtThrower_init(&b->weapon1, con, con->subs[kLauncher], 1, scale);
    TrackedReadKeyMultipliers(con, b->keyMultipliers);
    // The argument is 0 while a saved game is being restored and 1 otherwise.
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The gun shakes the view when its shot leaves; the launcher fires at the lock target, locked or not.
void Weapons(construct* con, GADTankBlock* b, const ControlInput& current, int k) {
    UnitShare* rec = &b->head.unit;
    // Firing is only tried while the unit's state flag is zero, but both throwers are ticked every
    // step regardless, so reloads keep running in the meantime.
    if (rec->stateFlag == 0) {
        // The view only shakes when PjtThrower_fire reports a shot; holding the key during a
        // reload does nothing.
        if (InputKeyDown(current, kKeyFire1) && PjtThrower_fire(&b->weapon0, nullptr, rec->velocity))
            CameraShakeByDistance(con->subs[kGun]->pos, 0, 30, 0.3f, kShakeRange);
        if (InputKeyDown(current, kKeyFire2)) PjtThrower_fire(&b->weapon1, rec->lockTarget, rec->velocity);
    }
    // The step grows with the busy level k: for k = 2 each thrower advances by 1 << 2 = 4.
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
}

// The whole turret part runs back after a shot of the gun; the gun and the launcher take the pitch.
void PlaceParts(construct* con, GADTankBlock* b, int k) {
    construct* top = con->subs[kTop];
    construct* gun = con->subs[kGun];
    // The top turns by the turret's yaw about the body; the recoil below then moves the whole top,
    // so the gun and launcher placed on it run back with it.
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    // The run-back follows the gun's fire delay counter only, so a launcher shot moves nothing;
    // the last argument falls by one for each busy level.
    TrackedRecoilPart(top, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    VehiclePlacePart(top, gun, -kQuarterTurn, b->turret.pitch);
    VehiclePlacePart(top, con->subs[kLauncher], -kQuarterTurn, b->turret.pitch);
    // The views take the gun's orientation, so the player looks along the pitched gun from the
    // top.
    VehicleSetViews(con, &b->head, gun->orient, top);
}

void AliveStep(construct* con, TickInput* in, int k) {
    GADTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    // records[0] holds the previous input and records[1] the current one; the current record is
    // non-const because ChainDrive_update gets a pointer to it.
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    // Only the player's tank aims through the view and the sensor tip; any other driver aims
    // straight from the yaw and pitch axes.
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, &b->sensor, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    // look[2] carries the steering between ticks; it is narrowed to int16 for ChainDrive_update,
    // which may change it, and written back.
    int16_t steer = static_cast<int16_t>(h->look[2]);
    ChainDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    // The chains run: the body's first two billboards are the left and the right chain.
    if (con->bboardCount >= 2) {
        // Subtracting each chain's step from its billboard's time makes the chain texture run with
        // that chain's speed, the left by trackStep[0] and the right by trackStep[1].
        con->bboards[0]->time -= b->drive.trackStep[0];
        con->bboards[1]->time -= b->drive.trackStep[1];
    }
    // The weapons act after the unit share has taken this tick's input, and the parts are placed
    // only after the velocity is updated, so the recoil and views use this tick's state.
    Weapons(con, b, current, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b, k);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    GADTankBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // VehicleApplyHits returns a count, and the drive is jolted once for each; with a count of 0
    // the loop does not run.
    for (int jolts = VehicleApplyHits(con, &b->head, 14); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    // The countdowns run before the alive test, so they advance on the tick the tank dies as well.
    VehicleCountdowns(&b->head, k);
    // While structure stays above zero the tank lives; once it is zero or below, every tick goes
    // to VehicleDie instead of the alive step.
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

// The AI fires the gun only; the launcher is the player's.
void SteerAI(construct* con, ControlInput* in) {
    GADTankBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    // The acquire light's level word goes along; the result says whether the AI has a target this
    // tick.
    const bool target = VehicleSteerBegin(con, h, in, b->acquireLight);
    // No facing is given, unlike the howitzer, whose hull has to turn toward its target.
    ChainDrive_steerAI(&b->drive, in, rec, k, &rec->detect, nullptr);
    if (target) {
        Turret_aimAtUnit(&b->turret, in, rec, k);
        // Fire1 is only set when the AI may fire the gun with its ammo and the turret is ready at
        // the gun's range; otherwise the key stays as the input had it.
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
            SetInputKey(in, kKeyFire1, true);
    } else {
        VehicleSteerIdle(h, &b->turret, in, k);
    }
    // The lights are steered last, from whether there was a target.
    VehicleSteerLights(con, &b->lighting, target, in);
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    GADTankBlock* b = Block(con);
    ChainDrive_status(&b->drive.g, ai);
    // Both weapon entries get the same turret status, because the gun and the launcher sit on one
    // turret.
    const PjtThrower* weapons[2] = {&b->weapon0, &b->weapon1};
    for (int n = 0; n < 2; ++n) {
        Turret_status(&b->turret, &ai->weapon[n][kTurretStatusWord]);
        ai->weaponPresent[n] = 1;
        PjtThrower_status(weapons[n], &ai->weapon[n][kWeaponStatusWord]);
    }
}

// GETPOS: the centre of the bounding sphere in the world (kept in the sphere record too).
void SphereCentre(construct* con, int32_t* out) {
    // The construct's orientation words are read as a fixed-point matrix to turn the sphere's
    // local centre into world axes.
    const auto* m = reinterpret_cast<const FixMatrix*>(con->orient);
    const FixVec local{con->sphere.centre[0], con->sphere.centre[1], con->sphere.centre[2]};
    FixVec w;
    RotateVecT13(&w, m, &local);
    // The world centre is the turned offset plus the position, and it is kept in the sphere record
    // even when no output is asked for.
    con->sphere.world[0] = w.x + con->pos[0];
    con->sphere.world[1] = w.y + con->pos[1];
    con->sphere.world[2] = w.z + con->pos[2];
    // A null output pointer is allowed; then only the sphere record is updated.
    if (out) std::memcpy(out, con->sphere.world, sizeof con->sphere.world);
}

// The key multipliers are the only words the tank saves beyond the head and the listed modules.
void WalkOwn(SavedWords& w, void* block) { w.I32s(static_cast<GADTankBlock*>(block)->keyMultipliers, kKeyMultiplierCount); }
// Each walked int32 counts four here, so this must change whenever WalkOwn walks more or fewer
// words.
constexpr size_t kOwnWords = kKeyMultiplierCount * 4;

// The sensor tip is not in the list, so it is not saved; Place sets it up again.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(GADTankBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(GADTankBlock, turret)},
    {SavedModuleKind::ChainDrive, offsetof(GADTankBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GADTankBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(GADTankBlock, weapon1)},
};
// No own check is given, so the multipliers take any value on restore.
const VehicleForm kForm = {kName, sizeof(GADTankBlock), kOwnWords, WalkOwn, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& GADTank_form() { return kForm; }

const char* GADTank_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// The argument's meaning depends on the method: for CREATE the construct pointer is really the
// unit entry and the argument the directory; the result is 0 unless the method returns data.
uintptr_t GADTank_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::GETPOS:
            SphereCentre(con, reinterpret_cast<int32_t*>(arg));
            return 0;
        case ItfcMethod::DRAWOVERLAY: {
            // The cockpit turns with the turret.
            VehicleHead* h = &Block(con)->head;
            // The cockpit is drawn with the top's orientation, so it turns with the turret and not
            // with the body.
            DrawPartAt(h->cockpit, con->subs[kTop]->orient, &h->unit, h->lockWarning, h->missileWarning);
            return 0;
        }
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
            // This returns 1, unlike the other handled methods.
            return 1;
        default:
            // Every method not handled above falls to the frame, which reaches the modules through
            // kKind.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
