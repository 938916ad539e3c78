// The table of the vehicle types that exist (see VehicleTypes.h) and their registration.
#include "vehicles/types/VehicleTypes.h"

#include <cstring>
#include <iterator>

#include "objects/SharedPools.h"
#include "vehicles/types/DeadBody.h"
#include "vehicles/types/EMACoolJeep.h"
#include "vehicles/types/EMAHarrier.h"
#include "vehicles/types/EMAHaubitze.h"
#include "vehicles/types/EMAHeli.h"
#include "vehicles/types/EMAHover.h"
#include "vehicles/types/EMAJeep.h"
#include "vehicles/types/EMALinebacker.h"
#include "vehicles/types/EMAManticor.h"
#include "vehicles/types/EMASnowMob.h"
#include "vehicles/types/EMATank.h"
#include "vehicles/types/GAAirBike.h"
#include "vehicles/types/GALgCopter.h"
#include "vehicles/types/MERCHarrier.h"
#include "vehicles/types/TransHeli.h"
#include "vehicles/types/GAAmph.h"
#include "vehicles/types/GAJeep.h"
#include "vehicles/types/GAViper.h"
#include "vehicles/types/MERCHummer.h"
#include "vehicles/types/GunBoat.h"
#include "vehicles/types/SpeedBoat.h"
#include "vehicles/types/GADTank.h"
#include "vehicles/types/GAGrand.h"
#include "vehicles/types/GAHaubitze.h"
#include "vehicles/types/GAMech.h"
#include "vehicles/types/GAMedTank.h"
#include "vehicles/types/MERCTank.h"
#include "vehicles/types/CruiserCannon.h"
#include "vehicles/types/SearchLight.h"
#include "vehicles/types/Car.h"
#include "vehicles/types/Car4WD.h"
#include "vehicles/types/Train.h"
#include "vehicles/types/VehicleFrame.h"
#include "vehicles/types/WheeledLauncher.h"

namespace {

// Each row ties a type's name to its dispatcher, the check of its saved block and its saved form;
// the name is what FindVehicleType matches and what RegisterVehicleTypes compares with the
// registry's slot names, so it must be spelled exactly as a slot spells it. Adding a row at the
// end leaves every earlier row in its place.
const VehicleTypeRow kRows[] = {
    {"EMAJeep", EMAJeep_itfc, EMAJeep_checkSaved, EMAJeep_form},
    {"EMATank", EMATank_itfc, EMATank_checkSaved, EMATank_form},
    {"EMAHaubitze", EMAHaubitze_itfc, EMAHaubitze_checkSaved, EMAHaubitze_form},
    {"EMALinebacker", EMALinebacker_itfc, EMALinebacker_checkSaved, EMALinebacker_form},
    {"EMASnowMob", EMASnowMob_itfc, EMASnowMob_checkSaved, EMASnowMob_form},
    {"EMALauncher", EMALauncher_itfc, EMALauncher_checkSaved, EMALauncher_form},
    {"GAJeep", GAJeep_itfc, GAJeep_checkSaved, GAJeep_form},
    {"GALauncher", GALauncher_itfc, GALauncher_checkSaved, GALauncher_form},
    {"MERCHummer", MERCHummer_itfc, MERCHummer_checkSaved, MERCHummer_form},
    {"GunBoat", GunBoat_itfc, GunBoat_checkSaved, GunBoat_form},
    {"SpeedBoat", SpeedBoat_itfc, SpeedBoat_checkSaved, SpeedBoat_form},
    {"GADTank", GADTank_itfc, GADTank_checkSaved, GADTank_form},
    {"GAGrand", GAGrand_itfc, GAGrand_checkSaved, GAGrand_form},
    {"GAHaubitze", GAHaubitze_itfc, GAHaubitze_checkSaved, GAHaubitze_form},
    {"GAMedTank", GAMedTank_itfc, GAMedTank_checkSaved, GAMedTank_form},
    {"GAMech", GAMech_itfc, GAMech_checkSaved, GAMech_form},
    {"MERCTank", MERCTank_itfc, MERCTank_checkSaved, MERCTank_form},
    {"EMAHeli", EMAHeli_itfc, EMAHeli_checkSaved, EMAHeli_form},
    {"EMAHarrier", EMAHarrier_itfc, EMAHarrier_checkSaved, EMAHarrier_form},
    {"GAAirBike", GAAirBike_itfc, GAAirBike_checkSaved, GAAirBike_form},
    {"GAViper", GAViper_itfc, GAViper_checkSaved, GAViper_form},
    {"CruiserCannon", CruiserCannon_itfc, CruiserCannon_checkSaved, CruiserCannon_form},
    {"SearchLight", SearchLight_itfc, SearchLight_checkSaved, SearchLight_form},
    {"Car", Car_itfc, Car_checkSaved, Car_form},
    {"Train", Train_itfc, Train_checkSaved, Train_form},
    {"EMACoolJeep", EMACoolJeep_itfc, EMACoolJeep_checkSaved, EMACoolJeep_form},
    {"EMAManticor", EMAManticor_itfc, EMAManticor_checkSaved, EMAManticor_form},
    {"Car4WD", Car4WD_itfc, Car4WD_checkSaved, Car4WD_form},
    // Later rows come last: a row's place is the first byte of the saved-form harness's inputs.
    {"GALgCopter", GALgCopter_itfc, GALgCopter_checkSaved, GALgCopter_form},
    {"MERCHarrier", MERCHarrier_itfc, MERCHarrier_checkSaved, MERCHarrier_form},
    {"TransHeli", TransHeli_itfc, TransHeli_checkSaved, TransHeli_form},
    {"EMAHover", EMAHover_itfc, EMAHover_checkSaved, EMAHover_form},
    {"GAAmph", GAAmph_itfc, GAAmph_checkSaved, GAAmph_form},
};

}  // namespace

// Hands out the whole table in its own order; the count, 33 rows here, is written only when a
// pointer is given, so a caller that knows the size may pass null.
const VehicleTypeRow* VehicleTypeRows(int* count) {
    // std::size counts the rows at compile time, so a row added to kRows is counted without any
    // other change.
    if (count) *count = static_cast<int>(std::size(kRows));
    return kRows;
}

// Walks the rows in order and returns the first one whose name equals the given one exactly
// (strcmp, case counts), or null when none does.
const VehicleTypeRow* FindVehicleType(const char* name) {
    // A null name fails the test in every row, so strcmp is never called with it and the search
    // ends with null.
    for (const VehicleTypeRow& row : kRows)
        if (name && std::strcmp(row.name, name) == 0) return &row;
    // An unknown name, or a null one, ends here.
    return nullptr;
}

// For every row, each named slot that carries the row's name gets the row's dispatcher. A slot
// that no row names keeps whatever it held, and a row that no slot names still gets its
// saved-block check.
void RegisterVehicleTypes() {
    // The rows are taken in table order; a later row with a slot's name would overwrite an earlier
    // row's dispatcher there.
    for (const VehicleTypeRow& t : kRows) {
        // Every slot is compared, not only the first match, so two slots with the same name both
        // get the dispatcher.
        for (int i = 0; i < kItfcNamedSlotCount; ++i)
            if (std::strcmp(ItfcSlotNames[i], t.name) == 0) ItfcRegistry[i] = t.itfc;
        // The saved-game reader checks a stored unit of the type before it hands it to SETITFCDATA.
        SetSavedBlockCheck(t.itfc, t.check);
    }
    // The wreck is not in the registry; the saved game makes its wrecks through this slot.
    DeadBodyItfc = DeadBody_itfc;
}
