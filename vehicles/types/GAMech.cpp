// GAMech: the walker (see GAMech.h), built on the vehicle frame: walking drive, the head as the weapon
// turret, a projectile thrower on the "gun", a beam cannon on the arm's "ugun" and the sensor tip.
#include "vehicles/types/GAMech.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitSaved.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/QZEvent.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "GAMech";
constexpr int kBlockSize = static_cast<int>(sizeof(GAMechBlock));
// Standard layout with the head at offset zero lets the offsetof values in kKind and kSavedModules
// address modules inside this block.
static_assert(std::is_standard_layout_v<GAMechBlock> && offsetof(GAMechBlock, head) == 0);
// No lights; the walking drive's record begins with the ground-drive block the frame reaches.
constexpr VehicleKind kKind = {kName, offsetof(GAMechBlock, turret), offsetof(GAMechBlock, drive),
                               offsetof(GAMechBlock, sensor), kNoModule};

// Reads the construct's type data as the walker's block.
GAMechBlock* Block(construct* con) { return static_cast<GAMechBlock*>(con->itfcData); }

// The parts are loaded in a fixed order: backbone, hipbone, each side's leg chain with its toes,
// then head, gun, base arm, upper arm and upper gun. Place and PlaceParts reach them through
// con->subs by index, so the two must agree.
construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, GAMech_itfc, kGAMechParts, kGroundUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GAMechBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "main", true);
    // Each part hangs on its parent at the parent's anchor, so that a part placed on its parent turns
    // about its own joint.
    auto on = [&](construct* parent, const char* name) {
        return parent ? VehicleLoadPartOn(con, parent, scale, directory, name, 0)
                      : VehicleLoadPart(con, scale, directory, name, 0);
    };
    construct* backbone = on(nullptr, "backbone");
    construct* hipbone = on(backbone, "hipbone");
    // For side "r" the names are "urleg", "brleg", "rfoot", then "rfootrtoe", "rfootltoe" and
    // "rfootbtoe". The longest, at 9 characters plus the terminator, fits the 16-byte buffer.
    for (const char* side : {"r", "l"}) {
        char name[16];
        std::snprintf(name, sizeof name, "u%sleg", side);
        construct* upper = on(hipbone, name);
        std::snprintf(name, sizeof name, "b%sleg", side);
        construct* lower = on(upper, name);
        std::snprintf(name, sizeof name, "%sfoot", side);
        construct* foot = on(lower, name);
        for (const char* toe : {"rtoe", "ltoe", "btoe"}) {
            std::snprintf(name, sizeof name, "%sfoot%s", side, toe);
            on(foot, name);
        }
    }
    // The head hangs on the body; the gun and the arm chain hang on it, so they follow the turret.
    construct* head = on(nullptr, "head");
    on(head, "gun");
    construct* barm = on(head, "barm");
    construct* uarm = on(barm, "uarm");
    on(uarm, "ugun");
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    VehicleSetBox(con, scale);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

// Only a placed walker releases its share data, modules and elevate sample before
// VehicleEndUnplace.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    GAMechBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    SensorTip_release(&b->sensor);
    Turret_release(&b->turret);
    MechDrive_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    BeamCannon_free(&b->weapon1);
    FreeSample(&b->elevateSound);
    VehicleEndUnplace(con);
}

// The head serves as both turret parts. The drive receives eight parts in the order backbone,
// hipbone, feet, upper legs, lower legs. The arm starts folded and at rest, with every arm angle
// and the gun pitch at a quarter turn.
void Place(construct* con, const PlacementRecord* place) {
    GAMechBlock* b = Block(con);
    VehicleHead* h = &b->head;
    construct** s = con->subs;
    VehiclePlaceHead(con, h, place);
    WeaponTurret_init(&b->turret, 0, con, s[kMechHead], s[kMechHead]);
    construct* const parts[kMechPartCount] = {s[kMechBackbone], s[kMechHipbone], s[kMechRFoot], s[kMechLFoot],
                                              s[kMechURLeg],    s[kMechULLeg],   s[kMechBRLeg], s[kMechBLLeg]};
    MechDrive_init(&b->drive, con, parts, &h->state.energy, b->directory);
    // The muzzles and the sensor tip are given in world units.
    PjtThrower_init(&b->weapon0, con, s[kMechGun], 0, 1.0f);
    BeamCannon_init(&b->weapon1, con, s[kMechUGun], 1, 1.0f);
    SensorTip_init(&b->sensor, con, s[kMechHead], 1.0f);
    b->muzzleFlash[0] = NamedBBoardLevel(s[kMechGun], "muzzle1");
    b->muzzleFlash[1] = NamedBBoardLevel(s[kMechGun], "muzzle2");
    b->gunPitch = kQuarterTurn;
    b->toeSplay = kMechToeSplay;
    b->armExtension = kMechArmFolded;
    b->armRate = 0;
    for (int32_t& a : b->armAngles) a = kQuarterTurn;
    // With no unit or no rule prefix, the sound name is looked up with an empty prefix.
    const char* prefix = con->unit && con->unit->rulePrefix ? con->unit->rulePrefix : "";
    LookupSound(&b->elevateSound, "%s_FX_UpperGun_elevate", prefix);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    // The walker is ticked every tick, whatever the game and the clan.
    CreateQZEvent(QZEventKind::Buzy0, con);
    ActivateConstruct(con);
}

// The elevate sound is moved to the upper gun's position, with zero velocity, only while the drive
// knows its construct and the sample is still playing.
void ElevateSoundAt(GAMechBlock* b) {
    static const int32_t kStill[3] = {0, 0, 0};
    construct* ugun = b->drive.g.con ? b->drive.g.con->subs[kMechUGun] : nullptr;
    if (ugun && SampleLive(&b->elevateSound)) dxgl_SetSoundPosition(&b->elevateSound, ugun->pos, kStill, 0, 0);
}

// The part on its parent turned by yaw and pitch (MatrixFromYawPitch), at the parent's position plus the
// part's offset from it.
void PlaceOn(const construct* parent, construct* part, int32_t yaw, int32_t pitch) {
    VehiclePlacePart(parent, part, yaw, pitch);
}

// The toes on a foot are symmetric: the first yaws by toeSplay − kQuarterTurn and the second by
// −kQuarterTurn − toeSplay. Both pitch with the drive's toeAngle for that side; the back toe
// follows backToeAngle. Views are taken from the head.
void PlaceParts(construct* con, GAMechBlock* b) {
    construct** s = con->subs;
    const MechDrive& d = b->drive;
    PlaceOn(con, s[kMechHead], b->turret.yaw, b->turret.pitch);
    PlaceOn(s[kMechHead], s[kMechGun], -kQuarterTurn, b->gunPitch);
    for (int side = 0; side < 2; ++side) {
        construct* foot = s[side == 0 ? kMechRFoot : kMechLFoot];
        const int first = side == 0 ? kMechRFootRToe : kMechLFootRToe;
        PlaceOn(foot, s[first], b->toeSplay - kQuarterTurn, d.toeAngle[side]);
        PlaceOn(foot, s[first + 1], -kQuarterTurn - b->toeSplay, d.toeAngle[side]);
        PlaceOn(foot, s[first + 2], -kQuarterTurn, d.backToeAngle[side]);
    }
    PlaceOn(s[kMechHead], s[kMechBArm], -kQuarterTurn, b->armAngles[0]);
    PlaceOn(s[kMechBArm], s[kMechUArm], -kQuarterTurn, b->armAngles[1]);
    PlaceOn(s[kMechUArm], s[kMechUGun], -kQuarterTurn, b->armAngles[2]);
    VehicleSetViews(con, &b->head, s[kMechHead]->orient, s[kMechHead]);
}

void AliveStep(construct* con, TickInput* in, int k) {
    GAMechBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(h);
    if (con == PlayerUnit)
        Turret_playerAim(&b->turret, PlayerTFView, &b->sensor, previous, current, &h->look[0], &h->look[1], rec, k);
    else
        Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    // The steer word goes through the drive as an int16 and is written back into look[2]. A value
    // outside the int16 range does not survive the round trip.
    int16_t steer = static_cast<int16_t>(h->look[2]);
    MechDrive_update(&b->drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    h->look[2] = steer;
    TickUnitShare(con, rec, k, previous, current);
    VehicleControlSteps(con, h, &b->turret, &b->drive.g, nullptr, &b->sensor, in, k);
    // The player may hold the beam back (bit 0 of the detection flags).
    const int beamFlag = con == PlayerUnit && (rec->detect.flags & 1) ? 1 : 0;
    // Shots are taken only while stateFlag is zero. Fire 1 throws at the lock target with zero
    // inherited velocity; fire 2 fires the beam.
    if (rec->stateFlag == 0) {
        static const int32_t kZero[3] = {0, 0, 0};
        if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, rec->lockTarget, kZero);
        if (InputKeyDown(current, kKeyFire2)) BeamCannon_fire(&b->weapon1, rec->lockTarget, beamFlag);
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    BeamCannon_update(&b->weapon1, rec->lockTarget, beamFlag, 1 << k);
    // Both flashes show for the first eight ticks after a shot.
    const int32_t flash = (b->weapon0.fireDelay >> k) - (8 >> k) < b->weapon0.fireDelayCounter ? 255 : 0;
    *b->muzzleFlash[0] = *b->muzzleFlash[1] = flash;
    // The arm reads the beam state only after BeamCannon_update has run this tick.
    GAMech_arm(b, b->weapon1.beamState, k);
    UpdateConstructVelocity(con, rec);
    PlaceParts(con, b);
    SensorTip_update(&b->sensor);
}

void Tick(construct* con, TickInput* in) {
    GAMechBlock* b = Block(con);
    const int k = con->busyLevel;
    UpdateSpotEffects(con);
    // A hit pushes the body; both feet move with it, so that the legs do not stretch.
    const int32_t before[3] = {con->pos[0], con->pos[1], con->pos[2]};
    VehicleApplyHits(con, &b->head, 14);
    if (b->drive.g.con && (con->pos[0] != before[0] || con->pos[2] != before[2]))
        MechDrive_moveFeet(&b->drive, con->pos[0] - before[0], con->pos[2] - before[2]);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0) {
        AliveStep(con, in, k);
    } else if (!b->head.dead) {
        VehicleDie(con, &b->head, b->directory, &b->turret, &b->drive.g, nullptr, &b->sensor);
        MechDrive_stopSound(&b->drive);
    }
}

// Without a target the walker idles its turret after the drive has steered. With one it aims and
// fires each weapon only when VehicleMayFire and VehicleReadyToFire allow. The beam additionally
// requires the lock target to be the chosen target.
void SteerAI(construct* con, ControlInput* in) {
    GAMechBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, h, in, nullptr);
    MechDrive_steerAI(&b->drive, in, rec, &rec->detect, k);
    if (!target) {
        VehicleSteerIdle(h, &b->turret, in, k);
        return;
    }
    Turret_aimAtUnit(&b->turret, in, rec, k);
    // NEXTTARGET is pressed only while bit 5 of the frame counter is set, which is 32 frames on
    // and 32 off, for as long as the lock differs from the target.
    if (rec->target != rec->lockTarget && (FrameCounter & 32)) SetInputKey(in, static_cast<int>(PilotKey::NEXTTARGET), true);
    if (VehicleMayFire(rec, 0, b->weapon0.ammo) && VehicleReadyToFire(&b->turret, rec, b->weapon0.range))
        SetInputKey(in, kKeyFire1, true);
    if (VehicleMayFire(rec, 1, b->weapon1.ammo) && rec->lockTarget == rec->target &&
        VehicleReadyToFire(&b->turret, rec, b->weapon1.range))
        SetInputKey(in, kKeyFire2, true);
}

void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    GAMechBlock* b = Block(con);
    MechDrive_status(&b->drive, ai);
    // Both weapon entries report the same head turret, since both guns turn with it.
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    Turret_status(&b->turret, &ai->weapon[1][kTurretStatusWord]);
    PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
    BeamCannon_status(&b->weapon1, &ai->weapon[1][kWeaponStatusWord]);
    ai->weaponPresent[0] = 1;
    ai->weaponPresent[1] = 1;
}

// The walk order is gunPitch, the three arm angles, toeSplay, armExtension and armRate: seven
// int32 words, or 28 bytes, which must match kOwnWords.
void WalkOwn(SavedWords& w, void* block) {
    auto* b = static_cast<GAMechBlock*>(block);
    w.I32(&b->gunPitch);
    w.I32s(b->armAngles, 3);
    w.I32(&b->toeSplay);
    w.I32(&b->armExtension);
    w.I32(&b->armRate);
}
constexpr size_t kOwnWords = 7 * 4;

// Rejects a saved arm extension outside folded..unfolded, a rate other than zero or ±kMechArmRate,
// and any part angle beyond one full turn either way. It returns null when all checks pass.
const char* CheckOwn(const void* block) {
    const auto* b = static_cast<const GAMechBlock*>(block);
    if (b->armExtension < kMechArmFolded || b->armExtension > kMechArmUnfolded) return "the arm's extension is outside 0..255";
    if (b->armRate != 0 && b->armRate != kMechArmRate && b->armRate != -kMechArmRate) return "the arm's rate is not -10, 0 or 10";
    for (int32_t a : {b->gunPitch, b->armAngles[0], b->armAngles[1], b->armAngles[2], b->toeSplay})
        if (a < -kFixFullTurn || a > kFixFullTurn) return "a part's angle is past a turn";
    return nullptr;
}

const SavedModule kSavedModules[] = {
    {SavedModuleKind::Turret, offsetof(GAMechBlock, turret)},
    {SavedModuleKind::MechDrive, offsetof(GAMechBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GAMechBlock, weapon0)},
    {SavedModuleKind::BeamCannon, offsetof(GAMechBlock, weapon1)},
};
const VehicleForm kForm = {kName, sizeof(GAMechBlock), kOwnWords, WalkOwn, CheckOwn, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

// An armed, warming or firing beam drives the arm toward unfolded; any other state drives it
// toward folded. The elevate sound starts only when the rate changes direction. Each tick the
// extension moves by the rate shifted by ClampTickShift(k) and is clamped, and the rate is zeroed
// at either end.
void GAMech_arm(GAMechBlock* b, int32_t beamState, int k) {
    const bool active = beamState == kBeamArmed || beamState == kBeamWarming || beamState == kBeamFiring;
    if (active) {
        if (b->armExtension < kMechArmUnfolded && b->armRate != kMechArmRate) {
            b->armRate = kMechArmRate;
            PlaySampleFor(&b->elevateSound, 1, 0, 0);
            ElevateSoundAt(b);
        }
    } else if (b->armExtension > kMechArmFolded && b->armRate != -kMechArmRate) {
        b->armRate = -kMechArmRate;
        PlaySampleFor(&b->elevateSound, 1, 0, 0);
        ElevateSoundAt(b);
    }
    b->armExtension += b->armRate << ClampTickShift(k);
    if (b->armExtension > kMechArmUnfolded) {
        b->armExtension = kMechArmUnfolded;
        b->armRate = 0;
    } else if (b->armExtension < kMechArmFolded) {
        b->armExtension = kMechArmFolded;
        b->armRate = 0;
    }
    // The three joints follow the extension linearly. An extension of 100 gives kQuarterTurn +
    // 14000, kQuarterTurn − 28000 and kQuarterTurn + 18200.
    b->armAngles[0] = b->armExtension * 140 + kQuarterTurn;
    b->armAngles[1] = b->armExtension * -280 + kQuarterTurn;
    b->armAngles[2] = b->armExtension * 182 + kQuarterTurn;
}

const VehicleForm& GAMech_form() { return kForm; }

const char* GAMech_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

// Methods not handled here go to VehicleFrame_itfc with kKind, except EXPORTDRIVE, which is
// reported as unknown.
uintptr_t GAMech_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::VIEWINSIDE:
        case ItfcMethod::VIEWOUTSIDE:
        case ItfcMethod::VIEWRELEASE: {
            // The frame handles the view change first; the walking drive then learns whether the
            // view is inside (1) or not (0).
            const uintptr_t r = VehicleFrame_itfc(kKind, con, method, arg);
            MechDrive_engineView(&Block(con)->drive, method == ItfcMethod::VIEWINSIDE ? 1 : 0);
            return r;
        }
        case ItfcMethod::DRAWOVERLAY: {
            GAMechBlock* b = Block(con);
            // The cockpit is drawn at the head's orientation, since the view turns with the head,
            // and only when one was loaded.
            if (b->head.cockpit)
                DrawPartAt(b->head.cockpit, con->subs[kMechHead]->orient, &b->head.unit, b->head.lockWarning,
                           b->head.missileWarning);
            return 0;
        }
        case ItfcMethod::GETGAUGES: {
            const MechDrive& d = Block(con)->drive;
            *reinterpret_cast<int32_t*>(arg) = d.g.speedConstraint[1];
            return static_cast<uintptr_t>(static_cast<uint32_t>(d.speed));
        }
        case ItfcMethod::GETACCESSTYPE:
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::GETTHROTTLE:
            // The walking drive's desired speed under the AI.
            *reinterpret_cast<int32_t*>(arg) = Block(con)->drive.aiSpeed;
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        case ItfcMethod::GROUNDCHANGED:
            MechDrive_groundFeet(&Block(con)->drive);
            return 0;
        case ItfcMethod::GETDRIVEFLAG:
            // Always reports 1 for the drive flag.
            return 1;
        case ItfcMethod::EXPORTDRIVE:
            return VehicleUnknownMethod(kName, method);
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
