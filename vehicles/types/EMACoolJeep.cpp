// EMACoolJeep: the E.M.A.'s jeep with a gun and a guided second weapon (see EMACoolJeep.h), built on the
// vehicle frame: wheel drive on four wheels (sprung or not, as its folder says), weapon turret on "top"
// with its "gun", two projectile throwers on the gun, front and rear lights and the sensor tip.
#include "vehicles/types/EMACoolJeep.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/RecordReplay.h"
#include "core/Fix3D.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "vehicles/types/TrackedFrame.h"
#include "vehicles/types/WheeledFrame.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "EMACoolJeep";
constexpr int kBlockSize = static_cast<int>(sizeof(EMACoolJeepBlock));
static_assert(std::is_standard_layout_v<EMACoolJeepBlock> && offsetof(EMACoolJeepBlock, head) == 0);
constexpr VehicleKind kKind = {kName, offsetof(EMACoolJeepBlock, turret), offsetof(EMACoolJeepBlock, drive),
                               offsetof(EMACoolJeepBlock, sensor), offsetof(EMACoolJeepBlock, lighting)};

// The corners in slot order: strut (with suspension), then its wheel.
constexpr const char* kCorners[4][2] = {
    {"frsusp", "frwheel"}, {"flsusp", "flwheel"}, {"brsusp", "brwheel"}, {"blsusp", "blwheel"}};

EMACoolJeepBlock* Block(construct* con) {
    return static_cast<EMACoolJeepBlock*>(con->itfcData);
}

construct* Create(Unit* entry, const char* directory) {
    // The struts are optional: a folder without "frsusp" builds the jeep with its wheels on the body.
    const bool sprung = VehicleHasFile(directory, "frsusp");
    construct* con = VehicleCreateConstruct(
        entry, EMACoolJeep_itfc, sprung ? kCoolJeepSprungParts : kCoolJeepPlainParts, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<EMACoolJeepBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    b->suspension = sprung ? 1 : 0;
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 1);
    VehicleLoadPartOn(con, top, scale, directory, "gun", 0);
    for (const auto& corner : kCorners) {
        if (sprung) {
            construct* strut = VehicleLoadPart(con, scale, directory, corner[0], 0);
            VehicleLoadPartOn(con, strut, scale, directory, corner[1], 0);
        } else {
            VehicleLoadPart(con, scale, directory, corner[1], 0);
        }
    }
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    EMACoolJeepBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    SensorTip_release(&b->sensor);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    WheelDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    PjtThrower_free(&b->weapon1);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    EMACoolJeepBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* gun = con->subs[kCoolJeepGun];
    const float scale = VehiclePlaceHead(con, h, place);
    PjtThrower_init(&b->weapon0, con, gun, 0, scale);
    PjtThrower_init(&b->weapon1, con, gun, 1, scale);
    VehicleInitLighting(con, &b->lighting, true);
    SensorTip_init(&b->sensor, con, gun, 1.0f);
    WeaponTurret_init(&b->turret, 0, con, con->subs[kCoolJeepTop], gun);
    // The drive lights the rear lamps itself while it brakes.
    WheelDrive_init(&b->drive, con, 0, NamedBBoardLevel(con, "rearlight"), NamedBBoardLevel(con, "rearhalo1"),
                    NamedBBoardLevel(con, "rearhalo2"), nullptr, nullptr, nullptr, &h->state.energy);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

void PlaceParts(construct* con) {
    EMACoolJeepBlock* b = Block(con);
    const bool sprung = b->suspension != 0;
    construct* top = con->subs[kCoolJeepTop];
    construct* gun = con->subs[kCoolJeepGun];
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    VehiclePlacePart(top, gun, -kQuarterTurn, b->turret.pitch);
    const int32_t steer = b->drive.wheelLock;
    const int32_t roll = b->drive.wheelAngle;
    for (int n = 0; n < 4; ++n) {
        // A wheel hangs from its strut (which stands level on the body) or from the body itself; the front
        // pair steers, every wheel rolls.
        const construct* parent = con;
        if (sprung) {
            construct* strut = con->subs[CoolJeepStrutSlot(n)];
            VehiclePlacePart(con, strut, -kQuarterTurn, kQuarterTurn);
            parent = strut;
        }
        VehiclePlacePart(parent, con->subs[CoolJeepWheelSlot(sprung, n)],
                         n < 2 ? steer - kQuarterTurn : -kQuarterTurn, roll);
    }
    // The cockpit's eye looks along the gun.
    VehicleSetViews(con, &b->head, gun->orient);
}

void Weapons(EMACoolJeepBlock* b, const ControlInput& current, int k) {
    UnitShare* rec = &b->head.unit;
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, rec->velocity);
        // The guided weapon only while the lock is complete, at the lock target.
        if (InputKeyDown(current, kKeyFire2) && rec->locked)
            PjtThrower_fire(&b->weapon1, rec->lockTarget, rec->velocity);
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
}

void AliveStep(construct* con, TickInput* in, int k) {
    EMACoolJeepBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    WheeledAliveBegin(con, h, &b->turret, &b->drive, &b->sensor, in, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    Weapons(b, in->records[1], k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    EMACoolJeepBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    for (int jolts = VehicleApplyHits(con, &b->head); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

void SteerAI(construct* con, ControlInput* in) {
    EMACoolJeepBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    WheelDrive_steerAI(&b->drive, in, rec, k, &rec->detect);
    if (target) {
        Turret_aimAtUnit(&b->turret, in, rec, k);
        TrackedNextTargetKey(rec, in);
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
            SetInputKey(in, kKeyFire1, true);
        // The guided weapon at the locked target, one volley in the air at a time.
        if (VehicleMayFire(rec, 1, b->weapon1.ammo) && rec->lockTarget == rec->target &&
            !b->weapon1.lastProjectile && VehicleReadyToFire(&b->turret, rec, b->weapon1.range))
            SetInputKey(in, kKeyFire2, true);
    } else {
        VehicleSteerIdle(h, &b->turret, in, k);
    }
    VehicleSteerLights(con, &b->lighting, target, in);
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    EMACoolJeepBlock* b = Block(con);
    WheeledOneGunStatus(&b->drive, &b->turret, &b->weapon0, ai);
    ai->weaponPresent[1] = 1;
    PjtThrower_status(&b->weapon1, &ai->weapon[1][kWeaponStatusWord]);
}

// GETPOS: the centre of the bounding sphere in the world (kept in the sphere record too).
void SphereCentre(construct* con, int32_t* out) {
    const auto* m = reinterpret_cast<const FixMatrix*>(con->orient);
    const FixVec local{con->sphere.centre[0], con->sphere.centre[1], con->sphere.centre[2]};
    FixVec w;
    RotateVecT13(&w, m, &local);
    con->sphere.world[0] = w.x + con->pos[0];
    con->sphere.world[1] = w.y + con->pos[1];
    con->sphere.world[2] = w.z + con->pos[2];
    if (out) std::memcpy(out, con->sphere.world, sizeof con->sphere.world);
}

// The saved form: the head, then the lighting, the turret, the wheel drive and both weapons, in the order
// the copy takes them. The suspension flag is the folder's, not the state's: each unit keeps its own.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(EMACoolJeepBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(EMACoolJeepBlock, turret)},
    {SavedModuleKind::WheelDrive, offsetof(EMACoolJeepBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(EMACoolJeepBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(EMACoolJeepBlock, weapon1)},
};
const VehicleForm kForm = {kName,
                           sizeof(EMACoolJeepBlock),
                           0,
                           nullptr,
                           nullptr,
                           kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& EMACoolJeep_form() {
    return kForm;
}

const char* EMACoolJeep_checkSaved(const uint8_t* block, size_t size) {
    return VehicleFormCheck(kForm, block, size);
}

uintptr_t EMACoolJeep_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::GETGAUGES:
            return WheeledGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            return WheeledAccessType(&Block(con)->drive);
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            WheeledThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
