// GAAirBike: the air bike (see GAAirBike.h), built on the flying types' frame.
#include "vehicles/types/GAAirBike.h"

#include <cstring>
#include <type_traits>

#include "core/Fix3D.h"
#include "objects/ConstructRes.h"
#include "objects/UnitSaved.h"
#include "objects/UnitTick.h"
#include "world/Construct.h"

namespace {

constexpr const char* kName = "GAAirBike";
// The block size CREATE allocates and the death step uses to find the object directory at the
// block's end.
constexpr int kBlockSize = static_cast<int>(sizeof(GAAirBikeBlock));
// kKind gives the drive's offset inside FlyerBlock as its offset in the whole block, which holds
// only because fly begins the block.
static_assert(std::is_standard_layout_v<GAAirBikeBlock> && offsetof(GAAirBikeBlock, fly) == 0);
// The object directory ends the block, where VehicleAllocBlock writes it.
static_assert(offsetof(GAAirBikeBlock, directory) + kVehicleDirectorySize == sizeof(GAAirBikeBlock));
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(FlyerBlock, drive), kNoModule, kNoModule, true};
// Slot order: subs[0] and subs[1] are the right and the left turbine, subs[2] the rotor and
// subs[3] the revolver, as Tick places them.
const char* const kParts[] = {"rturbine", "lturbine", "rotor", "revolver"};
const char* const kTurbines[] = {"rturbine", "lturbine"};

GAAirBikeBlock* Block(construct* con) { return static_cast<GAAirBikeBlock*>(con->itfcData); }

// Kind 1 drive with no light word, both weapons at scale 1.0; the rotor and the revolver start
// still and unturned.
void Place(construct* con, const PlacementRecord* place) {
    GAAirBikeBlock* b = Block(con);
    FlyPlace(con, &b->fly, place, 1, nullptr, 1.0f);
    b->rotorAngle = b->revolverAngle = b->revolverSpeed = 0;
}

// The thrust figures are taken before FlyDrive_update, so this tick's sound blend and turbine glow
// both come from the figures the drive left last tick.
void Tick(construct* con, TickInput* in) {
    GAAirBikeBlock* b = Block(con);
    FlyerBlock* f = &b->fly;
    UnitShare* rec = &f->head.unit;
    const int k = con->busyLevel;
    ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    const TurbineThrust thrust = FlyTurbineThrust(&f->drive);
    FlyDrive_update(&f->drive, current.axes[kAxisYaw], current.axes[kAxisPitch], current.axes[kAxisSteer],
                    &f->head.look[0], &f->head.look[1], &f->head.look[2], rec, k, &current,
                    FlyTurbineBlend(thrust));
    FlyCrashDamage(con, f);
    TickUnitShare(con, rec, k, in->records[0], current);
    int32_t pitch[2];
    FlyTurbineGlow(con, &f->drive, thrust, pitch);
    // Each step is scaled by 2^k for the busy level: at k 2 the rotor turns 40000 an update.
    b->rotorAngle += kAirBikeRotorStep << k;
    // This uses the revolver speed from before this tick's shot and run-down.
    b->revolverAngle += b->revolverSpeed << k;
    // The revolver spins up with every shot of the gun.
    if (FlyWeapons(f, in, rec->velocity, k)) b->revolverSpeed = kRevolverSpin;
    FlyControlSteps(con, f, in);
    // A shot sets the speed to 8000 before the run-down, so a shot tick leaves 8000 - (100 << k);
    // at k 3 it falls 800 an update, from 8000 to 0 in ten, and the clamp holds it at 0, inside
    // the range CheckOwn accepts.
    if (b->revolverSpeed > 0) {
        b->revolverSpeed -= kRevolverRunDown << k;
        if (b->revolverSpeed < 0) b->revolverSpeed = 0;
    }
    // Hits land before the structure test, so a hit this tick can kill the craft.
    FlyApplyHits(con, f, true, k);
    if (f->head.state.structure <= 0) {
        FlyDie(con, f, VehicleDirectory(con, kBlockSize), true);
        // A dead craft skips the alive step and the placement of its parts.
        return;
    }
    FlyAlive(con, f);
    FlyPlaceTurbines(con, pitch);
    VehiclePlacePart(con, con->subs[2], -kQuarterTurn, b->rotorAngle);
    // The revolver turns about the nose: placed by the body, then given its own turn.
    construct* revolver = con->subs[3];
    // This sets the revolver's position; its orientation is overwritten below with the body's
    // orientation times the turn by revolverAngle.
    VehiclePlacePart(con, revolver, 0, 0);
    FixMatrix turn, m;
    MatrixFromPitchYaw(&turn, -kQuarterTurn, b->revolverAngle);
    MulMatrix(&m, reinterpret_cast<const FixMatrix*>(con->orient), &turn);
    std::memcpy(revolver->orient, m.m, sizeof m.m);
}

// The own words: rotor angle, revolver angle and revolver speed.
void WalkOwn(SavedWords& w, void* block) {
    // The order of these words is their saved order; spare is not walked, and the 12 in kForm
    // matches these three 4-byte words.
    auto* b = static_cast<GAAirBikeBlock*>(block);
    w.I32(&b->rotorAngle);
    w.I32(&b->revolverAngle);
    w.I32(&b->revolverSpeed);
}

const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const GAAirBikeBlock*>(block);
    if (b->revolverSpeed < 0 || b->revolverSpeed > kRevolverSpin) return "the revolver's speed is outside 0..8000";
    return nullptr;
}

const VehicleForm kForm = {kName, sizeof(GAAirBikeBlock), 12, WalkOwn, CheckOwn, kFlyerSavedModules,
                           kFlyerSavedModuleCount};

}  // namespace

const VehicleForm& GAAirBike_form() { return kForm; }

const char* GAAirBike_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t GAAirBike_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            // For CREATE, con carries the unit entry and arg the directory; the four parts, with
            // billboards wanted and the two turbines, take the default two collision prims and box
            // rules.
            return reinterpret_cast<uintptr_t>(FlyCreate(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg),
                                                         GAAirBike_itfc, kName, kBlockSize, kParts, 4, true, kTurbines, 2));
        case ItfcMethod::TICK:
            Tick(con, reinterpret_cast<TickInput*>(arg));
            return 0;
        case ItfcMethod::PLACE:
            Place(con, reinterpret_cast<const PlacementRecord*>(arg));
            return 0;
        case ItfcMethod::UNPLACE:
            FlyUnplace(con, &Block(con)->fly);
            return 0;
        case ItfcMethod::STEERAI:
            FlySteerAI(con, &Block(con)->fly, reinterpret_cast<ControlInput*>(arg));
            return 0;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        default:
            // Everything else goes to the flying types' frame with kKind.
            return FlyFrame_itfc(kKind, con, method, arg);
    }
}
