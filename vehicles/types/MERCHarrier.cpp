// MERCHarrier: the mercenaries' VTOL jet (see MERCHarrier.h), built on the flying types' frame.
#include "vehicles/types/MERCHarrier.h"

#include <type_traits>

#include "objects/ConstructRes.h"
#include "objects/UnitTick.h"
#include "world/Construct.h"

const char* const kHarrierJets[kFlyLights] = {"backjet1", "backjet2", "medjet1", "medjet2", "bottomjet1", "bottomjet2"};

namespace {

constexpr const char* kName = "MERCHarrier";
constexpr int kBlockSize = static_cast<int>(sizeof(MERCHarrierBlock));
static_assert(std::is_standard_layout_v<MERCHarrierBlock> && offsetof(MERCHarrierBlock, fly) == 0);
// The object directory ends the block, where VehicleAllocBlock writes it.
static_assert(offsetof(MERCHarrierBlock, directory) + kVehicleDirectorySize == sizeof(MERCHarrierBlock));
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(FlyerBlock, drive), kNoModule, kNoModule, true};
constexpr const char* kPatchError =
    "Error(MERCHarrier_itfc): I want 2 prims for scape collision checking plus 6 for missiles";

MERCHarrierBlock* Block(construct* con) { return static_cast<MERCHarrierBlock*>(con->itfcData); }

void Place(construct* con, const PlacementRecord* place) {
    int32_t* lights[kFlyLights];
    for (int i = kFlyLights - 1; i >= 0; --i) lights[i] = NamedBBoardLevel(con, kHarrierJets[i]);
    // Kind 1: vapour trails from the wing tips. The gun's muzzles are given in world units, the
    // missiles' at the unit's scale.
    FlyPlaceWith(con, &Block(con)->fly, place, 1, lights, 1.0f, 0.0f, true);
}

void Tick(construct* con, TickInput* in) {
    FlyerBlock* f = &Block(con)->fly;
    UnitShare* rec = &f->head.unit;
    const int k = con->busyLevel;
    ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    TickUnitShare(con, rec, k, in->records[0], current);
    FlyDrive_update(&f->drive, current.axes[kAxisYaw], current.axes[kAxisPitch], current.axes[kAxisSteer],
                    &f->head.look[0], &f->head.look[1], &f->head.look[2], rec, k, &current, FlyBlend(&f->drive));
    FlyCrashDamage(con, f);
    // Fire 2 waits for a complete lock; each missile hides its patch as it leaves.
    FlyWeapons(f, in, rec->velocity, k);
    FlyControlSteps(con, f, in);
    FlyApplyHits(con, f, true, k);
    if (f->head.state.structure <= 0) {
        FlyDie(con, f, VehicleDirectory(con, kBlockSize), true);
        return;
    }
    FlyAlive(con, f);
}

// After a load the missiles already fired stay hidden and the next missile leaves from the next muzzle:
// the weapon's form carries its ammunition but not its muzzle cursor, and PLACE showed every missile.
void RestoreMissiles(construct* con) {
    PjtThrower& w = Block(con)->fly.weapon1;
    if (!w.muzzles || w.muzzleCount <= 0 || w.ammo < 0 || w.ammo > w.ammoCapacity) return;
    const int32_t fired = w.ammoCapacity - w.ammo;
    for (int i = 0; i < w.muzzleCount; ++i)
        if (w.muzzles[i].patch >= 0) ShowPatch(con, w.muzzles[i].patch, i < fired ? 0 : 1);
    w.muzzleCursor = fired % w.muzzleCount;
}

const VehicleForm kForm = {kName, sizeof(MERCHarrierBlock), 0, nullptr, nullptr, kFlyerSavedModules,
                           kFlyerSavedModuleCount};

}  // namespace

const VehicleForm& MERCHarrier_form() { return kForm; }

const char* MERCHarrier_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t MERCHarrier_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(FlyCreate(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg),
                                                         MERCHarrier_itfc, kName, kBlockSize, nullptr, 0, false,
                                                         nullptr, 0, kHarrierPatches, kPatchError, false));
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
            FlySteerAI(con, &Block(con)->fly, reinterpret_cast<ControlInput*>(arg), FlyFire2Rule::NoneInFlight);
            return 0;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            RestoreMissiles(con);
            return 0;
        default:
            return FlyFrame_itfc(kKind, con, method, arg);
    }
}
