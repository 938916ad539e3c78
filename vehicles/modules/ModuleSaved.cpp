// The saved forms of the vehicle modules (see ModuleSaved.h).
#include "vehicles/modules/ModuleSaved.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/FixMath.h"
#include "core/Memory.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"

namespace {

// Four bytes as one word of the form; a null field is written as 0 and not read.
void Bytes(SavedWords& w, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) {
    // The byte written for an absent field. On a read that slot still uses up a byte, but nothing
    // keeps it.
    uint8_t zero = 0;
    for (uint8_t* v : {a, b, c, d}) {
        // A local byte lets one U8 call serve both directions. On a write it carries the field's
        // value, or 0 for a null field. On a read it receives the stored byte.
        uint8_t scratch = v ? *v : zero;
        w.U8(&scratch);
        // After a read, this sets the field from the stored byte. A null field's byte is dropped,
        // so a pad byte in a form never reaches a record.
        if (v) *v = scratch;
    }
}

// One walk over the fields for both directions; the order is the form's layout.
void WalkLighting(SavedWords& w, UnitLighting* l) {
    // The order of these calls is the byte layout itself. Moving, adding or removing a call shifts
    // every later field, so forms written before the change read into the wrong fields. Put
    // catches only a change in the total size.
    w.I32s(l->offset, 3);
    w.I32s(l->dir, 3);
    // Only the on flag is a byte. It takes a whole word whose other three bytes are written as 0.
    Bytes(w, &l->on, nullptr, nullptr, nullptr);
    w.I32(&l->ramp);
    w.I32(&l->step);
    w.I32(&l->forced);
    w.I32(&l->restore);
    w.I32s(l->colour, 3);
    w.I32s(l->boardIntensity, kUnitLightBoards);
}

// Angles, flags, rates and limit pairs in a fixed order. The three flag bytes and soundWanted
// share one word.
void WalkTurret(SavedWords& w, WeaponTurret* t) {
    w.I32(&t->yaw);
    w.I32(&t->pitch);
    Bytes(w, &t->recenterYaw, &t->recenterPitch, &t->onTarget, &t->soundWanted);
    w.I32s(t->turnRate, 2);
    w.I32s(t->recenterRate, 2);
    // Only the flags of the two pitch reports are carried. On a read, every other part of the
    // report entries keeps what the receiving record already holds.
    w.I32(&t->report[static_cast<int>(TurretLimit::PitchLow)].flag);
    w.I32(&t->report[static_cast<int>(TurretLimit::PitchHigh)].flag);
    w.I32s(t->yawLimits, 2);
    w.I32s(t->pitchLimits, 2);
    w.I32s(t->yawLimitsCockpit, 2);
    w.I32s(t->pitchLimitsCockpit, 2);
    w.I32(&t->soundTimer);
    w.I32(&t->spare);
}

// The ground-drive block's part (56 bytes): the sound-on flag is carried for the copy's reconciling.
void WalkGround(SavedWords& w, GroundDriveBlock* g) {
    // Fourteen words: five single words, the two speed limits, the two floats, the four water
    // words and the sound-on byte's word. That gives the 56 bytes.
    w.I32(&g->classWord);
    w.I32(&g->jolt);
    w.I32(&g->rest);
    w.I32(&g->modeFlag);
    w.I32(&g->engineOff);
    w.I32s(g->speedConstraint, 2);
    w.F32(&g->enginePower);
    w.F32(&g->modeFactor);
    w.I32s(g->ones, 4);
    // Of the engine view only the sound-on byte travels. The rest of the engine state stays as the
    // receiving record has it.
    Bytes(w, &g->engine.soundOn, nullptr, nullptr, nullptr);
}

// Twenty-eight words (112 bytes): the block's 14, the two accelerations and twelve single words.
// blockedMask is not in the form; WheelDrive_getSaved rebuilds it from accessType.
void WalkWheelDrive(SavedWords& w, WheelDrive* d) {
    WalkGround(w, &d->g);
    w.I32s(d->acceleration, 2);
    w.I32(&d->verticalVelocity);
    w.I32(&d->contacts);
    w.I32(&d->accessType);
    w.I32(&d->maxWheelLock);
    w.I32(&d->speed);
    w.I32(&d->turnRate);
    w.I32(&d->wheelLock);
    w.I32(&d->wheelAngle);
    w.I32(&d->wheelRecenterRate);
    w.I32(&d->aiSpeed);
    w.I32(&d->aiLock);
    w.I32(&d->aiReverseTimer);
}

// Begins with the block's 56 bytes like the wheeled drive. The throttle values go through F32, so
// a form can hold NaN or infinities, which ChainDrive_checkSaved refuses.
void WalkChainDrive(SavedWords& w, ChainDrive* d) {
    WalkGround(w, &d->g);
    w.I32(&d->speed);
    w.I32(&d->verticalVelocity);
    w.F32(&d->throttle);
    w.F32(&d->throttleInc[0]);
    w.F32(&d->throttleInc[1]);
    w.F32(&d->differential);
    w.F32(&d->lockRecenterRate);
    w.I32(&d->turnRate);
    w.I32(&d->contacts);
    w.I32(&d->accessType);
    w.F32(&d->chainAnimScale);
    w.F32(&d->wantedThrottle);
    w.F32(&d->wantedDifferential);
    // Two marked points of three words each, side 0 first.
    w.I32s(d->lastMarked[0], 3);
    w.I32s(d->lastMarked[1], 3);
}

// The boat's copy: velocity, angles, push, speed, the rule values, the flags, the AI state and the access
// type; the sound-on flag for the copy's reconciling.
void WalkBoatDrive(SavedWords& w, BoatDrive* d) {
    // The boat does not begin with the block's part. Only the block's two speed limits and its
    // sound-on byte are carried, placed among the boat's own fields.
    w.I32s(d->velocity, 3);
    w.I32s(d->angles, 3);
    w.I32(&d->push.flag);
    w.I32s(d->push.vec, 3);
    w.I32(&d->speed);
    w.I32s(d->g.speedConstraint, 2);
    w.I32s(d->rollConstraint, 2);
    w.I32(&d->maxThrust);
    w.I32(&d->acceleration);
    w.I32(&d->turnRate);
    w.I32(&d->horizontalSpeed);
    // Three flag bytes share one word with a zero pad byte.
    Bytes(w, &d->righting, &d->centred, &d->g.engine.soundOn, nullptr);
    w.I32s(d->ai.dest, 3);
    w.I32(&d->ai.wantedTurn);
    w.I32(&d->accessType);
}

// The car also has no block prefix. Its speed limits sit after the recentre rate, and its sound-on
// byte takes the last word alone.
void WalkCarDrive(SavedWords& w, CarDrive* d) {
    w.I32(&d->wheelAngle);
    w.I32(&d->speed);
    w.I32s(d->acceleration, 2);
    w.I32(&d->maxWheelLock);
    w.I32(&d->wheelRecenterRate);
    w.I32s(d->g.speedConstraint, 2);
    w.I32(&d->turnRate);
    w.I32s(d->velocity, 3);
    w.I32(&d->yawImpulse);
    w.I32(&d->push.flag);
    w.I32s(d->push.vec, 3);
    w.I32(&d->contacts);
    w.I32(&d->accessType);
    w.I32(&d->spin);
    w.I32(&d->trackStart);
    w.I32(&d->trackEnd);
    w.I32(&d->hornCounter);
    w.I32(&d->lightsCounter);
    w.I32(&d->hornLength);
    w.I32(&d->lightsLength);
    w.I32(&d->ai.wantedSpeed);
    w.I32(&d->ai.wantedTurn);
    w.I32(&d->ai.reverseTimer);
    w.I32(&d->heading);
    // Four bytes in one word: the east-west flag and three AI bytes.
    Bytes(w, &d->eastWest, &d->ai.reverseAttempts, &d->ai.forward, &d->ai.blocked);
    Bytes(w, &d->g.engine.soundOn, nullptr, nullptr, nullptr);
}

// Weapons carry no access type, so their getSaved functions rebuild no blocked mask.
void WalkPjtThrower(SavedWords& w, PjtThrower* p) {
    w.I32(&p->ammo);
    w.I32(&p->ammoCapacity);
    w.I32(&p->fireDelayCounter);
    w.I32(&p->fireDelay);
    // The three impact bytes share one word with a zero pad.
    Bytes(w, &p->impact[0], &p->impact[1], &p->impact[2], nullptr);
    w.I32s(p->range, 3);
    w.I32(&p->speed);
    w.I32(&p->acceleration);
    w.I32(&p->gravity);
    w.I32(&p->straightRange);
    w.I32(&p->turnRate);
    w.I32(&p->salvoDelayCounter);
    w.I32(&p->salvoDelay);
    w.I32(&p->salvoCounter);
    w.I32(&p->salvoShots);
    w.I32(&p->noiseRange);
    w.I32(&p->pitchBias);
}

// Same head as the projectile thrower (ammo, capacity, delays, impact word), then the salvo,
// segment and beam words.
void WalkHVCannon(SavedWords& w, HVCannon* c) {
    w.I32(&c->ammo);
    w.I32(&c->ammoCapacity);
    w.I32(&c->fireDelayCounter);
    w.I32(&c->fireDelay);
    Bytes(w, &c->impact[0], &c->impact[1], &c->impact[2], nullptr);
    // Only the cursor of the muzzle set is carried.
    w.I32(&c->muzzles.cursor);
    w.I32(&c->salvoShots);
    w.I32(&c->salvoCounter);
    w.I32(&c->salvoDelay);
    w.I32(&c->salvoDelayCounter);
    w.I32(&c->segmentCount);
    w.I32(&c->beamState);
    w.U32(&c->fireTick);
    w.I32(&c->pace);
    w.I32(&c->noiseRange);
}

// Two damage triples are carried as bytes, so each of physical, shield and structure travels as
// 0..255.
void WalkBeamCannon(SavedWords& w, BeamCannon* c) {
    w.I32(&c->apertureCosine);
    w.I32(&c->aperture);
    w.I32(&c->firingCounter);
    w.I32(&c->firingTime);
    w.I32(&c->inAperture);
    // The beam's damage triple and, further on, the saved triple each take one word with a zero
    // pad.
    Bytes(w, &c->beamImpact.physical, &c->beamImpact.shield, &c->beamImpact.structure, nullptr);
    w.I32s(c->range, 3);
    Bytes(w, &c->active, nullptr, nullptr, nullptr);
    w.I32(&c->nearPace);
    w.I32(&c->farPace);
    w.I32(&c->pauseCounter);
    w.I32(&c->pauseDelay);
    w.I32(&c->warmUpCounter);
    w.I32(&c->warmUpDelay);
    Bytes(w, &c->savedDamage.physical, &c->savedDamage.shield, &c->savedDamage.structure, nullptr);
    w.I32(&c->beamState);
    w.I32(&c->muzzles.cursor);
    w.I32(&c->ammo);
    w.I32(&c->ammoCapacity);
    w.I32(&c->noiseRange);
}

// The block's part first (32 bytes), then the flight state in the order of the record.
void WalkFlyDrive(SavedWords& w, FlyDrive* d) {
    // The flight drive takes only 32 bytes of the block: three words, the two limits, the two
    // floats and a four-byte word. jolt, rest and the water words are not carried, which is why
    // FlyDrive_checkSaved checks the block itself rather than through CheckGround.
    GroundDriveBlock& g = d->g;
    w.I32(&g.classWord);
    w.I32(&g.modeFlag);
    w.I32(&g.engineOff);
    w.I32s(g.speedConstraint, 2);
    w.F32(&g.enginePower);
    w.F32(&g.modeFactor);
    // Two block bytes share this word with the drive's ascendHeld and descendHeld bytes. This
    // differs from WalkGround's word, which holds the sound-on byte alone.
    Bytes(w, &g.engine.soundOn, &g.soundState, &d->ascendHeld, &d->descendHeld);
    w.I32s(d->velocity, 3);
    w.I32(&d->bank);
    w.I32(&d->pitch);
    w.I32(&d->heading);
    w.I32(&d->push.flag);
    w.I32s(d->push.vec, 3);
    w.I32(&d->thrust);
    w.I32(&d->contacts);
    w.I32(&d->nearGround);
    w.I32(&d->landed);
    w.I32(&d->highestGround);
    w.I32(&d->pointCeiling);
    w.I32(&d->cruisingHeight);
    w.I32(&d->fightingHeight);
    w.I32(&d->followHeight);
    Bytes(w, &d->recentreBank, &d->recentrePitch, &d->crashFlag, &d->onTarget);
    w.I32(&d->kind);
    w.I32s(d->vapourTip[0], 3);
    w.I32s(d->vapourTip[1], 3);
    w.I32s(d->vapourPos[0], 3);
    w.I32s(d->vapourPos[1], 3);
    w.I32(&d->vapourTimer);
    w.I32s(d->pitchLimits, 2);
    w.I32s(d->rollLimits, 2);
    w.I32(&d->maxHeight);
    w.I32(&d->maxThrust);
    w.I32(&d->upThrust);
    w.I32(&d->acceleration);
    w.I32(&d->turnRate);
    w.I32(&d->airspeed);
    w.I32(&d->upwardBoost);
    w.I32(&d->upwardPower);
    w.I32(&d->power);
    w.I32(&d->basePower);
    w.I32(&d->powerRate);
    w.I32(&d->surfaceKind);
    w.I32s(d->crashDir, 3);
    Bytes(w, &d->crashDamage[0], &d->crashDamage[1], &d->crashDamage[2], nullptr);
    w.I32s(d->aiDest, 3);
    w.I32(&d->aiBank);
    w.I32(&d->aiPitch);
    w.I32(&d->groundHeight);
    w.I32(&d->ceilingHeight);
    w.I32(&d->climbState);
    w.I32(&d->climbCountdown);
}

// The flight part first (the flight drive's form), then the cushion's state and rule values; the lift
// table is the drive's own (loaded again at placement) and is not carried.
void WalkHoverGlide(SavedWords& w, HoverGlide* d) {
    // The flight form comes first, byte for byte. The first kFlyDriveSavedSize bytes of a hover
    // glide's form are therefore a whole flight drive form, and HoverGlide_checkSaved runs
    // FlyDrive_checkSaved on the same buffer for that reason.
    WalkFlyDrive(w, &d->fly);
    w.I32(&d->accessType);
    w.I32(&d->cushionHeight);
    w.I32(&d->cushionThrust);
    w.I32(&d->lastLift);
    w.I32(&d->cushionContacts);
    w.F32(&d->speedDampY);
    w.F32(&d->speedDampXZ);
    w.F32(&d->speedDampGround);
    w.I32(&d->cushionPower);
    w.I32(&d->basePower);
    w.I32(&d->powerRate);
}

// The block's part first (32 bytes), then the hover state in the order of the record.
void WalkHoverDrive(SavedWords& w, HoverDrive* d) {
    // This block part carries rest where the flight drive carries classWord. Both parts come to 32
    // bytes.
    GroundDriveBlock& g = d->g;
    w.I32(&g.rest);
    w.I32(&g.modeFlag);
    w.I32(&g.engineOff);
    w.I32s(g.speedConstraint, 2);
    w.F32(&g.enginePower);
    w.F32(&g.modeFactor);
    Bytes(w, &g.engine.soundOn, &g.soundState, &d->onTarget, nullptr);
    w.I32s(d->velocity, 3);
    w.I32s(d->angles, 3);
    w.I32(&d->push.flag);
    w.I32s(d->push.vec, 3);
    w.I32(&d->thrust);
    w.I32(&d->verticalVelocity);
    w.I32s(d->thrustConstraint, 2);
    w.I32(&d->acceleration);
    w.I32(&d->turnRate);
    w.I32(&d->horizontalSpeed);
    w.I32(&d->rollSpeedMin);
    w.I32(&d->contacts);
    w.I32(&d->landCount);
    w.I32(&d->accessType);
    w.F32(&d->basicFriction);
    w.F32(&d->shoreFrictionInc);
    w.I32(&d->flap);
    w.I32(&d->maxFlapLock);
    w.I32(&d->flapRecenterRate);
    w.I32(&d->torqueFactor);
    w.I32(&d->wantedThrust);
    w.I32(&d->wantedTurn);
}

// The walking drive: the ground block, the walk's state and rule values in the order of the record, the
// two feet's places (the feet are parts of the unit, which the saved unit does not carry) and the view.
void WalkMechDrive(SavedWords& w, MechDrive* d) {
    // The walk totals 88 words (352 bytes): the block's 14, six angle words, eight step speeds,
    // two nine-word orientations, two three-word foot places and the rest. Put requires
    // kMechDriveSavedSize to equal this. The parts, paths, footprint pool and marks, sounds and
    // blockedMask are not carried.
    WalkGround(w, &d->g);
    w.I32(&d->heading);
    // kMechAngleCount is 6: the enum jumps to kAngleKnee = 2 and kAngleTorso = 4, leaving a right
    // and a left word for hip and knee.
    w.I32s(d->angles, kMechAngleCount);
    w.I32(&d->dip);
    w.I32(&d->centreHeight);
    w.I32(&d->speed);
    w.I32(&d->targetSpeed);
    w.I32(&d->verticalVelocity);
    w.I32s(d->acceleration, 2);
    w.I32(&d->turnRate);
    w.I32(&d->stepSpeedCount);
    // All eight slots travel whatever stepSpeedCount says. Slots past the count are carried as
    // they stand.
    w.I32s(d->stepSpeeds, kMechStepSpeeds);
    w.I32s(d->footState, 2);
    w.I32(&d->stepCounter);
    w.I32(&d->groundCheck);
    w.I32(&d->footHeight);
    w.I32(&d->clift);
    w.I32(&d->cslam);
    w.I32s(d->footGround, 2);
    w.I32s(d->stepStart, 3);
    w.I32s(d->stepPivot, 3);
    // Nine words per foot, the right foot's (index 0) first.
    w.I32s(d->footOrient[0], 9);
    w.I32s(d->footOrient[1], 9);
    w.I32s(d->lastGround, 2);
    w.I32s(d->groundChange, 2);
    w.I32(&d->accessType);
    w.I32(&d->aiSpeed);
    w.I32s(d->toeAngle, 2);
    w.I32s(d->backToeAngle, 2);
    w.I32s(d->feet[0], 3);
    w.I32s(d->feet[1], 3);
    // A second byte word after WalkGround's sound-on word. It carries the engine view flag, which
    // MechDrive_checkSaved requires to be 0 or 1.
    Bytes(w, &d->g.engine.view, nullptr, nullptr, nullptr);
}

// Writes one record's form into out, which must hold size bytes.
template <typename Rec, void (*Walk)(SavedWords&, Rec*)>
void Put(const Rec* rec, uint8_t* out, size_t size, const char* who) {
    // Zeroing first leaves as 0 in the form every pad byte of a Bytes word.
    std::memset(out, 0, size);
    // The copy also takes Bytes' write-back, so the caller's const record is never written.
    Rec copy = *rec;  // the walk reads through a mutable record
    // Only the output buffer is set, so the shared walk writes. pos starts at 0 and counts the
    // bytes the walk uses.
    SavedWords w{out, nullptr, 0, size};
    Walk(w, &copy);
    // A walk covering more or fewer bytes than the fixed size is fatal, and the message names the
    // caller. For example, one more I32 in WalkMechDrive ends at 356 against 352.
    if (w.pos != size) FatalErrorF("Error(%s): the saved form's size is not %zu", who, size);
}

// Reads a form straight into an existing record. Fields the walk skips keep their values, and
// nothing is checked here: neither the bytes reached nor the values read.
template <typename Rec, void (*Walk)(SavedWords&, Rec*)>
void Get(Rec* src, const uint8_t* in, size_t size) {
    // Only the input buffer is set, so the same walk reads.
    SavedWords w{nullptr, in, 0, size};
    Walk(w, src);
}

// Decodes a form into a fresh record for the checks, so a form is examined without touching any
// live record.
template <typename Rec, void (*Walk)(SavedWords&, Rec*)>
Rec Scratch(const uint8_t* in, size_t size) {
    // Value-initialized, so every field outside the form is zero while the checks run.
    Rec rec{};
    Get<Rec, Walk>(&rec, in, size);
    return rec;
}

// Byte flags read back as 0..255. Anything other than 0 or 1 is refused.
bool Flag(int32_t v) { return v == 0 || v == 1; }
// Both ends are inclusive. The 64-bit bounds let callers pass limits outside int32, such as two
// turns or a delay less 8, without wrapping.
bool Within(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }
// A range test between the Land0 and Air enumerators, both ends included.
bool KnownAccessType(int32_t v) {
    return Within(v, static_cast<int32_t>(AccessType::Land0), static_cast<int32_t>(AccessType::Air));
}
// The most corners a hull counts as touching (its probe points), and the count it starts with.
constexpr int32_t kMostContacts = 10;
// A drive moves its unit by its speed along the hull every tick: a tile a tick is far past any drive's
// limits, and it keeps a stored position (within 16384 tiles of the origin) from overflowing when it moves.
constexpr int32_t kMostDriveSpeed = 65536;
// A fall gains at most 700 a tick against a drag of 4 in 1024: a free fall never comes near this.
constexpr int32_t kMostVerticalVelocity = 1 << 24;

// Within -65536..65536, ends included. Used alike for speeds, accelerations, limits and rates.
bool DriveSpeed(int32_t v) { return Within(v, -kMostDriveSpeed, kMostDriveSpeed); }

// Checks what WalkGround carries and returns the first reason that fails, or null when all pass.
// classWord is carried but not checked here.
const char* CheckGround(const GroundDriveBlock& g) {
    if (!Flag(g.jolt) || !Flag(g.rest) || !Flag(g.modeFlag) || !Flag(g.engineOff) || !Flag(g.engine.soundOn))
        return "a drive flag is neither 0 nor 1";
    // Each of the four water words must also be 0 or 1.
    for (int32_t v : g.ones)
        if (!Flag(v)) return "a drive's water flag is neither 0 nor 1";
    // isfinite comes first because NaN fails both comparisons and would otherwise pass. The power
    // must then lie in 0..kEnginePowerFull.
    if (!std::isfinite(g.enginePower) || g.enginePower < 0.0f || g.enginePower > kEnginePowerFull)
        return "the engine power is outside 0..100";
    // The mode factor may be negative; only its size is bounded.
    if (!std::isfinite(g.modeFactor) || std::fabs(g.modeFactor) > kEngineModeFactor)
        return "the engine's power change is out of range";
    if (!DriveSpeed(g.speedConstraint[0]) || !DriveSpeed(g.speedConstraint[1]))
        return "a drive's speed limit is out of range";
    return nullptr;
}

}  // namespace

// Each putSaved pairs a record type with its walk and fixed form size. The name goes into the
// fatal message when the sizes disagree.
void UnitLighting_putSaved(const UnitLighting* l, uint8_t* out) {
    Put<UnitLighting, WalkLighting>(l, out, kLightingSavedSize, "UnitLighting_putSaved");
}
void Turret_putSaved(const WeaponTurret* t, uint8_t* out) {
    Put<WeaponTurret, WalkTurret>(t, out, kTurretSavedSize, "Turret_putSaved");
}
void WheelDrive_putSaved(const WheelDrive* d, uint8_t* out) {
    Put<WheelDrive, WalkWheelDrive>(d, out, kWheelDriveSavedSize, "WheelDrive_putSaved");
}
void ChainDrive_putSaved(const ChainDrive* d, uint8_t* out) {
    Put<ChainDrive, WalkChainDrive>(d, out, kChainDriveSavedSize, "ChainDrive_putSaved");
}
void BoatDrive_putSaved(const BoatDrive* d, uint8_t* out) {
    Put<BoatDrive, WalkBoatDrive>(d, out, kBoatDriveSavedSize, "BoatDrive_putSaved");
}
void CarDrive_putSaved(const CarDrive* d, uint8_t* out) {
    Put<CarDrive, WalkCarDrive>(d, out, kCarDriveSavedSize, "CarDrive_putSaved");
}
void PjtThrower_putSaved(const PjtThrower* w, uint8_t* out) {
    Put<PjtThrower, WalkPjtThrower>(w, out, kPjtThrowerSavedSize, "PjtThrower_putSaved");
}
void HVCannon_putSaved(const HVCannon* w, uint8_t* out) {
    Put<HVCannon, WalkHVCannon>(w, out, kHVCannonSavedSize, "HVCannon_putSaved");
}
void BeamCannon_putSaved(const BeamCannon* w, uint8_t* out) {
    Put<BeamCannon, WalkBeamCannon>(w, out, kBeamCannonSavedSize, "BeamCannon_putSaved");
}

// The same pattern for the walker: the fixed size must match the 88 words WalkMechDrive covers.
void MechDrive_putSaved(const MechDrive* d, uint8_t* out) {
    Put<MechDrive, WalkMechDrive>(d, out, kMechDriveSavedSize, "MechDrive_putSaved");
}

void FlyDrive_putSaved(const FlyDrive* d, uint8_t* out) {
    Put<FlyDrive, WalkFlyDrive>(d, out, kFlyDriveSavedSize, "FlyDrive_putSaved");
}

void HoverGlide_putSaved(const HoverGlide* d, uint8_t* out) {
    Put<HoverGlide, WalkHoverGlide>(d, out, kHoverGlideSavedSize, "HoverGlide_putSaved");
}

void HoverDrive_putSaved(const HoverDrive* d, uint8_t* out) {
    Put<HoverDrive, WalkHoverDrive>(d, out, kHoverDriveSavedSize, "HoverDrive_putSaved");
}

void UnitLighting_getSaved(UnitLighting* src, const uint8_t* in) {
    Get<UnitLighting, WalkLighting>(src, in, kLightingSavedSize);
}
void Turret_getSaved(WeaponTurret* src, const uint8_t* in) { Get<WeaponTurret, WalkTurret>(src, in, kTurretSavedSize); }
void WheelDrive_getSaved(WheelDrive* src, const uint8_t* in) {
    Get<WheelDrive, WalkWheelDrive>(src, in, kWheelDriveSavedSize);
    // blockedMask is not in the form. It is rebuilt from the access type just read, so it always
    // agrees with that type.
    src->blockedMask = GetBlockedMask(src->accessType);
}
void ChainDrive_getSaved(ChainDrive* src, const uint8_t* in) {
    Get<ChainDrive, WalkChainDrive>(src, in, kChainDriveSavedSize);
    src->blockedMask = GetBlockedMask(src->accessType);
}
void BoatDrive_getSaved(BoatDrive* src, const uint8_t* in) {
    Get<BoatDrive, WalkBoatDrive>(src, in, kBoatDriveSavedSize);
    src->blockedMask = GetBlockedMask(src->accessType);
}
void CarDrive_getSaved(CarDrive* src, const uint8_t* in) {
    Get<CarDrive, WalkCarDrive>(src, in, kCarDriveSavedSize);
    src->blockedMask = GetBlockedMask(src->accessType);
}
void PjtThrower_getSaved(PjtThrower* src, const uint8_t* in) {
    Get<PjtThrower, WalkPjtThrower>(src, in, kPjtThrowerSavedSize);
}
void HVCannon_getSaved(HVCannon* src, const uint8_t* in) { Get<HVCannon, WalkHVCannon>(src, in, kHVCannonSavedSize); }
void BeamCannon_getSaved(BeamCannon* src, const uint8_t* in) {
    Get<BeamCannon, WalkBeamCannon>(src, in, kBeamCannonSavedSize);
}
void MechDrive_getSaved(MechDrive* src, const uint8_t* in) {
    Get<MechDrive, WalkMechDrive>(src, in, kMechDriveSavedSize);
    // The walker's mask is derived from the loaded access type, as for the other ground drives.
    src->blockedMask = GetBlockedMask(src->accessType);
}
// The flight drive carries no access type, so no blocked mask is rebuilt. Its hover-glide
// extension does rebuild one.
void FlyDrive_getSaved(FlyDrive* src, const uint8_t* in) { Get<FlyDrive, WalkFlyDrive>(src, in, kFlyDriveSavedSize); }
void HoverDrive_getSaved(HoverDrive* src, const uint8_t* in) {
    Get<HoverDrive, WalkHoverDrive>(src, in, kHoverDriveSavedSize);
    src->blockedMask = GetBlockedMask(src->accessType);
}

void HoverGlide_getSaved(HoverGlide* src, const uint8_t* in) {
    Get<HoverGlide, WalkHoverGlide>(src, in, kHoverGlideSavedSize);
    src->blockedMask = GetBlockedMask(src->accessType);
}

// Each checkSaved decodes the bytes into a scratch record. It returns a reason string for the
// first rule broken, or null when the form passes.
const char* UnitLighting_checkSaved(const uint8_t* in) {
    const UnitLighting l = Scratch<UnitLighting, WalkLighting>(in, kLightingSavedSize);
    if (!Flag(l.on) || !Flag(l.forced) || !Flag(l.restore)) return "a light flag is neither 0 nor 1";
    if (!Within(l.ramp, 0, kLightRampFull)) return "the light ramp is outside 0..255";
    // The ramp step must be exactly 0, kLightRampStep or its negative; any other value is refused.
    if (l.step != 0 && l.step != kLightRampStep && l.step != -kLightRampStep) return "the light ramp's step is not -8, 0 or 8";
    for (int32_t v : l.boardIntensity)
        if (!Within(v, 0, kLightRampFull)) return "a light board's intensity is outside 0..255";
    return nullptr;
}

const char* Turret_checkSaved(const uint8_t* in) {
    const WeaponTurret t = Scratch<WeaponTurret, WalkTurret>(in, kTurretSavedSize);
    // Yaw must lie from kTurretYawInit to kTurretYawTop inclusive. Pitch may lie anywhere within a
    // turn either way.
    if (!Within(t.yaw, kTurretYawInit, kTurretYawTop)) return "the turret's yaw is out of range";
    if (!Within(t.pitch, -kFixFullTurn, kFixFullTurn)) return "the turret's pitch is out of range";
    if (!Flag(t.recenterYaw) || !Flag(t.recenterPitch) || !Flag(t.onTarget) || !Flag(t.soundWanted) ||
        !Flag(t.report[static_cast<int>(TurretLimit::PitchLow)].flag) ||
        !Flag(t.report[static_cast<int>(TurretLimit::PitchHigh)].flag))
        return "a turret flag is neither 0 nor 1";
    if (!Within(t.soundTimer, 0, kTurretSoundTicks)) return "the turret's sound time is out of range";
    // Limits and rates are angles: past a turn they push the look by billions and overflow it.
    for (const int32_t* pair : {t.turnRate, t.recenterRate, t.yawLimits, t.pitchLimits, t.yawLimitsCockpit,
                                t.pitchLimitsCockpit})
        if (!Within(pair[0], -kFixFullTurn, kFixFullTurn) || !Within(pair[1], -kFixFullTurn, kFixFullTurn))
            return "a turret limit or rate is past a turn";
    return nullptr;
}

const char* WheelDrive_checkSaved(const uint8_t* in) {
    const WheelDrive d = Scratch<WheelDrive, WalkWheelDrive>(in, kWheelDriveSavedSize);
    if (const char* why = CheckGround(d.g)) return why;
    if (!KnownAccessType(d.accessType)) return "the drive's access type is unknown";
    if (!Within(d.contacts, 0, kMostContacts)) return "the drive's contact count is out of range";
    if (!Within(d.wheelAngle, 0, kFixFullTurn - 1)) return "the wheel angle is outside one turn";
    // Both magnitudes are taken in 64 bits, so an INT32_MIN word has a defined absolute value.
    // With a limit of 3, a lock of -3 passes and -5 is refused.
    if (std::abs(int64_t{d.wheelLock}) > std::abs(int64_t{d.maxWheelLock})) return "the wheel lock is beyond its limit";
    // The AI's wanted speed and both accelerations are held to the same bound as the speed itself.
    if (!DriveSpeed(d.speed) || !DriveSpeed(d.aiSpeed) || !DriveSpeed(d.acceleration[0]) ||
        !DriveSpeed(d.acceleration[1]))
        return "the drive's speed or acceleration is out of range";
    if (!Within(d.verticalVelocity, -kMostVerticalVelocity, kMostVerticalVelocity))
        return "the drive's vertical velocity is out of range";
    return nullptr;
}

const char* ChainDrive_checkSaved(const uint8_t* in) {
    const ChainDrive d = Scratch<ChainDrive, WalkChainDrive>(in, kChainDriveSavedSize);
    if (const char* why = CheckGround(d.g)) return why;
    if (!KnownAccessType(d.accessType)) return "the drive's access type is unknown";
    if (!Within(d.contacts, 0, kMostContacts)) return "the drive's contact count is out of range";
    // These rates only need to be finite. The throttle pair below is also bounded.
    for (float v : {d.throttleInc[0], d.throttleInc[1], d.lockRecenterRate, d.chainAnimScale})
        if (!std::isfinite(v)) return "a drive rate is not a number";
    for (float v : {d.throttle, d.differential})
        if (!std::isfinite(v) || std::fabs(v) > 1.0f) return "the throttle or differential is outside -1..1";
    // The AI asks for up to four times the differential and three times the reverse throttle when it turns
    // toward a target (the drive itself stays within -1..1).
    for (float v : {d.wantedThrottle, d.wantedDifferential})
        if (!std::isfinite(v) || std::fabs(v) > 4.0f) return "the wanted throttle or differential is outside -4..4";
    if (!DriveSpeed(d.speed)) return "the drive's speed is out of range";
    if (!Within(d.verticalVelocity, -kMostVerticalVelocity, kMostVerticalVelocity))
        return "the drive's vertical velocity is out of range";
    return nullptr;
}

const char* BoatDrive_checkSaved(const uint8_t* in) {
    const BoatDrive d = Scratch<BoatDrive, WalkBoatDrive>(in, kBoatDriveSavedSize);
    if (!Flag(d.push.flag) || !Flag(d.righting) || !Flag(d.centred) || !Flag(d.g.engine.soundOn))
        return "a drive flag is neither 0 nor 1";
    // Like CheckGround, the boat refuses flag bytes outside 0 and 1 before any other check.
    if (!KnownAccessType(d.accessType)) return "the drive's access type is unknown";
    // Both divide: the engine's pitch by the thrust limit, the roll's fade by the roll limit.
    if (d.maxThrust == 0 || d.rollConstraint[1] == 0) return "the boat's thrust or roll limit is 0";
    if (!DriveSpeed(d.speed) || !DriveSpeed(d.maxThrust) || !DriveSpeed(d.acceleration) ||
        !DriveSpeed(d.g.speedConstraint[0]) || !DriveSpeed(d.g.speedConstraint[1]))
        return "the drive's speed or acceleration is out of range";
    // The speed drives the velocity toward 64 times itself against the drag of 16 in 1024.
    for (int i = 0; i < 3; ++i)
        if (!Within(d.velocity[i], -kMostVerticalVelocity, kMostVerticalVelocity) ||
            !Within(d.push.vec[i], -kMostVerticalVelocity, kMostVerticalVelocity))
            return "the boat's velocity or push is out of range";
    for (int32_t a : d.angles)
        if (!Within(a, -kFixFullTurn, kFixFullTurn)) return "a hull angle is past a turn";
    // INT32_MAX as the top makes this a plain sign test: 0 passes.
    if (!Within(d.horizontalSpeed, 0, INT32_MAX)) return "the boat's speed over the water is negative";
    if (!Within(d.turnRate, -kMostDriveSpeed, kMostDriveSpeed)) return "the boat's turn rate is out of range";
    return nullptr;
}

const char* CarDrive_checkSaved(const uint8_t* in) {
    const CarDrive d = Scratch<CarDrive, WalkCarDrive>(in, kCarDriveSavedSize);
    if (!Flag(d.push.flag) || !Flag(d.eastWest) || !Flag(d.ai.forward) || !Flag(d.ai.blocked) ||
        !Flag(d.g.engine.soundOn))
        return "a drive flag is neither 0 nor 1";
    if (!KnownAccessType(d.accessType)) return "the drive's access type is unknown";
    if (!DriveSpeed(d.speed) || !DriveSpeed(d.acceleration[0]) || !DriveSpeed(d.acceleration[1]) ||
        !DriveSpeed(d.g.speedConstraint[0]) || !DriveSpeed(d.g.speedConstraint[1]) || !DriveSpeed(d.ai.wantedSpeed) ||
        !DriveSpeed(d.turnRate) || !DriveSpeed(d.wheelRecenterRate))
        return "the drive's speed or acceleration is out of range";
    // The wheels never turn past their lock; the heading and the wheels' roll stay within a turn.
    if (!Within(d.maxWheelLock, 0, kFixFullTurn) || !Within(d.wheelAngle, -d.maxWheelLock, d.maxWheelLock))
        return "the car's wheel angle is past its lock";
    // Heading and spin lie in 0..a turn less one, so a full turn itself is refused.
    if (!Within(d.heading, 0, kFixFullTurn - 1) || !Within(d.spin, 0, kFixFullTurn - 1))
        return "the car's heading or wheel roll is past a turn";
    // A shove keeps its words after the update that applied it: a tank's shove of a light car lies far past
    // any speed, and the velocity it leaves dies away only slowly.
    for (int i = 0; i < 3; ++i)
        if (!Within(d.velocity[i], -kCarMostVelocity, kCarMostVelocity) ||
            !Within(d.push.vec[i], -kCarMostPush, kCarMostPush))
            return "the car's velocity or push is out of range";
    if (!Within(d.contacts, 0, kMostContacts)) return "the car's contact count is out of range";
    // Equal start and end pass.
    if (d.trackStart > d.trackEnd) return "the car's track ends before it starts";
    // Each counter may run one past its length either way. With hornLength 60, the counter may lie
    // in -1..61.
    if (!Within(d.hornCounter, -1, d.hornLength + 1) || !Within(d.lightsCounter, -1, d.lightsLength + 1) ||
        !Within(d.hornLength, 0, 1 << 16) || !Within(d.lightsLength, 0, 1 << 16))
        return "the car's horn or lights counter is out of range";
    if (!Within(d.ai.reverseTimer, 0, 1 << 16)) return "the car's reverse timer is out of range";
    return nullptr;
}

const char* PjtThrower_checkSaved(const uint8_t* in) {
    const PjtThrower w = Scratch<PjtThrower, WalkPjtThrower>(in, kPjtThrowerSavedSize);
    // A capacity of 0 or less exempts the ammunition count from any check.
    if (w.ammoCapacity > 0 && !Within(w.ammo, 0, w.ammoCapacity)) return "the weapon holds more ammunition than it takes";
    // The bounds follow the delay's sign: a delay of 20 allows 0..20, a delay of -4 allows -4..0.
    if (!Within(w.fireDelayCounter, std::min(0, w.fireDelay), std::max(0, w.fireDelay)))
        return "the weapon's fire delay count is out of range";
    if (!Within(w.salvoDelayCounter, std::min(0, w.salvoDelay), std::max(0, w.salvoDelay)))
        return "the weapon's salvo delay count is out of range";
    // The top is at least 1, so a weapon with salvoShots 0 may still hold a count of 1. salvoShots
    // 3 allows 0..3.
    if (!Within(w.salvoCounter, std::min(0, w.salvoShots), std::max(1, w.salvoShots)))
        return "the weapon's salvo count is out of range";
    return nullptr;
}

namespace {

// Delays of a rule stay well within the counters' words.
constexpr int32_t kDelayLimit = 1 << 24;
// The ammunition of a weapon that counts it lies within its capacity.
bool AmmoFits(int32_t ammo, int32_t capacity) { return capacity <= 0 || Within(ammo, 0, capacity); }
// A counter that runs down from its delay by the ticks of an update (at most 8) and stops at or below 0:
// it ends up to one update below 0, or below the delay when that is negative.
bool CounterFits(int32_t counter, int32_t delay) {
    constexpr int32_t kMostTicks = 8;
    // Worked: delay 30 allows -8..30, delay -5 allows -13..1, and delay 0 allows -8..1.
    return Within(counter, std::min<int64_t>(0, delay) - kMostTicks, std::max<int64_t>(1, delay));
}

}  // namespace

const char* HVCannon_checkSaved(const uint8_t* in) {
    const HVCannon w = Scratch<HVCannon, WalkHVCannon>(in, kHVCannonSavedSize);
    // Unlike the projectile thrower's test, AmmoFits also covers the capacity-0 case through one
    // helper.
    if (!AmmoFits(w.ammo, w.ammoCapacity)) return "the weapon holds more ammunition than it takes";
    if (!Within(w.fireDelayCounter, std::min(0, w.fireDelay), std::max(0, w.fireDelay)))
        return "the weapon's fire delay count is out of range";
    if (!Within(w.salvoDelayCounter, std::min(0, w.salvoDelay), std::max(0, w.salvoDelay)))
        return "the weapon's salvo delay count is out of range";
    if (!Within(w.salvoCounter, std::min(0, w.salvoShots), std::max(1, w.salvoShots)))
        return "the weapon's salvo count is out of range";
    if (!Within(w.muzzles.cursor, 0, INT32_MAX)) return "the weapon's muzzle cursor is negative";
    if (!Within(w.segmentCount, 0, kHVCannonSegments)) return "the cannon's chain holds more than 32 segments";
    if (!Within(w.beamState, kHVFired, kHVReady)) return "the cannon's beam state is unknown";
    return nullptr;
}

const char* BeamCannon_checkSaved(const uint8_t* in) {
    const BeamCannon w = Scratch<BeamCannon, WalkBeamCannon>(in, kBeamCannonSavedSize);
    // Both flags are words read from the form, so any other value is refused before the state is
    // looked at.
    if (!Flag(w.active) || !Flag(w.inAperture)) return "a beam flag is neither 0 nor 1";
    if (!Within(w.beamState, kBeamIdle, kBeamPausing)) return "the beam's state is unknown";
    if (!AmmoFits(w.ammo, w.ammoCapacity)) return "the weapon holds more ammunition than it takes";
    if (!Within(w.apertureCosine, 0, 2 * 32768)) return "the beam's aperture is out of range";
    for (int32_t delay : {w.warmUpDelay, w.firingTime, w.pauseDelay})
        if (!Within(delay, -kDelayLimit, kDelayLimit)) return "a beam delay is out of range";
    // Each counter is judged against its own delay, so a delay of 0 still allows a count down to
    // -8.
    if (!CounterFits(w.warmUpCounter, w.warmUpDelay) || !CounterFits(w.firingCounter, w.firingTime) ||
        !CounterFits(w.pauseCounter, w.pauseDelay))
        return "a beam count is out of range";
    // The counter of the running state is one that state goes on counting down: at least 0 while warming
    // up, 1 while firing and while pausing (or the delay it started from, when that is lower).
    if ((w.beamState == kBeamWarming && w.warmUpCounter < std::min(0, w.warmUpDelay)) ||
        (w.beamState == kBeamFiring && w.firingCounter < 1) ||
        (w.beamState == kBeamPausing && w.pauseCounter < std::min(1, w.pauseDelay)))
        return "the beam's state and its count do not go together";
    if (!Within(w.muzzles.cursor, 0, INT32_MAX)) return "the weapon's muzzle cursor is negative";
    return nullptr;
}

namespace {

// A flight velocity of a tile a tick (x 256) is far past any craft's; within it positions cannot overflow.
constexpr int32_t kMostFlightVelocity = 1 << 24;
constexpr int32_t kMostClimbCountdown = 700;
constexpr int32_t kMostVapourTimer = 16;
// The power falls by up to 2^3 an update below 0 before it stops; its rate is one update's ticks.
constexpr int32_t kMostTicks = 8;

}  // namespace

// The flight form lacks jolt, rest and the water words, so the block rules are applied here
// directly rather than through CheckGround. classWord and soundState are added as flags.
const char* FlyDrive_checkSaved(const uint8_t* in) {
    const FlyDrive d = Scratch<FlyDrive, WalkFlyDrive>(in, kFlyDriveSavedSize);
    const GroundDriveBlock& g = d.g;
    if (!Flag(g.modeFlag) || !Flag(g.engineOff) || !Flag(g.classWord) || !Flag(g.engine.soundOn) ||
        !Flag(g.soundState) || !Flag(d.ascendHeld) || !Flag(d.descendHeld) || !Flag(d.recentreBank) ||
        !Flag(d.recentrePitch) || !Flag(d.crashFlag) || !Flag(d.onTarget) || !Flag(d.push.flag) ||
        !Flag(d.nearGround) || !Flag(d.landed) || !Flag(d.kind))
        return "a flight drive flag is neither 0 nor 1";
    if (!std::isfinite(g.enginePower) || g.enginePower < 0.0f || g.enginePower > kEnginePowerFull)
        return "the engine power is outside 0..100";
    if (!std::isfinite(g.modeFactor) || std::fabs(g.modeFactor) > kEngineModeFactor)
        return "the engine's power change is out of range";
    if (!DriveSpeed(g.speedConstraint[0]) || !DriveSpeed(g.speedConstraint[1]))
        return "a drive's speed limit is out of range";
    // The limits are divisors of the flight's lean scaling.
    if (d.pitchLimits[0] == 0 || d.pitchLimits[1] == 0 || d.rollLimits[1] == 0)
        return "a pitch or bank limit of the flight drive is 0";
    // Each velocity and push component is within ±2^24.
    for (int i = 0; i < 3; ++i)
        if (!Within(d.velocity[i], -kMostFlightVelocity, kMostFlightVelocity) ||
            !Within(d.push.vec[i], -kMostFlightVelocity, kMostFlightVelocity))
            return "the flight velocity or push is out of range";
    if (!Within(d.thrust, -kMostFlightVelocity, kMostFlightVelocity) ||
        !Within(d.maxThrust, 0, kMostFlightVelocity) || !Within(d.airspeed, 0, 2 * kMostFlightVelocity))
        return "the flight thrust or airspeed is out of range";
    if (!Within(d.contacts, 0, 1 << 16)) return "the drive's contact count is out of range";
    if (!Within(d.climbState, kClimbNormal, kClimbSettle)) return "the climb state is unknown";
    // The countdown may end up to one update's ticks below 0, but never above 700.
    if (!Within(d.climbCountdown, -kMostTicks, kMostClimbCountdown)) return "the climb countdown is out of range";
    if (!Within(d.vapourTimer, 0, kMostVapourTimer)) return "the vapour timer is out of range";
    if (!Within(d.powerRate, 0, kMostTicks)) return "the rotor power's rate is out of range";
    // The power may sit up to 8 below 0 and never above the base power. The base power itself lies
    // in 0..2^24.
    if (!Within(d.basePower, 0, kMostFlightVelocity) || !Within(d.power, -kMostTicks, d.basePower))
        return "the rotor power is out of range";
    if (d.surfaceKind != 0 && d.surfaceKind != 1 && d.surfaceKind != 4) return "the surface kind is unknown";
    for (int32_t v : d.crashDir)
        if (!Within(v, -32768, 32768)) return "the crash direction is not a unit vector";
    return nullptr;
}

namespace {

// A damping factor of 1 or more would let a velocity grow on its own.
bool DampFactor(float f) { return std::isfinite(f) && f >= 0.0f && f <= 1.0f; }

}  // namespace

const char* HoverGlide_checkSaved(const uint8_t* in) {
    // A hover glide's form begins with a flight drive's form. The flight rules therefore run first
    // on the same bytes, and any failure there is returned unchanged.
    if (const char* why = FlyDrive_checkSaved(in)) return why;
    // Then the whole form is decoded again for the cushion's own fields.
    const HoverGlide d = Scratch<HoverGlide, WalkHoverGlide>(in, kHoverGlideSavedSize);
    if (!KnownAccessType(d.accessType)) return "the access type names no entry";
    // The cushion's lift divides by the cushion height and the full power.
    if (d.cushionHeight <= 0 || d.basePower <= 0) return "the cushion height or its full power is not above 0";
    // Reached only with basePower above 0, so the range 0..basePower is never empty.
    if (!Within(d.cushionPower, 0, d.basePower)) return "the cushion power is outside 0..its full power";
    if (!Within(d.powerRate, -1, 1)) return "the cushion power's rate is not -1, 0 or 1";
    if (!Within(d.cushionContacts, 0, 1 << 16)) return "the cushion's contact count is out of range";
    if (!Within(d.cushionThrust, -kMostFlightVelocity, kMostFlightVelocity) ||
        !Within(d.lastLift, -kMostFlightVelocity, kMostFlightVelocity))
        return "the cushion's thrust or lift is out of range";
    // Each damping factor must be finite and in 0..1, ends included.
    if (!DampFactor(d.speedDampY) || !DampFactor(d.speedDampXZ) || !DampFactor(d.speedDampGround))
        return "a damping factor is outside 0..1";
    return nullptr;
}

const char* HoverDrive_checkSaved(const uint8_t* in) {
    const HoverDrive d = Scratch<HoverDrive, WalkHoverDrive>(in, kHoverDriveSavedSize);
    const GroundDriveBlock& g = d.g;
    // This block part carries rest and not classWord, so rest is among the flags checked here.
    if (!Flag(g.rest) || !Flag(g.modeFlag) || !Flag(g.engineOff) || !Flag(g.engine.soundOn) || !Flag(g.soundState) ||
        !Flag(d.onTarget) || !Flag(d.push.flag))
        return "a hover drive flag is neither 0 nor 1";
    if (!std::isfinite(g.enginePower) || g.enginePower < 0.0f || g.enginePower > kEnginePowerFull)
        return "the engine power is outside 0..100";
    if (!std::isfinite(g.modeFactor) || std::fabs(g.modeFactor) > kEngineModeFactor)
        return "the engine's power change is out of range";
    if (!KnownAccessType(d.accessType)) return "the drive's access type is unknown";
    // The forward limit divides the engine sound's pitch.
    if (d.thrustConstraint[1] == 0) return "the hover drive's forward thrust limit is 0";
    // Every thrust, rate and limit word, wanted or actual, shares the ±65536 bound.
    if (!DriveSpeed(d.thrust) || !DriveSpeed(d.thrustConstraint[0]) || !DriveSpeed(d.thrustConstraint[1]) ||
        !DriveSpeed(d.acceleration) || !DriveSpeed(d.wantedThrust) || !DriveSpeed(g.speedConstraint[0]) ||
        !DriveSpeed(g.speedConstraint[1]) || !DriveSpeed(d.rollSpeedMin) || !DriveSpeed(d.turnRate) ||
        !DriveSpeed(d.torqueFactor) || !DriveSpeed(d.flapRecenterRate))
        return "the drive's thrust, rate or limit is out of range";
    for (int i = 0; i < 3; ++i)
        if (!Within(d.velocity[i], -kMostVerticalVelocity, kMostVerticalVelocity) ||
            !Within(d.push.vec[i], -kMostVerticalVelocity, kMostVerticalVelocity))
            return "the hover drive's velocity or push is out of range";
    if (!Within(d.verticalVelocity, -kMostVerticalVelocity, kMostVerticalVelocity))
        return "the drive's vertical velocity is out of range";
    for (int32_t a : d.angles)
        if (!Within(a, -kFixFullTurn, kFixFullTurn)) return "a hull angle is past a turn";
    if (!Within(d.horizontalSpeed, 0, INT32_MAX)) return "the craft's speed over the ground is negative";
    if (!Within(d.contacts, 0, 1 << 16)) return "the drive's contact count is out of range";
    if (!Within(d.landCount, 0, kHoverMostLandPoints)) return "the craft's land points are outside 0..4";
    // The friction multiplies the velocity every tick: past 1 (or below -1) it would grow without end.
    if (!std::isfinite(d.basicFriction) || !std::isfinite(d.shoreFrictionInc) || std::fabs(d.basicFriction) > 1.0f ||
        std::fabs(d.basicFriction - kHoverMostLandPoints * d.shoreFrictionInc) > 1.0f)
        return "the hover drive's friction is out of range";
    // maxFlapLock may be negative. The flap is compared with its magnitude in 64 bits, so a lock
    // of -2000 allows flaps in -2000..2000.
    if (!Within(d.maxFlapLock, -kFixFullTurn, kFixFullTurn) || !Within(d.flap, -std::abs(int64_t{d.maxFlapLock}), std::abs(int64_t{d.maxFlapLock})) ||
        !Within(d.wantedTurn, -kFixFullTurn, kFixFullTurn))
        return "the flap angle is past its lock";
    return nullptr;
}

const char* MechDrive_checkSaved(const uint8_t* in) {
    const MechDrive d = Scratch<MechDrive, WalkMechDrive>(in, kMechDriveSavedSize);
    // The walker carries the whole block part, so the shared ground checks apply unchanged.
    if (const char* why = CheckGround(d.g)) return why;
    if (!Flag(d.g.engine.view)) return "the drive's view flag is neither 0 nor 1";
    if (!KnownAccessType(d.accessType)) return "the drive's access type is unknown";
    // Unlike the car's heading, a full turn itself is accepted here.
    if (!Within(d.heading, 0, kFixFullTurn)) return "the walker's heading is outside one turn";
    // Angles may run to two turns either way. The 64-bit product keeps 2 x kFixFullTurn from
    // wrapping.
    for (int32_t a : d.angles)
        if (!Within(a, -2 * int64_t{kFixFullTurn}, 2 * int64_t{kFixFullTurn})) return "a leg's angle is past two turns";
    for (int side = 0; side < 2; ++side)
        if (!Within(d.toeAngle[side], -kFixFullTurn, kFixFullTurn) || !Within(d.backToeAngle[side], -kFixFullTurn, kFixFullTurn))
            return "a toe's angle is past a turn";
    // The crouch must lie between 0 (none) and kMechMaxDip, both included.
    if (!Within(d.dip, 0, kMechMaxDip)) return "the walker's crouch is outside 0..3000";
    // The count never exceeds the eight stepSpeeds slots the form carries.
    if (!Within(d.stepSpeedCount, 0, kMechStepSpeeds)) return "the walker's step speed count is outside 0..8";
    // Both 0 and a full 256 pass; 256 is the count a step or a recovery starts from.
    if (!Within(d.stepCounter, 0, kMechStepCount)) return "the walker's step counter is outside 0..256";
    if (!Within(d.groundCheck, 0, 16)) return "the walker's ground check count is outside 0..16";
    // Falling and recovering are states of both feet at once; a landing is finished within its update.
    for (int32_t f : d.footState)
        if (f != kFootStanding && f != kFootStepping && f != kFootFalling && f != kFootRecovering)
            return "a foot's state is unknown";
    // The loop above has already refused states past kFootRecovering, so >= kFootFalling here
    // means falling or recovering. Worked: {falling, standing} and {recovering, falling} are
    // refused, and {recovering, recovering} passes.
    if ((d.footState[0] >= kFootFalling || d.footState[1] >= kFootFalling) && d.footState[0] != d.footState[1])
        return "one foot falls while the other does not";
    // One foot stepping while the other stands passes. At most one foot may step at a time.
    if (d.footState[0] == kFootStepping && d.footState[1] == kFootStepping) return "both feet step at once";
    if (!DriveSpeed(d.speed) || !DriveSpeed(d.targetSpeed) || !DriveSpeed(d.aiSpeed) || !DriveSpeed(d.acceleration[0]) ||
        !DriveSpeed(d.acceleration[1]) || !DriveSpeed(d.turnRate))
        return "the drive's speed or acceleration is out of range";
    // The step and height rules take the speed bound, and either sign passes.
    for (int32_t v : {d.clift, d.cslam, d.footHeight, d.centreHeight})
        if (!DriveSpeed(v)) return "a step or height rule is out of range";
    if (!Within(d.verticalVelocity, -kMostVerticalVelocity, kMostVerticalVelocity))
        return "the drive's vertical velocity is out of range";
    return nullptr;
}
