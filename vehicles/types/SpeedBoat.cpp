// SpeedBoat: the unarmed speed boat (see SpeedBoat.h), built on the vehicle frame with the boat drive.
#include "vehicles/types/SpeedBoat.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/RecordReplay.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "vehicles/types/BoatFrame.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

// The name is also the body's file name in Create and the label VehicleUnknownMethod gets.
constexpr const char* kName = "SpeedBoat";
constexpr int kBlockSize = static_cast<int>(sizeof(SpeedBoatBlock));
static_assert(std::is_standard_layout_v<SpeedBoatBlock> && offsetof(SpeedBoatBlock, head) == 0);
// The views set only the engine sample: the player view's inside flag stays as it is.
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(SpeedBoatBlock, drive), kNoModule, kNoModule, true};

// Every method except CREATE reaches the block through itfcData.
SpeedBoatBlock* Block(construct* con) { return static_cast<SpeedBoatBlock*>(con->itfcData); }

// Zero slots: the boat is a single body with no parts on it, and it is built from its name within
// the directory.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, SpeedBoat_itfc, 0, kFixedUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<SpeedBoatBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    BoatLoadBody(con, scale, directory, kName, false);
    VehiclePreloadWreck(con, directory);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// A boat that is not placed is left alone, so a second UNPLACE does nothing.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    SpeedBoatBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    BoatDrive_release(&b->drive);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    SpeedBoatBlock* b = Block(con);
    // The boat takes no scale from the head, because nothing placed here needs it.
    VehiclePlaceHead(con, &b->head, place, false);
    BoatDrive_init(&b->drive, con);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

void AliveStep(construct* con, TickInput* in, int k) {
    SpeedBoatBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    // BoatDrive_update writes through an int16_t pointer, so look[2] passes through a 16-bit copy
    // and is written back.
    int16_t steer = static_cast<int16_t>(h->look[2]);
    BoatDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    // Self-destruct only works while record replay is active.
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    UpdateConstructVelocity(con, rec);
    // With no turret, the views follow the body's own orientation.
    VehicleSetViews(con, h, con->orient);
}

void Tick(construct* con, TickInput* in) {
    SpeedBoatBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Unlike the tank, the hits are applied with the boat drive at hand and return no jolts.
    BoatApplyHits(con, &b->head, &b->drive);
    // The impact countdown that a hit sets runs down as on every vehicle.
    VehicleCountdowns(&b->head, k);
    // At a structure of zero or below, VehicleDie gets only the drive; the turret, lighting and
    // sensor are null.
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, nullptr, &b->drive.g, nullptr, nullptr);
}

void SteerAI(construct* con, ControlInput* in) {
    SpeedBoatBlock* b = Block(con);
    // Clearing first means no key or axis from an earlier record stays set. The steer axis is then
    // seeded with the current steer value before BoatDrive_steerAI works on it.
    ClearInput(in);
    in->axes[kAxisSteer] = static_cast<int16_t>(b->head.look[2]);
    BoatDrive_steerAI(&b->drive, in, static_cast<int16_t>(b->head.look[2]), &b->head.unit);
}

// Only the drive is saved besides the head: there are no own words and no own check.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::BoatDrive, offsetof(SpeedBoatBlock, drive)},
};
// The module count comes from std::size, so it follows any entry added to the table.
const VehicleForm kForm = {kName, sizeof(SpeedBoatBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& SpeedBoat_form() { return kForm; }

const char* SpeedBoat_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t SpeedBoat_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::GETACCESSTYPE:
            // Going through uint32_t keeps the answer to 32 bits, with no sign extension.
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::UPDATEAIUNIT: {
            auto* ai = reinterpret_cast<AIUnitRecord*>(arg);
            BoatDrive_status(&Block(con)->drive, ai);
            // Both weapon entries are marked absent, and 1 is returned as on the other types.
            ai->weaponPresent[0] = ai->weaponPresent[1] = 0;
            return 1;
        }
        // Answered with nothing: no gauges, no sensor beam or marks, no throttle, no ground to follow.
        case ItfcMethod::GETGAUGES:
        case ItfcMethod::PLAYERENTER:
        case ItfcMethod::PLAYERLEAVE:
        case ItfcMethod::GETTHROTTLE:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::GROUNDCHANGED:
            return 0;
        // The boat keeps no drive flag.
        case ItfcMethod::GETDRIVEFLAG:
            // Passed to VehicleUnknownMethod under the boat's name rather than to the frame.
            return VehicleUnknownMethod(kName, method);
        default:
            // Every other method is handled by the frame, which finds the drive through kKind.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
