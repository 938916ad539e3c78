// GAGrand: the heavy tank (see GAGrand.h), built on the vehicle frame: chain drive, weapon turret on the
// "top" with the "gun", two projectile throwers (the gun and the "sgun"), the sensor tip on the gun, six
// track segments on four ground probes.
#include "vehicles/types/GAGrand.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "hud/TFView.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "render/ConstructDraw.h"
#include "world/Construct.h"
#include "world/Level.h"

namespace {

constexpr const char* kName = "GAGrand";
constexpr int kBlockSize = static_cast<int>(sizeof(GAGrandBlock));
static_assert(std::is_standard_layout_v<GAGrandBlock> && offsetof(GAGrandBlock, head) == 0);
// No lights.
constexpr VehicleKind kKind = {kName, offsetof(GAGrandBlock, turret), offsetof(GAGrandBlock, drive),
                               offsetof(GAGrandBlock, sensor), kNoModule};
// The parts, in slot order: the turret, the two guns, the track segments.
enum : int { kTop = 0, kGun = 1, kSGun = 2, kTracks = 3, kSlots = 3 + kGrandTrackCount };
constexpr const char* kTrackNames[kGrandTrackCount] = {"flchain", "frchain", "mlchain", "mrchain", "blchain", "brchain"};
// The guns and the segments look straight ahead of their carrier.
constexpr int32_t kAhead = -102944;
constexpr int32_t kShakeRange = 100000;
// Saved values within reach: the recoil's product with a fire delay stays in 64 bits, a segment's angle
// within four turns.
constexpr int32_t kMostRecoil = 1 << 16;
constexpr int32_t kMostTrackAngle = 1 << 20;

GAGrandBlock* Block(construct* con) { return static_cast<GAGrandBlock*>(con->itfcData); }

construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GAGrand_itfc, kSlots, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GAGrandBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    construct* top = VehicleLoadPart(con, scale, directory, "top", 0);
    VehicleLoadPartOn(con, top, scale, directory, "gun", 0);
    VehicleLoadPartOn(con, top, scale, directory, "sgun", 0);
    // The segments' billboards run with their part's level.
    for (const char* track : kTrackNames) VehicleLoadPart(con, scale, directory, track, 1);
    b->cockpitGun = VehicleLoadFreePart(scale, directory, "cp_gun");
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    ChainSupport_init(&b->support, con, kGrandProbeInset);
    AllocShards(&b->head.unit.owned, directory, -1);
    // Read whole; a file of another length is refused.
    LoadAnimTable(b->recoilTable, "Grand", "recoil");
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    GAGrandBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    SensorTip_release(&b->sensor);
    Turret_release(&b->turret);
    ChainDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    PjtThrower_free(&b->weapon1);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    GAGrandBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct* top = con->subs[kTop];
    construct* gun = con->subs[kGun];
    const float scale = VehiclePlaceHead(con, h, place);
    SensorTip_init(&b->sensor, con, gun, scale);
    WeaponTurret_init(&b->turret, 0, con, top, gun);
    ChainDrive_init(&b->drive, con, 0, &h->state.energy, b->directory);
    b->smoke = MuzzleSmoke{};
    for (int32_t& a : b->trackAngles) a = kQuarterTurn;
    b->acquireLight = NamedBBoardLevel(top, "acquire");
    b->recoil = TrackedRecoil(con);
    PjtThrower_init(&b->weapon0, con, gun, 0, scale);
    PjtThrower_init(&b->weapon1, con, con->subs[kSGun], 1, scale);
    TrackedReadKeyMultipliers(con, b->keyMultipliers);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// The main gun's shot shakes the view and throws its flare and smoke; the second gun just fires.
void Weapons(construct* con, GAGrandBlock* b, const ControlInput& current, int k) {
    UnitShare* rec = &b->head.unit;
    construct* gun = con->subs[kGun];
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) {
            int32_t muzzle[3];
            NextMuzzleOffset(&b->weapon0, muzzle);
            if (PjtThrower_fire(&b->weapon0, nullptr, rec->velocity)) {
                CameraShakeByDistance(gun->pos, 0, 40, 0.8f, kShakeRange);
                MuzzleSmoke_shot(&b->smoke, con, gun, muzzle);
            }
        }
        if (InputKeyDown(current, kKeyFire2)) PjtThrower_fire(&b->weapon1, nullptr, rec->velocity);
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
    MuzzleSmoke_tick(&b->smoke, gun, k);
}

// The turret shakes by the recoil table and runs back while the main gun reloads; the cockpit looks from
// the turret along the gun as it stood a tick before; the guns pitch on the turret; the segments lean.
void PlaceParts(construct* con, GAGrandBlock* b, int k) {
    construct* top = con->subs[kTop];
    construct* gun = con->subs[kGun];
    const int32_t shake = (int32_t{b->recoilTable[GAGrand_recoilIndex(&b->weapon0, k)]} - 128) * 16;
    VehiclePlacePart(con, top, b->turret.yaw + shake, kQuarterTurn);
    VehicleSetViews(con, &b->head, gun->orient, top);
    TrackedRecoilPart(top, b->weapon0.fireDelayCounter, b->recoil, 19 - k);
    VehiclePlacePart(top, gun, kAhead, b->turret.pitch);
    VehiclePlacePart(top, con->subs[kSGun], kAhead, b->turret.pitch);
    for (int i = 0; i < kGrandTrackCount; ++i) VehiclePlacePart(con, con->subs[kTracks + i], kAhead, b->trackAngles[i]);
}

// The segments' pitch from the four probes: front and back from the chain drive's corners, the middle
// ones between the probes.
void TrackAngles(construct* con, GAGrandBlock* b) {
    int32_t ends[4], middle[2];
    ChainSupport_angles(&b->support, con, &b->drive, ends, middle);
    const int32_t angles[kGrandTrackCount] = {ends[0], ends[1], middle[0], middle[1], ends[2], ends[3]};
    std::memcpy(b->trackAngles, angles, sizeof angles);
}

void AliveStep(construct* con, TickInput* in, int k) {
    GAGrandBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, &b->sensor, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    int16_t steer = static_cast<int16_t>(h->look[2]);
    ChainDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    // The segments' billboards run at half the track's step: left segments by the left, right by the right.
    for (int i = 0; i < kGrandTrackCount; ++i) con->subs[kTracks + i]->effectPhase += b->drive.trackStep[i & 1] / 2;
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, nullptr, &b->sensor, in, k);
    Weapons(con, b, current, k);
    UpdateConstructVelocity(con, rec);
    TrackAngles(con, b);
    PlaceParts(con, b, k);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    GAGrandBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    for (int jolts = VehicleApplyHits(con, &b->head, 14); jolts > 0; --jolts) WheelDrive_jolt(&b->drive.g);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, nullptr, &b->sensor);
}

// Each gun fires when the turret is on target and the target lies in that gun's range band.
void SteerAI(construct* con, ControlInput* in) {
    GAGrandBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, h, in, b->acquireLight);
    ChainDrive_steerAI(&b->drive, in, rec, k, &rec->detect, nullptr);
    if (target) {
        Turret_aimAtUnit(&b->turret, in, rec, k);
        if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
            SetInputKey(in, kKeyFire1, true);
        if (VehicleMayFire(rec, 1, b->weapon1.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon1.range))
            SetInputKey(in, kKeyFire2, true);
    } else {
        VehicleSteerIdle(h, &b->turret, in, k);
    }
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    GAGrandBlock* b = Block(con);
    ChainDrive_status(&b->drive.g, ai);
    const PjtThrower* weapons[2] = {&b->weapon0, &b->weapon1};
    for (int n = 0; n < 2; ++n) {
        Turret_status(&b->turret, &ai->weapon[n][kTurretStatusWord]);
        ai->weaponPresent[n] = 1;
        PjtThrower_status(weapons[n], &ai->weapon[n][kWeaponStatusWord]);
    }
}

// The gun as the cockpit shows it, then the cockpit model turned with the turret.
void DrawOverlay(construct* con) {
    GAGrandBlock* b = Block(con);
    VehicleHead* h = &b->head;
    const construct* gun = con->subs[kGun];
    if (construct* cp = b->cockpitGun) {
        std::memcpy(cp->pos, gun->pos, sizeof cp->pos);
        std::memcpy(cp->orient, gun->orient, sizeof cp->orient);
        if (TransformConstruct(cp, 0, 1)) DrawConstruct(cp, 0, 1);
    }
    DrawPartAt(h->cockpit, con->subs[kTop]->orient, &h->unit, h->lockWarning, h->missileWarning);
}

// The saved form's own words: the track angles, the key multipliers, the recoil, the ground probes and
// the main gun's smoke (the recoil table is the folder's and stays).
void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<GAGrandBlock*>(block);
    w.I32s(b->trackAngles, kGrandTrackCount);
    w.I32s(b->keyMultipliers, kKeyMultiplierCount);
    w.I32(&b->recoil);
    w.I32s(&b->support.points[0][0], 12);
    w.I32s(b->support.ground, 4);
    w.I32s(b->support.corners, 4);
    MuzzleSmoke_walk(w, &b->smoke);
}
constexpr size_t kOwnWords = (kGrandTrackCount + kKeyMultiplierCount + 1 + 12 + 4 + 4) * 4 + kMuzzleSmokeWords;

const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const GAGrandBlock*>(block);
    for (int32_t a : b->trackAngles)
        if (std::abs(int64_t{a}) > kMostTrackAngle) return "a track segment's angle is out of range";
    if (std::abs(int64_t{b->recoil}) > kMostRecoil) return "the recoil is out of range";
    if (const char* why = ChainSupport_check(&b->support)) return why;
    return MuzzleSmoke_check(&b->smoke);
}

const SavedModule kSavedModules[] = {
    {SavedModuleKind::Turret, offsetof(GAGrandBlock, turret)},
    {SavedModuleKind::ChainDrive, offsetof(GAGrandBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GAGrandBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(GAGrandBlock, weapon1)},
};
const VehicleForm kForm = {kName, sizeof(GAGrandBlock), kOwnWords, WalkOwn, CheckOwn, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

int GAGrand_recoilIndex(const PjtThrower* gun, int k) {
    const int64_t since = int64_t{gun->fireDelay} - gun->fireDelayCounter;
    if (since <= 0) return 0;
    const int64_t index = since << (k + 2);
    return index > 255 ? 255 : static_cast<int>(index);
}

const VehicleForm& GAGrand_form() { return kForm; }

const char* GAGrand_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t GAGrand_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::DESTROY:
            // The free cockpit gun goes first; a placed tank is refused by the frame.
            if (!(con->flags & kConstructPlaced)) {
                FreeConstruct(Block(con)->cockpitGun);
                Block(con)->cockpitGun = nullptr;
            }
            return VehicleFrame_itfc(kKind, con, method, arg);
        case ItfcMethod::DRAWOVERLAY:
            DrawOverlay(con);
            return 0;
        case ItfcMethod::GETGAUGES:
            return TrackedGauges(&Block(con)->drive, arg);
        case ItfcMethod::GETACCESSTYPE:
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::EXPORTDRIVE:
            TrackedExportDrive(Block(con)->keyMultipliers);
            return 0;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            TrackedThrottle(&Block(con)->drive, arg);
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
