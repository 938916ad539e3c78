// Train: the train (see Train.h), built on the vehicle frame.
#include "vehicles/types/Train.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "core/Fix3D.h"
#include "core/Rules.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "vehicles/modules/VehicleModule.h"
#include "world/Construct.h"
#include "world/Level.h"
#include "world/QZEvent.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "Train";
constexpr int kBlockSize = static_cast<int>(sizeof(TrainBlock));
// The int32 minimum, given as the answer to both turret angle queries.
constexpr int32_t kNoTurretAngle = static_cast<int32_t>(0x80000000u);
const int32_t kStill[3] = {0, 0, 0};
// The block must begin with its head; otherwise this assert fails the build.
static_assert(std::is_standard_layout_v<TrainBlock> && offsetof(TrainBlock, head) == 0);
// The views move the viewport only.
constexpr VehicleKind kKind = {kName, kNoModule, kNoModule, kNoModule, kNoModule, true};

// itfcData holds the block that VehicleAllocBlock made in Create.
TrainBlock* Block(construct* con) { return static_cast<TrainBlock*>(con->itfcData); }

// Freeing the engine sample is how stopping, unplacing and restoring silence the train.
void StopEngine(TrainBlock* b) { FreeSample(&b->engineSound); }

construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, Train_itfc, 0, kFixedUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<TrainBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", false, 1);
    // The box and spheres are the body's own; the four lower corners probe the ground.
    con->sampleCornerCount = 4;
    const uint8_t probes[4] = {0, 3, 4, 7};
    std::memcpy(con->sampleCorners, probes, sizeof probes);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    // An unplaced train is left as it is, so a repeated UNPLACE does nothing.
    if (!(con->flags & kConstructPlaced)) return;
    TrainBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    StopEngine(b);
    VehicleEndUnplace(con);
}

void Place(construct* con, const PlacementRecord* place) {
    TrainBlock* b = Block(con);
    VehicleHead* h = &b->head;
    VehicleBeginPlace(con, 0);
    // The placement's extra flags are added after VehicleBeginPlace and before the body is placed.
    con->flags |= static_cast<uint32_t>(place->extraFlags);
    VehiclePlaceBody(con, place, true);
    con->effectPhase = 255;
    InitUnitShare(con, &h->unit, VehicleScale(con));
    // The first value of the unit rule "speed", truncated, becomes the speed along the chosen
    // axis.
    const int32_t speed = TruncateToInt32(ModuleRuleValue(NamedUnitRule(con->unit, "speed"), 0));
    // orient[6] and orient[8] are the x and z of the forward row; TrainVelocity turns them into a
    // velocity along a single world axis.
    TrainVelocity(con->orient[6], con->orient[8], speed, b->velocity);
    std::memset(h->look, 0, sizeof h->look);
    h->stealthMode = 0;
    h->dead = 0;
    VehicleReadCombatRules(con, h, place);
    LookupRuleSound(con->unit, &b->engineSound, "FX_engine");
    LookupRuleSound(con->unit, &b->crashSound, "FX_crash");
    CreateUnitAIRecords(con, 0);
    // Unlike the stationary units, the train joins the type pools.
    AddToTypePools(con);
    // Standing: drawn and hit, but not ticked until started.
    ActivateConstruct(con);
    // running stays 0 until SETMODE starts the train, so Start's guard lets the first start
    // through.
    b->running = 0;
}

// SETMODE with bit 0: a standing train starts at the beginning of its run with its engine heard.
void Start(construct* con, uintptr_t mode) {
    TrainBlock* b = Block(con);
    // Only bit 0 of mode counts, and a running train ignores further starts.
    if (!(mode & 1) || b->running) return;
    // The engine sample is played only when it is not already live.
    if (!SampleLive(&b->engineSound)) PlaySampleFor(&b->engineSound, 1, 1, 1);
    // area spans x from area[0] to area[1] and z from area[2] to area[3]; for example, a train
    // heading +x is moved to x = area[0] and, by TrainRuns, stops after passing area[1]. Without a
    // clan or area, the train starts where it stands.
    const int32_t* area = con->clan ? con->clan->area : nullptr;
    if (area) {
        if (b->velocity[0] > 0) con->pos[0] = area[0];
        if (b->velocity[0] < 0) con->pos[0] = area[1];
        if (b->velocity[2] > 0) con->pos[2] = area[2];
        if (b->velocity[2] < 0) con->pos[2] = area[3];
    }
    CreateQZEvent(VehicleBusyLevel(con), con);
    ActivateConstruct(con);
    b->running = 1;
}

// The hits: the impact effect; a hitter of another clan damages the train (nothing happens at 0) and, if
// it is a unit, makes the crash sound. The train is never shoved.
void ApplyHits(construct* con, TrainBlock* b) {
    VehicleHead* h = &b->head;
    for (int slot = 0; slot < 4 && con->hits[slot]; ++slot) {
        construct* hitter = con->hits[slot];
        const int32_t* p = con->hitPoints[slot];
        static const DamageRecord kNoDamage{};
        const auto* d = reinterpret_cast<const DamageRecord*>(CallItfc(hitter, ItfcMethod::GETDAMAGE));
        if (!d) d = &kNoDamage;
        const auto* s = reinterpret_cast<const StateRecord*>(CallItfc(hitter, ItfcMethod::GETSTATE));
        SpawnPooledEffect(con, &h->state, s, p);
        if (!SameClan(hitter->clan, con->clan)) {
            const FixVec away{con->pos[0] - p[0], con->pos[1] - p[1], con->pos[2] - p[2]};
            FixVec dir{0, 0, 0};
            NormaliseF(&dir, &away);
            const int32_t r = ApplyHitToUnit(con, slot, &h->state, d);
            const int32_t push[3] = {dir.x, dir.y, dir.z};
            if (r != 0) SpawnDebris(con, slot, &h->state, push, r, 0);
            // The crash sound needs a hitter that is a unit and a sample that could be played; the
            // sound is then placed at the train with no velocity.
            if (hitter->unit && PlaySampleFor(&b->crashSound, 1, 0, 0))
                dxgl_SetSoundPosition(&b->crashSound, con->pos, kStill, 0, 0);
        }
        // Unlike StationaryApplyHits, this also tells a hittable hitter of the hit, through HIT
        // with the train as arg.
        if (hitter->flags & kConHittable) CallItfc(hitter, ItfcMethod::HIT, reinterpret_cast<uintptr_t>(con));
        con->hits[slot] = nullptr;
        con->hitOwners[slot] = nullptr;
    }
}

void Tick(construct* con) {
    TrainBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UpdateSpotEffects(con);
    // The engine sound follows the train and carries the velocity held in the unit record.
    if (SampleLive(&b->engineSound)) dxgl_SetSoundPosition(&b->engineSound, con->pos, h->unit.velocity, 0, 0);
    ApplyHits(con, b);
    con->opacity = 255;
    // Once per TICK, whatever the busy level; past the far bound the train stops there (still drawn).
    if (con->clan && TrainRuns(con->pos, b->velocity, con->clan->area)) {
        for (int i = 0; i < 3; ++i) con->pos[i] += b->velocity[i];
    } else {
        StopEngine(b);
        CreateQZEvent(QZEventKind::UnBuzy, con);
        b->running = 0;
    }
    // Velocity and views are updated after the move, so they match this tick's position.
    UpdateConstructVelocity(con, &h->unit);
    VehicleSetViews(con, h, con->orient);
}

void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<TrainBlock*>(block);
    // The train's own saved words are its velocity and then running; CheckOwn checks the same
    // fields.
    w.I32s(b->velocity, 3);
    w.I32(&b->running);
}
const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const TrainBlock*>(block);
    if (b->running != 0 && b->running != 1) return "the train's running flag is neither 0 nor 1";
    // A saved velocity must have TrainVelocity's shape: no y part, and at most one of x and z
    // non-zero.
    if (b->velocity[1] != 0 || (b->velocity[0] != 0 && b->velocity[2] != 0))
        return "the train's velocity is not along one axis";
    return nullptr;
}
const VehicleForm kForm = {kName, sizeof(TrainBlock), 16, WalkOwn, CheckOwn, nullptr, 0};

}  // namespace

void TrainVelocity(int32_t fx, int32_t fz, int32_t speed, int32_t velocity[3]) {
    // Magnitudes are taken in 64 bits, so negating INT32_MIN cannot overflow.
    const int64_t ax = fx < 0 ? -int64_t{fx} : fx, az = fz < 0 ? -int64_t{fz} : fz;
    velocity[0] = velocity[1] = velocity[2] = 0;
    // Ties go to z: fx = 100 with fz = -100 gives velocity[2] = -speed, while fx = -300 with fz =
    // 200 gives velocity[0] = -speed. A zero forward row also lands on z, at -speed.
    if (az < ax)
        velocity[0] = fx <= 0 ? -speed : speed;
    else
        velocity[2] = fz <= 0 ? -speed : speed;
}

bool TrainRuns(const int32_t pos[3], const int32_t velocity[3], const int32_t area[4]) {
    // Each direction keeps running until the position passes the far bound, the one that Start
    // does not move the train to.
    if (velocity[0] > 0) return pos[0] <= area[1];
    if (velocity[0] < 0) return pos[0] >= area[0];
    if (velocity[2] > 0) return pos[2] <= area[3];
    if (velocity[2] < 0) return pos[2] >= area[2];
    // A speed of 0: running in place.
    return true;
}

const VehicleForm& Train_form() { return kForm; }

const char* Train_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// Methods answered here cover the train's own behaviour; all others go to VehicleFrame_itfc with
// kKind.
uintptr_t Train_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            // For CREATE, the con argument carries the Unit entry and arg carries the directory.
            return reinterpret_cast<uintptr_t>(
                Create(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg)));
        case ItfcMethod::TICK:
            Tick(con);
            return 0;
        case ItfcMethod::PLACE:
            Place(con, reinterpret_cast<const PlacementRecord*>(arg));
            return 0;
        case ItfcMethod::UNPLACE:
            Unplace(con);
            return 0;
        case ItfcMethod::STEERAI:
            // The train takes no steering: the AI's input is cleared.
            ClearInput(reinterpret_cast<ControlInput*>(arg));
            return 0;
        case ItfcMethod::SETMODE:
            Start(con, arg);
            return 0;
        case ItfcMethod::GETACCESSTYPE:
            return 4;
        case ItfcMethod::GETTURRETYAW:
        case ItfcMethod::GETTURRETPITCH:
            return static_cast<uintptr_t>(static_cast<uint32_t>(kNoTurretAngle));
        case ItfcMethod::GETITFCDATA:
            // GETITFCDATA answers with VehicleFormPut's result for the block and arg.
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            // A restored train runs silently until it is started again.
            StopEngine(Block(con));
            return 0;
        case ItfcMethod::UPDATEAIUNIT: {
            auto* ai = reinterpret_cast<AIUnitRecord*>(arg);
            // The AI record shows no weapon in either slot, and the call answers 1.
            ai->weaponPresent[0] = ai->weaponPresent[1] = 0;
            return 1;
        }
        // Accepted and answered with nothing.
        case ItfcMethod::DRAWOVERLAY:
        case ItfcMethod::SETLOOK:
        case ItfcMethod::GETGAUGES:
        case ItfcMethod::GETGAUGES2:
        case ItfcMethod::VIEWRELEASE:
        case ItfcMethod::GETTHROTTLE:
        case ItfcMethod::CARHIT:
        case ItfcMethod::GETTURRETPOS:
        case ItfcMethod::GETTURRETMATRIX:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::GROUNDCHANGED:
            return 0;
        default:
            // Any method not handled here falls through to the vehicle frame with kKind.
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
