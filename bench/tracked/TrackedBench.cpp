// Cost of a world tick on the demo island with 500 tracked units driving and firing: the showroom level
// (the mission "Showroom" of the demo tree in KV_DEMO, by default build/bench/demo, which `make bench`
// writes) with 500 tracked units on the land of a grid over the island (125 of each E.M.A. tracked type, or
// all nine tracked types mixed), every unit driven
// through one player cell holding its throttle and both fire keys and turning a little: each tick runs
// their chain drives over the terrain, their turrets, weapons and chain parts, the collision pass, and the
// flights of what they throw; their weapons never run out. A level holds at most 128 construct pools, and every tracked unit has one
// for its track marks (the howitzers a second for their aiming markers): the units of the benchmark give
// theirs up when they are placed and run without marks. They are busy every tick, as in a networked game
// (in a single-player level the pool of the units ticked every second tick holds 256). The second figure
// mixes the wheeled types in: the same 500 units drawn in turn from the four tracked and the seven wheeled
// types (the launchers, the jeeps, the cool jeep, the gun carrier, the hummer and the off-road car),
// driving and turning without firing (firing, their salvos' trails, their quick guns and the dust overfill
// the 1024 places of the pool of what is ticked every tick).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ai/AUDef.h"
#include "ai/Clan.h"
#include "core/Config.h"
#include "core/Keys.h"
#include "core/Package.h"
#include "core/Rules.h"
#include "host/Fs.h"
#include "host/Window.h"
#include "objects/Units.h"
#include "vehicles/types/EMAHaubitze.h"
#include "vehicles/types/GADTank.h"
#include "vehicles/types/GAGrand.h"
#include "vehicles/types/GAHaubitze.h"
#include "vehicles/types/GAMedTank.h"
#include "vehicles/types/MERCTank.h"
#include "vehicles/types/EMALinebacker.h"
#include "vehicles/types/EMASnowMob.h"
#include "vehicles/types/EMATank.h"
#include "vehicles/types/VehicleForm.h"
#include "vehicles/types/VehicleTypes.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "game/Level.h"
#include "world/Player.h"
#include "world/QZEvent.h"
#include "game/Startup.h"
#include "world/Terrain.h"
#include "game/WorldTick.h"

namespace {

// The E.M.A. tracked types (125 of each), and all nine tracked types mixed: the E.M.A. ones with the G.A.
// and mercenary ones, 55 or 56 of each.
const std::vector<std::string> kEMATypes = {"EMATank", "EMAHaubitze", "EMALinebacker", "EMASnowMob"};
const std::vector<std::string> kMixedTypes = {"EMATank",  "EMAHaubitze", "EMALinebacker", "EMASnowMob", "GADTank",
                                              "GAGrand",  "GAHaubitze",  "GAMedTank",     "MERCTank"};
// The E.M.A. tracked types mixed with the seven wheeled types.
const std::vector<std::string> kWheeledMixedTypes = {"EMATank",       "EMALauncher", "EMAHaubitze", "EMACoolJeep",
                                                     "EMALinebacker", "EMAManticor", "EMASnowMob",  "GAJeep",
                                                     "GALauncher",    "MERCHummer",  "Car4WD"};

PlayerCell* Driver = nullptr;

// Destroys a pool of marks and everything in it.
void DropPool(ConstructPool*& pool, uintptr_t destroyArg) {
    if (!pool) return;
    while (pool->count > 0) {
        construct* mark = pool->constructs[0];
        RemoveFromConstructPool(pool, mark);
        CallItfc(mark, ItfcMethod::DESTROY, destroyArg);
    }
    DeleteConstructPool(pool);
    pool = nullptr;
}

// A structure no hit wears down (the recovery holds the state to its maxima).
void Unbreakable(construct* c) {
    auto* head = static_cast<VehicleHead*>(c->itfcData);
    head->state.structure = head->maxima.structure = 1 << 30;
}

// Weapons that never run out: the timed ticks fire as the first ones do (the tank's 40 shells last 3200
// ticks, fewer than a longer run times).
void EndlessAmmo(construct* c) {
    const std::string name = reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME));
    // The wheeled types: every projectile thrower of the type's saved form.
    const bool tracked = name == "EMATank" || name == "EMAHaubitze" || name == "EMALinebacker" || name == "EMASnowMob";
    if (const VehicleTypeRow* row = FindVehicleType(name.c_str()); row && !tracked) {
        const VehicleForm& form = row->form();
        for (int m = 0; m < form.moduleCount; ++m)
            if (form.modules[m].kind == SavedModuleKind::PjtThrower)
                reinterpret_cast<PjtThrower*>(static_cast<char*>(c->itfcData) + form.modules[m].at)->ammo = -1;
    }
    if (name == "EMATank") {
        auto* b = static_cast<EMATankBlock*>(c->itfcData);
        b->weapon0.ammo = b->weapon1.ammo = -1;
    }
    if (name == "EMAHaubitze") static_cast<EMAHaubitzeBlock*>(c->itfcData)->weapon0.ammo = -1;
    if (name == "EMALinebacker") {
        auto* b = static_cast<EMALinebackerBlock*>(c->itfcData);
        b->cannon.ammo = b->weapon1.ammo = -1;
    }
    if (name == "EMASnowMob") static_cast<EMASnowMobBlock*>(c->itfcData)->cannon.ammo = -1;
    if (name == "GADTank") {
        auto* b = static_cast<GADTankBlock*>(c->itfcData);
        b->weapon0.ammo = b->weapon1.ammo = -1;
    }
    if (name == "GAGrand") {
        auto* b = static_cast<GAGrandBlock*>(c->itfcData);
        b->weapon0.ammo = b->weapon1.ammo = -1;
    }
    if (name == "GAHaubitze") static_cast<GAHaubitzeBlock*>(c->itfcData)->weapon0.ammo = -1;
    if (name == "GAMedTank") {
        auto* b = static_cast<GAMedTankBlock*>(c->itfcData);
        b->weapon0.ammo = b->weapon1.ammo = -1;
    }
    if (name == "MERCTank") {
        auto* b = static_cast<MERCTankBlock*>(c->itfcData);
        b->weapon0.ammo = b->weapon1.ammo = -1;
    }
}

void DropMarks(construct* c) {
    const std::string name = reinterpret_cast<const char*>(CallItfc(c, ItfcMethod::GETNAME));
    if (name == "EMATank") DropPool(static_cast<EMATankBlock*>(c->itfcData)->drive.markPool, 0);
    if (name == "EMALinebacker") DropPool(static_cast<EMALinebackerBlock*>(c->itfcData)->drive.markPool, 0);
    if (name == "EMASnowMob") DropPool(static_cast<EMASnowMobBlock*>(c->itfcData)->drive.markPool, 0);
    if (name == "EMAHaubitze") {
        auto* b = static_cast<EMAHaubitzeBlock*>(c->itfcData);
        DropPool(b->drive.markPool, 0);
        DropPool(b->turret.markers, 1);
    }
    if (name == "GADTank") DropPool(static_cast<GADTankBlock*>(c->itfcData)->drive.markPool, 0);
    if (name == "GAGrand") DropPool(static_cast<GAGrandBlock*>(c->itfcData)->drive.markPool, 0);
    if (name == "GAMedTank") DropPool(static_cast<GAMedTankBlock*>(c->itfcData)->drive.markPool, 0);
    if (name == "MERCTank") DropPool(static_cast<MERCTankBlock*>(c->itfcData)->drive.markPool, 0);
    if (name == "GAHaubitze") {
        auto* b = static_cast<GAHaubitzeBlock*>(c->itfcData);
        DropPool(b->drive.markPool, 0);
        DropPool(b->turret.markers, 1);
    }
}

// The benchmark's units now in the level, and the types they were placed from.
std::vector<construct*> Placed;
const std::vector<std::string>* PlacedTypes = nullptr;

// Takes the placed units out of the level.
void RemoveUnits() {
    for (construct* c : Placed) {
        CallItfc(c, ItfcMethod::UNPLACE, 0);
        FlushQZEvents();
        CallItfc(c, ItfcMethod::DESTROY, 0);
    }
    Placed.clear();
    PlacedTypes = nullptr;
}

// Enters the demo tree and builds the showroom once for all benchmarks.
bool BuildLevel() {
    static int built = -1;
    if (built >= 0) return built == 1;
    const char* env = std::getenv("KV_DEMO");
    const std::string dir = std::filesystem::absolute(env && *env ? env : "build/bench/demo").string();
    built = 0;
    if (!std::filesystem::exists(dir + "/Scripts/Showroom.txt")) return false;
    host::SetHeadless(true);
    host::SetWorkingDirectory(dir.c_str());
    qzpk_init("Vexa.qzp");
    ReadConfigFile("Vexa.cfg");
    ReadRules("app/rules");
    ReadPathsFile("app/paths");
    OpenDisplay();
    InitGameData();
    snprintf(MissionName, sizeof MissionName, "Showroom");
    InitLevel(0);
    Driver = CreatePlayer("driver");
    // The showroom's own groups fight the benchmark's units where they meet: none of them dies either.
    for (const char* au : {"Showroom_EMA", "Showroom_GA", "Showroom_EMA_Boats", "Showroom_GA_Boats"})
        if (const AUDef* def = NamedAUDef(au))
            for (int i = 0; def->pool && i < def->pool->count; ++i)
                Unbreakable(def->pool->constructs[i]);
    built = 1;
    return true;
}

// The level with 500 units of the types in turn (those of an earlier benchmark are taken out first).
bool BuildScene(const std::vector<std::string>& types) {
    if (!BuildLevel()) return false;
    if (PlacedTypes == &types) return true;
    RemoveUnits();
    const int multiplayer = MultiplayerOn;
    MultiplayerOn = 1;  // the units' busy level: every tick
    // 500 units 80000 apart (a tile and a quarter) on the land of a grid over the island, none in the sea,
    // the lake or the river (a unit that drowns would leave the scene).
    for (int cell = 0; Placed.size() < 500 && cell < 48 * 48; ++cell) {
        PlacementRecord place{};
        place.x = 6 * 65536 + (cell % 48) * 80000;
        place.z = 6 * 65536 + (cell / 48) * 80000;
        const int32_t at[3] = {place.x, 0, place.z};
        if (GroundHeight(CurrentMatrix, at, 0, 0, nullptr) < 2000) continue;
        const int n = int(Placed.size());
        Unit* entry = NamedUnit(types[size_t(n) % types.size()].c_str());
        auto* c = reinterpret_cast<construct*>(UnitType_itfc(entry, nullptr, ItfcMethod::CREATE, 0));
        c->clan = PlayerClan;
        place.heading = (n * 37000) % 411774;
        place.strength = 100;
        UnitType_itfc(entry, c, ItfcMethod::PLACE, reinterpret_cast<uintptr_t>(&place));
        DropMarks(c);
        // Their shots strike each other: so that the scene stays the same while it is timed, none dies.
        Unbreakable(c);
        EndlessAmmo(c);
        c->playerCell = Driver;
        FlushQZEvents();  // each placing queues the unit's entry into its busy pool
        Placed.push_back(c);
    }
    MultiplayerOn = multiplayer;
    PlacedTypes = &types;
    return true;
}

void WorldTicks(benchmark::State& state, const std::vector<std::string>& types, bool fire = true) {
    if (!BuildScene(types)) {
        state.SkipWithError("no demo tree: run mkdemo --out build/bench/demo or set KV_DEMO");
        return;
    }
    ControlInput in{};
    for (PilotKey k : {PilotKey::THRUST1, PilotKey::FIRE1, PilotKey::FIRE2}) SetInputKey(&in, static_cast<int>(k), true);
    int tick = 0;
    const auto step = [&] {
        // The steering axis sweeps slowly, so the hulls turn while they drive.
        in.axes[0] = static_cast<int16_t>((tick * 64) & 0xFFFF);
        // The scene with the wheeled types drives without firing: 500 units and what the wheeled launchers'
        // salvos, the quick guns and the dust put in the air overfill the 1024 places of the pool ticked
        // every tick (a level's limit: the game stops with "Too many constructs").
        if (!fire) {
            SetInputKey(&in, static_cast<int>(PilotKey::FIRE1), false);
            SetInputKey(&in, static_cast<int>(PilotKey::FIRE2), false);
        }
        ++tick;
        Driver->unitBefore = Driver->unitNow;
        Driver->unitNow = in;
        WorldTick(1, 1);
    };
    for (int i = 0; i < 100; ++i) step();  // the units under way, the first shots in the air
    for (auto _ : state) step();
    state.SetItemsProcessed(state.iterations());  // items are ticks: items per second is ticks per second
}

// The four E.M.A. tracked types.
void BM_WorldTick500Tracked(benchmark::State& state) { WorldTicks(state, kEMATypes); }
BENCHMARK(BM_WorldTick500Tracked)->Unit(benchmark::kMicrosecond);

// All nine tracked types, the G.A. and mercenary ones among the E.M.A. ones.
void BM_WorldTick500TrackedMixed(benchmark::State& state) { WorldTicks(state, kMixedTypes); }
BENCHMARK(BM_WorldTick500TrackedMixed)->Unit(benchmark::kMicrosecond);

// The E.M.A. tracked types with the seven wheeled types, driving without firing.
void BM_WorldTick500Mixed(benchmark::State& state) { WorldTicks(state, kWheeledMixedTypes, false); }
BENCHMARK(BM_WorldTick500Mixed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
