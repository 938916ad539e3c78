// GAJeep: the G.A.'s four-wheeled jeep (see GAJeep.h), built on the vehicle frame: wheel drive on four
// sprung wheels, weapon turret on the "top" part, one projectile thrower, one lamp and the sensor tip.
#include "vehicles/types/GAJeep.h"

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
#include "vehicles/types/WheeledFrame.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "GAJeep";
constexpr int kBlockSize = static_cast<int>(sizeof(GAJeepBlock));
// The block must be standard-layout with its VehicleHead at offset zero. The offsetof values below
// and the frame's view of the block as starting with its head both rely on this.
static_assert(std::is_standard_layout_v<GAJeepBlock> && offsetof(GAJeepBlock, head) == 0);
// VehicleFrame_itfc uses these module offsets to reach the turret, wheel drive, sensor and
// lighting inside this block for every method the switch below does not handle itself.
constexpr VehicleKind kKind = {kName, offsetof(GAJeepBlock, turret), offsetof(GAJeepBlock, drive),
                               offsetof(GAJeepBlock, sensor), offsetof(GAJeepBlock, lighting)};

// The corners in slot order: suspension part, then its wheel.
constexpr const char* kCorners[4][2] = {
    {"frsusp", "frwheel"}, {"flsusp", "flwheel"}, {"brsusp", "brwheel"}, {"blsusp", "blwheel"}};

// Reads the construct's type data as the jeep's block, the one Create allocates with
// VehicleAllocBlock.
GAJeepBlock* Block(construct* con) { return static_cast<GAJeepBlock*>(con->itfcData); }

// Parts are loaded in the order of GAJeepPart: "top" first, then for each corner in kCorners its
// suspension and the wheel hung on it. PlaceParts indexes con->subs by that enum, so kCorners must
// keep the order front right, front left, back right, back left.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GAJeep_itfc, kGAJeepParts, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GAJeepBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    // The body's billboards shine with the jeep's one lamp: they follow the construct's effect phase.
    VehicleLoadBody(con, scale, directory, "body", true, 1);
    // Loaded before any corner so that it takes slot kGAJeepTop (0).
    VehicleLoadPart(con, scale, directory, "top", 0);
    for (const auto& corner : kCorners) {
        construct* susp = VehicleLoadPart(con, scale, directory, corner[0], 0);
        // Each wheel is loaded on its own suspension part, not on the body, so it follows that
        // part's yaw.
        VehicleLoadPartOn(con, susp, scale, directory, corner[1], 0);
    }
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// Returns at once when the construct is not placed, so the modules Place set up are released only
// while they exist. VehicleEndUnplace comes last, after every module is freed.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    GAJeepBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    SensorTip_release(&b->sensor);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    WheelDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    VehicleEndUnplace(con);
}

// One lamp, the construct's own effect phase (the level the body's billboards are drawn at), shining
// from the body's origin; the other slots empty.
void InitLighting(construct* con, UnitLighting* lighting) {
    const int32_t origin[3] = {0, 0, 0};
    UnitLightBoard boards[kUnitLightBoards];
    // Every light-board slot first gets a null level at 255, then slot 0 is pointed at the
    // construct's effect phase.
    for (UnitLightBoard& board : boards) board = {nullptr, 255};
    boards[0] = {&con->effectPhase, 255};
    UnitLighting_init(lighting, con, con, origin, boards);
}

// The head is placed first; the lighting, sensor tip, turret and gun then hang on it. The turret's
// yaw and pitch parts are both "top". The wheel drive draws on the head's energy.
void Place(construct* con, const PlacementRecord* place) {
    GAJeepBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* top = con->subs[kGAJeepTop];
    VehiclePlaceHead(con, h, place);
    InitLighting(con, &b->lighting);
    SensorTip_init(&b->sensor, con, top, 1.0f);
    WeaponTurret_init(&b->turret, 0, con, top, top);
    // No brake lights: the six light slots stay empty.
    WheelDrive_init(&b->drive, con, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &h->state.energy);
    PjtThrower_init(&b->weapon0, con, top, 0, 1.0f);
    // The AI records are created with 0 while a saved game is restored, and with 1 otherwise.
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// Front wheels (corners 0 and 1) yaw by steer minus a quarter turn; rear wheels yaw by
// GAJeepRearSteer. For steer 100, front gets 100 − kQuarterTurn and rear gets −kQuarterTurn − 50.
// For steer −3, rear gets −kQuarterTurn + 2, because −3 >> 1 is −2.
void PlaceParts(construct* con) {
    GAJeepBlock* b = Block(con);
    const int32_t steer = b->drive.wheelLock;
    const int32_t roll = b->drive.wheelAngle;
    for (int corner = 0; corner < 4; ++corner) {
        // The slots alternate suspension and wheel, so corner 2 gives kGAJeepFrSusp + 4, which is
        // kGAJeepBrSusp.
        construct* susp = con->subs[kGAJeepFrSusp + 2 * corner];
        construct* wheel = con->subs[kGAJeepFrWheel + 2 * corner];
        const int32_t yaw = corner < 2 ? steer - kQuarterTurn : GAJeepRearSteer(steer);
        VehiclePlacePart(con, susp, yaw, kQuarterTurn);
        // The wheel's pitch is the drive's wheelAngle, so it rolls on its suspension as the drive
        // advances.
        VehiclePlacePart(susp, wheel, -kQuarterTurn, roll);
    }
    construct* top = con->subs[kGAJeepTop];
    // The turret part is placed before the views are set, because VehicleSetViews reads its fresh
    // orientation.
    VehiclePlacePart(con, top, b->turret.yaw, b->turret.pitch);
    VehicleSetViews(con, &b->head, top->orient);
}

// The order is: the shared wheeled begin, control steps, a shot, the gun's reload, velocity, part
// placement, and the sensor tip last.
void AliveStep(construct* con, TickInput* in, int k) {
    GAJeepBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& current = in->records[1];
    WheeledAliveBegin(con, h, &b->turret, &b->drive, &b->sensor, in, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    // Fires only while the unit's stateFlag is zero and fire 1 is held. The shot takes no lock
    // target and inherits the unit's velocity.
    if (rec->stateFlag == 0 && InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, rec->velocity);
    // The reload advances by 1 << k ticks; a busy level of 2 counts 4.
    PjtThrower_tick(&b->weapon0, 1 << k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    GAJeepBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Each jolt VehicleApplyHits reports shakes the wheel drive once.
    for (int jolts = VehicleApplyHits(con, &b->head); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    // While structure is above zero the jeep runs its alive step; at zero or below it goes to
    // VehicleDie.
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

// The saved form: the head, then the lighting, the turret, the wheel drive and the gun, in the order the
// copy takes them.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(GAJeepBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(GAJeepBlock, turret)},
    {SavedModuleKind::WheelDrive, offsetof(GAJeepBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GAJeepBlock, weapon0)},
};
// There are no own words, walker or check of its own; the saved form is the head plus the four
// modules in kSavedModules order.
const VehicleForm kForm = {kName, sizeof(GAJeepBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& GAJeep_form() { return kForm; }

// Returns null when a saved block of size bytes fits kForm, else the reason it does not.
const char* GAJeep_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// On CREATE the con argument carries the Unit entry and arg the object directory. UPDATEAIUNIT
// returns 1; the other handled methods return 0, except those that return a value. Every other
// method goes to VehicleFrame_itfc with kKind.
uintptr_t GAJeep_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::STEERAI: {
            GAJeepBlock* b = Block(con);
            WheeledSteerOneGun(con, &b->head, &b->turret, &b->drive, &b->weapon0, &b->lighting,
                               reinterpret_cast<ControlInput*>(arg));
            return 0;
        }
        case ItfcMethod::GETGAUGES:
            return WheeledGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            return WheeledAccessType(&Block(con)->drive);
        case ItfcMethod::GETITFCDATA:
            // Returns the pointer VehicleFormPut gives for the block, with arg passed through.
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            WheeledThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT: {
            GAJeepBlock* b = Block(con);
            WheeledOneGunStatus(&b->drive, &b->turret, &b->weapon0, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        }
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
