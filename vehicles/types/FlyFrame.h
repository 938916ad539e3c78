// What the flying types (EMAHarrier, EMAHeli, GAAirBike and the later aircraft) share on top of the
// vehicle frame: the head of their blocks (the flight drive, two weapons on the body, the aiming line),
// their creation (a body with exactly two collision prims, parts on the body, all eight box corners as
// probe points), their placement in the air, the hits that slew the craft and push it, the crash damage,
// the alive and death steps, the aiming line of the player's craft, the AI's steering, and the methods
// they answer alike (FlyFrame_itfc, which hands everything else to VehicleFrame_itfc).
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/FlyDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;
struct Unit;

// The head of every flying type's block: the vehicle head, the flight drive, the two weapons mounted on
// the body and the aiming line of the player's craft. The type's own words follow, the object directory
// ends the block.
struct FlyerBlock {
    VehicleHead head;
    FlyDrive drive;
    PjtThrower weapon0;
    PjtThrower weapon1;
    int32_t aimEnd[3];  // where the aiming line ended
    int32_t aimHit;     // 1 when an object stopped it
};

// The aiming line's reach and the markers along it.
constexpr int32_t kAimLineReach = 300000;

// The saved modules of every flying type, in the order SETITFCDATA copies them.
extern const SavedModule kFlyerSavedModules[3];
constexpr int kFlyerSavedModuleCount = 3;

// CREATE: the construct (flags of the flying units) with its block, the body "body" and its shadow,
// checked for exactly two collision prims (and, with wantBoards, exactly two billboards), the parts in
// slot order (those named in turbines must bring two billboards each), the cockpit model, the wreck, the
// box with all eight corners as probe points, the owned fragments.
// The later craft ask for another count of patches on the body (the collision prims first, then patches
// of their own) with a fatal text of their own, and read the box rules only where the units file gives
// them (readBox false).
construct* FlyCreate(Unit* entry, const char* directory, ItfcProc itfc, const char* name, int blockSize,
                     const char* const* parts, int partCount, bool wantBoards, const char* const* turbines,
                     int turbineCount, int patchCount = 2, const char* patchError = nullptr, bool readBox = true);
// PLACE: the head placed in the air (no ground height), the flight drive of the kind with its first light
// word, both weapons on the body (with the weapon scale), the AI records, busy and active.
void FlyPlace(construct* con, FlyerBlock* b, const PlacementRecord* place, int kind, int32_t* light0,
              float weaponScale);
// The same with all six light words of the drive, each weapon's scale (0: the unit's scale) and, with
// armed false, no weapons at all (they stay inactive: never ready, nothing to free).
void FlyPlaceWith(construct* con, FlyerBlock* b, const PlacementRecord* place, int kind,
                  int32_t* const lights[kFlyLights], float weapon0Scale, float weapon1Scale, bool armed);
// UNPLACE, when placed.
void FlyUnplace(construct* con, FlyerBlock* b);
// A crash reported by the drive's last update hurts the craft (shield first) and throws debris.
void FlyCrashDamage(construct* con, FlyerBlock* b);
// The same for a craft whose drive record holds the flight record elsewhere (the hover glider).
void FlyCrashOn(construct* con, VehicleHead* head, const FlyDrive* drive);
// The weapons while the engine runs: fire 1 the gun (with the given velocity, may be null), fire 2 the
// lock weapon at a complete lock; then both weapons count down. Returns 1 when fire 1 shot.
// With fire2NeedsLock false, fire 2 fires without a lock target, as fire 1 does (with gunVelocity).
int FlyWeapons(FlyerBlock* b, const TickInput* in, const int32_t* gunVelocity, int k, bool fire2NeedsLock = true);
// The centre-torso key levels the craft, self-destruct, the stealth toggle, the unit-state flag.
void FlyControlSteps(construct* con, FlyerBlock* b, TickInput* in);
// The hits: each slews the look values by where it struck and pushes the drive; with setCountdown a hit
// of q above 10 also holds the craft's status word (unless recording or replaying).
// The impulse of a hit is physical byte x factor / own physical impact byte; the slew is the impulse times
// the direction in the craft's frame >> kickShift (the helicopters of the later kind: 128 and 17).
void FlyApplyHits(construct* con, FlyerBlock* b, bool setCountdown, int k, int factor = 256, int kickShift = 14);
// The large helicopters' hits: half the ground units' impulse, and a gentler slew than the E.M.A. craft's.
constexpr int kCopterImpactFactor = 128;
constexpr int kCopterKickShift = 17;
// The hits of any craft whose drive keeps a flight record: the push goes to that record; a hit of q above
// 10 holds the craft's status word for (q - 10) >> countdownShift ticks (none when countdownShift < 0).
void FlyHitsOn(construct* con, VehicleHead* head, FlyDrive* drive, int countdownShift, int factor = 256,
               int kickShift = 14);
// DRAWOWNMARKS of a craft with an aiming line: nothing in stealth; the shared air crosshair at the line's
// end (a red sprite when the line met an object), and marker circles 66000 and 132000 ahead along the
// nose when the line reaches past 99000 and 165000.
void FlyDrawMarks(const construct* con, const VehicleHead* head, const int32_t aimEnd[3], int32_t aimHit);
// The death once (no lights, turret or sensor); wantFrags: the rule "frags" is spawned.
void FlyDie(construct* con, FlyerBlock* b, const char* directory, bool wantFrags);
// The alive step: recovery, the player's aim-on-target byte cleared, the status word counting down, the
// velocity, the two eyes, and the aiming line of the player's craft on the last tick of the frame.
// Without aimLine (an unarmed craft) the aiming line is not probed.
void FlyAlive(construct* con, FlyerBlock* b, bool aimLine = true);
// When the AI may press fire 2: at its own target under lock with no rocket of the weapon in flight (the
// E.M.A. craft), with no projectile of the weapon in flight (the lock itself is the tick's test), or by
// the same tests as fire 1.
enum class FlyFire2Rule { LockedOnTarget, NoneInFlight, AsFire1 };
// STEERAI of the flying types.
void FlySteerAI(construct* con, FlyerBlock* b, ControlInput* in, FlyFire2Rule fire2 = FlyFire2Rule::LockedOnTarget);
// The sound blend of the drive: (boost + power + thrust) >> 2.
int FlyBlend(const FlyDrive* d);

// The twin-turbine craft (subs 0 and 1: the right and the left turbine): the thrust figures split by the
// bank, the glow of "frontjet" and of each turbine's "jet" and "halo", and the turbines' tilt.
struct TurbineThrust {
    int32_t bank;   // the drive's bank angle
    int32_t left;   // boost + power + thrust, plus the left's share of a bank to the left
    int32_t right;  // likewise to the right
};
TurbineThrust FlyTurbineThrust(const FlyDrive* d);
// The sound blend of the twin turbines: the larger figure >> 2.
int FlyTurbineBlend(const TurbineThrust& t);
// The glow levels; pitch receives the right and the left turbine's tilt.
void FlyTurbineGlow(construct* con, const FlyDrive* d, const TurbineThrust& t, int32_t pitch[2]);
// The turbines on the body, tilted by their pitch.
void FlyPlaceTurbines(construct* con, const int32_t pitch[2]);

// The methods a craft answers with 0: it has no turret and no ground to wake on (the flyers' frame and
// the hover glider hand them to nobody).
bool FlyAnswersNothing(ItfcMethod method);

// The methods the flying types answer alike: SETLOOK, GETGAUGES,
// GETGAUGES2, GETACCESSTYPE, DRAWOVERLAY with the unit's crosshair, DRAWOWNMARKS, GETDRIVEFLAG,
// UPDATEAIUNIT, the methods that do nothing for them; the rest through VehicleFrame_itfc (the views reach
// the flight drive's engine sample through the ground-drive block it begins with: the type's kind gives
// noViewFlag).
uintptr_t FlyFrame_itfc(const VehicleKind& kind, construct* con, ItfcMethod method, uintptr_t arg);
