// Car: the civilian car (see Car.h), built on the vehicle frame and the car drive.
#include "vehicles/types/Car.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "core/Config.h"
#include "core/Fix3D.h"
#include "core/Memory.h"
#include "core/Package.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "objects/WeaponTypes.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/QZEvent.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "Car";
constexpr int kBlockSize = static_cast<int>(sizeof(CarBlock));
constexpr const char* kHaloNames[kCarHaloCount] = {"fronthalo1", "fronthalo2", "rearhalo1",
                                                   "rearhalo2",  "flashhalo1", "flashhalo2"};
// The flash starts at 255 on Fire2 and fades by 10 << k per tick, so at k = 0 it reaches 0 after
// 26 ticks.
constexpr int32_t kFlashFull = 255;
constexpr int32_t kFlashFade = 10;         // per tick
constexpr int32_t kEyeAhead = 40000;       // world units ahead of the car
constexpr int32_t kAxleYaw = -102943;
// The bit pattern of the most negative int32, returned for both turret angle queries.
constexpr int32_t kNoTurretAngle = static_cast<int32_t>(0x80000000u);
const int32_t kStill[3] = {0, 0, 0};
// The standard layout with head at offset 0 makes the block's address also its head's address.
static_assert(std::is_standard_layout_v<CarBlock> && offsetof(CarBlock, head) == 0);
// Only the drive is named as a module offset; every other slot is kNoModule.
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(CarBlock, drive), kNoModule, kNoModule};

CarBlock* Block(construct* con) { return static_cast<CarBlock*>(con->itfcData); }

// A sample of the car's played once where the car stands.
void PlayAtCar(construct* con, SoundDesc* sound) {
    if (PlaySampleFor(sound, 1, 0, 0)) dxgl_SetSoundPosition(sound, con->pos, kStill, 0, 0);
}

construct* Create(Unit* entry, const char* directory) {
    char path[300];
    std::snprintf(path, sizeof path, "%s%cfaxis", directory, kPathSeparator);
    // The axles exist only if the directory's package holds a faxis part. This also decides
    // whether the construct gets the two subs that AliveStep places.
    const bool axles = qzpk_exists(path) != 0;
    construct* con = VehicleCreateConstruct(entry, Car_itfc, axles ? 2 : 0, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<CarBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    b->hasAxles = axles ? 1 : 0;
    VehicleLoadBody(con, scale, directory, "body", false, 0);
    if (axles) {
        VehicleLoadPart(con, scale, directory, "faxis", 0);
        VehicleLoadPart(con, scale, directory, "baxis", 0);
    }
    b->eye = reinterpret_cast<construct*>(Eye_itfc(nullptr, ItfcMethod::CREATE, reinterpret_cast<uintptr_t>(directory)));
    VehiclePreloadWreck(con, directory);
    // Each halo keeps the level word of its named billboard. Every later write checks the word for
    // null.
    for (int i = 0; i < kCarHaloCount; ++i) b->halos[i] = BBoardLevelWord(FindBBoard(con, kHaloNames[i]));
    LookupRuleSound(entry, &b->crashSound, "FX_crash");
    LookupRuleSound(entry, &b->hornSound, "FX_horn");
    LookupRuleSound(entry, &b->brakeSound, "FX_brakes");
    // The box and spheres are the body's own; the four lower corners probe the ground.
    con->sampleCornerCount = 4;
    const uint8_t probes[4] = {0, 3, 4, 7};
    std::memcpy(con->sampleCorners, probes, sizeof probes);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    // An unplaced car is left alone, so a second UNPLACE does nothing.
    if (!(con->flags & kConstructPlaced)) return;
    CarBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    CarDrive_release(&b->drive);
    if (b->eye) {
        // The eye gets an UnBuzy event and is deactivated, mirroring the busy event and activation
        // it gets in Place.
        CreateQZEvent(QZEventKind::UnBuzy, b->eye);
        DeactivateConstruct(b->eye);
    }
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    CarBlock* b = Block(con);
    VehicleHead* h = &b->head;
    // The shove of every hit divides by the car's own "impactphysical": refused before anything changes.
    VehicleCheckImpact(con);
    VehicleBeginPlace(con, 0);
    VehiclePlaceBody(con, place, true);
    con->effectPhase = 255;
    InitUnitShare(con, &h->unit, VehicleScale(con));
    CarDrive_init(&b->drive, con, place->heading);
    std::memset(h->look, 0, sizeof h->look);
    h->stealthMode = 0;
    h->dead = 0;
    b->flash = 0;
    // The crash clock starts at placement, so a ramming within kCarCrashSpacing ticks of placement
    // makes no sound.
    b->lastCrash = static_cast<int32_t>(FrameCounter);
    VehicleReadCombatRules(con, h, place);
    CreateUnitAIRecords(con, 0);
    VehicleMakeBusy(con);
    if (b->eye) {
        CreateQZEvent(VehicleBusyLevel(con), b->eye);
        ActivateConstruct(b->eye);
    }
    AddToTypePools(con);
    // The loops rely on kFrontHalo1 through kRearHalo2 being consecutive. Head- and tail-lights
    // start full and the flashers start dark.
    for (int i = kFrontHalo1; i <= kRearHalo2; ++i)
        if (b->halos[i]) *b->halos[i] = 255;
    for (int i : {kFlashHalo1, kFlashHalo2})
        if (b->halos[i]) *b->halos[i] = 0;
}

// The hits of the four slots: a shove (the hitter's physical impact over the car's own, >> 12) that a
// hard hit also hands the drive, damage from other clans, the crash sound for rammings at most every 200
// ticks.
void ApplyHits(construct* con, CarBlock* b) {
    VehicleHead* h = &b->head;
    // Slots are handled in order and the loop stops at the first empty one.
    for (int slot = 0; slot < 4 && con->hits[slot]; ++slot) {
        construct* hitter = con->hits[slot];
        const int32_t* p = con->hitPoints[slot];
        static const DamageRecord kNoDamage{};
        const auto* d = reinterpret_cast<const DamageRecord*>(CallItfc(hitter, ItfcMethod::GETDAMAGE));
        // A hitter that reports no damage record is treated as zero damage: no shove and no drive
        // collision.
        if (!d) d = &kNoDamage;
        const auto* s = reinterpret_cast<const StateRecord*>(CallItfc(hitter, ItfcMethod::GETSTATE));
        SpawnPooledEffect(con, &h->state, s, p);
        const FixVec away{con->pos[0] - p[0], con->pos[1] - p[1], con->pos[2] - p[2]};
        FixVec dir{0, 0, 0};
        NormaliseF(&dir, &away);
        // PLACE refused an impact byte of 0.
        const int32_t k = (static_cast<int32_t>(d->physical) * 256) / h->impact.physical;
        const int64_t px = int64_t{k} * dir.x, pz = int64_t{k} * dir.z;
        con->pos[0] += static_cast<int32_t>(px >> 12);
        con->pos[2] += static_cast<int32_t>(pz >> 12);
        if (d->physical > 5) {
            const int32_t push[3] = {static_cast<int32_t>(px), 0, static_cast<int32_t>(pz)};
            // The drive receives the push before the >> 12 shift, together with the hit point and
            // k.
            CarDrive_collide(&b->drive, hitter, push, p, k);
        }
        // Damage and debris come only from hitters of another clan, and debris only when
        // ApplyHitToUnit returns nonzero.
        if (!SameClan(hitter->clan, con->clan)) {
            const int32_t r = ApplyHitToUnit(con, slot, &h->state, d);
            const int32_t push[3] = {dir.x, dir.y, dir.z};
            if (r != 0) SpawnDebris(con, slot, &h->state, push, r, 0);
        }
        const int32_t since = static_cast<int32_t>(FrameCounter) - b->lastCrash;
        // Only hitters that are units play the crash sound. The distance is checked in both
        // directions, so a frame counter that went back also plays it.
        if (hitter->unit && (since > kCarCrashSpacing || since < -kCarCrashSpacing)) {
            b->lastCrash = static_cast<int32_t>(FrameCounter);
            PlayAtCar(con, &b->crashSound);
        }
        if (hitter->flags & kConHittable) CallItfc(hitter, ItfcMethod::HIT, reinterpret_cast<uintptr_t>(con));
        // Clearing the slot keeps the same hit from being applied again next tick.
        con->hits[slot] = nullptr;
        con->hitOwners[slot] = nullptr;
    }
}

void AliveStep(construct* con, TickInput* in, int k) {
    CarBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& current = in->records[1];
    // h->look[2] is the stored steering position. SteerAI also seeds the steer axis from it, so an
    // unchanged axis means no steering change.
    CarDrive_update(&b->drive, current.axes[kAxisSteer], &h->look[2], rec, k, &current);
    // Self-destruct only works while a record replay is active.
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    con->opacity = 255;
    UpdateConstructVelocity(con, rec);
    // The flashers fade; the front lights dim while they flash.
    b->flash -= kFlashFade << k;
    if (b->flash < 0) b->flash = 0;
    if (b->halos[kFlashHalo1]) *b->halos[kFlashHalo1] = b->flash;
    if (b->halos[kFlashHalo2]) *b->halos[kFlashHalo2] = b->flash;
    // The front lights take the complement of the flash: 0 at full flash and 255 when the flash
    // has faded.
    if (b->halos[kFrontHalo1]) *b->halos[kFrontHalo1] = kFlashFull - b->flash;
    if (b->halos[kFrontHalo2]) *b->halos[kFrontHalo2] = kFlashFull - b->flash;
    // The eye rides ahead of the car.
    if (construct* eye = b->eye) {
        // The eye takes the car's orientation and sits kEyeAhead units along the car's rotated
        // forward axis.
        std::memcpy(eye->orient, con->orient, sizeof eye->orient);
        const FixVec ahead{0, 0, kEyeAhead};
        FixVec off;
        RotateVecT(&off, reinterpret_cast<const FixMatrix*>(con->orient), &ahead);
        eye->pos[0] = con->pos[0] + off.x;
        eye->pos[1] = con->pos[1] + off.y;
        eye->pos[2] = con->pos[2] + off.z;
    }
    if (b->hasAxles)
        for (int i = 0; i < 2; ++i) VehiclePlacePart(con, con->subs[i], kAxleYaw, b->drive.spin);
    VehicleSetViews(con, h, con->orient);
}

void Tick(construct* con, TickInput* in) {
    CarBlock* b = Block(con);
    const int k = con->busyLevel;
    const ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    // Keys are read every tick before hits are applied, so the horn, brake sound and flash still
    // work on the tick the car dies.
    if (InputKeyDown(current, kKeyFire1)) PlayAtCar(con, &b->hornSound);
    if (InputKeyDown(current, static_cast<int>(PilotKey::DESCEND))) PlayAtCar(con, &b->brakeSound);
    if (InputKeyDown(current, kKeyFire2)) b->flash = kFlashFull;
    // Hits come before the structure check, so a hit that empties the structure makes this tick
    // the dying one.
    ApplyHits(con, b);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, nullptr, &b->drive.g, nullptr, nullptr);
}

void SteerAI(construct* con, ControlInput* in) {
    CarBlock* b = Block(con);
    VehicleHead* h = &b->head;
    // Clearing the input, then seeding it with the current look and steering position, means
    // CarDrive_followTrack only adds changes on top of where the car already is.
    ClearInput(in);
    in->axes[kAxisYaw] = static_cast<int16_t>(h->look[0]);
    in->axes[kAxisPitch] = static_cast<int16_t>(h->look[1]);
    in->axes[kAxisSteer] = static_cast<int16_t>(h->look[2]);
    CarDrive_followTrack(&b->drive, in, &h->unit, b->eye, con->busyLevel);
}

// Only the car's own words are walked here; the drive is saved through kSavedModules.
void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<CarBlock*>(block);
    w.I32(&b->flash);
    w.I32(&b->lastCrash);
}
const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const CarBlock*>(block);
    // A saved flash outside 0..255 is refused with this message.
    return b->flash < 0 || b->flash > kFlashFull ? "the car's flash level is outside 0..255" : nullptr;
}
const SavedModule kSavedModules[] = {
    {SavedModuleKind::CarDrive, offsetof(CarBlock, drive)},
};
const VehicleForm kForm = {kName, sizeof(CarBlock), 8, WalkOwn, CheckOwn, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& Car_form() { return kForm; }

const char* Car_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t Car_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::DESTROY: {
            CarBlock* b = Block(con);
            // UNPLACE must come before DESTROY; destroying a placed car is fatal.
            if (con->flags & kConstructPlaced) FatalError("remove first");
            if (b->eye) CallItfc(b->eye, ItfcMethod::DESTROY, 0);
            b->eye = nullptr;
            VehicleDestroy(con, &b->head);
            return 0;
        }
        case ItfcMethod::GETGAUGES: {
            const CarDrive& d = Block(con)->drive;
            *reinterpret_cast<int32_t*>(arg) = d.g.speedConstraint[1];
            return static_cast<uintptr_t>(static_cast<uint32_t>(d.speed));
        }
        case ItfcMethod::GETACCESSTYPE:
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::GETTHROTTLE:
            *reinterpret_cast<int32_t*>(arg) = Block(con)->drive.ai.wantedSpeed;
            return 0;
        // Both speed limits are written to arg, lower first.
        case ItfcMethod::CARHIT: {
            auto* w = reinterpret_cast<int32_t*>(arg);
            w[0] = Block(con)->drive.g.speedConstraint[0];
            w[1] = Block(con)->drive.g.speedConstraint[1];
            return 0;
        }
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::UPDATEAIUNIT: {
            auto* ai = reinterpret_cast<AIUnitRecord*>(arg);
            CarDrive_status(&Block(con)->drive, ai);
            // A car carries no weapons, so both weapon slots read as absent.
            ai->weaponPresent[0] = ai->weaponPresent[1] = 0;
            return 1;
        }
        case ItfcMethod::GETTURRETYAW:
        case ItfcMethod::GETTURRETPITCH:
            return static_cast<uintptr_t>(static_cast<uint32_t>(kNoTurretAngle));
        // Answered with nothing: no overlay, no second gauge, no sensor beam, marks or turret.
        case ItfcMethod::DRAWOVERLAY:
        case ItfcMethod::GETGAUGES2:
        case ItfcMethod::PLAYERENTER:
        case ItfcMethod::PLAYERLEAVE:
        case ItfcMethod::GETTURRETPOS:
        case ItfcMethod::GETTURRETMATRIX:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::GROUNDCHANGED:
            return 0;
        // No rest word to report.
        case ItfcMethod::GETDRIVEFLAG:
            // This method goes to VehicleUnknownMethod instead of the shared frame.
            return VehicleUnknownMethod(kName, method);
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
