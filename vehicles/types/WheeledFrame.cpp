// What the wheeled types share on top of the vehicle frame (see WheeledFrame.h).
#include "vehicles/types/WheeledFrame.h"

#include "ai/AIRecords.h"
#include "objects/UnitRecord.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/modules/WheelDrive.h"
#include "vehicles/types/VehicleFrame.h"
#include "world/Construct.h"

uintptr_t WheeledGauges(const WheelDrive* drive, uintptr_t arg) {
    *reinterpret_cast<int32_t*>(arg) = drive->g.speedConstraint[1];
    return static_cast<uintptr_t>(static_cast<uint32_t>(drive->speed));
}

uintptr_t WheeledAccessType(const WheelDrive* drive) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(drive->accessType));
}

void WheeledThrottle(const WheelDrive* drive, uintptr_t arg) { *reinterpret_cast<int32_t*>(arg) = drive->aiSpeed; }

void WheeledSteerOneGun(construct* con, VehicleHead* head, WeaponTurret* turret, WheelDrive* drive,
                        const PjtThrower* gun, const UnitLighting* lighting, ControlInput* in) {
    UnitShare* rec = &head->unit;
    const int k = con->busyLevel;
    const bool target = VehicleSteerBegin(con, head, in, nullptr);
    WheelDrive_steerAI(drive, in, rec, k, &rec->detect);
    if (target) {
        Turret_aimAtUnit(turret, in, rec, k);
        if (VehicleMayFire(rec, 0, gun->ammo) && VehicleReadyToFire(turret, rec, gun->range))
            SetInputKey(in, kKeyFire1, true);
    } else {
        VehicleSteerIdle(head, turret, in, k);
    }
    VehicleSteerLights(con, lighting, target, in);
}

void WheeledOneGunStatus(WheelDrive* drive, WeaponTurret* turret, PjtThrower* gun, AIUnitRecord* ai) {
    ChainDrive_status(&drive->g, ai);
    Turret_status(turret, &ai->weapon[0][kTurretStatusWord]);
    ai->weaponPresent[0] = 1;
    PjtThrower_status(gun, &ai->weapon[0][kWeaponStatusWord]);
}
