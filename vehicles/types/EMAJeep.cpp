// EMAJeep: the four-wheeled jeep (see EMAJeep.h), built on the vehicle frame: wheel drive, weapon turret
// on the "top" part, one projectile thrower, unit lighting and the sensor tip.
#include "vehicles/types/EMAJeep.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "core/Fix3D.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "vehicles/types/WheeledFrame.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "EMAJeep";
constexpr int kBlockSize = static_cast<int>(sizeof(EMAJeepBlock));
// Where the frame finds the standard modules.
static_assert(std::is_standard_layout_v<EMAJeepBlock> && offsetof(EMAJeepBlock, head) == 0);
// The turret, drive, sensor and lighting offsets let the vehicle frame reach this type's modules
// from the block's start.
constexpr VehicleKind kKind = {kName, offsetof(EMAJeepBlock, turret), offsetof(EMAJeepBlock, drive),
                               offsetof(EMAJeepBlock, sensor), offsetof(EMAJeepBlock, lighting)};

EMAJeepBlock* Block(construct* con) { return static_cast<EMAJeepBlock*>(con->itfcData); }

// Three slots: the top in 0, then the front right and front left wheels in 1 and 2, loaded in that
// order.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, EMAJeep_itfc, 3, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<EMAJeepBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "base", true);
    VehicleLoadPart(con, scale, directory, "top", 0);
    VehicleLoadPart(con, scale, directory, "frwheel", 1);
    VehicleLoadPart(con, scale, directory, "flwheel", 1);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// Does nothing unless the construct is placed.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    EMAJeepBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    UnitLighting_free(&b->lighting);
    SensorTip_release(&b->sensor);
    Turret_release(&b->turret);
    WheelDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    VehicleEndUnplace(con);
}

// The top part carries both the turret's yaw and its pitch, the gun and the sensor tip; the wheel
// drive gets the level words of the rear light and both rear halos, and null for three others.
void Place(construct* con, const PlacementRecord* place) {
    EMAJeepBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* top = con->subs[0];
    VehiclePlaceHead(con, h, place);
    WeaponTurret_init(&b->turret, 0, con, top, top);
    WheelDrive_init(&b->drive, con, 0, NamedBBoardLevel(con, "rearlight"), NamedBBoardLevel(con, "rearhalo1"),
                    NamedBBoardLevel(con, "rearhalo2"), nullptr, nullptr, nullptr, &h->state.energy);
    // The gun's scale is 1.0 here; the scale VehiclePlaceHead returns is not kept, unlike in the
    // hovercraft.
    PjtThrower_init(&b->weapon0, con, top, 0, 1.0f);
    VehicleInitLighting(con, &b->lighting, true);
    SensorTip_init(&b->sensor, con, top, 1.0f);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

void PlaceParts(construct* con) {
    EMAJeepBlock* b = Block(con);
    construct* top = con->subs[0];
    // Both front wheels steer by the drive's wheel lock, offset by a quarter turn, at a
    // quarter-turn pitch.
    for (int i = 1; i <= 2; ++i)
        VehiclePlacePart(con, con->subs[i], b->drive.wheelLock - kQuarterTurn, kQuarterTurn);
    VehiclePlacePart(con, top, b->turret.yaw, b->turret.pitch);
    // The views follow the top part, so they turn and pitch with the turret.
    VehicleSetViews(con, &b->head, top->orient);
}

void AliveStep(construct* con, TickInput* in, int k) {
    EMAJeepBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& current = in->records[1];
    WheeledAliveBegin(con, h, &b->turret, &b->drive, &b->sensor, in, k);
    // The wheels roll: the tyre-track board and both wheels' billboards follow the wheel angle.
    const int32_t roll = b->drive.wheelAngle >> 3;
    *NamedBBoardLevel(con, "rearchain") = roll;
    con->subs[1]->effectPhase = roll;
    con->subs[2]->effectPhase = roll;
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    // Fires with no target and the unit's own velocity, only while the state flag is 0 and the
    // fire key is down.
    if (rec->stateFlag == 0 && InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, rec->velocity);
    // The gun advances by 1 << k, matching the busy level.
    PjtThrower_tick(&b->weapon0, 1 << k);
    UpdateConstructVelocity(con, rec);
    // PlaceParts runs after UpdateConstructVelocity, and SensorTip_update after PlaceParts has
    // placed the top the tip was bound to.
    PlaceParts(con);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    EMAJeepBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // VehicleApplyHits returns a count of jolts; the wheel drive is jolted once for each, and not
    // at all when it returns 0 or less.
    for (int jolts = VehicleApplyHits(con, &b->head); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    // A hit that brings structure to 0 or below this tick leads straight to VehicleDie, skipping
    // the living step.
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

// The saved form: the head, then the lighting, the turret, the wheel drive and the gun, in the order the
// copy takes them.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(EMAJeepBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(EMAJeepBlock, turret)},
    {SavedModuleKind::WheelDrive, offsetof(EMAJeepBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(EMAJeepBlock, weapon0)},
};
// No own words beyond the head and the modules, so there is no walker or checker.
const VehicleForm kForm = {kName, sizeof(EMAJeepBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& EMAJeep_form() { return kForm; }

const char* EMAJeep_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// CREATE passes the unit entry in con and the directory in arg.
uintptr_t EMAJeep_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
            EMAJeepBlock* b = Block(con);
            // AI steering goes through the one-gun wheeled helper with all of this jeep's modules.
            WheeledSteerOneGun(con, &b->head, &b->turret, &b->drive, &b->weapon0, &b->lighting,
                               reinterpret_cast<ControlInput*>(arg));
            return 0;
        }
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
            // The throttle is written through arg by the wheeled helper.
            WheeledThrottle(&Block(con)->drive, arg);
            return 0;
        // Fills the AI record from the drive, turret and gun, and returns 1 as the hovercraft
        // does.
        case ItfcMethod::UPDATEAIUNIT: {
            EMAJeepBlock* b = Block(con);
            WheeledOneGunStatus(&b->drive, &b->turret, &b->weapon0, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        }
        default:
            // Every other method falls to the vehicle frame with kKind.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
