// What the wheeled types (EMAJeep, GAJeep and the other types on the wheel drive) share on top of the
// vehicle frame: the answers of the wheel drive's methods, and the AI's steps of a type with one gun on
// its turret.
#pragma once

#include <cstdint>

struct construct;
struct AIUnitRecord;
struct ControlInput;
struct PjtThrower;
struct SensorTip;
struct TickInput;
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
// gun's range, without one the turret idles; the lights follow the clan. An acquire light, when given,
// shines while the unit has a target.
void WheeledSteerOneGun(construct* con, VehicleHead* head, WeaponTurret* turret, WheelDrive* drive,
                        const PjtThrower* gun, const UnitLighting* lighting, ControlInput* in,
                        int32_t* acquire = nullptr);
// UPDATEAIUNIT of a wheeled type with one gun: the drive's status, and the turret's and the gun's in
// weapon group 0, which is present.
void WheeledOneGunStatus(WheelDrive* drive, WeaponTurret* turret, PjtThrower* gun, AIUnitRecord* ai);

// The beginning of a wheeled type's alive tick: the recovery step, the turret's aim (the player's own
// unit aims with its sensor beam), the wheel drive's update from the steering axis (the head's third look
// value keeps the steering position) and the unit record's tick.
void WheeledAliveBegin(construct* con, VehicleHead* head, WeaponTurret* turret, WheelDrive* drive, SensorTip* sensor,
                       TickInput* in, int k);
// The lights of a type with two rear lights: the torch and the two front halos at full level, the two
// rear lights (full) and the two rear halos (half), shining from between the front halos; an extra level
// word, when given, in the eighth slot at full level.
void WheeledInitLighting(construct* con, UnitLighting* lighting, const char* rearLight1, const char* rearLight2,
                         int32_t* extra = nullptr);
// Wheels hung straight on the body (count of them, from wheels[0]): the first steered ones turn with the
// steering angle, every wheel rolls with the roll angle.
void WheeledPlaceWheels(construct* con, construct* const* wheels, int count, int steered, int32_t steer, int32_t roll);
