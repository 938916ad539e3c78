// EMAHover: the hovercraft (see EMAHover.h), built on the vehicle frame: hover drive, weapon turret on the
// "gun" (pitch only; the hull yaws), one projectile thrower, unit lighting and the sensor tip.
#include "vehicles/types/EMAHover.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "render/Stamps.h"
#include "vehicles/types/HoverFrame.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "EMAHover";
constexpr int kBlockSize = static_cast<int>(sizeof(EMAHoverBlock));
static_assert(std::is_standard_layout_v<EMAHoverBlock> && offsetof(EMAHoverBlock, head) == 0);
constexpr VehicleKind kKind = {kName, offsetof(EMAHoverBlock, turret), offsetof(EMAHoverBlock, drive),
                               offsetof(EMAHoverBlock, sensor), offsetof(EMAHoverBlock, lighting)};
// The parts, in slot order.
const char* const kParts[] = {"rflap1",  "rflap2",  "lflap1", "lflap2", "rhrotor", "rvrotor",
                              "lhrotor", "lvrotor", "rlamp",  "llamp",  "gun"};
// Slot numbers into kParts: the four flaps fill slots 0 to 3, then come the rotors, the lamps and
// the gun in table order.
enum : int { kFlap0 = 0, kRHRotor = 4, kRVRotor = 5, kLHRotor = 6, kLVRotor = 7, kRLamp = 8, kLLamp = 9, kGun = 10 };
// Counted from the table and checked against 11 so the enum, the table and the construct's slot
// count stay in step.
constexpr int kSlots = static_cast<int>(std::size(kParts));
static_assert(kSlots == 11);

// The zero firing velocity for the gun's shells; the jeep passes its unit's velocity at the same
// call.
const int32_t kNoVelocity[3] = {0, 0, 0};

EMAHoverBlock* Block(construct* con) { return static_cast<EMAHoverBlock*>(con->itfcData); }

// Loads the body, then each part in kParts order so sub slot i holds kParts[i]; VehicleAllocBlock
// gets the directory, which the block keeps at its end.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, EMAHover_itfc, kSlots, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<EMAHoverBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    for (const char* part : kParts) VehicleLoadPart(con, scale, directory, part, 0);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// Does nothing when the construct is not placed, so an unplace without a place frees nothing.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    EMAHoverBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    UnitLighting_free(&b->lighting);
    SensorTip_release(&b->sensor);
    Turret_release(&b->turret);
    HoverDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    VehicleEndUnplace(con);
}

// The scale from VehiclePlaceHead also sizes the gun. The lamps start at a quarter turn, their
// lights-off pitch, and the stamp takes the current frame so the rotors stay still until the next
// drawn frame.
void Place(construct* con, const PlacementRecord* place) {
    EMAHoverBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* gun = con->subs[kGun];
    const float scale = VehiclePlaceHead(con, h, place);
    HoverDrive_init(&b->drive, con, &h->state.energy);
    b->rotorAngle = 0;
    b->lampPitch = kQuarterTurn;
    b->rotorStamp = ViewStamp;
    PjtThrower_init(&b->weapon0, con, gun, 0, scale);
    VehicleInitLighting(con, &b->lighting, false);
    SensorTip_init(&b->sensor, con, gun, 1.0f);
    // The one gun part takes both the turret's yaw and its pitch.
    WeaponTurret_init(&b->turret, 0, con, gun, gun);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

void PlaceParts(construct* con, EMAHoverBlock* b) {
    // The gun pitches only: the hull turns for its yaw.
    VehiclePlacePart(con, con->subs[kGun], -kQuarterTurn, b->turret.pitch);
    FixMatrix flaps;
    // Flap pitch is a quarter turn down less the drive's flap scaled by 200/128: a flap of 64
    // gives 64*200 = 12800, shifted right by 7 to 100.
    MatrixFromPitchYaw(&flaps, -kQuarterTurn - ((b->drive.flap * 200) >> 7), kQuarterTurn);
    for (int i = kFlap0; i < kFlap0 + 4; ++i) VehiclePlacePartTurned(con, con->subs[i], &flaps);
    FixMatrix level;
    // Both horizontal rotors share one matrix spinning by rotorAngle in yaw; the vertical rotors
    // spin by the same angle at a quarter-turn pitch.
    MatrixFromPitchYaw(&level, -kQuarterTurn, b->rotorAngle);
    VehiclePlacePartTurned(con, con->subs[kRHRotor], &level);
    VehiclePlacePartTurned(con, con->subs[kLHRotor], &level);
    VehiclePlacePart(con, con->subs[kRVRotor], b->rotorAngle, kQuarterTurn);
    VehiclePlacePart(con, con->subs[kLVRotor], b->rotorAngle, kQuarterTurn);
    VehiclePlacePart(con, con->subs[kRLamp], -kQuarterTurn, b->lampPitch);
    VehiclePlacePart(con, con->subs[kLLamp], -kQuarterTurn, b->lampPitch);
    // The views follow the hull's orientation, since the hull carries the gun's yaw.
    VehicleSetViews(con, &b->head, con->orient);
}

void AliveStep(construct* con, TickInput* in, int k) {
    EMAHoverBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    // The player's turret aims through the targeting view and the sensor tip; any other driver
    // aims by the yaw and pitch axes.
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, &b->sensor, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    // The drive steers through a 16-bit value, so look[2] is narrowed before the update and the
    // result written back.
    int16_t steer = static_cast<int16_t>(h->look[2]);
    HoverDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    // The lamps turn down as the lights fade in.
    b->lampPitch = kQuarterTurn - kHoverLampPerRamp * b->lighting.ramp;
    // Fires only while the state flag is 0 and the fire key is down, at the unit's locked target.
    if (rec->stateFlag == 0 && InputKeyDown(current, kKeyFire1))
        PjtThrower_fire(&b->weapon0, rec->lockTarget, kNoVelocity);
    // The gun advances by 1 << k: busy level 2 gives 4.
    PjtThrower_tick(&b->weapon0, 1 << k);
    // The rotors turn once per drawn frame, however many ticks the frame runs.
    if (b->rotorStamp != ViewStamp) {
        // Kept within a turn: added up for good it would overflow after some ten minutes of frames.
        b->rotorAngle = (b->rotorAngle + kHoverRotorStep) % kFixFullTurn;
        b->rotorStamp = ViewStamp;
    }
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b);
    // Runs after PlaceParts has placed the gun that Place bound the sensor tip to.
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    EMAHoverBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Hits and countdowns come before the structure test, so a killing hit this tick leads
    // straight to VehicleDie with the block's directory.
    HoverApplyHits(con, &b->head, &b->drive);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

void SteerAI(construct* con, ControlInput* in) {
    EMAHoverBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    // VehicleSteerBegin reports whether there is a target, which then steers the gun and the
    // lights.
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    const bool g1 = VehicleMayFire(rec, 0, b->weapon0.ammo);
    // The drive is given the gun's range[1] while the gun may fire, else 0.
    HoverSteerDrive(con, h, &b->drive, in, g1 ? b->weapon0.range[1] : 0);
    HoverSteerWeapon0(con, h, &b->turret, &b->weapon0, target, in);
    VehicleSteerLights(con, &b->lighting, target, in);
}

// Fills weapon row 0 with the turret's and the gun's status words and marks it present; the itfc
// returns 1 afterwards.
void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    EMAHoverBlock* b = Block(con);
    HoverDrive_status(&b->drive, ai);
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    ai->weaponPresent[0] = 1;
    PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
}

// The saved form's own words.
void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<EMAHoverBlock*>(block);
    // rotorAngle then lampPitch, two 32-bit words; rotorStamp is not among them.
    w.I32(&b->rotorAngle);
    w.I32(&b->lampPitch);
}
// Two int32 words of 4 bytes each, matching what WalkOwn walks.
constexpr size_t kOwnWords = 2 * 4;

const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const EMAHoverBlock*>(block);
    // Each value must lie within one full turn either way; in play the rotor angle stays in [0,
    // kFixFullTurn) and the lamp pitch between a quarter turn and 25500 below it.
    if (b->lampPitch < -kFixFullTurn || b->lampPitch > kFixFullTurn || b->rotorAngle < -kFixFullTurn ||
        b->rotorAngle > kFixFullTurn)
        return "the lamps' pitch or the rotors' angle is past a turn";
    return nullptr;
}

const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(EMAHoverBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(EMAHoverBlock, turret)},
    {SavedModuleKind::HoverDrive, offsetof(EMAHoverBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(EMAHoverBlock, weapon0)},
};
const VehicleForm kForm = {kName, sizeof(EMAHoverBlock), kOwnWords, WalkOwn, CheckOwn, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& EMAHover_form() { return kForm; }

const char* EMAHover_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t EMAHover_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
            return HoverGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            // Cast through uint32_t so the access type is zero-extended into the result rather
            // than sign-extended.
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            *reinterpret_cast<int32_t*>(arg) = 0;
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        default:
            // Every other method goes to the shared vehicle frame with this type's module offsets.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
