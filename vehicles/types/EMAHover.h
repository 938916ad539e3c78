// EMAHover: the E.M.A.'s hovercraft. Its body "body" rides on the hover drive; four air flaps ("rflap1",
// "rflap2", "lflap1", "lflap2") tilt with the drive's flap angle, two horizontal and two vertical rotors
// ("rhrotor", "lhrotor", "rvrotor", "lvrotor") turn once per drawn frame, two pop-up lamps ("rlamp",
// "llamp") turn down as the lights fade in, and the gun "gun" pitches (the hull turns for its yaw) and
// fires at the locked target. It lights its way, shows the player's sensor beam, has a stealth mode and
// leaves a wreck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/HoverDrive.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/modules/SensorTip.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The rotors turn by this much per drawn frame (16.16 radians).
constexpr int32_t kHoverRotorStep = 60000;
// The lamps stand at a quarter turn and turn down by this much per step of the lights' ramp (0..255).
constexpr int32_t kHoverLampPerRamp = 100;

// The hovercraft's type data block: the common head, its own fields, the modules, the object directory last.
struct EMAHoverBlock {
    VehicleHead head;
    int32_t rotorAngle;  // 16.16 radians
    int32_t lampPitch;   // 102943 with the lights off, 25500 less at full light
    int32_t rotorStamp;  // the drawn frame the rotors last turned in
    WeaponTurret turret;
    UnitLighting lighting;
    SensorTip sensor;
    HoverDrive drive;
    PjtThrower weapon0;
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(EMAHoverBlock, directory) + kVehicleDirectorySize == sizeof(EMAHoverBlock));

uintptr_t EMAHover_itfc(construct* con, ItfcMethod method, uintptr_t arg);
// The saved form: the head; the rotor angle and the lamp pitch; the lighting, the turret, the hover drive
// and the gun.
const VehicleForm& EMAHover_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* EMAHover_checkSaved(const uint8_t* block, size_t size);
