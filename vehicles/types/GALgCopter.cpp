// GALgCopter: the large helicopter (see GALgCopter.h), built on the flying types' frame.
#include "vehicles/types/GALgCopter.h"

#include <type_traits>

#include "objects/ConstructRes.h"
#include "objects/UnitSaved.h"
#include "objects/UnitTick.h"
#include "render/Stamps.h"
#include "world/Construct.h"

namespace {

constexpr const char* kName = "GALgCopter";
constexpr int kBlockSize = static_cast<int>(sizeof(GALgCopterBlock));
// The block starts with the FlyerBlock, so offsets taken within FlyerBlock, such as the drive
// offset in kKind, are also valid offsets into this block.
static_assert(std::is_standard_layout_v<GALgCopterBlock> && offsetof(GALgCopterBlock, fly) == 0);
// The object directory ends the block, where VehicleAllocBlock writes it.
static_assert(offsetof(GALgCopterBlock, directory) + kVehicleDirectorySize == sizeof(GALgCopterBlock));
// The flyer has no turret, sensor tip or lighting module; only the drive is reachable through this
// table.
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(FlyerBlock, drive), kNoModule, kNoModule, true};
// The single part "rotor" takes slot 0, which Tick places on the body each tick.
const char* const kParts[] = {"rotor"};
constexpr const char* kPatchError = "Error(GALgCopter_itfc): I want 2 prims for scape collision checking)";

GALgCopterBlock* Block(construct* con) { return static_cast<GALgCopterBlock*>(con->itfcData); }

void Place(construct* con, const PlacementRecord* place) {
    GALgCopterBlock* b = Block(con);
    // The drive's first light is the jet at the back; gun 0's muzzles are given in world units.
    int32_t* const lights[kFlyLights] = {NamedBBoardLevel(con, "backjet1"), nullptr, nullptr, nullptr, nullptr, nullptr};
    FlyPlaceWith(con, &b->fly, place, 0, lights, 1.0f, 0.0f, true);
    b->muzzleFlash = NamedBBoardLevel(con, "muzzle1");
    // The stamp starts at the current view stamp, so the rotor does not turn again within the
    // frame in which it was placed.
    b->rotorAngle = 0;
    b->rotorStamp = ViewStamp;
}

// The order is: share update, flight drive, crash damage, weapons, flash, rotor, control steps,
// hits, then death or the alive step with rotor placement.
void Tick(construct* con, TickInput* in) {
    GALgCopterBlock* b = Block(con);
    FlyerBlock* f = &b->fly;
    UnitShare* rec = &f->head.unit;
    const int k = con->busyLevel;
    ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    TickUnitShare(con, rec, k, in->records[0], current);
    FlyDrive_update(&f->drive, current.axes[kAxisYaw], current.axes[kAxisPitch], current.axes[kAxisSteer],
                    &f->head.look[0], &f->head.look[1], &f->head.look[2], rec, k, &current, FlyBlend(&f->drive));
    FlyCrashDamage(con, f);
    FlyWeapons(f, in, rec->velocity, k, false);
    const PjtThrower& gun = f->weapon0;
    *b->muzzleFlash = (gun.fireDelay >> k) - (kLgCopterFlashTicks >> k) < gun.fireDelayCounter ? 255 : 0;
    // The rotor turns once per drawn frame, however many ticks the frame runs.
    if (b->rotorStamp != ViewStamp) {
        b->rotorAngle += kLgCopterRotorStep;
        b->rotorStamp = ViewStamp;
    }
    FlyControlSteps(con, f, in);
    FlyApplyHits(con, f, true, k, kCopterImpactFactor, kCopterKickShift);
    // A destroyed copter runs FlyDie and returns before FlyAlive, so its rotor is no longer
    // placed.
    if (f->head.state.structure <= 0) {
        FlyDie(con, f, VehicleDirectory(con, kBlockSize), true);
        return;
    }
    FlyAlive(con, f);
    VehiclePlacePart(con, con->subs[0], b->rotorAngle, kQuarterTurn);
}

// The own word: the rotor angle (the stamp is the running game's).
void WalkOwn(SavedWords& w, void* block) { w.I32(&static_cast<GALgCopterBlock*>(block)->rotorAngle); }

// Four own bytes hold the rotorAngle int32 that WalkOwn walks; rotorStamp is not saved. No own
// check is given, and the flyer's shared module list follows.
const VehicleForm kForm = {kName, sizeof(GALgCopterBlock), 4, WalkOwn, nullptr, kFlyerSavedModules,
                           kFlyerSavedModuleCount};

}  // namespace

const VehicleForm& GALgCopter_form() { return kForm; }

const char* GALgCopter_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t GALgCopter_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            // One part from kParts. The 2 pairs with kPatchError, whose text asks for two
            // collision prims.
            return reinterpret_cast<uintptr_t>(FlyCreate(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg),
                                                         GALgCopter_itfc, kName, kBlockSize, kParts, 1, false, nullptr,
                                                         0, 2, kPatchError, false));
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
            // The AI's fire 2 is handled under the AsFire1 rule.
            FlySteerAI(con, &Block(con)->fly, reinterpret_cast<ControlInput*>(arg), FlyFire2Rule::AsFire1);
            return 0;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        default:
            // Methods not handled here go to the flying frame with kKind.
            return FlyFrame_itfc(kKind, con, method, arg);
    }
}
