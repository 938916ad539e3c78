// What the wheeled types share on top of the vehicle frame (see WheeledFrame.h).
#include "vehicles/types/WheeledFrame.h"

#include "ai/AIRecords.h"
#include "hud/TFView.h"
#include "objects/UnitRecord.h"
#include "objects/UnitTick.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/modules/WheelDrive.h"
#include "vehicles/types/VehicleFrame.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"

// arg must point at a writable int32_t. The speed goes through uint32_t, so it comes back
// zero-extended: a speed of -5 is answered as 0xFFFFFFFB, not as a sign-extended word.
uintptr_t WheeledGauges(const WheelDrive* drive, uintptr_t arg) {
    *reinterpret_cast<int32_t*>(arg) = drive->g.speedConstraint[1];
    return static_cast<uintptr_t>(static_cast<uint32_t>(drive->speed));
}

// As in WheeledGauges, a negative access type is zero-extended into the answer.
uintptr_t WheeledAccessType(const WheelDrive* drive) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(drive->accessType));
}

// arg must point at a writable int32_t; the dispatcher answers 0 itself.
void WheeledThrottle(const WheelDrive* drive, uintptr_t arg) { *reinterpret_cast<int32_t*>(arg) = drive->aiSpeed; }

// k, the unit's busy level, is handed to each of the AI's steps. The drive steers in every case,
// whether or not VehicleSteerBegin found a target.
void WheeledSteerOneGun(construct* con, VehicleHead* head, WeaponTurret* turret, WheelDrive* drive,
                        const PjtThrower* gun, const UnitLighting* lighting, ControlInput* in, int32_t* acquire) {
    UnitShare* rec = &head->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, head, in, acquire);
    WheelDrive_steerAI(drive, in, rec, k, &rec->detect);
    if (target) {
        Turret_aimAtUnit(turret, in, rec, k);
        // FIRE1 is only ever set here and never cleared, so an input that already holds it keeps
        // it.
        if (VehicleMayFire(rec, 0, gun->ammo) && VehicleReadyToFire(turret, rec, gun->range))
            SetInputKey(in, kKeyFire1, true);
    } else {
        VehicleSteerIdle(head, turret, in, k);
    }
    // The lights come last, once the presence of a target is known.
    VehicleSteerLights(con, lighting, target, in);
}

// The drive's status is read through the ground block that begins every drive; the turret and the
// gun fill their own words of group 0.
void WheeledOneGunStatus(WheelDrive* drive, WeaponTurret* turret, PjtThrower* gun, AIUnitRecord* ai) {
    ChainDrive_status(&drive->g, ai);
    Turret_status(turret, &ai->weapon[0][kTurretStatusWord]);
    ai->weaponPresent[0] = 1;
    PjtThrower_status(gun, &ai->weapon[0][kWeaponStatusWord]);
}

void WheeledAliveBegin(construct* con, VehicleHead* head, WeaponTurret* turret, WheelDrive* drive, SensorTip* sensor,
                       TickInput* in, int k) {
    UnitShare* rec = &head->unit;
    const ControlInput& previous = in->records[0];
    ControlInput& current = in->records[1];
    VehicleRecover(head);
    if (con == PlayerUnit)
        Turret_playerAim(turret, PlayerTFView, sensor, previous, current, &head->look[0], &head->look[1], rec, k);
    else
        Turret_aim(turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &head->look[0], &head->look[1], rec, k);
    // Only the low 16 bits of the steering position survive a tick: a stored 70000 comes back as
    // 4464.
    int16_t steer = static_cast<int16_t>(head->look[2]);
    WheelDrive_update(drive, current.axes[kAxisSteer], &steer, rec, k, &current);
    head->look[2] = steer;
    // The unit record ticks last, after the aim and the drive have moved, using both input
    // records.
    TickUnitShare(con, rec, k, previous, current);
}

void WheeledInitLighting(construct* con, UnitLighting* lighting, const char* rearLight1, const char* rearLight2,
                         int32_t* extra) {
    // Billboard positions are quarter units: twice the sum is the point between the halos.
    const bboard* halo2 = NamedBBoard(con, "fronthalo2");
    // Both halos must exist, since their positions are read without a check. For example, x values
    // of 10 and 14 give an origin x of 48.
    const bboard* halo1 = NamedBBoard(con, "fronthalo1");
    int32_t origin[3];
    for (int i = 0; i < 3; ++i) origin[i] = 2 * (halo2->pos[i] + halo1->pos[i]);
    UnitLightBoard boards[kUnitLightBoards] = {
        {NamedBBoardLevel(con, "torch"), 255},     {NamedBBoardLevel(con, "fronthalo1"), 255},
        {NamedBBoardLevel(con, "fronthalo2"), 255}, {NamedBBoardLevel(con, rearLight1), 255},
        {NamedBBoardLevel(con, rearLight2), 255},   {NamedBBoardLevel(con, "rearhalo1"), 128},
        {NamedBBoardLevel(con, "rearhalo2"), 128},
    };
    // The slots past the seven named boards get no level word at full strength.
    for (int i = 7; i < kUnitLightBoards; ++i) boards[i] = {nullptr, 255};
    // The extra word takes the eighth slot, the first one cleared by the loop above.
    if (extra) boards[7] = {extra, 255};
    UnitLighting_init(lighting, con, con, origin, boards);
}

// With six wheels and two steered, wheels 0 and 1 turn by steer; the other four stay at the
// quarter turn. A steered count of 0 turns none, and one at or above count turns them all.
void WheeledPlaceWheels(construct* con, construct* const* wheels, int count, int steered, int32_t steer, int32_t roll) {
    for (int i = 0; i < count; ++i)
        VehiclePlacePart(con, wheels[i], i < steered ? steer - kQuarterTurn : -kQuarterTurn, roll);
}
