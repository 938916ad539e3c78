// SearchLight: a search light on a stand. A fixed body with a "top" that turns and a "barrel" that pitches
// on it and carries the light; no weapon, no drive, no cockpit model, no sensor tip. The AI points it at
// its target or at the points its orders give and switches its light by its clan's search-light flag.
// It leaves a wreck when it dies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/Itfc.h"
#include "vehicles/modules/ModuleSaved.h"
#include "vehicles/modules/UnitLighting.h"
#include "vehicles/modules/WeaponTurret.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleFrame.h"

struct construct;

// The search light's type data block: the common head, the modules, the object directory last.
struct SearchLightBlock {
    VehicleHead head;
    WeaponTurret turret;
    UnitLighting lighting;
    // Aligned as the block is, so that it ends the block: the frame finds it in the last 256 bytes.
    alignas(8) char directory[kVehicleDirectorySize];
};
static_assert(offsetof(SearchLightBlock, directory) + kVehicleDirectorySize == sizeof(SearchLightBlock));

// The saved form: the vehicle head, the turret and the light, in the order SETITFCDATA copies them.
constexpr size_t kSearchLightSavedTurret = kVehicleSavedSize;
constexpr size_t kSearchLightSavedLighting = kSearchLightSavedTurret + kTurretSavedSize;
constexpr size_t kSearchLightSavedSize = kSearchLightSavedLighting + kLightingSavedSize;

uintptr_t SearchLight_itfc(construct* con, ItfcMethod method, uintptr_t arg);
const VehicleForm& SearchLight_form();
// The check of a saved form of size bytes (installed for the saved-game reader).
const char* SearchLight_checkSaved(const uint8_t* block, size_t size);
// Whether the AI presses the light key at this tick: every 512th tick, when the light's state differs from
// what the clan's flag asks for.
bool SearchLightWantsSwitch(uint32_t frame, bool clanFlag, bool lit);
