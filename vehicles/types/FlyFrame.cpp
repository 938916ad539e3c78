// The flying types' shared steps and methods (see FlyFrame.h).
#include "vehicles/types/FlyFrame.h"

#include <cstring>
#include <iterator>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "ai/TraceLine.h"
#include "core/Config.h"
#include "core/Fix3D.h"
#include "core/Memory.h"
#include "hud/TFView.h"
#include "hud/UnitMarks.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "platform/DxError.h"
#include "render/Viewport.h"
#include "vehicles/types/TrackedFrame.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/TickCounter.h"
#include "world/WorldTick.h"

const SavedModule kFlyerSavedModules[3] = {
    {SavedModuleKind::FlyDrive, offsetof(FlyerBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(FlyerBlock, weapon0)},
    {SavedModuleKind::PjtThrower, offsetof(FlyerBlock, weapon1)},
};
// The table's length must equal kFlyerSavedModuleCount, so adding or removing a module here
// without changing that count stops the build.
static_assert(std::size(kFlyerSavedModules) == kFlyerSavedModuleCount);
// Both layouts are enforced at compile time: a FlyerBlock must begin with its head, and a FlyDrive
// must begin with its g member.
static_assert(offsetof(FlyerBlock, head) == 0 && offsetof(FlyDrive, g) == 0);

namespace {

// Every box corner is a probe point: the four lower ones first, then the upper ones.
constexpr uint8_t kFlyerProbes[8] = {0, 3, 4, 7, 1, 2, 5, 6};
// Hits weaker than this (physical byte) slew the craft but do not push it.
constexpr uint8_t kPushImpact = 5;
// Distances ahead of the nose at which FlyDrawMarks draws its two marker circles; each circle is
// drawn only when the aim end lies farther away than the matching Beyond value.
constexpr int32_t kFirstMarker = 66000, kSecondMarker = 132000;
constexpr int64_t kFirstMarkerBeyond = 99000, kSecondMarkerBeyond = 165000;

// Assumes the construct's data block begins as a FlyerBlock; every FlyFrame_itfc case reads it
// this way.
FlyerBlock* Block(construct* con) { return static_cast<FlyerBlock*>(con->itfcData); }

// Clamps a 64-bit result to the int32 range instead of letting it wrap, e.g. 3000000000 becomes
// INT32_MAX; the fixed-point products below are computed in 64 bits and then narrowed.
int32_t Narrow(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }

}  // namespace

// Loads the body, then each named part in slot order, and stops the program with the type's name
// when the body's billboards, the body's patch count or a turbine's billboards are not as
// required.
construct* FlyCreate(Unit* entry, const char* directory, ItfcProc itfc, const char* name, int blockSize,
                     const char* const* parts, int partCount, bool wantBoards, const char* const* turbines,
                     int turbineCount, int patchCount, const char* patchError, bool readBox) {
    construct* con = VehicleCreateConstruct(entry, itfc, partCount, kFlyingUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<FlyerBlock*>(VehicleAllocBlock(con, blockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", true);
    if (wantBoards && con->bboardCount != 2) FatalErrorF("Error(%s_itfc): I want 2 bboards", name);
    const Geom* body = con->lod[0];
    // A missing first level of detail counts as a mismatch too; a given patchError is raised
    // before the generic message.
    if (!body || body->patchCount != patchCount) {
        if (patchError) FatalError(patchError);
        FatalErrorF("Error(%s_itfc): I want two prims for scape collision checking", name);
    }
    for (int i = 0; i < partCount; ++i) {
        construct* part = VehicleLoadPart(con, scale, directory, parts[i], 0);
        // A part counts as a turbine when its name equals one of the turbines entries, and such a
        // part must carry exactly 2 billboards.
        for (int t = 0; t < turbineCount; ++t)
            if (std::strcmp(parts[i], turbines[t]) == 0 && part->bboardCount != 2)
                FatalErrorF("Error(%s): turbine wants 2 bboards", name);
    }
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    // The box is read when the caller asks for it or the unit has a "bcube" rule; otherwise the
    // sample count is set to 4, and because kFlyerProbes lists the lower corners first, those four
    // are the lower ones.
    if (readBox || FindUnitRule(con->unit, "bcube")) {
        VehicleSetBox(con, scale);
    } else {
        con->sampleCornerCount = 4;
    }
    std::memcpy(con->sampleCorners, kFlyerProbes, sizeof kFlyerProbes);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// The single-light form: only drive light 0 is given, and both guns share one scale and are always
// initialised.
void FlyPlace(construct* con, FlyerBlock* b, const PlacementRecord* place, int kind, int32_t* light0,
              float weaponScale) {
    int32_t* const lights[kFlyLights] = {light0, nullptr, nullptr, nullptr, nullptr, nullptr};
    FlyPlaceWith(con, b, place, kind, lights, weaponScale, weaponScale, true);
}

// A gun scale of 0 or less falls back to the scale VehiclePlaceHead returns. For example,
// weapon0Scale 0 and weapon1Scale 1.5 put gun 0 at the body's scale and gun 1 at 1.5. Both guns
// hang on the construct itself.
void FlyPlaceWith(construct* con, FlyerBlock* b, const PlacementRecord* place, int kind,
                  int32_t* const lights[kFlyLights], float weapon0Scale, float weapon1Scale, bool armed) {
    const float scale = VehiclePlaceHead(con, &b->head, place, false);
    FlyDrive_init(&b->drive, con, kind, lights[0], lights[1], lights[2], lights[3], lights[4], lights[5],
                  &b->head.state.energy);
    if (armed) {
        PjtThrower_init(&b->weapon0, con, con, 0, weapon0Scale > 0.0f ? weapon0Scale : scale);
        PjtThrower_init(&b->weapon1, con, con, 1, weapon1Scale > 0.0f ? weapon1Scale : scale);
    }
    // The aim end starts at the craft's own position, so FlyDrawMarks finds a reach of 0 and draws
    // no markers until the first trace.
    std::memcpy(b->aimEnd, con->pos, sizeof b->aimEnd);
    b->aimHit = 0;
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// Does nothing for a construct that is not placed.
void FlyUnplace(construct* con, FlyerBlock* b) {
    if (!(con->flags & kConstructPlaced)) return;
    FlyDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    PjtThrower_free(&b->weapon1);
    FreeUnitShareData(con, &b->head.unit);
    VehicleEndUnplace(con);
}

void FlyCrashDamage(construct* con, FlyerBlock* b) { FlyCrashOn(con, &b->head, &b->drive); }

// A crash of strength 0 does nothing. Otherwise the drive's crash damage is applied with slot -1,
// and debris is thrown along crashDir only when the hit reports a nonzero result.
void FlyCrashOn(construct* con, VehicleHead* head, const FlyDrive* drive) {
    const FlyDrive& d = *drive;
    if (FlyDrive_crashStrength(&d) == 0) return;
    const DamageRecord crash{d.crashDamage[0], d.crashDamage[1], d.crashDamage[2]};
    const int32_t r = ApplyHitToUnit(con, -1, &head->state, &crash);
    if (r != 0) SpawnDebris(con, -1, &head->state, d.crashDir, r, d.surfaceKind);
}

// Firing needs stateFlag 0, which FlyControlSteps keeps equal to the engine-off flag. With
// fire2NeedsLock set, gun 1 fires only at a locked target and uses the record's velocity. The
// return value reflects gun 0 alone. Both throwers tick by 1 << k whether they fired or not, e.g.
// 4 at k 2.
int FlyWeapons(FlyerBlock* b, const TickInput* in, const int32_t* gunVelocity, int k, bool fire2NeedsLock) {
    UnitShare* rec = &b->head.unit;
    const ControlInput& current = in->records[1];
    int shot = 0;
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) shot = PjtThrower_fire(&b->weapon0, nullptr, gunVelocity);
        if (InputKeyDown(current, kKeyFire2)) {
            if (!fire2NeedsLock) PjtThrower_fire(&b->weapon1, nullptr, gunVelocity);
            else if (rec->lockTarget && rec->locked) PjtThrower_fire(&b->weapon1, rec->lockTarget, rec->velocity);
        }
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    PjtThrower_tick(&b->weapon1, 1 << k);
    return shot;
}

// Self-destruct only works while RecordReplayActive. A stealth toggle switches the drive mode to
// match. The unit's state flag is rewritten only when it differs from the drive's engineOff.
void FlyControlSteps(construct* con, FlyerBlock* b, TickInput* in) {
    VehicleHead* h = &b->head;
    const ControlInput& current = in->records[1];
    if (InputKeyDown(current, kKeyCenterTorso)) b->drive.recentreBank = b->drive.recentrePitch = 1;
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    if (VehicleStealthToggle(con, h, in, b->drive.g.soundState))
        FlyDrive_setMode(&b->drive, static_cast<int>(h->stealthMode));
    const uint8_t engineOff = b->drive.g.engineOff ? 1 : 0;
    if (h->unit.stateFlag != engineOff) SetUnitStateFlag(con, &h->unit, engineOff);
}

// With setCountdown the status countdown uses shift k + 2; without it, -1 turns the countdown off
// in FlyHitsOn.
void FlyApplyHits(construct* con, FlyerBlock* b, bool setCountdown, int k, int factor, int kickShift) {
    FlyHitsOn(con, &b->head, &b->drive, setCountdown ? k + 2 : -1, factor, kickShift);
}

void FlyHitsOn(construct* con, VehicleHead* h, FlyDrive* drive, int countdownShift, int factor, int kickShift) {
    // Hit slots are read in order and reading stops at the first empty one; each slot handled is
    // cleared at the end of its pass.
    for (int slot = 0; slot < 4 && con->hits[slot]; ++slot) {
        construct* hitter = con->hits[slot];
        const int32_t* p = con->hitPoints[slot];
        static const DamageRecord kNoDamage{};
        const auto* d = reinterpret_cast<const DamageRecord*>(CallItfc(hitter, ItfcMethod::GETDAMAGE));
        if (!d) d = &kNoDamage;
        const auto* s = reinterpret_cast<const StateRecord*>(CallItfc(hitter, ItfcMethod::GETSTATE));
        SpawnPooledEffect(con, &h->state, s, p);

        // The craft is slewed by where the hit struck it, in its own frame, and pushed away.
        const FixVec away{Narrow(int64_t{con->pos[0]} - p[0]), Narrow(int64_t{con->pos[1]} - p[1]),
                          Narrow(int64_t{con->pos[2]} - p[2])};
        FixVec dir{0, 0, 0};
        NormaliseF(&dir, &away);
        // q scales the hit's physical damage by factor against the unit's physical impact rating,
        // with integer division, and is 0 when that rating is 0. For example, physical 20, factor
        // 4 and rating 10 give q 8.
        const int32_t q = h->impact.physical ? (static_cast<int32_t>(d->physical) * factor) / h->impact.physical : 0;
        if (q != 0) {
            FixVec local;
            RotateVec(&local, reinterpret_cast<const FixMatrix*>(con->orient), &dir);
            // The slew grows with the direction's local x (yaw) and z (pitch) times q, shifted
            // down by kickShift; a hit from the local negative-y side turns both signs around.
            int32_t yaw = Narrow(-((int64_t{local.x} * q) >> kickShift));
            int32_t pitch = Narrow(-((int64_t{local.z} * q) >> kickShift));
            if (local.y < 0) {
                yaw = -yaw;
                pitch = -pitch;
            }
            h->look[0] = Narrow(int64_t{h->look[0]} + yaw);
            h->look[1] = Narrow(int64_t{h->look[1]} + pitch);
        }
        // Only hits above kPushImpact push the drive, by q times the unit direction away from the
        // hit point.
        if (d->physical > kPushImpact) {
            const int32_t push[3] = {Narrow(int64_t{q} * dir.x), Narrow(int64_t{q} * dir.y), Narrow(int64_t{q} * dir.z)};
            FlyDrive_push(drive, push);
        }
        // Sets the status countdown that FlyAlive lowers by one each tick and that FlySteerAI
        // waits on before firing. For example, q 30 with shift 3 gives (30 - 10) >> 3 = 2 ticks.
        if (countdownShift >= 0 && q > 10 && !RecordReplayActive) h->unit.status = (q - 10) >> countdownShift;
        // Hits from the craft's own clan still slew and push it but do no damage and throw no
        // debris.
        if (!SameClan(hitter->clan, con->clan)) {
            const int32_t r = ApplyHitToUnit(con, slot, &h->state, d);
            const int32_t push[3] = {dir.x, dir.y, dir.z};
            if (r != 0) SpawnDebris(con, slot, &h->state, push, r, 0);
        }
        if (hitter->flags & kConHittable) CallItfc(hitter, ItfcMethod::HIT, reinterpret_cast<uintptr_t>(con));
        con->hits[slot] = nullptr;
    }
}

// The dead flag makes this run once: debris, wreck and sound stop happen only on the first call.
void FlyDie(construct* con, FlyerBlock* b, const char* directory, bool wantFrags) {
    VehicleHead* h = &b->head;
    if (h->dead) return;
    h->dead = 1;
    VehicleDieDebris(con, h, wantFrags);
    VehicleLeaveWreck(con, directory);
    FlyDrive_stopSound(&b->drive);
}

void FlyAlive(construct* con, FlyerBlock* b, bool aimLine) {
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    VehicleRecover(h);
    // Cleared every tick here; other code can set it again afterwards.
    if (con == PlayerUnit && PlayerTFView) PlayerTFView->aimOnTarget = 0;
    if (rec->status > 0) --rec->status;
    UpdateConstructVelocity(con, rec);
    VehicleSetViews(con, h, con->orient);
    // The aiming line of the player's craft, once per frame: on the last tick of the frame's batch.
    if (aimLine && con == PlayerUnit && TickCount > 0 && TickIndex == TickCount - 1) {
        // The orientation's third row is taken as the nose direction; FlyDrawMarks places its
        // markers along the same row. TraceLine writes the line's end into aimEnd, and aimHit
        // records whether it struck something.
        const int32_t nose[3] = {con->orient[6], con->orient[7], con->orient[8]};
        b->aimHit = TraceLine(con, con->pos, nose, b->aimEnd, kAimLineReach, 1, 1) ? 1 : 0;
    }
}

// Starts from cleared input. While the record's drive mode differs from the stealth mode, the
// stealth key is pressed only in frames where bit 32 of FrameCounter is set. The preferred range
// is gun 0's upper bound when gun 0 may fire, else gun 1's.
void FlySteerAI(construct* con, FlyerBlock* b, ControlInput* in, FlyFire2Rule fire2) {
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    ClearInput(in);
    if (rec->driveMode != h->stealthMode && (FrameCounter & 32)) SetInputKey(in, kKeyStealth, true);
    ReleaseUnitTarget(con, rec, nullptr);
    const bool g1 = VehicleMayFire(rec, 0, b->weapon0.ammo);
    const bool g2 = VehicleMayFire(rec, 1, b->weapon1.ammo);
    const int32_t preferred = g1 ? b->weapon0.range[1] : b->weapon1.range[1];
    FlyDrive_steerAI(&b->drive, in, &h->look[0], &h->look[1], rec, k, &rec->detect, preferred);
    if (rec->driveMode) {
        SetInputKey(in, kKeyThrust1, false);
        SetInputKey(in, kKeyAscend, false);
    }
    // Without a target, or with flag 0x20 set in the detect record, the AI only steers and never
    // fires.
    if (!(rec->target && !(rec->detect.flags & 0x20))) return;
    TrackedNextTargetKey(rec, in);
    const bool ready = b->drive.onTarget && rec->status == 0;
    if (g1 && ready && ObjectInBand(&rec->detect, b->weapon0.range)) SetInputKey(in, kKeyFire1, true);
    // The LockedOnTarget rule needs the lock to be on the current target. Every rule but AsFire1
    // also waits until gun 1 has no last projectile before firing it again.
    const bool lockRule = fire2 != FlyFire2Rule::LockedOnTarget || rec->lockTarget == rec->target;
    const bool flightRule = fire2 == FlyFire2Rule::AsFire1 || !b->weapon1.lastProjectile;
    if (g2 && ready && lockRule && flightRule && ObjectInBand(&rec->detect, b->weapon1.range))
        SetInputKey(in, kKeyFire2, true);
}

int FlyBlend(const FlyDrive* d) {
    // For example, 400 + 300 + 320 = 1020, and 1020 >> 2 is 255; a sum of 300 gives 75. Negative
    // sums clamp to 0.
    const int64_t b = (int64_t{d->upwardBoost} + d->power + d->thrust) >> 2;
    return b < 0 ? 0 : (b > 255 ? 255 : static_cast<int>(b));
}

// Bank feeds one side only: a negative bank feeds the left, a positive one the right, by |bank| >>
// 7. For example, bank -1280 gives left 10, and a summed drive of 500 then makes left 510 and
// right 500.
TurbineThrust FlyTurbineThrust(const FlyDrive* d) {
    TurbineThrust t{d->bank, 0, 0};
    if (t.bank < 0) t.left = Narrow(-int64_t{t.bank}) >> 7;
    else t.right = t.bank >> 7;
    const int64_t b = int64_t{d->upwardBoost} + d->power + d->thrust;
    t.left = Narrow(t.left + b);
    t.right = Narrow(t.right + b);
    return t;
}

// The stronger side, divided by 4 and clamped to 0..255.
int FlyTurbineBlend(const TurbineThrust& t) {
    const int32_t m = (t.left > t.right ? t.left : t.right) >> 2;
    return m < 0 ? 0 : (m > 255 ? 255 : m);
}

void FlyTurbineGlow(construct* con, const FlyDrive* d, const TurbineThrust& t, int32_t pitch[2]) {
    // A triangle wave 0..56 over 16 ticks.
    const int32_t f = (FrameCounter & 8) ? static_cast<int32_t>(FrameCounter & 7) * 8
                                         : (7 - static_cast<int32_t>(FrameCounter & 7)) * 8;
    *NamedBBoardLevel(con, "frontjet") = ((d->maxThrust - d->thrust) >> 3) + f;
    // Both jet levels are 0 while power is below 1.
    const int32_t rightLevel = d->power < 1 ? 0 : (t.left >> 2) + f;
    const int32_t leftLevel = d->power < 1 ? 0 : (t.right >> 2) + f;
    // Parts 0 and 1 are the turbines; each has its "jet" and "halo" boards set to the same level.
    for (int i = 0; i < 2; ++i) {
        const int32_t level = i == 0 ? rightLevel : leftLevel;
        *NamedBBoardLevel(con->subs[i], "jet") = level;
        *NamedBBoardLevel(con->subs[i], "halo") = level;
    }
    // The base pitch turns with thrust, 40 per unit past a quarter turn. A non-positive bank adds
    // -bank to turbine 0, a positive one adds bank to turbine 1.
    const int32_t a = Narrow(int64_t{d->thrust} * 40 + kQuarterTurn);
    if (t.bank < 1) {
        pitch[0] = Narrow(int64_t{a} - t.bank);
        pitch[1] = a;
    } else {
        pitch[0] = a;
        pitch[1] = Narrow(int64_t{a} + t.bank);
    }
}

void FlyPlaceTurbines(construct* con, const int32_t pitch[2]) {
    for (int i = 0; i < 2; ++i) VehiclePlacePart(con, con->subs[i], -kQuarterTurn, pitch[i]);
}

void FlyDrawMarks(const construct* con, const VehicleHead* head, const int32_t aimEnd[3], int32_t aimHit) {
    // Nothing is drawn while the unit's state flag is set, i.e. while the engine is off.
    if (head->unit.stateFlag != 0) return;
    host::GfxSurface* xh = CrosshairBitmaps[1];
    if (!aimHit) {
        DrawCrosshairAt(xh, aimEnd, 255);
    } else {
        static const uint8_t kHitColour[4] = {255, 64, 64, 255};
        DrawSpriteAt(xh, aimEnd, kHitColour);
    }
    FixVec off{Narrow(int64_t{aimEnd[0]} - con->pos[0]), Narrow(int64_t{aimEnd[1]} - con->pos[1]),
               Narrow(int64_t{aimEnd[2]} - con->pos[2])};
    // For example, an aim end 120000 away shows only the 66000 marker; one 170000 away shows both.
    // The loop stops at the first marker whose Beyond distance the reach does not pass.
    const int64_t reach = Length3F(&off);
    for (int m = 0; m < 2; ++m) {
        if (reach <= (m == 0 ? kFirstMarkerBeyond : kSecondMarkerBeyond)) break;
        const int64_t ahead = m == 0 ? kFirstMarker : kSecondMarker;
        int32_t p[3];
        // Each marker point is the position plus the nose row times the distance, shifted down by
        // 15.
        for (int i = 0; i < 3; ++i) p[i] = Narrow(con->pos[i] + ((int64_t{con->orient[6 + i]} * ahead) >> 15));
        DrawMarkerCircleAt(p, 1500, 255);
    }
}


// These methods get 0 from a flyer instead of going on to VehicleFrame_itfc.
bool FlyAnswersNothing(ItfcMethod method) {
    switch (method) {
        case ItfcMethod::GETTURRETPOS:
        case ItfcMethod::GETTURRETMATRIX:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::GROUNDCHANGED:
        case ItfcMethod::MANUALCONTROL:
            return true;
        default:
            return false;
    }
}

uintptr_t FlyFrame_itfc(const VehicleKind& kind, construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::SETLOOK: {
            const auto* look = reinterpret_cast<const ControlInput*>(arg);
            VehicleHead* h = &Block(con)->head;
            h->look[0] = look->axes[kAxisYaw];
            h->look[2] = look->axes[kAxisSteer];
            const bool invert = mouse_invert_aircraft && con == PlayerUnit;
            // Pitch is negated unless this is the player's craft and aircraft mouse inversion is
            // on.
            h->look[1] = invert ? look->axes[kAxisPitch] : -look->axes[kAxisPitch];
            return 0;
        }
        case ItfcMethod::GETGAUGES: {
            const FlyDrive& d = Block(con)->drive;
            *reinterpret_cast<int32_t*>(arg) = d.maxThrust;
            return static_cast<uintptr_t>(static_cast<uint32_t>(d.thrust));
        }
        case ItfcMethod::GETGAUGES2:
            return static_cast<uintptr_t>(static_cast<uint32_t>(FlyDrive_heightAboveGround(&Block(con)->drive)));
        case ItfcMethod::GETACCESSTYPE:
            return static_cast<uintptr_t>(AccessType::Air);
        case ItfcMethod::DRAWOVERLAY: {
            // The common overlay is drawn first; the unit's crosshair goes on top of it at the
            // viewport's centre.
            VehicleFrame_itfc(kind, con, method, arg);
            UnitShare* rec = &Block(con)->head.unit;
            const auto* vp = reinterpret_cast<const ViewPort*>(arg);
            if (rec->crosshair && vp) DrawUnitCrosshair(rec, vp->centreX, vp->centreY, 255);
            return 0;
        }
        case ItfcMethod::DRAWOWNMARKS:
            FlyDrawMarks(con, &Block(con)->head, Block(con)->aimEnd, Block(con)->aimHit);
            return 0;
        case ItfcMethod::GETDRIVEFLAG:
            return 1;
        case ItfcMethod::UPDATEAIUNIT: {
            FlyerBlock* b = Block(con);
            auto* ai = reinterpret_cast<AIUnitRecord*>(arg);
            FlyDrive_status(&b->drive, ai);
            // Both gun slots are always reported present; each thrower fills its own status words.
            ai->weaponPresent[0] = 1;
            PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
            ai->weaponPresent[1] = 1;
            PjtThrower_status(&b->weapon1, &ai->weapon[1][kWeaponStatusWord]);
            return 1;
        }
        default:
            return FlyAnswersNothing(method) ? 0 : VehicleFrame_itfc(kind, con, method, arg);
    }
}
