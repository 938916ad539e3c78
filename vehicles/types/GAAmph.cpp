// GAAmph: the amphibian (see GAAmph.h), built on the vehicle frame: hover drive, weapon turret on the "top"
// with the guns pitching on it, two projectile throwers and the sensor tip; no lighting.
#include "vehicles/types/GAAmph.h"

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
#include "vehicles/types/HoverFrame.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "GAAmph";
constexpr int kBlockSize = static_cast<int>(sizeof(GAAmphBlock));
static_assert(std::is_standard_layout_v<GAAmphBlock> && offsetof(GAAmphBlock, head) == 0);
// The frame reaches the turret, the hover drive and the sensor through these offsets; there is no
// fourth module.
constexpr VehicleKind kKind = {kName, offsetof(GAAmphBlock, turret), offsetof(GAAmphBlock, drive),
                               offsetof(GAAmphBlock, sensor), kNoModule};
// Indices into subs, in the order Create loads the parts: the top first, then rgun and lgun on it.
enum : int { kTop = 0, kRGun = 1, kLGun = 2, kSlots = 3 };
// The guns' yaw on the top: straight ahead.
constexpr int32_t kGunsYaw = -102944;

// The rockets are fired with a zero velocity, whereas the gun adds the unit's own velocity.
const int32_t kNoVelocity[3] = {0, 0, 0};

GAAmphBlock* Block(construct* con) { return static_cast<GAAmphBlock*>(con->itfcData); }

construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GAAmph_itfc, kSlots, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GAAmphBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    // The guns are loaded onto the top, not the body, so they move with the turret's yaw.
    construct* top = VehicleLoadPart(con, scale, directory, "top", 0);
    VehicleLoadPartOn(con, top, scale, directory, "rgun", 0);
    VehicleLoadPartOn(con, top, scale, directory, "lgun", 0);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    // An unplaced amphibian holds no modules to release, so nothing is done.
    if (!(con->flags & kConstructPlaced)) return;
    GAAmphBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    SensorTip_release(&b->sensor);
    Turret_release(&b->turret);
    HoverDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    PjtThrower_free(&b->weapon1);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    GAAmphBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* top = con->subs[kTop];
    construct* lgun = con->subs[kLGun];
    construct* rgun = con->subs[kRGun];
    const float scale = VehiclePlaceHead(con, h, place);
    HoverDrive_init(&b->drive, con, &h->state.energy);
    // weapon0 fires from lgun with index 0 and weapon1 from rgun with index 1, both at the scale
    // VehiclePlaceHead returns.
    PjtThrower_init(&b->weapon0, con, lgun, 0, scale);
    PjtThrower_init(&b->weapon1, con, rgun, 1, scale);
    // The level word is kept for Weapons, which rewrites it every alive tick; it is cleared here
    // so nothing flashes before the first shot.
    b->muzzleLight = NamedBBoardLevel(lgun, "muzzle");
    *b->muzzleLight = 0;
    // The sensor tip rides on rgun, and the turret aims from the top with lgun.
    SensorTip_init(&b->sensor, con, rgun, 1.0f);
    WeaponTurret_init(&b->turret, 0, con, top, lgun);
    // The AI records are made with 0 while a saved game is being restored, else with 1.
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

void PlaceParts(construct* con, GAAmphBlock* b) {
    construct* top = con->subs[kTop];
    // The top turns on the body by the turret's yaw; both guns get the same fixed yaw and the
    // turret's pitch, so they always pitch together.
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    VehiclePlacePart(top, con->subs[kRGun], kGunsYaw, b->turret.pitch);
    VehiclePlacePart(top, con->subs[kLGun], kGunsYaw, b->turret.pitch);
    // The cockpit eye sits on the top and looks where the guns do.
    FixMatrix turn, eye;
    MatrixFromYawPitch(&turn, b->turret.yaw, b->turret.pitch);
    MulMatrix(&eye, reinterpret_cast<const FixMatrix*>(con->orient), &turn);
    VehicleSetViews(con, &b->head, eye.m, top);
}

void Weapons(GAAmphBlock* b, const ControlInput& current, int k) {
    UnitShare* rec = &b->head.unit;
    // No firing while the unit-state flag is set, but the counters still run down by 2^k, so a
    // weapon can become ready meanwhile.
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, rec->lockTarget, kNoVelocity);
        if (InputKeyDown(current, kKeyFire2)) PjtThrower_fire(&b->weapon1, nullptr, rec->velocity);
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
    *b->muzzleLight = AmphMuzzleLight(b->weapon0.fireDelayCounter, b->weapon0.fireDelay);
}

void AliveStep(construct* con, TickInput* in, int k) {
    GAAmphBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    // The order matters: the turret aims and the drive moves first, then the control keys, the
    // weapons and the velocity, and last the parts and the sensor tip, which rides on rgun and so
    // needs the guns placed.
    VehicleRecover(h);
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, &b->sensor, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    // The hover drive steers through a 16-bit value: look[2] is cut to int16 and written back, so
    // it keeps only its low 16 bits.
    int16_t steer = static_cast<int16_t>(h->look[2]);
    HoverDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, nullptr, &b->sensor, in, k);
    Weapons(b, current, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    GAAmphBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Hits and countdowns come before the structure test, so a hit this tick can start the death
    // step.
    HoverApplyHits(con, &b->head, &b->drive);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, nullptr, &b->sensor);
}

void SteerAI(construct* con, ControlInput* in) {
    GAAmphBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    // True when the AI has a target; g1 and g2 say whether each weapon may fire with its ammo.
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    const bool g1 = VehicleMayFire(rec, 0, b->weapon0.ammo);
    const bool g2 = VehicleMayFire(rec, 1, b->weapon1.ammo);
    // The drive keeps to weapon0's range when weapon0 may fire, else to weapon1's.
    HoverSteerDrive(con, h, &b->drive, in, g1 ? b->weapon0.range[1] : b->weapon1.range[1]);
    HoverSteerWeapon0(con, h, &b->turret, &b->weapon0, target, in);
    // The gun only at the locked target itself, one shot of its own in the air at a time.
    if (target && g2 && rec->lockTarget == rec->target && !b->weapon1.lastProjectile && rec->status == 0 &&
        VehicleReadyToFire(&b->turret, rec, b->weapon1.range))
        SetInputKey(in, kKeyFire2, true);
    (void)k;
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    GAAmphBlock* b = Block(con);
    // The first weapon entry carries both the turret's status and weapon0's.
    HoverDrive_status(&b->drive, ai);
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    ai->weaponPresent[0] = 1;
    PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
    // The second entry holds the gun's status only.
    ai->weaponPresent[1] = 1;
    PjtThrower_status(&b->weapon1, &ai->weapon[1][kWeaponStatusWord]);
}

// The cockpit model turned with the top.
void DrawOverlay(construct* con) {
    VehicleHead* h = &Block(con)->head;
    // Drawn with the top's orientation, and only when a cockpit model was loaded.
    if (h->cockpit) DrawPartAt(h->cockpit, con->subs[kTop]->orient, &h->unit, h->lockWarning, h->missileWarning);
}

// The order in which the modules are saved and restored; the amphibian has no own words, hence 0
// and no walker or check in kForm.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Turret, offsetof(GAAmphBlock, turret)},
    {SavedModuleKind::HoverDrive, offsetof(GAAmphBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GAAmphBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(GAAmphBlock, weapon1)},
};
const VehicleForm kForm = {kName, sizeof(GAAmphBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

// With fireDelay 30 the light is 255 while the counter is 23 to 30; with fireDelay 5 the threshold
// is -3, so it shines for every counter from 1 to 5, and a counter of 0 always gives 0.
int32_t AmphMuzzleLight(int32_t counter, int32_t fireDelay) {
    // Counted in ticks whatever the busy level: the counter runs down by 2^k an update, so the flash lasts
    // about the same time at every level.
    return counter > 0 && counter > fireDelay - kAmphFlashTicks ? 255 : 0;
}

const VehicleForm& GAAmph_form() { return kForm; }

const char* GAAmph_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t GAAmph_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::DRAWOVERLAY:
            DrawOverlay(con);
            return 0;
        case ItfcMethod::GETGAUGES:
            return HoverGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            // The access type passes through uint32, so a negative value is not sign-extended into
            // the upper bits.
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        // The amphibian reports a throttle of 0 in the word arg points to.
        case ItfcMethod::GETTHROTTLE:
            *reinterpret_cast<int32_t*>(arg) = 0;
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        default:
            // All other methods go to the vehicle frame with kKind.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
