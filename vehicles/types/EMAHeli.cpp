// EMAHeli: the helicopter (see EMAHeli.h), built on the flying types' frame.
#include "vehicles/types/EMAHeli.h"

#include <cstring>
#include <type_traits>

#include "core/Fix3D.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitTick.h"
#include "render/Stamps.h"
#include "world/Construct.h"
#include "world/Geom.h"

namespace {

constexpr const char* kName = "EMAHeli";
constexpr int kBlockSize = static_cast<int>(sizeof(EMAHeliBlock));
// A standard layout makes offsetof defined here, and the flyer block at offset 0 puts the type
// block's start at the FlyerBlock's start, which kKind below relies on.
static_assert(std::is_standard_layout_v<EMAHeliBlock> && offsetof(EMAHeliBlock, fly) == 0);
// The object directory ends the block, where VehicleAllocBlock writes it.
static_assert(offsetof(EMAHeliBlock, directory) + kVehicleDirectorySize == sizeof(EMAHeliBlock));
// Only the drive is named; its offset is taken within FlyerBlock, which equals its offset in the
// whole block because fly sits at 0.
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(FlyerBlock, drive), kNoModule, kNoModule, true};
// Slot 0 is the main rotor and slot 1 the tail rotor, the order Tick places them in; FlyCreate is
// told there are 2.
const char* const kParts[] = {"rotor", "tailrotor"};

EMAHeliBlock* Block(construct* con) { return static_cast<EMAHeliBlock*>(con->itfcData); }

// Passes the backjet's level word when the body has that billboard, else null; setting rotorStamp
// to the current ViewStamp keeps the ticks of this frame from turning the rotors.
void Place(construct* con, const PlacementRecord* place) {
    EMAHeliBlock* b = Block(con);
    bboard* backjet = FindBBoard(con, "backjet");
    FlyPlace(con, &b->fly, place, 0, backjet ? BBoardLevelWord(backjet) : nullptr, 0.0f);
    b->rotorAngle = 0;
    b->rotorStamp = ViewStamp;
}

void Tick(construct* con, TickInput* in) {
    EMAHeliBlock* b = Block(con);
    FlyerBlock* f = &b->fly;
    UnitShare* rec = &f->head.unit;
    const int k = con->busyLevel;
    // records[0] holds the previous control input and records[1] the current one.
    ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    TickUnitShare(con, rec, k, in->records[0], current);
    FlyDrive_update(&f->drive, current.axes[kAxisYaw], current.axes[kAxisPitch], current.axes[kAxisSteer],
                    &f->head.look[0], &f->head.look[1], &f->head.look[2], rec, k, &current, FlyBlend(&f->drive));
    FlyCrashDamage(con, f);
    FlyWeapons(f, in, nullptr, k);
    FlyControlSteps(con, f, in);
    // The rotors turn once per drawn frame, however many ticks the frame runs.
    if (b->rotorStamp != ViewStamp) {
        b->rotorAngle += kHeliRotorStep;
        b->rotorStamp = ViewStamp;
    }
    // Hits land before the structure test, so a hit taken this tick can kill the helicopter at
    // once; dying returns early, so the rotors of a dead helicopter are no longer placed.
    FlyApplyHits(con, f, true, k);
    if (f->head.state.structure <= 0) {
        FlyDie(con, f, VehicleDirectory(con, kBlockSize), true);
        return;
    }
    FlyAlive(con, f);
    // The main rotor spins in yaw at a quarter-turn pitch; the tail rotor is turned a quarter turn
    // aside in yaw and spins in pitch.
    VehiclePlacePart(con, con->subs[0], b->rotorAngle, kQuarterTurn);
    VehiclePlacePart(con, con->subs[1], -kQuarterTurn, b->rotorAngle);
}

// No own words, walker or checker: only the flyer's shared modules are saved.
const VehicleForm kForm = {kName, sizeof(EMAHeliBlock), 0, nullptr, nullptr, kFlyerSavedModules,
                           kFlyerSavedModuleCount};

}  // namespace

const VehicleForm& EMAHeli_form() { return kForm; }

const char* EMAHeli_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t EMAHeli_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(FlyCreate(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg),
                                                         EMAHeli_itfc, kName, kBlockSize, kParts, 2, false, nullptr, 0));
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
            return FlyFrame_itfc(kKind, con, method, arg);
    }
}
