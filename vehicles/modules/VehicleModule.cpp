// The vehicle module frame: the busy-level time step, the pending push, the engine sounds, AI steering
// toward the unit's destination, the drive status and the ground-drive block that the tracked and the
// wheeled drive share.
#include "vehicles/modules/VehicleModule.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "ai/AIMessage.h"
#include "ai/AIRecords.h"
#include "core/Fix3D.h"
#include "core/Rules.h"
#include "objects/UnitServices.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "world/Construct.h"

// The names follow the order of ModuleSlot, so ModuleSlotNames[static_cast<int>(slot)] is that
// slot's function suffix. The assertion below checks only the count, not the order.
const char* const ModuleSlotNames[kModuleSlotCount] = {
    "init", "release", "startSound", "stopSound", "push", "view", "update", "steerAI", "copy", "status",
};
static_assert(std::size(ModuleSlotNames) == kModuleSlotCount);

// Each real slot maps to exactly one dispatcher method. Count, or any value outside the enum,
// falls through to GETNAME.
ItfcMethod ModuleSlotMethod(ModuleSlot slot) {
    switch (slot) {
        case ModuleSlot::Init: return ItfcMethod::PLACE;
        case ModuleSlot::Release: return ItfcMethod::UNPLACE;
        case ModuleSlot::StartSound: return ItfcMethod::PLACE;
        case ModuleSlot::StopSound: return ItfcMethod::UNPLACE;
        case ModuleSlot::Push: return ItfcMethod::TICK;
        case ModuleSlot::View: return ItfcMethod::VIEWINSIDE;
        case ModuleSlot::Update: return ItfcMethod::TICK;
        case ModuleSlot::SteerAI: return ItfcMethod::STEERAI;
        case ModuleSlot::Copy: return ItfcMethod::SETITFCDATA;
        case ModuleSlot::Status: return ItfcMethod::UPDATEAIUNIT;
        case ModuleSlot::Count: break;
    }
    return ItfcMethod::GETNAME;
}

// ---- Rule values ----

float ModuleRuleValue(const Rule* rule, int i) {
    // A null rule, a rule without values, or an index outside 0..count-1 all read as 0.0f, so
    // callers can ask for optional trailing values without checking count.
    return rule && rule->values && i >= 0 && i < rule->count ? rule->values[i] : 0.0f;
}

// For example, a rule value of 2.9 becomes 2 and -2.9 becomes -2.
int32_t ModuleRuleInt(const Rule* rule, int i) { return TruncateToInt32(ModuleRuleValue(rule, i)); }

Rule* ModuleUnitRule(const construct* con, const char* key) {
    // A null construct passes a null unit on to NamedUnitRule.
    return NamedUnitRule(con ? con->unit : nullptr, "%s", key);
}

void DriveAccessType(const construct* con, int32_t* type, uint32_t* blockedMask) {
    const Rule* access = ModuleUnitRule(con, "AccessType");
    // A missing rule, or one whose first text is empty, passes an empty name to NamedAccessType.
    const AccessType t = NamedAccessType(access && access->info[0] ? access->info[0] : "");
    *type = static_cast<int32_t>(t);
    *blockedMask = GetBlockedMask(t);
}

// ---- Time step ----

int TickShiftOf(const construct* con) { return con ? ClampTickShift(con->busyLevel) : 0; }

// The product is kept in 64 bits so value*factor cannot overflow before the shift. k is clamped,
// so the loop runs 1, 2, 4 or 8 times. Example: value 1000, factor 240, shift 8, k 1 gives
// 240000>>8 = 937, then 224880>>8 = 878.
int32_t DampTicks(int32_t value, int32_t factor, int shift, int k) {
    int64_t v = value;
    for (int i = 0, n = 1 << ClampTickShift(k); i < n; ++i) v = (v * factor) >> shift;
    return static_cast<int32_t>(v);
}

void DampTicks3(int32_t v[3], int32_t factor, int shift, int k) {
    for (int i = 0; i < 3; ++i) v[i] = DampTicks(v[i], factor, shift, k);
}

int32_t SmoothSteering(int32_t word, int16_t axis, int k, int baseShift) {
    // The difference is truncated to 16 bits, so it wraps modulo 65536 rather than saturating.
    const int16_t diff = static_cast<int16_t>(axis - word);
    // Example with baseShift 5: for an axis 320 ahead of word, k 0 adds 320>>5 = 10 and k 3 adds
    // 320>>2 = 80. A larger k therefore closes more of the gap per update.
    int s = baseShift - ClampTickShift(k);
    if (s < 0) s = 0;
    return word + (diff >> s);
}

// The sign of step is ignored, and a value within step of zero lands exactly on 0. For example,
// (20, -8) gives 12 and (-5, 8) gives 0.
int32_t TowardZero(int32_t value, int32_t step) {
    if (step < 0) step = -step;
    if (value > 0) return value > step ? value - step : 0;
    if (value < 0) return value < -step ? value + step : 0;
    return 0;
}

float TowardZeroF(float value, float step) {
    if (step < 0) step = -step;
    if (value > 0) return value > step ? value - step : 0.0f;
    if (value < 0) return value < -step ? value + step : 0.0f;
    return 0.0f;
}

// ---- Pending push ----

void PendingPush_set(PendingPush* p, const int32_t vec[3]) {
    // A null vec still sets the flag, which queues a zero push that the next update consumes.
    p->flag = 1;
    for (int i = 0; i < 3; ++i) p->vec[i] = vec ? vec[i] : 0;
}

int PendingPush_apply(const PendingPush* p, int32_t velocity[3], int shift) {
    if (!p->flag) return 0;
    // Each component is shifted before it is added. The flag is left set here, so only
    // PendingPush_clear ends the push.
    for (int i = 0; i < 3; ++i) velocity[i] += p->vec[i] >> shift;
    return 1;
}

void PendingPush_clear(PendingPush* p) { p->flag = 0; }

// ---- Engine sounds ----

namespace {

// The velocity handed to the sound system for a sample that is placed without motion.
const int32_t kZeroVelocity[3] = {0, 0, 0};

// Plays a looping engine sample at the construct.
void PlayEngineSample(SoundDesc* desc, const construct* con) {
    // A descriptor with no file name plays nothing.
    if (!desc->file[0]) return;
    // The position and volumes are set only when the sample actually started and a construct is
    // given.
    if (PlaySampleFor(desc, 1, 1, 1) && con) {
        dxgl_SetSoundPosition(desc, con->pos, kZeroVelocity, 0, 0);
        dxgl_UpdateSoundVolumes(0);
    }
}

}  // namespace

int SampleLive(const SoundDesc* desc) { return dxgl_DescSound(desc) != nullptr; }

void FreeSample(SoundDesc* desc) {
    if (dxgl_SoundStreamBuffer* b = dxgl_DescSound(desc)) dxgl_FreeSound(&b);
    // The buffer and serial are cleared whether or not a sample was live.
    desc->buffer = nullptr;
    desc->serial = 0;
}

void EngineSound_lookup(EngineSound* s, const Unit* unit) {
    const char* prefix = unit && unit->rulePrefix ? unit->rulePrefix : "";
    LookupSound(&s->external, "%s_FX_engine", prefix);
    LookupSound(&s->internal, "%s_FX_engine_internal", prefix);
}

void EngineSound_view(EngineSound* s, const construct* con, int view) {
    // The sample of the other view is freed first, so at most one of the two plays after the
    // switch. The wanted one is started only if it is not already live, so repeating a view does
    // not restart it.
    SoundDesc* off = view ? &s->external : &s->internal;
    SoundDesc* on = view ? &s->internal : &s->external;
    FreeSample(off);
    if (!SampleLive(on)) PlayEngineSample(on, con);
    s->view = static_cast<uint8_t>(view ? 1 : 0);
}

void EngineSound_start(EngineSound* s, const construct* con) {
    EngineSound_view(s, con, s->view);
    s->soundOn = 1;
}

void EngineSound_stop(EngineSound* s) {
    FreeSample(&s->external);
    FreeSample(&s->internal);
    s->soundOn = 0;
}

void EngineSound_follow(EngineSound* s, const construct* con, const int32_t velocity[3], int blend) {
    if (!con) return;
    // A null velocity places the samples at rest.
    const int32_t* v = velocity ? velocity : kZeroVelocity;
    if (SampleLive(&s->external)) dxgl_SetSoundPosition(&s->external, con->pos, v, blend, 0);
    if (SampleLive(&s->internal)) dxgl_SetSoundPosition(&s->internal, con->pos, v, blend, 0);
}

void EngineSound_reconcile(EngineSound* s, const construct* con, int sourceOn) {
    // This acts only when the flags differ; matching flags leave the samples as they are.
    if (sourceOn && !s->soundOn) EngineSound_start(s, con);
    else if (!sourceOn && s->soundOn) EngineSound_stop(s);
}

int EngineBlend(int32_t speed, int32_t topSpeed) {
    if (topSpeed == 0) return 0;
    // Both magnitudes are taken in 64 bits, so negating INT32_MIN and computing a*256 cannot
    // overflow. Example: speed -300, top 1200 gives 300*256/1200 = 64. A speed at or above the top
    // speed clamps to 255.
    int64_t a = speed < 0 ? -static_cast<int64_t>(speed) : speed;
    int64_t t = topSpeed < 0 ? -static_cast<int64_t>(topSpeed) : topSpeed;
    const int64_t blend = a * 256 / t;
    return static_cast<int>(blend > 255 ? 255 : blend);
}

// ---- AI steering ----

int DriveAI_takeDestination(DriveAIState* ai, const UnitShare* rec) {
    // With no record, or with the flag clear, dest keeps its previous value.
    if (!rec || !rec->aimPointSet) return 0;
    std::memcpy(ai->dest, rec->aimPoint, sizeof ai->dest);
    return 1;
}

void DriveAI_bearing(const construct* con, const int32_t point[3], DriveBearing* out) {
    FixMatrix o;
    std::memcpy(o.m, con->orient, sizeof o.m);
    const FixVec local{con->sphere.centre[0], con->sphere.centre[1], con->sphere.centre[2]};
    FixVec w;
    RotateVecT13(&w, &o, &local);
    out->centre[0] = w.x + con->pos[0];
    out->centre[1] = w.y + con->pos[1];
    out->centre[2] = w.z + con->pos[2];
    // The differences are taken in 64 bits because the difference of two int32 coordinates can
    // overflow.
    const int64_t dx = static_cast<int64_t>(point[0]) - out->centre[0];
    const int64_t dz = static_cast<int64_t>(point[2]) - out->centre[2];
    FixVec d{0, 0, 0};
    // Directions are normalised from a vector shortened into the 32-bit range; the length is exact.
    int64_t sx = dx, sz = dz;
    // Both components are halved together, which keeps the direction while fitting NormaliseF's
    // 32-bit input. For example, 0x50000000 becomes 0x28000000 after one pass.
    while (sx > 0x3fffffff || sx < -0x3fffffff || sz > 0x3fffffff || sz < -0x3fffffff) {
        sx >>= 1;
        sz >>= 1;
    }
    const FixVec h{static_cast<int32_t>(sx), 0, static_cast<int32_t>(sz)};
    const int32_t dist = NormaliseF(&d, &h);
    // The distance comes from the unshortened differences in double. It is forced to 0 whenever
    // NormaliseF returns 0.
    const double full = static_cast<double>(dx) * dx + static_cast<double>(dz) * dz;
    out->distance = dist == 0 ? 0 : TruncateToInt32(std::sqrt(full));
    out->dir[0] = d.x;
    out->dir[1] = 0;
    out->dir[2] = d.z;
    // orient[6] and orient[8] are the forward axis x and z (1.15). A product with the 1.15
    // direction is scaled by 2^30, hence the divisor. Example: forward (32768, 0) and dir (0,
    // 32768) give sine -1 and cosine 0.
    const int64_t fx = con->orient[6], fz = con->orient[8];
    out->sine = static_cast<float>(static_cast<double>(fz * d.x - fx * d.z) / 1073741824.0);
    out->cosine = static_cast<float>(static_cast<double>(fx * d.x + fz * d.z) / 1073741824.0);
}

int DriveAI_arrive(construct* con, UnitShare* rec, int32_t distance) {
    // Arrival needs the flag set and a distance strictly below the radius. Otherwise nothing
    // changes and 0 is returned.
    if (!rec || !rec->aimPointSet || distance >= con->sphere.radius) return 0;
    rec->aimPointSet = 0;
    // The flag is cleared even when the construct has no clan to receive the message.
    if (con->clan) PostAIMessage(con->clan, NewAIMessage(con->clan, kMsgAimPointDone, 0, con, nullptr, nullptr, nullptr));
    return 1;
}

// ---- Status ----

void DriveStatus_write(AIUnitRecord* ai, int32_t topSpeed, uint8_t flag) {
    // A null AI record writes nothing.
    if (!ai) return;
    ai->driveValue = topSpeed;
    ai->driveWord = 0;
    ai->driveByte = flag;
}

// ---- Ground-drive block ----

void GroundDrive_initBlock(GroundDriveBlock* g, construct* con, int32_t classWord, int32_t* enginePowerWord) {
    g->con = con;
    g->jolt = g->wake = g->rest = 0;
    g->modeFlag = g->engineOff = 0;
    g->classWord = classWord;
    const Rule* speed = ModuleUnitRule(con, "SpeedConstraint");
    g->speedConstraint[0] = ModuleRuleInt(speed, 0);
    g->speedConstraint[1] = ModuleRuleInt(speed, 1);
    // The engine-power word is not written here; the first write comes from GroundDrive_rampPower.
    g->enginePowerWord = enginePowerWord;
    g->enginePower = kEnginePowerFull;
    g->modeFactor = 0.0f;
    LookupSound(&g->dive, "FX_dive");
    EngineSound_lookup(&g->engine, con ? con->unit : nullptr);
    g->engine.view = 0;
    g->engine.soundOn = 0;
    g->soundState = 0;
    for (int32_t& w : g->ones) w = 1;
    // ready is set last; GroundDrive_releaseBlock acts only while it is set.
    g->ready = 1;
}

void ChainDrive_startSound(GroundDriveBlock* g) {
    EngineSound_start(&g->engine, g->con);
    // Cleared after the start, so a start always begins with the throttle-key flag off.
    g->soundState = 0;
}

void ChainDrive_engineView(GroundDriveBlock* g, int view) { EngineSound_view(&g->engine, g->con, view); }

void ChainDrive_status(GroundDriveBlock* g, AIUnitRecord* ai) {
    DriveStatus_write(ai, g->speedConstraint[1], static_cast<uint8_t>(g->classWord));
}

void WheelDrive_stopSound(GroundDriveBlock* g) { EngineSound_stop(&g->engine); }
void WheelDrive_jolt(GroundDriveBlock* g) { g->jolt = 1; }
void WheelDrive_wake(GroundDriveBlock* g) { g->wake = 1; }

void WheelDrive_setMode(GroundDriveBlock* g, int mode) {
    // The flag is normalised to 0 or 1. At -0.9 per tick, power falls from 100 to 0 within 112
    // ticks, which is 14 updates at k 3 (-7.2 each).
    g->modeFlag = mode ? 1 : 0;
    g->modeFactor = mode ? -kEngineModeFactor : kEngineModeFactor;
}

int GroundDrive_engineMode(GroundDriveBlock* g, ControlInput* control, int moving) {
    int held = 0;
    // Both blocks can run in one call. With the mode flag clear, engineOff set and power at 100,
    // this call holds the controls and returns 1, but the second block already clears engineOff
    // and restarts the sample.
    if (g->modeFlag || g->engineOff) {
        held = 1;
        if (control) {
            SetInputKey(control, kInputThrust2, moving != 0);
            SetInputKey(control, kInputThrust1, false);
        }
        // Only here does the engine-off state get set; the samples stop as the power first reaches
        // 0.
        if (g->enginePower <= 0.0f) {
            g->engineOff = 1;
            FreeSample(&g->engine.external);
            FreeSample(&g->engine.internal);
        }
    }
    if (!g->modeFlag && g->enginePower >= kEnginePowerFull) {
        g->engineOff = 0;
        SoundDesc* want = g->engine.view ? &g->engine.internal : &g->engine.external;
        if (!SampleLive(want)) PlayEngineSample(want, g->con);
    }
    return held;
}

void GroundDrive_rampPower(GroundDriveBlock* g, int k) {
    g->enginePower += StepScaleF(g->modeFactor, k);
    // Zeroing the factor at either end stops the ramp, so the power rests until WheelDrive_setMode
    // sets a new factor.
    if (g->enginePower > kEnginePowerFull) {
        g->enginePower = kEnginePowerFull;
        g->modeFactor = 0.0f;
    } else if (g->enginePower < 0.0f) {
        g->enginePower = 0.0f;
        g->modeFactor = 0.0f;
    }
    // The cast truncates, so a power of 99.9 is written as 99.
    if (g->enginePowerWord) *g->enginePowerWord = static_cast<int32_t>(g->enginePower);
}

// Not copied: con, wake, ready, soundState, the descriptors, the engine-sound flags and
// enginePowerWord. Each record keeps its own.
void GroundDrive_copyBlock(GroundDriveBlock* g, const GroundDriveBlock* s) {
    g->classWord = s->classWord;
    g->jolt = s->jolt;
    g->rest = s->rest;
    g->modeFlag = s->modeFlag;
    g->engineOff = s->engineOff;
    g->speedConstraint[0] = s->speedConstraint[0];
    g->speedConstraint[1] = s->speedConstraint[1];
    g->enginePower = s->enginePower;
    g->modeFactor = s->modeFactor;
    std::memcpy(g->ones, s->ones, sizeof g->ones);
}

void GroundDrive_releaseBlock(GroundDriveBlock* g) {
    // This guard makes a second release, such as UNPLACE after the death path, do nothing.
    if (!g->ready) return;
    EngineSound_stop(&g->engine);
    g->ready = 0;
}
