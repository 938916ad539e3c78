// What the wheeled types (EMAJeep, GAJeep and the other types on the wheel drive) share on top of the
// vehicle frame: the answers of the wheel drive's methods, and the AI's steps of a type with one gun on
// its turret.
#pragma once

#include <cstdint>

struct construct;
struct AIUnitRecord;
struct ControlInput;
struct PjtThrower;
struct UnitLighting;
struct VehicleHead;
struct WeaponTurret;
struct WheelDrive;

// GETGAUGES of a wheel drive: the top speed through arg, the speed as the answer.
uintptr_t WheeledGauges(const WheelDrive* drive, uintptr_t arg);
// GETACCESSTYPE of a wheel drive.
uintptr_t WheeledAccessType(const WheelDrive* drive);
// GETTHROTTLE of a wheel drive: the AI's wanted speed through arg.
void WheeledThrottle(const WheelDrive* drive, uintptr_t arg);

// STEERAI of a wheeled type with one gun: the frame's beginning, the wheel drive's steering; at a target
// the turret aims and the gun fires (FIRE1) when weapon group 0 may fire and the turret is ready for the
// gun's range, without one the turret idles; the lights follow the clan.
void WheeledSteerOneGun(construct* con, VehicleHead* head, WeaponTurret* turret, WheelDrive* drive,
                        const PjtThrower* gun, const UnitLighting* lighting, ControlInput* in);
// UPDATEAIUNIT of a wheeled type with one gun: the drive's status, and the turret's and the gun's in
// weapon group 0, which is present.
void WheeledOneGunStatus(WheelDrive* drive, WeaponTurret* turret, PjtThrower* gun, AIUnitRecord* ai);
