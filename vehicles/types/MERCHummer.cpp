// MERCHummer: the mercenaries' armed car (see MERCHummer.h), built on the vehicle frame: wheel drive on
// four wheels, weapon turret on "top" with its "barrel", a gun on the barrel and a second weapon on the
// body, front and rear lights and the sensor tip.
#include "vehicles/types/MERCHummer.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "vehicles/types/TrackedFrame.h"
#include "vehicles/types/WheeledFrame.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "MERCHummer";
constexpr int kBlockSize = static_cast<int>(sizeof(MERCHummerBlock));
// offsetof is only well defined on a standard-layout type, and the head must sit at the block's
// start.
static_assert(std::is_standard_layout_v<MERCHummerBlock> && offsetof(MERCHummerBlock, head) == 0);
// The frame's default handler finds the turret, drive, sensor and lighting through these offsets;
// GunBoat passes kNoModule for the modules it lacks.
constexpr VehicleKind kKind = {kName, offsetof(MERCHummerBlock, turret), offsetof(MERCHummerBlock, drive),
                               offsetof(MERCHummerBlock, sensor), offsetof(MERCHummerBlock, lighting)};

// PlaceParts takes four consecutive subs from kHummerFrWheel on, so this order must match those
// indices.
constexpr const char* kWheels[4] = {"frwheel", "flwheel", "brwheel", "blwheel"};

MERCHummerBlock* Block(construct* con) { return static_cast<MERCHummerBlock*>(con->itfcData); }

// Part order fixes the sub indices used later: top, then the barrel on the top, then the four
// wheels; the cockpit handle is kept in the head.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, MERCHummer_itfc, kHummerParts, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<MERCHummerBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 1);
    VehicleLoadPartOn(con, top, scale, directory, "barrel", 0);
    for (const char* wheel : kWheels) VehicleLoadPart(con, scale, directory, wheel, 0);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    // Returns early when not placed, so an UNPLACE before PLACE, or a second one, frees nothing
    // twice.
    if (!(con->flags & kConstructPlaced)) return;
    MERCHummerBlock* b = Block(con);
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
    MERCHummerBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* barrel = con->subs[kHummerBarrel];
    // The gun on the barrel and the sensor tip get scale 1.0; only the body's weapon gets the
    // placement scale returned here.
    const float scale = VehiclePlaceHead(con, h, place);
    PjtThrower_init(&b->weapon0, con, barrel, 0, 1.0f);
    PjtThrower_init(&b->weapon1, con, con, 1, scale);
    WheeledInitLighting(con, &b->lighting, "rearlight1", "rearlight2");
    SensorTip_init(&b->sensor, con, barrel, 1.0f);
    // Needs the top and barrel subs from Create; turret yaw and pitch are read back each tick by
    // PlaceParts.
    WeaponTurret_init(&b->turret, 0, con, con->subs[kHummerTop], barrel);
    // The drive lights the rear lamps itself while it brakes. Class word 0: without an aim point the AI
    // leaves the wheels alone instead of turning the hummer about toward its target (with that turning the
    // showroom's two sides never finished their fight).
    WheelDrive_init(&b->drive, con, 0, NamedBBoardLevel(con, "rearlight1"), NamedBBoardLevel(con, "rearlight2"),
                    NamedBBoardLevel(con, "rearhalo1"), NamedBBoardLevel(con, "rearhalo2"), nullptr, nullptr,
                    &h->state.energy);
    // AI records are created with 0 while a saved game is being restored and with 1 otherwise; the
    // construct is made busy only after every module is initialised.
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The top turns with the turret's yaw on the body and the barrel pitches on the top, so the top
// must be placed before the barrel.
void PlaceParts(construct* con) {
    MERCHummerBlock* b = Block(con);
    construct* top = con->subs[kHummerTop];
    construct* barrel = con->subs[kHummerBarrel];
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    VehiclePlacePart(top, barrel, -kQuarterTurn, b->turret.pitch);
    WheeledPlaceWheels(con, con->subs + kHummerFrWheel, 4, 2, b->drive.wheelLock, b->drive.wheelAngle);
    // The views take the barrel's orientation, placed just above, so this call must follow the
    // barrel's placement; GunBoat uses the body's orientation instead.
    VehicleSetViews(con, &b->head, barrel->orient);
}

void Weapons(MERCHummerBlock* b, const ControlInput& current, int k) {
    UnitShare* rec = &b->head.unit;
    // A nonzero stateFlag blocks both triggers, but the two ticks below still run, so both weapons
    // keep counting down; they advance by 1 << k, e.g. 4 at busy level 2.
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, rec->velocity);
        // The second weapon only at a completed lock.
        if (InputKeyDown(current, kKeyFire2) && rec->locked) PjtThrower_fire(&b->weapon1, rec->lockTarget, rec->velocity);
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
}

void AliveStep(construct* con, TickInput* in, int k) {
    MERCHummerBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    ControlInput& current = in->records[1];
    // The sensor tip, mounted on the barrel in Place, is updated only after PlaceParts, so it
    // follows this tick's barrel placement.
    WheeledAliveBegin(con, h, &b->turret, &b->drive, &b->sensor, in, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    Weapons(b, current, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    MERCHummerBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Each hit counted by VehicleApplyHits jolts the wheel drive once; a count of zero or less
    // jolts nothing.
    for (int jolts = VehicleApplyHits(con, &b->head); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    // Countdowns run before the structure check, so they also run on the tick the hummer dies.
    VehicleCountdowns(&b->head, k);
    // A structure of zero or below sends the tick to VehicleDie, which also gets the lighting and
    // sensor tip to handle.
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

void SteerAI(construct* con, ControlInput* in) {
    MERCHummerBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    // The wheel drive steers on every call, with or without a target; only the weapons depend on
    // target.
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    WheelDrive_steerAI(&b->drive, in, rec, k, &rec->detect);
    if (target) {
        Turret_aimAtUnit(&b->turret, in, rec, k);
        TrackedNextTargetKey(rec, in);
        // Fire 2 needs all of: may fire for group 1, the lock on the current target, the target in
        // the front box, no weapon-1 projectile recorded as in flight, a zero target countdown,
        // and the target within weapon 1's range band.
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
            SetInputKey(in, kKeyFire1, true);
        // The body's weapon at the locked target ahead, one shot in the air at a time.
        if (VehicleMayFire(rec, 1, b->weapon1.ammo) && rec->lockTarget == rec->target &&
            PointInFrontBox(con->orient, &rec->detect) && !b->weapon1.lastProjectile && rec->targetCountdown == 0 &&
            ObjectInBand(&rec->detect, b->weapon1.range))
            SetInputKey(in, kKeyFire2, true);
    } else {
        // Without a target the idle step handles the turret and no fire key is set.
        VehicleSteerIdle(h, &b->turret, in, k);
    }
    // Lights are steered on every call, given whether there is a target.
    VehicleSteerLights(con, &b->lighting, target, in);
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    MERCHummerBlock* b = Block(con);
    // The shared status call covers the drive, turret and gun; the body weapon is added here as
    // group 1.
    WheeledOneGunStatus(&b->drive, &b->turret, &b->weapon0, ai);
    ai->weaponPresent[1] = 1;
    PjtThrower_status(&b->weapon1, &ai->weapon[1][kWeaponStatusWord]);
}

// The saved form: the head, then the lighting, the turret, the wheel drive and both weapons, in the order
// the copy takes them.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(MERCHummerBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(MERCHummerBlock, turret)},
    {SavedModuleKind::WheelDrive, offsetof(MERCHummerBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(MERCHummerBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(MERCHummerBlock, weapon1)},
};
// The same form serves GETITFCDATA, SETITFCDATA and MERCHummer_checkSaved, so the three stay in
// step with kSavedModules and the block size.
const VehicleForm kForm = {kName, sizeof(MERCHummerBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& MERCHummer_form() { return kForm; }

const char* MERCHummer_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// For CREATE the con argument carries a Unit* and the answer is the new construct; any method not
// handled here goes to the frame's handler with kKind.
uintptr_t MERCHummer_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
            return WheeledGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            return WheeledAccessType(&Block(con)->drive);
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        // The throttle is written through arg; the answer itself is always 0.
        case ItfcMethod::GETTHROTTLE:
            WheeledThrottle(&Block(con)->drive, arg);
            return 0;
        // Fills the AI record and answers 1, unlike the other methods handled here.
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
