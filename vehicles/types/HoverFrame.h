// What the hovercraft (EMAHover, GAAmph) share on top of the vehicle frame: the hits of their tick, which
// push the craft along instead of jolting its drive; the drive and aiming steps of their STEERAI (the
// hover drive's attack steering at the preferred weapon's range while fighting, its destination steering
// otherwise); and the answers of the hover drive's methods.
#pragma once

#include <cstdint>

struct construct;
struct ControlInput;
struct VehicleHead;
struct HoverDrive;
struct WeaponTurret;
struct PjtThrower;

// The hits of the four slots as every vehicle takes them (a push of the hitter's impact over the own one,
// >> 12); each hit above 5 pushes the hover drive by its unshifted push vector instead of a jolt.
void HoverApplyHits(construct* con, VehicleHead* head, HoverDrive* drive);
// The drive's part of STEERAI: with no destination pending and a target or a running alert point, the
// attack steering at range (the preferred weapon's second range value); else the destination steering.
void HoverSteerDrive(construct* con, VehicleHead* head, HoverDrive* drive, ControlInput* in, int32_t range);
// The aiming part of STEERAI for weapon 0 (group 0): toward the target with PM_FIRE1_KEY when it may fire
// and is ready; without a target the turret follows the alert point or recentres. Returns whether the
// unit fights a target.
void HoverSteerWeapon0(construct* con, VehicleHead* head, WeaponTurret* turret, const PjtThrower* weapon0,
                       bool target, ControlInput* in);
// GETGAUGES: the top speed ("SpeedConstraint" value 1) through arg; the craft's speed over the ground as
// the answer.
uintptr_t HoverGauges(const HoverDrive* drive, uintptr_t arg);
