// EMAHarrier: the VTOL jet (see EMAHarrier.h), built on the flying types' frame.
#include "vehicles/types/EMAHarrier.h"

#include <type_traits>

#include "objects/ConstructRes.h"
#include "objects/UnitTick.h"
#include "world/Construct.h"

namespace {

// The type's name, shared by kKind, kForm and the CREATE call.
constexpr const char* kName = "EMAHarrier";
constexpr int kBlockSize = static_cast<int>(sizeof(EMAHarrierBlock));
// The flyer block starts the type block, so the flyer's own offsets, as in kKind below, hold for
// the whole block, and &b->fly is the block's start.
static_assert(std::is_standard_layout_v<EMAHarrierBlock> && offsetof(EMAHarrierBlock, fly) == 0);
// The object directory ends the block, where VehicleAllocBlock writes it.
static_assert(offsetof(EMAHarrierBlock, directory) + kVehicleDirectorySize == sizeof(EMAHarrierBlock));
// No turret, sensor or lighting module; the drive is found at the flyer block's offset, which
// holds for the whole block because fly sits at offset 0.
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(FlyerBlock, drive), kNoModule, kNoModule, true};
// The two turbine parts; FlyCreate takes this list twice, each time with its count of 2.
const char* const kParts[] = {"rturbine", "lturbine"};

EMAHarrierBlock* Block(construct* con) { return static_cast<EMAHarrierBlock*>(con->itfcData); }

void Tick(construct* con, TickInput* in) {
    EMAHarrierBlock* b = Block(con);
    FlyerBlock* f = &b->fly;
    UnitShare* rec = &f->head.unit;
    const int k = con->busyLevel;
    // records[1] is this tick's input; records[0] is the one before, handed to TickUnitShare.
    ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    // The thrust is read before FlyDrive_update changes the drive, and the same value feeds both
    // the blend and the turbine glow.
    const TurbineThrust thrust = FlyTurbineThrust(&f->drive);
    FlyDrive_update(&f->drive, current.axes[kAxisYaw], current.axes[kAxisPitch], current.axes[kAxisSteer],
                    &f->head.look[0], &f->head.look[1], &f->head.look[2], rec, k, &current,
                    FlyTurbineBlend(thrust));
    FlyCrashDamage(con, f);
    TickUnitShare(con, rec, k, in->records[0], current);
    // FlyTurbineGlow fills both pitches; FlyPlaceTurbines reads them at the end of a living tick.
    int32_t pitch[2];
    FlyTurbineGlow(con, &f->drive, thrust, pitch);
    FlyWeapons(f, in, rec->velocity, k);
    FlyControlSteps(con, f, in);
    FlyApplyHits(con, f, false, k);
    // Checked after this tick's hits, so a unit brought to zero structure dies in the same tick
    // and its turbines are not placed again.
    if (f->head.state.structure <= 0) {
        FlyDie(con, f, VehicleDirectory(con, kBlockSize), false);
        return;
    }
    FlyAlive(con, f);
    FlyPlaceTurbines(con, pitch);
}

const VehicleForm kForm = {kName, sizeof(EMAHarrierBlock), 0, nullptr, nullptr, kFlyerSavedModules,
                           kFlyerSavedModuleCount};

}  // namespace

const VehicleForm& EMAHarrier_form() { return kForm; }

const char* EMAHarrier_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t EMAHarrier_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            // For CREATE the first argument carries the Unit entry and arg the object directory.
            return reinterpret_cast<uintptr_t>(FlyCreate(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg),
                                                         EMAHarrier_itfc, kName, kBlockSize, kParts, 2, true, kParts, 2));
        case ItfcMethod::TICK:
            Tick(con, reinterpret_cast<TickInput*>(arg));
            return 0;
        case ItfcMethod::PLACE:
            FlyPlace(con, &Block(con)->fly, reinterpret_cast<const PlacementRecord*>(arg), 0, nullptr, 0.0f);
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
            return FlyFrame_itfc(kKind, con, method, arg);
    }
}
