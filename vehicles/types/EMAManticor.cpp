// EMAManticor: the E.M.A.'s six-wheeled gun carrier (see EMAManticor.h), built on the vehicle frame:
// wheel drive on six sprung wheels with counter-steering rear wheels, weapon turret on "top" with its
// "barrel", one projectile thrower on the barrel, the stabiliser flaps, the recoil (push, slide of the top
// and rocking of the body) and a camera shake at each shot, front and rear lights and the sensor tip.
#include "vehicles/types/EMAManticor.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/RecordReplay.h"
#include "core/Fix3D.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "platform/SoundFx.h"
#include "vehicles/types/TrackedFrame.h"
#include "vehicles/types/WheeledFrame.h"
#include "vehicles/types/WheeledLauncher.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/WorldFile.h"

namespace {

constexpr const char* kName = "EMAManticor";
constexpr int kBlockSize = static_cast<int>(sizeof(EMAManticorBlock));
static_assert(std::is_standard_layout_v<EMAManticorBlock> && offsetof(EMAManticorBlock, head) == 0);
constexpr VehicleKind kKind = {kName, offsetof(EMAManticorBlock, turret), offsetof(EMAManticorBlock, drive),
                               offsetof(EMAManticorBlock, sensor), offsetof(EMAManticorBlock, lighting)};
// A shot shakes the main view of a camera within this distance of the barrel.
constexpr int32_t kShakeRange = 50000;

// The corners in slot order: suspension part, then its wheel.
constexpr const char* kCorners[6][2] = {{"frsusp", "frwheel"}, {"flsusp", "flwheel"}, {"mrsusp", "mrwheel"},
                                        {"mlsusp", "mlwheel"}, {"brsusp", "brwheel"}, {"blsusp", "blwheel"}};

EMAManticorBlock* Block(construct* con) {
    return static_cast<EMAManticorBlock*>(con->itfcData);
}

construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, EMAManticor_itfc, kManticorParts, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<EMAManticorBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 1);
    VehicleLoadPartOn(con, top, scale, directory, "barrel", 0);
    VehicleLoadPart(con, scale, directory, "rflap", 0);
    VehicleLoadPart(con, scale, directory, "lflap", 0);
    for (const auto& corner : kCorners) {
        construct* strut = VehicleLoadPart(con, scale, directory, corner[0], 0);
        VehicleLoadPartOn(con, strut, scale, directory, corner[1], 0);
    }
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    // The whole table or nothing: a file of another length stops the program with its name.
    LoadAnimTable(b->recoilTable, kName, "recoil");
    b->restValid = 0;
    std::memcpy(b->rockedOrient, con->orient, sizeof b->rockedOrient);
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    EMAManticorBlock* b = Block(con);
    UnitLighting_free(&b->lighting);
    FreeUnitShareData(con, &b->head.unit);
    SensorTip_release(&b->sensor);
    Turret_release(&b->turret);
    WheelDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    EMAManticorBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* top = con->subs[kManticorTop];
    construct* barrel = con->subs[kManticorBarrel];
    VehiclePlaceHead(con, h, place);
    b->acquireLight = NamedBBoardLevel(barrel, "acquire");
    b->recoil = TrackedRecoil(con);
    std::memset(b->push, 0, sizeof b->push);
    b->flapBase[0] = kManticorRightFlapBase;
    b->flapBase[1] = kManticorLeftFlapBase;
    b->flapRate = 0;
    b->flapAngle = 0;
    // The top's billboards follow its level word, which the lights drive with the others.
    WheeledInitLighting(con, &b->lighting, "rearlight1", "rearlight2", &top->effectPhase);
    SensorTip_init(&b->sensor, con, barrel, 1.0f);
    WeaponTurret_init(&b->turret, 0, con, top, barrel);
    // The drive lights the rear lamps itself while it brakes.
    WheelDrive_init(&b->drive, con, 0, NamedBBoardLevel(con, "rearlight1"),
                    NamedBBoardLevel(con, "rearlight2"), NamedBBoardLevel(con, "rearhalo1"),
                    NamedBBoardLevel(con, "rearhalo2"), nullptr, nullptr, &h->state.energy);
    PjtThrower_init(&b->weapon0, con, barrel, 0, 1.0f);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// A flap on the body: placed at its anchor, turned about the body's forward axis by angle.
void PlaceFlap(const construct* body, construct* flap, int32_t angle) {
    VehiclePlacePart(body, flap, 0, 0);
    FixMatrix turn, m;
    MatrixFromPitchYaw(&turn, -kQuarterTurn, angle);
    MulMatrix(&m, reinterpret_cast<const FixMatrix*>(body->orient), &turn);
    std::memcpy(flap->orient, m.m, sizeof m.m);
}

// The shot's push moves the body and dies away; while it lasts the drive is kept awake.
void Push(construct* con, EMAManticorBlock* b, int k) {
    con->pos[0] += LauncherPushStep(b->push[0], k);
    con->pos[2] += LauncherPushStep(b->push[2], k);
    b->push[0] = LauncherPushDecay(b->push[0]);
    b->push[2] = LauncherPushDecay(b->push[2]);
    if (b->push[0] != 0 || b->push[2] != 0) WheelDrive_wake(&b->drive.g);
}

void PlaceParts(construct* con, EMAManticorBlock* b, int k) {
    const int32_t steer = b->drive.wheelLock;
    const int32_t roll = b->drive.wheelAngle;
    for (int n = 0; n < 6; ++n) {
        construct* strut = con->subs[ManticorStrutSlot(n)];
        VehiclePlacePart(con, strut, -kQuarterTurn, kQuarterTurn);
        VehiclePlacePart(strut, con->subs[ManticorWheelSlot(n)], ManticorWheelYaw(n, steer), roll);
    }
    PlaceFlap(con, con->subs[kManticorRFlap], b->flapBase[0] - b->flapAngle);
    PlaceFlap(con, con->subs[kManticorLFlap], b->flapBase[1] + b->flapAngle);
    // The body rocks about the top's cross axis by the table's entry for the time since the last shot;
    // the orientation before the rocking is kept, and the next tick starts from it.
    std::memcpy(b->restOrient, con->orient, sizeof b->restOrient);
    b->restValid = 1;
    construct* top = con->subs[kManticorTop];
    construct* barrel = con->subs[kManticorBarrel];
    const int t = LauncherRecoilIndex(b->weapon0.fireDelay, b->weapon0.fireDelayCounter, k);
    LauncherRock(con, top, (128 - int32_t{b->recoilTable[t]}) * 32);
    std::memcpy(b->rockedOrient, con->orient, sizeof b->rockedOrient);
    Push(con, b, k);
    VehiclePlacePart(con, top, b->turret.yaw, kQuarterTurn);
    // The top slides back along its own forward axis after a shot and returns as the gun reloads.
    TrackedRecoilPart(top, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    // The cockpit's eye looks along the barrel as it stood before this tick moves it.
    int32_t eye[9];
    std::memcpy(eye, barrel->orient, sizeof eye);
    VehiclePlacePart(top, barrel, -kQuarterTurn, b->turret.pitch);
    VehicleSetViews(con, &b->head, eye);
}

void AliveStep(construct* con, TickInput* in, int k) {
    EMAManticorBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& current = in->records[1];
    WheeledAliveBegin(con, h, &b->turret, &b->drive, &b->sensor, in, k);
    ManticorFlapStep(&b->flapAngle, &b->flapRate, b->drive.speed, k);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, &b->lighting, &b->sensor, in, k);
    if (rec->stateFlag == 0 && InputKeyDown(current, kKeyFire1)) {
        static const int32_t kStill[3] = {0, 0, 0};
        if (PjtThrower_fire(&b->weapon0, rec->lockTarget, kStill)) {
            // Pushed back against the top's firing direction; a camera nearby shakes.
            const construct* top = con->subs[kManticorTop];
            b->push[0] = -top->orient[6];
            b->push[2] = -top->orient[8];
            CameraShakeByDistance(con->subs[kManticorBarrel]->pos, 0, 30, 0.3f, kShakeRange);
        }
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b, k);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    EMAManticorBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // Undo last tick's rocking before anything moves the body.
    if (b->restValid) std::memcpy(con->orient, b->restOrient, sizeof b->restOrient);
    for (int jolts = VehicleApplyHits(con, &b->head); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, &b->lighting, &b->sensor);
}

// The own words of the saved form: the recoil and the flaps. A restored carrier starts from its
// orientation as saved (the rocking is not restored); the push and the table are its own.
void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<EMAManticorBlock*>(block);
    w.I32(&b->recoil);
    w.I32s(b->flapBase, 2);
    w.I32(&b->flapRate);
    w.I32(&b->flapAngle);
    if (w.in) b->restValid = 0;
}
constexpr size_t kOwnWords = 5 * 4;

const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const EMAManticorBlock*>(block);
    // The recoil multiplies a tick count and a direction: a rule value far past any gun's is refused.
    if (b->recoil < -(1 << 16) || b->recoil > (1 << 16)) return "the top's recoil is out of range";
    if (b->flapAngle < 0 || b->flapAngle > kManticorFlapOpen) return "the flaps stand open past their stops";
    return nullptr;
}

const SavedModule kSavedModules[] = {
    {SavedModuleKind::Lighting, offsetof(EMAManticorBlock, lighting)},
    {SavedModuleKind::Turret, offsetof(EMAManticorBlock, turret)},
    {SavedModuleKind::WheelDrive, offsetof(EMAManticorBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(EMAManticorBlock, weapon0)},
};
const VehicleForm kForm = {kName,
                           sizeof(EMAManticorBlock),
                           kOwnWords,
                           WalkOwn,
                           CheckOwn,
                           kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

void ManticorFlapStep(int32_t* angle, int32_t* rate, int32_t speed, int k) {
    *rate = (speed > 0 ? -kManticorFlapStep : kManticorFlapStep) * (1 << k);
    *angle += *rate;
    if (*angle < 0) {
        *angle = 0;
        *rate = 0;
    } else if (*angle > kManticorFlapOpen) {
        *angle = kManticorFlapOpen;
        *rate = 0;
    }
}

const VehicleForm& EMAManticor_form() {
    return kForm;
}

const char* EMAManticor_checkSaved(const uint8_t* block, size_t size) {
    return VehicleFormCheck(kForm, block, size);
}

uintptr_t EMAManticor_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
            // The AI fires at whatever target it holds (no lock needed); the acquire light shows it has one.
            EMAManticorBlock* b = Block(con);
            WheeledSteerOneGun(con, &b->head, &b->turret, &b->drive, &b->weapon0, &b->lighting,
                               reinterpret_cast<ControlInput*>(arg), b->acquireLight);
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
            WheeledThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT: {
            EMAManticorBlock* b = Block(con);
            WheeledOneGunStatus(&b->drive, &b->turret, &b->weapon0, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        }
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
