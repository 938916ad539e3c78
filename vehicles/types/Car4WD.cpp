// Car4WD: the unarmed off-road car (see Car4WD.h), built on the vehicle frame: wheel drive on four, six or
// eight wheels, unit lighting with head and brake lights, the cockpit model, the box and the wreck.
#include "vehicles/types/Car4WD.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "vehicles/types/WheeledFrame.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "Car4WD";
constexpr int kBlockSize = static_cast<int>(sizeof(Car4WDBlock));
static_assert(std::is_standard_layout_v<Car4WDBlock> && offsetof(Car4WDBlock, head) == 0);
// No turret and no sensor; its views leave the player view's inside flag alone.
constexpr VehicleKind kKind = {
    kName, kNoModule, offsetof(Car4WDBlock, drive), kNoModule, offsetof(Car4WDBlock, lighting), true};

constexpr const char* kWheels8[kCar4WDMaxWheels] = {"frwheel",  "flwheel",  "brwheel",  "blwheel",
                                                    "frwheel2", "flwheel2", "brwheel2", "blwheel2"};
constexpr const char* kWheels6[6] = {"frwheel", "flwheel", "brwheel", "blwheel", "brwheel2", "blwheel2"};

Car4WDBlock* Block(construct* con) {
    return static_cast<Car4WDBlock*>(con->itfcData);
}

int WheelCount(const Car4WDBlock* b) {
    return b->secondFront ? 8 : b->secondRear ? 6 : 4;
}

construct* Create(Unit* entry, const char* directory) {
    const bool front2 = VehicleHasFile(directory, "frwheel2");
    const bool rear2 = VehicleHasFile(directory, "brwheel2");
    const int wheels = Car4WDWheelCount(front2, rear2);
    construct* con = VehicleCreateConstruct(entry, Car4WD_itfc, wheels, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<Car4WDBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    b->secondFront = front2 ? 1 : 0;
    b->secondRear = !front2 && rear2 ? 1 : 0;
    VehicleLoadBody(con, scale, directory, "body", true);
    const char* const* names = wheels == 6 ? kWheels6 : kWheels8;
    for (int i = 0; i < wheels; ++i) VehicleLoadPart(con, scale, directory, names[i], 0);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    Car4WDBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    FreeUnitShareData(con, &b->head.unit);
    WheelDrive_release(&b->drive);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    Car4WDBlock* b = Block(con);
    VehicleHead* h = &b->head;
    VehiclePlaceHead(con, h, place);
    WheeledInitLighting(con, &b->lighting, "rearlight1", "rearlight2");
    // The drive lights both rear lights and their halos while it brakes.
    WheelDrive_init(&b->drive, con, 0, NamedBBoardLevel(con, "rearlight1"),
                    NamedBBoardLevel(con, "rearlight2"), NamedBBoardLevel(con, "rearhalo1"),
                    NamedBBoardLevel(con, "rearhalo2"), nullptr, nullptr, &h->state.energy);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

void PlaceParts(construct* con) {
    Car4WDBlock* b = Block(con);
    const int wheels = WheelCount(b);
    const int32_t steer = b->drive.wheelLock;
    const int32_t roll = b->drive.wheelAngle;
    for (int i = 0; i < wheels && i < con->subCount; ++i)
        VehiclePlacePart(con, con->subs[i],
                         Car4WDWheelSteers(wheels, i) ? steer - kQuarterTurn : -kQuarterTurn, roll);
    VehicleSetViews(con, &b->head, con->orient);
}

void AliveStep(construct* con, TickInput* in, int k) {
    Car4WDBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    int16_t steer = static_cast<int16_t>(h->look[2]);
    WheelDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    // No fire, stealth or centring keys: the car has nothing they work on.
    UnitLighting_update(&b->lighting, current, previous, rec, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con);
}

void Tick(construct* con, TickInput* in) {
    Car4WDBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    for (int jolts = VehicleApplyHits(con, &b->head); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, nullptr, &b->drive.g, &b->lighting, nullptr);
}

void SteerAI(construct* con, ControlInput* in) {
    Car4WDBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    ClearInput(in);
    in->axes[kAxisYaw] = static_cast<int16_t>(h->look[0]);
    in->axes[kAxisPitch] = static_cast<int16_t>(h->look[1]);
    in->axes[kAxisSteer] = static_cast<int16_t>(h->look[2]);
    WheelDrive_steerAI(&b->drive, in, rec, con->busyLevel, nullptr);
    // The lights follow the clan's lighting flag (off while it has a target), at most every 512th tick and
    // never while a push holds the car.
    if ((FrameCounter & 511) == 0 && rec->status == 0) {
        const bool wanted = con->clan && con->clan->unitLighting && !rec->target;
        if (wanted != (b->lighting.ramp > 0)) SetInputKey(in, kKeyLight, true);
    }
}

// The saved form: the head, then the lighting and the wheel drive, in the order the copy takes them. Which
// wheels the car has is its folder's, not the state's: each unit keeps its own.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(Car4WDBlock, lighting)},
    {SavedModuleKind::WheelDrive, offsetof(Car4WDBlock, drive)},
};
const VehicleForm kForm = {kName,
                           sizeof(Car4WDBlock),
                           0,
                           nullptr,
                           nullptr,
                           kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& Car4WD_form() {
    return kForm;
}

const char* Car4WD_checkSaved(const uint8_t* block, size_t size) {
    return VehicleFormCheck(kForm, block, size);
}

uintptr_t Car4WD_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
            return WheeledGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            return WheeledAccessType(&Block(con)->drive);
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            WheeledThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT: {
            // The drive's status only: no weapon group is present.
            auto* ai = reinterpret_cast<AIUnitRecord*>(arg);
            ChainDrive_status(&Block(con)->drive.g, ai);
            ai->weaponPresent[0] = ai->weaponPresent[1] = 0;
            return 1;
        }
        // Accepted and answered 0: the car has no sensor beam to clear, no crosshair to draw and no turret to
        // hand to the player.
        case ItfcMethod::PLAYERLEAVE:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::MANUALCONTROL:
            return 0;
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
