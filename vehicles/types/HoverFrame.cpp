// What the hovercraft share on top of the vehicle frame (see HoverFrame.h).
#include "vehicles/types/HoverFrame.h"

#include "objects/UnitShare.h"
#include "vehicles/modules/HoverDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/VehicleFrame.h"
#include "world/Construct.h"

// pushes has room for one vector per hit slot (four), so n must not exceed 4; each returned push
// goes to the hover drive in slot order, and with no hits n is 0 and the drive is left alone.
void HoverApplyHits(construct* con, VehicleHead* head, HoverDrive* drive) {
    int32_t pushes[4][3];
    const int n = VehicleApplyHits(con, head, 12, pushes);
    for (int i = 0; i < n; ++i) HoverDrive_push(drive, pushes[i]);
}

void HoverSteerDrive(construct* con, VehicleHead* head, HoverDrive* drive, ControlInput* in, int32_t range) {
    UnitShare* rec = &head->unit;
    const int k = con->busyLevel;
    // A pending aim point wins over a target or alert: attack steering is chosen only when
    // aimPointSet is clear, and range reaches only the attack steering.
    if (!rec->aimPointSet && (rec->target || rec->alertCountdown > 0))
        HoverDrive_attack(drive, in, rec, k, &rec->detect, range);
    else
        HoverDrive_steerAI(drive, in, rec, k);
}

void HoverSteerWeapon0(construct* con, VehicleHead* head, WeaponTurret* turret, const PjtThrower* weapon0,
                       bool target, ControlInput* in) {
    UnitShare* rec = &head->unit;
    const int k = con->busyLevel;
    // Without a target the idle step moves the turret and nothing is fired.
    if (!target) {
        VehicleSteerIdle(head, turret, in, k);
        return;
    }
    Turret_aimAtUnit(turret, in, rec, k);
    // Fire 1 is only ever set here, never cleared, so a key already set in the input stays set.
    if (VehicleMayFire(rec, 0, weapon0->ammo) && VehicleReadyToFire(turret, rec, weapon0->range))
        SetInputKey(in, kKeyFire1, true);
}

// arg must point to writable int32_t storage; the speed is passed back as the answer.
uintptr_t HoverGauges(const HoverDrive* drive, uintptr_t arg) {
    *reinterpret_cast<int32_t*>(arg) = drive->g.speedConstraint[1];
    return static_cast<uintptr_t>(static_cast<uint32_t>(drive->horizontalSpeed));
}
