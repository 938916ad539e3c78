// The rocket launchers EMALauncher and GALauncher (see WheeledLauncher.h), built on the vehicle frame:
// wheel drive on six wheels, weapon turret on "top" with its "gun", one projectile thrower fired at the
// lock target, front and rear lights and the sensor tip; the recoil rocks the body and pushes it back.
// The two types differ only in their names (and so in their rules, folders and recoil tables).
#include "vehicles/types/WheeledLauncher.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/RecordReplay.h"
#include "core/Fix3D.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "vehicles/types/TrackedFrame.h"
#include "vehicles/types/WheeledFrame.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/WorldFile.h"

namespace {

constexpr int kBlockSize = static_cast<int>(sizeof(LauncherBlock));
static_assert(std::is_standard_layout_v<LauncherBlock> && offsetof(LauncherBlock, head) == 0);
constexpr VehicleKind LauncherKind(const char* name) {
    return {name, offsetof(LauncherBlock, turret), offsetof(LauncherBlock, drive),
            offsetof(LauncherBlock, sensor), offsetof(LauncherBlock, lighting)};
}
constexpr VehicleKind kEMAKind = LauncherKind("EMALauncher");
constexpr VehicleKind kGAKind = LauncherKind("GALauncher");

constexpr const char* kWheels[6] = {"frwheel", "flwheel", "mrwheel", "mlwheel", "brwheel", "blwheel"};

LauncherBlock* Block(construct* con) {
    return static_cast<LauncherBlock*>(con->itfcData);
}

construct* Create(const VehicleKind& kind, ItfcProc itfc, Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, itfc, kLauncherParts, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<LauncherBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 1);
    VehicleLoadPartOn(con, top, scale, directory, "gun", 1);
    for (const char* wheel : kWheels) VehicleLoadPart(con, scale, directory, wheel, 0);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    // The whole table or nothing: a short file stops the program with its name.
    LoadAnimTable(b->recoilTable, kind.name, "recoil");
    b->restValid = 0;
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    LauncherBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    FreeUnitShareData(con, &b->head.unit);
    SensorTip_release(&b->sensor);
    Turret_release(&b->turret);
    WheelDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    LauncherBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* gun = con->subs[kLauncherGun];
    const float scale = VehiclePlaceHead(con, h, place);
    b->recoil = TrackedRecoil(con);
    std::memset(b->push, 0, sizeof b->push);
    VehicleInitLighting(con, &b->lighting, true);
    SensorTip_init(&b->sensor, con, gun, 1.0f);
    WeaponTurret_init(&b->turret, 0, con, con->subs[kLauncherTop], gun);
    // The drive lights the rear lamps itself while it brakes.
    WheelDrive_init(&b->drive, con, 0, NamedBBoardLevel(con, "rearlight"), NamedBBoardLevel(con, "rearhalo1"),
                    NamedBBoardLevel(con, "rearhalo2"), nullptr, nullptr, nullptr, &h->state.energy);
    PjtThrower_init(&b->weapon0, con, gun, 0, scale);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The body rocks about the turret's cross axis by the table's entry for the time since the last shot;
// the orientation before the rocking is kept, and the next tick starts from it.
void Rock(construct* con, LauncherBlock* b, int k) {
    std::memcpy(b->restOrient, con->orient, sizeof b->restOrient);
    b->restValid = 1;
    const int t = LauncherRecoilIndex(b->weapon0.fireDelay, b->weapon0.fireDelayCounter, k);
    LauncherRock(con, con->subs[kLauncherTop], (128 - int32_t{b->recoilTable[t]}) * 16);
}

// The shot's push moves the body and dies away; while it lasts the drive is kept awake.
void Push(construct* con, LauncherBlock* b, int k) {
    con->pos[0] += LauncherPushStep(b->push[0], k);
    con->pos[2] += LauncherPushStep(b->push[2], k);
    b->push[0] = LauncherPushDecay(b->push[0]);
    b->push[2] = LauncherPushDecay(b->push[2]);
    if (b->push[0] != 0 || b->push[2] != 0) WheelDrive_wake(&b->drive.g);
}

void PlaceParts(construct* con, LauncherBlock* b, int k) {
    WheeledPlaceWheels(con, con->subs + kLauncherFrWheel, 6, 2, b->drive.wheelLock, b->drive.wheelAngle);
    Rock(con, b, k);
    Push(con, b, k);
    construct* top = con->subs[kLauncherTop];
    construct* gun = con->subs[kLauncherGun];
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    // The turret slides back along its own forward axis after a shot and returns as the gun reloads.
    TrackedRecoilPart(top, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    VehiclePlacePart(top, gun, -kQuarterTurn, b->turret.pitch);
    VehicleSetViews(con, &b->head, con->orient);
}

void AliveStep(construct* con, TickInput* in, int k) {
    LauncherBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& current = in->records[1];
    WheeledAliveBegin(con, h, &b->turret, &b->drive, &b->sensor, in, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    if (rec->stateFlag == 0 && InputKeyDown(current, kKeyFire1)) {
        static const int32_t kStill[3] = {0, 0, 0};
        if (PjtThrower_fire(&b->weapon0, rec->lockTarget, kStill)) {
            // Pushed back against the launcher's firing direction.
            const construct* top = con->subs[kLauncherTop];
            b->push[0] = -top->orient[6] >> 2;
            b->push[2] = -top->orient[8] >> 2;
        }
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b, k);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    LauncherBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Undo last tick's rocking before anything moves the body.
    if (b->restValid) std::memcpy(con->orient, b->restOrient, sizeof b->restOrient);
    for (int jolts = VehicleApplyHits(con, &b->head); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

void SteerAI(construct* con, ControlInput* in) {
    LauncherBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    WheelDrive_steerAI(&b->drive, in, rec, k, &rec->detect);
    if (target) {
        Turret_aimAtUnit(&b->turret, in, rec, k);
        TrackedNextTargetKey(rec, in);
        // The launcher fires only once its lock is the target.
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && rec->lockTarget == rec->target &&
            VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
            SetInputKey(in, kKeyFire1, true);
    } else {
        VehicleSteerIdle(h, &b->turret, in, k);
    }
    VehicleSteerLights(con, &b->lighting, target, in);
}

// The own words of the saved form: the recoil. A restored launcher starts from its orientation as saved
// (the rocking is not restored); the push and the table are its own.
void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<LauncherBlock*>(block);
    w.I32(&b->recoil);
    if (w.in) b->restValid = 0;
}
constexpr size_t kOwnWords = 4;

const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const LauncherBlock*>(block);
    // The recoil multiplies a tick count and a direction: a rule value far past any gun's is refused.
    if (b->recoil < -(1 << 16) || b->recoil > (1 << 16)) return "the turret's recoil is out of range";
    return nullptr;
}

const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(LauncherBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(LauncherBlock, turret)},
    {SavedModuleKind::WheelDrive, offsetof(LauncherBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(LauncherBlock, weapon0)},
};
const VehicleForm kEMAForm = {"EMALauncher",
                              sizeof(LauncherBlock),
                              kOwnWords,
                              WalkOwn,
                              CheckOwn,
                              kSavedModules,
                              static_cast<int>(std::size(kSavedModules))};
const VehicleForm kGAForm = {"GALauncher",
                             sizeof(LauncherBlock),
                             kOwnWords,
                             WalkOwn,
                             CheckOwn,
                             kSavedModules,
                             static_cast<int>(std::size(kSavedModules))};

// The one dispatcher of both launchers; kind, form and itfc say which.
uintptr_t Launcher_itfc(const VehicleKind& kind, const VehicleForm& form, ItfcProc itfc, construct* con,
                        ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(
                Create(kind, itfc, reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg)));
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
            return WheeledGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            return WheeledAccessType(&Block(con)->drive);
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(form, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(form, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            WheeledThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT: {
            LauncherBlock* b = Block(con);
            WheeledOneGunStatus(&b->drive, &b->turret, &b->weapon0, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        }
        default:
            return VehicleFrame_itfc(kind, con, method, arg);
    }
}

}  // namespace

int LauncherRecoilIndex(int32_t fireDelay, int32_t counter, int k) {
    // A restored counter may hold anything: the index stays within the table.
    const int64_t t = (int64_t{fireDelay} - counter) * (int64_t{1} << (k + 1));
    return static_cast<int>(std::clamp<int64_t>(t, 0, 255));
}

void LauncherRock(construct* con, const construct* top, int32_t angle) {
    const FixVec axis{top->orient[0], top->orient[1], top->orient[2]};
    FixMatrix r;
    MatrixFromDirection(&r, &axis, angle);
    for (int row = 0; row < 3; ++row) {
        const FixVec v{con->orient[3 * row], con->orient[3 * row + 1], con->orient[3 * row + 2]};
        FixVec out;
        RotateVec(&out, &r, &v);
        con->orient[3 * row] = out.x;
        con->orient[3 * row + 1] = out.y;
        con->orient[3 * row + 2] = out.z;
    }
}

int32_t LauncherPushStep(int32_t push, int k) {
    return push >> (8 - k);
}

int32_t LauncherPushDecay(int32_t push) {
    const int32_t next = static_cast<int32_t>((int64_t{push} * 980) >> 10);
    return next < 0 ? next + 1 : next;
}

const VehicleForm& EMALauncher_form() {
    return kEMAForm;
}
const VehicleForm& GALauncher_form() {
    return kGAForm;
}

const char* EMALauncher_checkSaved(const uint8_t* block, size_t size) {
    return VehicleFormCheck(kEMAForm, block, size);
}
const char* GALauncher_checkSaved(const uint8_t* block, size_t size) {
    return VehicleFormCheck(kGAForm, block, size);
}

uintptr_t EMALauncher_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    return Launcher_itfc(kEMAKind, kEMAForm, EMALauncher_itfc, con, method, arg);
}

uintptr_t GALauncher_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    return Launcher_itfc(kGAKind, kGAForm, GALauncher_itfc, con, method, arg);
}
