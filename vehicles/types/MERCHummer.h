// MERCHummer: the mercenaries' four-wheeled armed car. Its body "body" carries the turret "top" with its
// "barrel" (the turret's gun) and the four wheels; the front pair steers. The second weapon is fixed to
// the body and fires only at a completed lock. It drives on wheels, lights its way with front and rear
// lights, shows the player's sensor beam, and leaves a wreck when it dies.
#pragma once

#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/SensorTip.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/modules/WheelDrive.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The hummer's type data block: the common head, the two weapons, the other modules, the object
// directory last.
struct MERCHummerBlock {
    VehicleHead head;
    PjtThrower weapon0;  // on the barrel, by the first fire key
    PjtThrower weapon1;  // on the body, by the second fire key, at the completed lock
    UnitLighting lighting;
    WeaponTurret turret;
    WheelDrive drive;
    SensorTip sensor;
    char directory[kVehicleDirectorySize];
};

// The parts in their slots.
enum MERCHummerPart : int { kHummerTop = 0, kHummerBarrel, kHummerFrWheel, kHummerFlWheel, kHummerBrWheel,
                            kHummerBlWheel, kHummerParts };

uintptr_t MERCHummer_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The hummer's saved form: the head, then the lighting, the turret, the wheel drive and both weapons.
const VehicleForm& MERCHummer_form();
// The check of a saved form of size bytes: null when SETITFCDATA may take it over, else why not.
const char* MERCHummer_checkSaved(const uint8_t* block, size_t size);
