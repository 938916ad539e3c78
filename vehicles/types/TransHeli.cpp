// TransHeli: the transport helicopter (see TransHeli.h), built on the flying types' frame.
#include "vehicles/types/TransHeli.h"

#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "render/Stamps.h"
#include "world/Construct.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "TransHeli";
constexpr int kBlockSize = static_cast<int>(sizeof(TransHeliBlock));
static_assert(std::is_standard_layout_v<TransHeliBlock> && offsetof(TransHeliBlock, fly) == 0);
// The object directory ends the block, where VehicleAllocBlock writes it.
static_assert(offsetof(TransHeliBlock, directory) + kVehicleDirectorySize == sizeof(TransHeliBlock));
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(FlyerBlock, drive), kNoModule,
                               offsetof(TransHeliBlock, lighting), true};
const char* const kParts[] = {"rotor", "tailrotor"};
constexpr const char* kPatchError = "Error(TransHeli_itfc): I want 2 prims for scape collision checking)";

TransHeliBlock* Block(construct* con) { return static_cast<TransHeliBlock*>(con->itfcData); }

// Placing goes through FlyPlaceWith with an empty light table and no light count, because this
// type sets up its own UnitLighting record at the end of this function instead.
void Place(construct* con, const PlacementRecord* place) {
    TransHeliBlock* b = Block(con);
    int32_t* const lights[kFlyLights] = {};
    FlyPlaceWith(con, &b->fly, place, 0, lights, 0.0f, 0.0f, false);
    // The rotor angle restarts at 0 and the stamp takes the current view, so the first turn in
    // Tick waits for the next drawn frame.
    b->rotorAngle = 0;
    b->rotorStamp = ViewStamp;
    // The lights shine from between the two front halos (billboard positions are quarter units).
    const bboard* halo2 = NamedBBoard(con, "fronthalo2");
    const bboard* halo1 = NamedBBoard(con, "fronthalo1");
    int32_t origin[3];
    // Each axis gets twice the sum of the two halo positions, which is four times their midpoint:
    // halos at 10 and 14 give 48, four times 12.
    for (int i = 0; i < 3; ++i) origin[i] = 2 * (halo2->pos[i] + halo1->pos[i]);
    UnitLightBoard boards[kUnitLightBoards];
    // Every light board starts empty (no level word, level 255), and then only the first two get
    // the halos' level words, so the remaining slots stay unused.
    for (UnitLightBoard& board : boards) board = {nullptr, 255};
    boards[0] = {NamedBBoardLevel(con, "fronthalo1"), 255};
    boards[1] = {NamedBBoardLevel(con, "fronthalo2"), 255};
    // The same construct is passed as both carrier and owner, so the light moves with the body
    // itself.
    UnitLighting_init(&b->lighting, con, con, origin, boards);
}

void Unplace(construct* con) {
    TransHeliBlock* b = Block(con);
    // Unplacing a unit that is not placed does nothing, so a repeated UNPLACE never frees the
    // lights twice.
    if (!(con->flags & kConstructPlaced)) return;
    UnitLighting_free(&b->lighting);
    FlyUnplace(con, &b->fly);
}

void Tick(construct* con, TickInput* in) {
    TransHeliBlock* b = Block(con);
    FlyerBlock* f = &b->fly;
    UnitShare* rec = &f->head.unit;
    // The busy level is passed to each step below that scales its work by it.
    const int k = con->busyLevel;
    // records[1] is this tick's input and records[0] the previous one; the step calls below read
    // them in that order.
    ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    TickUnitShare(con, rec, k, in->records[0], current);
    FlyDrive_update(&f->drive, current.axes[kAxisYaw], current.axes[kAxisPitch], current.axes[kAxisSteer],
                    &f->head.look[0], &f->head.look[1], &f->head.look[2], rec, k, &current, FlyBlend(&f->drive));
    FlyCrashDamage(con, f);
    // The rotors turn once per drawn frame, however many ticks the frame runs.
    if (b->rotorStamp != ViewStamp) {
        b->rotorAngle += kTransHeliRotorStep;
        b->rotorStamp = ViewStamp;
    }
    // The state flag is sampled before the control steps, so the lights are switched only on a
    // tick where FlyControlSteps changed it, and they follow the stealth mode.
    const uint8_t stateBefore = rec->stateFlag;
    FlyControlSteps(con, f, in);
    if (rec->stateFlag != stateBefore) UnitLighting_switch(&b->lighting, static_cast<int32_t>(f->head.stealthMode));
    FlyApplyHits(con, f, true, k, kCopterImpactFactor, kCopterKickShift);
    // While the structure is at or below 0, the lights are switched off only while the dead flag
    // is still clear, and FlyDie runs with the wreck directory. The return skips the alive steps
    // and the rotor placement, so the rotors stop turning.
    if (f->head.state.structure <= 0) {
        if (!f->head.dead) UnitLighting_off(&b->lighting);
        FlyDie(con, f, VehicleDirectory(con, kBlockSize), true);
        return;
    }
    FlyAlive(con, f, false);
    UnitLighting_update(&b->lighting, current, in->records[0], rec, k);
    // Each sub part is placed from the rotor angle: the first is turned by it and pitched a
    // quarter turn, the second is yawed back a quarter turn and pitched by it.
    VehiclePlacePart(con, con->subs[0], b->rotorAngle, kQuarterTurn);
    VehiclePlacePart(con, con->subs[1], -kQuarterTurn, b->rotorAngle);
}

// No weapon: the flight drive's steering, stealth holding the craft back, and the lights now and then.
void SteerAI(construct* con, ControlInput* in) {
    TransHeliBlock* b = Block(con);
    VehicleHead* h = &b->fly.head;
    UnitShare* rec = &h->unit;
    ClearInput(in);
    // While the drive mode differs from the stealth wish, the stealth key is held on frames where
    // bit 5 of the frame counter is set, which is 32 frames on and 32 frames off.
    if (rec->driveMode != h->stealthMode && (FrameCounter & 32)) SetInputKey(in, kKeyStealth, true);
    ReleaseUnitTarget(con, rec, nullptr);
    FlyDrive_steerAI(&b->fly.drive, in, &h->look[0], &h->look[1], rec, con->busyLevel, &rec->detect, 0);
    // In drive mode the thrust and ascend keys that FlyDrive_steerAI may have set are released
    // again, which holds the craft back.
    if (rec->driveMode) {
        SetInputKey(in, kKeyThrust1, false);
        SetInputKey(in, kKeyAscend, false);
    }
    // This runs on every 512th frame while the status is 0. VehicleSteerLights acts only on
    // multiples of 128, which every multiple of 512 is.
    if ((FrameCounter & 511) == 0 && rec->status == 0)
        VehicleSteerLights(con, &b->lighting, rec->target && !(rec->detect.flags & 0x20), in);
}

// The own word: the rotor angle. Of the modules only the drive: the lights are not carried over.
void WalkOwn(SavedWords& w, void* block) { w.I32(&static_cast<TransHeliBlock*>(block)->rotorAngle); }

// The only module in the saved form is the flight drive, taken from its offset in the FlyerBlock,
// which is offset 0 of this block.
const SavedModule kModules[] = {{SavedModuleKind::FlyDrive, offsetof(FlyerBlock, drive)}};
// An ownSize of 4 matches the single I32 that WalkOwn walks; a mismatch is fatal when the form is
// walked. No checkOwn is given, so any rotor angle is accepted.
const VehicleForm kForm = {kName, sizeof(TransHeliBlock), 4, WalkOwn, nullptr, kModules, 1};

}  // namespace

const VehicleForm& TransHeli_form() { return kForm; }

const char* TransHeli_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// Methods not handled here fall through to FlyFrame_itfc, which uses kKind to find this type's
// drive and lighting.
uintptr_t TransHeli_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(FlyCreate(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg),
                                                         TransHeli_itfc, kName, kBlockSize, kParts, 2, false, nullptr,
                                                         0, 2, kPatchError, false));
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
        case ItfcMethod::GETITFCDATA:
            // The argument is the address that VehicleFormPut fills with the form's size, or 0
            // when none is wanted.
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            // No weapon: the record's weapon words are left as they are.
            FlyDrive_status(&Block(con)->fly.drive, reinterpret_cast<AIUnitRecord*>(arg));
            // This answers 1 after the drive has filled in its part of the AI record.
            return 1;
        // No aiming marks, and nothing to do when the player leaves.
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::PLAYERLEAVE:
            return 0;
        default:
            return FlyFrame_itfc(kKind, con, method, arg);
    }
}
