// GAViper: the G.A.'s hover glider. A one-piece craft without turret, lights or sensor tip: its body
// "body" floats on the cushion of its second patch and glides under the hover glide drive, fires a
// projectile thrower (fire 1) and a beam cannon (fire 2) from the body, and shows an electric discharge
// on its hull (the faces of its third patch and the billboard "elektro") while the beam fires, with the
// crackle "<rule prefix>_FX_britzel". It is slewed and pushed by hits as the aircraft are, draws the air
// crosshair at the end of its aiming line, and leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "platform/Sound.h"
#include "vehicles/modules/BeamCannon.h"
#include "vehicles/modules/HoverGlide.h"
#include "vehicles/modules/PjtThrower.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The body's patches: collision, cushion, then the faces of the electric discharge.
constexpr int kViperElectroPatch = 2;
// Ticks after a crackle during which the discharge shows while the beam is held.
constexpr uint32_t kViperDischargeTicks = 80;
// Ticks after a crackle before a new press of the beam crackles again.
constexpr uint32_t kViperCrackleGap = 40;

struct GAViperBlock {
    VehicleHead head;        // look[] holds the control yaw, pitch and throttle
    HoverGlide drive;
    PjtThrower weapon0;      // fire 1, on the body
    BeamCannon weapon1;      // fire 2, on the body
    int32_t aimEnd[3];       // where the aiming line of the player's craft ended
    int32_t aimHit;          // 1 when an object stopped it
    int32_t* muzzleFlash;    // level word of the body's billboard "muzzle"
    int32_t* electroGlow;    // level word of the body's billboard "elektro"
    uint32_t lastCrackle;    // world tick of the last discharge sound
    SoundDesc crackle;       // "<rule prefix>_FX_britzel"
    // Aligned as the block is, so that it ends the block: the frame finds it in the last 256 bytes.
    alignas(8) char directory[kVehicleDirectorySize];
};

uintptr_t GAViper_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& GAViper_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* GAViper_checkSaved(const uint8_t* block, size_t size);
