// GAViper: the hover glider (see GAViper.h), built on the vehicle frame with the aircraft's hits, crash
// damage and marks.
#include "vehicles/types/GAViper.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "ai/TraceLine.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "hud/TFView.h"
#include "hud/UnitMarks.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "platform/DxError.h"
#include "platform/SoundFx.h"
#include "render/Viewport.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/modules/WeaponCommon.h"
#include "vehicles/types/FlyFrame.h"
#include "vehicles/types/TrackedFrame.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/TickCounter.h"
#include "world/WorldTick.h"

namespace {

constexpr const char* kName = "GAViper";
constexpr int kBlockSize = static_cast<int>(sizeof(GAViperBlock));
// The head sits at offset 0 of a standard-layout block, so the block pointer kept in itfcData is
// also a pointer to its VehicleHead.
static_assert(std::is_standard_layout_v<GAViperBlock> && offsetof(GAViperBlock, head) == 0);
// The directory must stay the last member with no padding after it; a field added behind it breaks
// this check.
static_assert(offsetof(GAViperBlock, directory) + kVehicleDirectorySize == sizeof(GAViperBlock));
// The frame reaches the engine view through the ground-drive block the glide drive begins with.
static_assert(offsetof(HoverGlide, fly) == 0 && offsetof(FlyDrive, g) == 0);
// The frame is told of the glide drive only: the craft has no turret, sensor tip or lighting, so
// those slots are kNoModule.
constexpr VehicleKind kKind = {kName, kNoModule, offsetof(GAViperBlock, drive), kNoModule, kNoModule, true};
// The aiming line's reach.
constexpr int32_t kAimReach = 300000;
// The muzzle flash shows for the first 8 ticks of the gun's fire delay.
constexpr int32_t kMuzzleFlashTicks = 8;

GAViperBlock* Block(construct* con) { return static_cast<GAViperBlock*>(con->itfcData); }

construct* Create(Unit* entry, const char* directory) {
    // No part slots: the glider is a single body, so every billboard and patch below is looked up
    // on con itself.
    construct* con = VehicleCreateConstruct(entry, GAViper_itfc, 0, kFlyingUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<GAViperBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    VehicleLoadBody(con, scale, directory, "body", false);
    b->head.cockpit = VehicleLoadCockpit(con);
    VehiclePreloadWreck(con, directory);
    SetConstructShadowGeom(con, LoadGeom(scale, directory, "shad", nullptr));
    // The box and the sphere stay as the body's geometry gives them; its lower corners are the probes.
    con->sampleCornerCount = 4;
    // The count of four must match the four indices copied into sampleCorners.
    const uint8_t probes[4] = {0, 3, 4, 7};
    std::memcpy(con->sampleCorners, probes, sizeof probes);
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Place(construct* con, const PlacementRecord* place) {
    GAViperBlock* b = Block(con);
    // The scale VehiclePlaceHead returns is not used: both weapons are set up with scale 1.
    VehiclePlaceHead(con, &b->head, place, false);
    // The drive's engine glow is the body's "jet" level word, and the drive draws on the head's
    // energy.
    HoverGlide_init(&b->drive, con, NamedBBoardLevel(con, "jet"), nullptr, nullptr, nullptr, nullptr, nullptr,
                    &b->head.state.energy);
    // The weapons' muzzles are given in world units, as the air bike's are: their scale is 1.
    PjtThrower_init(&b->weapon0, con, con, 0, 1.0f);
    BeamCannon_init(&b->weapon1, con, con, 1, 1.0f);
    // Weapons writes the muzzle and "elektro" level words on every tick.
    b->muzzleFlash = NamedBBoardLevel(con, "muzzle");
    b->electroGlow = NamedBBoardLevel(con, "elektro");
    const Geom* body = con->lod[0];
    // The body's top-detail geometry must have at least three patches before the discharge patch
    // is hidden.
    if (!body || body->patchCount < 3) FatalError("Error(GAViper_itfc): want 1 elektro patch");
    ShowPatch(con, kViperElectroPatch, 0);
    LookupSound(&b->crackle, "%s_FX_britzel", con->unit->rulePrefix);
    // The last crackle lies long ago: the first press of the beam crackles.
    b->lastCrackle = FrameCounter - kViperDischargeTicks - 1;
    // Until the first trace the aiming line ends at the craft's own position, with no hit.
    std::memcpy(b->aimEnd, con->pos, sizeof b->aimEnd);
    b->aimHit = 0;
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    VehicleMakeBusy(con);
}

// Only a placed craft is torn down; VehicleEndUnplace comes last, after the drive, both weapons
// and the share data are freed.
void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    GAViperBlock* b = Block(con);
    HoverGlide_release(&b->drive);
    PjtThrower_free(&b->weapon0);
    BeamCannon_free(&b->weapon1);
    FreeUnitShareData(con, &b->head.unit);
    VehicleEndUnplace(con);
}

// Fire 1 the gun; fire 2 the beam, with the discharge: the crackle at a new press (when the last one is
// more than 40 ticks old), and the discharge's faces and growing glow for 80 ticks after it.
void Weapons(construct* con, GAViperBlock* b, const TickInput* in, int k) {
    UnitShare* rec = &b->head.unit;
    const ControlInput& previous = in->records[0];
    const ControlInput& current = in->records[1];
    // Only the player's craft passes bit 0 of its detect flags to the beam; an AI craft always
    // passes 0.
    const int beamFlag = con == PlayerUnit ? static_cast<int>(rec->detect.flags & 1) : 0;
    // stateFlag mirrors the drive's engineOff as Tick set it on the previous tick (Tick updates it
    // after this call), so nothing fires with the engine off.
    if (rec->stateFlag == 0) {
        if (InputKeyDown(current, kKeyFire1)) PjtThrower_fire(&b->weapon0, nullptr, nullptr);
        if (InputKeyDown(current, kKeyFire2)) {
            BeamCannon_fire(&b->weapon1, rec->lockTarget, beamFlag);
            // Unsigned, so the difference stays right when FrameCounter wraps. Example: a crackle
            // at frame 100 sets lastCrackle to 100; at frame 130 since is 30, so the faces show
            // and the glow grows, but a new press then gets no crackle (30 is not over 40); at
            // frame 150 a new press does.
            const uint32_t since = FrameCounter - b->lastCrackle;
            if (since < kViperDischargeTicks) {
                ShowPatch(con, kViperElectroPatch, 1);
                // The glow was reset to 0 at the crackle, so it counts the ticks the beam is held
                // within the window.
                ++*b->electroGlow;
            }
            // A new press is Fire 2 down now and up on the previous tick; holding the key never
            // re-triggers the crackle.
            if (!InputKeyDown(previous, kKeyFire2) && since > kViperCrackleGap) {
                WeaponSoundAt(&b->crackle, con);
                b->lastCrackle = FrameCounter;
                *b->electroGlow = 0;
            }
        }
    }
    PjtThrower_tick(&b->weapon0, 1 << k);
    // The beam is updated every tick, held or not, so it can wind down after release.
    BeamCannon_update(&b->weapon1, rec->lockTarget, beamFlag, 1 << k);
    *b->muzzleFlash =
        b->weapon0.fireDelayCounter > (b->weapon0.fireDelay >> k) - (kMuzzleFlashTicks >> k) ? 255 : 0;
}

void Die(construct* con, GAViperBlock* b) {
    VehicleHead* h = &b->head;
    // The dead flag makes the debris, the wreck and the sound stop happen once, though Tick calls
    // this on every tick after death.
    if (h->dead) return;
    h->dead = 1;
    VehicleDieDebris(con, h, true);
    VehicleLeaveWreck(con, b->directory);
    HoverGlide_stopSound(&b->drive);
}

void Alive(construct* con, GAViperBlock* b) {
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    VehicleRecover(h);
    if (con == PlayerUnit && PlayerTFView) PlayerTFView->aimOnTarget = 0;
    // The status countdown must reach 0 before SteerAI lets the AI fire.
    if (rec->status > 0) --rec->status;
    UpdateConstructVelocity(con, rec);
    VehicleSetViews(con, h, con->orient);
    // The aiming line of the player's craft along its nose, once per frame: on the frame's last tick.
    if (con == PlayerUnit && TickCount > 0 && TickIndex == TickCount - 1) {
        // The nose direction is the third row of the orientation matrix.
        const int32_t nose[3] = {con->orient[6], con->orient[7], con->orient[8]};
        // TraceLine writes where the line ends into aimEnd; DRAWOWNMARKS draws with aimEnd and
        // aimHit.
        b->aimHit = TraceLine(con, con->pos, nose, b->aimEnd, kAimReach, 1, 1) ? 1 : 0;
    }
}

void Tick(construct* con, TickInput* in) {
    GAViperBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    ControlInput& current = in->records[1];
    UpdateSpotEffects(con);
    TickUnitShare(con, rec, k, in->records[0], current);
    // Half the thrust plus the cushion power, over four, clamped to 0..255. Example: thrust 400
    // and cushion 100 give (200+100)>>2 = 75.
    const int32_t blend = ((b->drive.fly.thrust >> 1) + b->drive.cushionPower) >> 2;
    HoverGlide_update(&b->drive, current.axes[kAxisYaw], current.axes[kAxisPitch], current.axes[kAxisSteer],
                      &h->look[0], &h->look[1], &h->look[2], rec, k, &current,
                      blend < 0 ? 0 : (blend > 255 ? 255 : blend));
    FlyCrashOn(con, h, &b->drive.fly);
    // The discharge patch is hidden on every tick; Weapons shows it again only while the beam is
    // held inside the discharge window.
    ShowPatch(con, kViperElectroPatch, 0);
    Weapons(con, b, in, k);
    // Self-destruct is honoured only while a recording is replayed.
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    if (VehicleStealthToggle(con, h, in, b->drive.fly.g.soundState))
        HoverGlide_setMode(&b->drive, static_cast<int>(h->stealthMode));
    const uint8_t engineOff = b->drive.fly.g.engineOff ? 1 : 0;
    // The state flag is set only when it changes.
    if (rec->stateFlag != engineOff) SetUnitStateFlag(con, rec, engineOff);
    FlyHitsOn(con, h, &b->drive.fly, k + 1);
    // A craft with no structure left skips Alive: no recovery, views or aiming line.
    if (h->state.structure < 1) {
        Die(con, b);
        return;
    }
    Alive(con, b);
}

void SteerAI(construct* con, ControlInput* in) {
    GAViperBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    // The AI builds its input from nothing on each call.
    ClearInput(in);
    // Bit 5 of the frame counter holds the stealth key down for 32 frames, then up for 32 (down at
    // frames 32..63, up at 64..95), so it keeps toggling until the drive mode matches the stealth
    // mode.
    if (rec->driveMode != h->stealthMode && (FrameCounter & 32)) SetInputKey(in, kKeyStealth, true);
    ReleaseUnitTarget(con, rec, nullptr);
    const bool gun = VehicleMayFire(rec, 0, b->weapon0.ammo);
    const bool beam = VehicleMayFire(rec, 1, b->weapon1.ammo);
    // The drive keeps the gun's range while the gun may fire, else the beam's.
    const int32_t preferred = gun ? b->weapon0.range[1] : b->weapon1.range[1];
    HoverGlide_steerAI(&b->drive, in, &h->look[0], &h->look[1], rec, k, &rec->detect, preferred);
    // Without a target, or with bit 0x20 of the detect flags set, the AI only steers.
    if (!(rec->target && !(rec->detect.flags & 0x20))) return;
    TrackedNextTargetKey(rec, in);
    // Either weapon fires only when the drive reports it is on target and the status countdown is
    // 0.
    const bool ready = b->drive.fly.onTarget && rec->status == 0;
    if (gun && ready && ObjectInBand(&rec->detect, b->weapon0.range)) SetInputKey(in, kKeyFire1, true);
    if (beam && ready && rec->lockTarget == rec->target && ObjectInBand(&rec->detect, b->weapon1.range))
        SetInputKey(in, kKeyFire2, true);
}

// The saved form: the head, then the glide drive and both weapons, as SETITFCDATA copies them.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::HoverGlide, offsetof(GAViperBlock, drive)},
    {SavedModuleKind::PjtThrower, offsetof(GAViperBlock, weapon0)},
    {SavedModuleKind::BeamCannon, offsetof(GAViperBlock, weapon1)},
};
// No own words and no walk function: the saved form is the head and the three modules.
const VehicleForm kForm = {kName, sizeof(GAViperBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

const VehicleForm& GAViper_form() { return kForm; }

const char* GAViper_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t GAViper_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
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
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::SETLOOK: {
            const auto* look = reinterpret_cast<const ControlInput*>(arg);
            VehicleHead* h = &Block(con)->head;
            h->look[0] = look->axes[kAxisYaw];
            h->look[2] = look->axes[kAxisSteer];
            const bool invert = mouse_invert_aircraft && con == PlayerUnit;
            // The player's pitch is negated unless mouse_invert_aircraft is set; an AI craft's
            // always is. Example: an axis of 100 becomes -100.
            h->look[1] = invert ? look->axes[kAxisPitch] : -look->axes[kAxisPitch];
            return 0;
        }
        case ItfcMethod::GETGAUGES: {
            const FlyDrive& d = Block(con)->drive.fly;
            *reinterpret_cast<int32_t*>(arg) = d.maxThrust;
            return static_cast<uintptr_t>(static_cast<uint32_t>(d.thrust));
        }
        case ItfcMethod::GETGAUGES2:
            return static_cast<uintptr_t>(static_cast<uint32_t>(HoverGlide_heightAboveGround(&Block(con)->drive)));
        case ItfcMethod::GETACCESSTYPE:
            return static_cast<uintptr_t>(static_cast<uint32_t>(Block(con)->drive.accessType));
        case ItfcMethod::DRAWOVERLAY: {
            // The frame draws its overlay first; the crosshair goes on top, at the viewport's
            // centre.
            VehicleFrame_itfc(kKind, con, method, arg);
            UnitShare* rec = &Block(con)->head.unit;
            const auto* vp = reinterpret_cast<const ViewPort*>(arg);
            if (rec->crosshair && vp) DrawUnitCrosshair(rec, vp->centreX, vp->centreY, 255);
            return 0;
        }
        case ItfcMethod::DRAWOWNMARKS: {
            GAViperBlock* b = Block(con);
            FlyDrawMarks(con, &b->head, b->aimEnd, b->aimHit);
            return 0;
        }
        case ItfcMethod::GETDRIVEFLAG:
            return 1;
        case ItfcMethod::UPDATEAIUNIT: {
            GAViperBlock* b = Block(con);
            auto* ai = reinterpret_cast<AIUnitRecord*>(arg);
            HoverGlide_status(&b->drive, ai);
            PjtThrower_status(&b->weapon0, &ai->weapon[0][kWeaponStatusWord]);
            ai->weaponPresent[0] = 1;
            BeamCannon_status(&b->weapon1, &ai->weapon[1][kWeaponStatusWord]);
            ai->weaponPresent[1] = 1;
            return 1;
        }
        default:
            // Methods FlyAnswersNothing names are answered with 0 instead of by the frame.
            return FlyAnswersNothing(method) ? 0 : VehicleFrame_itfc(kKind, con, method, arg);
    }
}
