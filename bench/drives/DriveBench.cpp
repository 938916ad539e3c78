// Cost of one update of the ground drives and the wreck physics on a sloped terrain: the contact pass
// (four corners, interpolated ground heights), the turning of the orientation and the integration; of
// the boat drive on water over the same terrain (the shore test of its corners, the bank turn, the three
// local turns); of the flight drive on the ground, hovering and flying fast; of the hover glide drive
// gliding on its cushion; of the aircraft's aiming line over that terrain; of the hover drive over water
// and over land (the points of its collision prim); of the car drive and its track-following AI.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/Clan.h"
#include "ai/TraceLine.h"
#include "core/Config.h"
#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "host/Fs.h"
#include "objects/UnitShare.h"
#include "objects/Units.h"
#include "tools/datakit/Bytes.h"
#include "tools/datakit/FPTables.h"
#include "tools/datakit/RulesText.h"
#include "vehicles/modules/BoatDrive.h"
#include "vehicles/modules/CarDrive.h"
#include "vehicles/modules/ChainDrive.h"
#include "vehicles/modules/FlyDrive.h"
#include "vehicles/modules/HoverGlide.h"
#include "vehicles/modules/HoverDrive.h"
#include "vehicles/modules/MechDrive.h"
#include "vehicles/modules/DeadBodyPhysics.h"
#include "vehicles/modules/WheelDrive.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Terrain.h"

namespace {

constexpr int32_t kTiles = 8;

// Tables, rules and an 8 x 8 tile terrain rising along z, made once.
void Scene() {
    static bool made = false;
    if (made) return;
    made = true;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv-bench-drives";
    std::filesystem::create_directories(dir);
    datakit::WriteFPTables(dir.string());
    datakit::WriteRulesText((dir / "rules").string(),
                            "tank_TurnRate 200; tank_LockRecenterRate 0.02; tank_ThrottleInc 0.05 0.02;"
                            "tank_SpeedConstraint -1500 3000; tank_AccessType LAND0; tank_ChainAnimScale 0.01;"
                            "jeep_TurnRate 300; jeep_acceleration 60 120; jeep_MaxWheelLock 30000;"
                            "jeep_WheelRecenterRate 500; jeep_TorqueFactor 30; jeep_SpeedConstraint -1500 3600;"
                            "jeep_AccessType LAND0; boat_MaxThrust 2400; boat_acceleration 30; boat_TurnRate 400;"
                            "boat_PitchFactor 1.2; boat_RollConstraint -1700 1700; boat_SpeedConstraint 0 600;"
                            "boat_AccessType AMPHI;"
                            "hover_ThrustConstraint -600 1600; hover_acceleration 40; hover_TurnRate 400;"
                            "hover_RollSpeedMin 150; hover_SpeedConstraint -150 600; hover_AccessType AMPHI;"
                            "hover_BasicFriction 0.98; hover_ShoreFrictionInc 0.01; hover_MaxFlapLock 9000;"
                            "hover_FlapRecenterRate 150; hover_TorqueFactor 300;"
                            "heli_MaxThrust 3000; heli_acceleration 60; heli_UpThrust 1200; heli_MaxHeight 400000;"
                            "heli_TurnRate 330; heli_PitchConstraint -3200 3200; heli_RollConstraint -2000 2000;"
                            "heli_SpeedConstraint 0 2000; heli_UpwardPower 200; heli_BasePower 100;"
                            "heli_CruisingHeight 30000; heli_FightingHeight 18000; heli_VapourTip0 -2400 600 -500;"
                            "heli_VapourTip1 2400 600 -500;"
                            "viper_AccessType AMPHI; viper_MaxThrust 1500; viper_acceleration 40;"
                            "viper_CushionThrust 800; viper_CushionHeight 4000; viper_SpeedDamp_y 0.9;"
                            "viper_SpeedDamp_xz 0.985; viper_SpeedDamp_ground 0.9; viper_BasePower 100;"
                            "viper_TurnRate 420; viper_PitchConstraint -2500 2500; viper_RollConstraint -2500 2500;"
                            "viper_SpeedConstraint 0 3000;"
                            "car_TurnRate 300; car_acceleration 20 40; car_MaxWheelLock 20000;"
                            "car_WheelRecenterRate 400; car_TorqueFactor 30; car_SpeedConstraint -300 900;"
                            "car_AccessType LAND0; car_trackarea_0 \"\" 700 700 3 5;"
                            "mech_acceleration 250 400; mech_SpeedConstraint -16000 20000; mech_TurnRate 700;"
                            "mech_AccessType LAND0; mech_StepSpeeds 1000 3000 6000 10000 15000;"
                            "mech_RightFootInit 1300 0 0; mech_LeftFootInit -1300 0 0; mech_FootHeight 500;"
                            "mech_Clift -300; mech_Cslam 300; mech_CentreHeight -1400; end\n");
    // The walking drive's five paths: eased travel, a hump for the lift, the roll and the toes, a double
    // hump for the bob.
    std::filesystem::create_directories(dir / "AnimTables" / "mech");
    const char* paths[] = {"footxpath", "footypath", "chassypath", "chassrpath", "toepath"};
    for (int p = 0; p < 5; ++p) {
        std::vector<uint8_t> table(256);
        for (int i = 0; i < 256; ++i) {
            const double t = i / 255.0;
            const double v = p == 0 ? (1 - std::cos(M_PI * t)) / 2 : (p == 2 ? std::pow(std::sin(2 * M_PI * t), 2) / 2 : std::sin(M_PI * t));
            table[size_t(i)] = uint8_t(std::lround(255 * v));
        }
        datakit::WriteFile((dir / "AnimTables" / "mech" / paths[p]).string(), table);
    }


    // The glider's cushion table: the lift rising with the depth.
    std::vector<uint8_t> cushion(256);
    for (size_t i = 0; i < cushion.size(); ++i) cushion[i] = uint8_t(i);
    datakit::WriteFile((dir / "AnimTables" / "Viper" / "cushion").string(), cushion);
    std::snprintf(ANIMTABLESROOT, sizeof ANIMTABLESROOT, "%s", (dir / "AnimTables").string().c_str());
    host::FlushDirectoryCache();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    LoadFPTables();
    // The walking drive reads its paths once, at its init, from here.
    std::snprintf(ANIMTABLESROOT, sizeof ANIMTABLESROOT, "%s", (dir / "AnimTables").string().c_str());
    std::filesystem::current_path(previous);
    ReadRules((dir / "rules").string().c_str());

    matrix* m = CreateMatrix();
    m->width = m->height = kTiles;
    const int32_t tiles = kTiles * kTiles;
    m->tileField = static_cast<TileFieldEntry*>(qzAlloc(int(sizeof(TileFieldEntry)) * tiles, "matrix tile field"));
    std::memset(m->tileField, 0, sizeof(TileFieldEntry) * size_t(tiles));
    m->tileDefPool = static_cast<SubPoint*>(qzAlloc(tiles * kTileSubPoints * kSubPointBytes, "tile def pool"));
    m->tileDefPoolSize = tiles * kTileSubPoints * kSubPointBytes;
    for (int32_t x = 0; x < kTiles; ++x)
        for (int32_t z = 0; z < kTiles; ++z) {
            const int32_t k = x * kTiles + z;
            m->tileField[k].def = k * kTileSubPoints * kSubPointBytes;
            for (uint16_t& t : m->tileField[k].tex) t = kNoTexture;
            for (int32_t zi = 0; zi < 16; ++zi)
                for (int32_t xi = 0; xi < 16; ++xi) {
                    SubPoint& sp = m->tileDefPool[k * kTileSubPoints + zi * 16 + xi];
                    sp.height = int16_t(1000 + 16 * (z * 16 + zi) + 3 * xi);
                    sp.flags = kSubSolid;
                    sp.access = 0;
                }
        }
    CurrentMatrix = m;
}

construct* Hull(const char* name) {
    Unit* u = CreateUnit();
    u->name = qzStrDup(name, "unit name");
    u->rulePrefix = qzStrDup(name, "unit prefix");
    construct* con = CreateConstruct(0, 0);
    con->unit = u;
    const int32_t corners[8][3] = {{-500, -250, -800}, {-500, 250, -800}, {500, 250, -800}, {500, -250, -800},
                                   {-500, -250, 800},  {-500, 250, 800},  {500, 250, 800},  {500, -250, 800}};
    std::memcpy(con->box.corners, corners, sizeof corners);
    con->sampleCornerCount = 4;
    const uint8_t contact[4] = {0, 3, 4, 7};
    std::memcpy(con->sampleCorners, contact, sizeof contact);
    con->sphere.radius = 4000;
    con->orient[0] = con->orient[4] = con->orient[8] = 32768;
    con->pos[0] = con->pos[2] = 4 * 65536;
    con->pos[1] = InterpGroundHeight(CurrentMatrix, con->pos, nullptr) + 1000;
    return con;
}

// Puts the hull back to the middle of the terrain now and then so that it never leaves it.
void Recentre(construct* con) {
    if (con->pos[2] < 7 * 65536 && con->pos[2] > 65536 && con->pos[0] < 7 * 65536 && con->pos[0] > 65536) return;
    con->pos[0] = con->pos[2] = 4 * 65536;
    con->pos[1] = InterpGroundHeight(CurrentMatrix, con->pos, nullptr) + 1000;
}

void BM_ChainDriveUpdate(benchmark::State& state) {
    Scene();
    construct* con = Hull("tank");
    static ChainDrive d;
    static UnitShare rec;
    ChainDrive_init(&d, con, 0, nullptr, "tank");
    int16_t steer = 0, axis = 0;
    for (auto _ : state) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, true);
        axis = int16_t(axis + 20);
        ChainDrive_update(&d, axis, &steer, &rec, int(state.range(0)), &in);
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[2]);
    }
    ChainDrive_release(&d);
}
BENCHMARK(BM_ChainDriveUpdate)->Arg(0)->Arg(3);

void BM_WheelDriveUpdate(benchmark::State& state) {
    Scene();
    construct* con = Hull("jeep");
    static WheelDrive d;
    static UnitShare rec;
    WheelDrive_init(&d, con, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int16_t steer = 0, axis = 0;
    for (auto _ : state) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, true);
        axis = int16_t(axis + 5);
        WheelDrive_update(&d, axis, &steer, &rec, int(state.range(0)), &in);
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[2]);
    }
    WheelDrive_release(&d);
}
BENCHMARK(BM_WheelDriveUpdate)->Arg(0)->Arg(3);

// The boat on water standing over the whole terrain, turning under a sweeping steering axis.
void BM_BoatDriveUpdate(benchmark::State& state) {
    Scene();
    int32_t levels[4];
    std::memcpy(levels, WaterLevel, sizeof levels);
    for (int32_t& w : WaterLevel) w = 4000;
    construct* con = Hull("boat");
    static BoatDrive d;
    static UnitShare rec;
    BoatDrive_init(&d, con);
    int16_t steer = 0, axis = 0;
    for (auto _ : state) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, true);
        axis = int16_t(axis + 40);
        BoatDrive_update(&d, axis, &steer, &rec, int(state.range(0)), &in);
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[2]);
    }
    BoatDrive_release(&d);
    std::memcpy(WaterLevel, levels, sizeof levels);
}
BENCHMARK(BM_BoatDriveUpdate)->Arg(0)->Arg(3);

// The car along x over the middle of the terrain (its track's band holds z 3 to 5 tiles), its clan's area
// from x 1 to 7 tiles: at the far end the AI puts it back to the other.
construct* CarHull() {
    static Clan* clan = nullptr;
    if (!clan) {
        clan = CreateClan("EMA");
        clan->area[0] = 1 * 65536;
        clan->area[1] = 7 * 65536;
        clan->area[2] = 0;
        clan->area[3] = kTiles * 65536;
    }
    construct* con = Hull("car");
    con->clan = clan;
    return con;
}

// The car drive's update under full throttle with a sweeping steering axis.
void BM_CarDriveUpdate(benchmark::State& state) {
    Scene();
    construct* con = CarHull();
    static CarDrive d;
    static UnitShare rec;
    CarDrive_init(&d, con, 205887);
    int32_t steer = 0;
    int16_t axis = 0;
    for (auto _ : state) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, true);
        axis = int16_t(axis + 20);
        CarDrive_update(&d, axis, &steer, &rec, int(state.range(0)), &in);
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[0]);
    }
    CarDrive_release(&d);
}
BENCHMARK(BM_CarDriveUpdate)->Arg(0)->Arg(3);

// The AI's turn of a car (the signals, the goal at its area's end, the bearing and steering toward it, the
// eye ahead, with nothing in its way) and the update it steers, as STEERAI and TICK run them.
void BM_CarFollowTrack(benchmark::State& state) {
    Scene();
    construct* con = CarHull();
    construct* eye = CreateConstruct(0, 0);
    static CarDrive d;
    static UnitShare rec;
    CarDrive_init(&d, con, 205887);
    int32_t steer = 0;
    const int k = int(state.range(0));
    for (auto _ : state) {
        ControlInput in{};
        in.axes[kAxisChassis] = int16_t(steer);
        std::memcpy(eye->pos, con->pos, sizeof eye->pos);
        CarDrive_followTrack(&d, &in, &rec, eye, k);
        CarDrive_update(&d, in.axes[kAxisChassis], &steer, &rec, k, &in);
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[0]);
    }
    CarDrive_release(&d);
}
BENCHMARK(BM_CarFollowTrack)->Arg(0)->Arg(3);

// The body's collision patch of a craft: the four lower box corners.
void CollisionPatch(construct* con) {
    auto* g = static_cast<Geom*>(qzAlloc(int(sizeof(Geom)), "geom"));
    std::memset(g, 0, sizeof *g);
    g->points = static_cast<GeomPoint*>(qzAlloc(4 * int(sizeof(GeomPoint)), "geom pt list"));
    std::memset(g->points, 0, 4 * sizeof(GeomPoint));
    g->patches = static_cast<GeomPatch*>(qzAlloc(int(sizeof(GeomPatch)), "patch list"));
    std::memset(g->patches, 0, sizeof(GeomPatch));
    g->patchCount = 1;
    g->patches[0].points = static_cast<GeomPoint**>(qzAlloc(4 * int(sizeof(GeomPoint*)), "patch points"));
    g->patches[0].pointCount = 4;
    const int corners[4] = {0, 3, 4, 7};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(g->points[i].pos, con->box.corners[corners[i]], sizeof g->points[i].pos);
        g->patches[0].points[i] = &g->points[i];
    }
    for (Geom*& slot : con->lod) slot = g;
}

// The flight drive's update at busy level range(0): range(1) 0 standing on the ground, 1 hovering, 2 flying
// fast under full thrust with the vapour trails' timing (kind 1).
void BM_FlyDriveUpdate(benchmark::State& state) {
    Scene();
    const int k = int(state.range(0)), mode = int(state.range(1));
    construct* con = Hull("heli");
    CollisionPatch(con);
    static FlyDrive d;
    static UnitShare rec;
    const int32_t ground = InterpGroundHeight(CurrentMatrix, con->pos, nullptr);
    con->pos[1] = ground + 1000 + (mode == 0 ? 0 : 40000);
    FlyDrive_init(&d, con, mode == 2 ? 1 : 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int32_t bank = 0, pitch = 0, yaw = 0;
    for (auto _ : state) {
        ControlInput in{};
        if (mode == 2) SetInputKey(&in, kInputThrust1, true);
        const int32_t before[3] = {con->pos[0], con->pos[1], con->pos[2]};
        FlyDrive_update(&d, 0, 0, 0, &bank, &pitch, &yaw, &rec, k, &in, 0);
        for (int i = 0; i < 3; ++i) rec.velocity[i] = (con->pos[i] - before[i]) >> k;
        if (mode != 0 && con->pos[1] < ground + 20000) con->pos[1] = ground + 40000;
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[2]);
    }
    FlyDrive_release(&d);
}
BENCHMARK(BM_FlyDriveUpdate)->Args({0, 0})->Args({3, 0})->Args({0, 1})->Args({3, 1})->Args({0, 2})->Args({3, 2});

// The hover glide drive's update at busy level range(0), gliding forward under full thrust over the rising
// terrain on its cushion (the four cushion points and the four collision points over interpolated ground).
void BM_HoverGlideUpdate(benchmark::State& state) {
    Scene();
    const int k = int(state.range(0));
    construct* con = Hull("viper");
    CollisionPatch(con);
    // The cushion patch: the same four corners.
    Geom* g = con->lod[0];
    auto* patches = static_cast<GeomPatch*>(qzAlloc(2 * int(sizeof(GeomPatch)), "patch list"));
    patches[0] = g->patches[0];
    patches[1] = g->patches[0];
    g->patches = patches;
    g->patchCount = 2;
    static HoverGlide d;
    static UnitShare rec;
    const int32_t ground = InterpGroundHeight(CurrentMatrix, con->pos, nullptr);
    con->pos[1] = ground + 3000;
    HoverGlide_init(&d, con, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int32_t bank = 0, pitch = 0, yaw = 0;
    for (auto _ : state) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, true);
        const int32_t before[3] = {con->pos[0], con->pos[1], con->pos[2]};
        HoverGlide_update(&d, 0, 0, 0, &bank, &pitch, &yaw, &rec, k, &in, 0);
        for (int i = 0; i < 3; ++i) rec.velocity[i] = (con->pos[i] - before[i]) >> k;
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[2]);
    }
    HoverGlide_release(&d);
}
BENCHMARK(BM_HoverGlideUpdate)->Arg(0)->Arg(3);

// The flight drive as the later aircraft fly it, at busy level range(0), flying fast under full thrust:
// range(1) 0 the large helicopter (one jet glow word, kind 0, and its rotor turned once per drawn frame:
// the rotor's matrix from the body's, every fourth update), 1 the mercenary jet (six jet glow words and
// the vapour trails' timing, kind 1).
void BM_FlyCraftUpdate(benchmark::State& state) {
    Scene();
    const int k = int(state.range(0)), jet = int(state.range(1));
    construct* con = Hull("heli");
    CollisionPatch(con);
    static FlyDrive d;
    static UnitShare rec;
    static int32_t glow[6];
    const int32_t ground = InterpGroundHeight(CurrentMatrix, con->pos, nullptr);
    con->pos[1] = ground + 41000;
    if (jet)
        FlyDrive_init(&d, con, 1, &glow[0], &glow[1], &glow[2], &glow[3], &glow[4], &glow[5], nullptr);
    else
        FlyDrive_init(&d, con, 0, &glow[0], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int32_t bank = 0, pitch = 0, yaw = 0, rotor = 0, frame = 0;
    FixMatrix rotorOrient;
    for (auto _ : state) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, true);
        const int32_t before[3] = {con->pos[0], con->pos[1], con->pos[2]};
        FlyDrive_update(&d, 0, 0, 0, &bank, &pitch, &yaw, &rec, k, &in, 0);
        for (int i = 0; i < 3; ++i) rec.velocity[i] = (con->pos[i] - before[i]) >> k;
        if (!jet && (++frame & 3) == 0) {
            rotor += 60000;
            FixMatrix turn;
            MatrixFromYawPitch(&turn, rotor, 102943);
            MulMatrix(&rotorOrient, reinterpret_cast<const FixMatrix*>(con->orient), &turn);
            benchmark::DoNotOptimize(rotorOrient.m[0]);
        }
        if (con->pos[1] < ground + 20000) con->pos[1] = ground + 40000;
        Recentre(con);
        benchmark::DoNotOptimize(glow[5]);
        benchmark::DoNotOptimize(con->pos[2]);
    }
    FlyDrive_release(&d);
}
BENCHMARK(BM_FlyCraftUpdate)->Args({0, 0})->Args({3, 0})->Args({0, 1})->Args({3, 1});

// The aiming line of the player's craft: a walk of 300000 units over the terrain in steps of 4096,
// testing the ground and the objects near each point.
void BM_AimingProbe(benchmark::State& state) {
    Scene();
    const int32_t start[3] = {65536, InterpGroundHeight(CurrentMatrix, std::array<int32_t, 3>{65536, 0, 65536}.data(), nullptr) + 30000, 65536};
    const int32_t dir[3] = {23170, 0, 23170};
    int32_t end[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(TraceLine(nullptr, start, dir, end, 300000, 1, 1));
        benchmark::DoNotOptimize(end[0]);
    }
}
BENCHMARK(BM_AimingProbe);

// A wreck kept tumbling by an impact every 64 updates.
void BM_DeadBodyUpdate(benchmark::State& state) {
    Scene();
    construct* con = Hull("wreck");
    DeadBodyPhys d;
    DeadBody_physInit(&d, con);
    int n = 0;
    for (auto _ : state) {
        if ((n++ & 63) == 0) {
            const int32_t push[3] = {200000, 0, 100000};
            const int32_t off[3] = {con->pos[0] + 4000, con->pos[1], con->pos[2] + 4000};
            DeadBody_impact(&d, push, off, con->pos, 256);
        }
        DeadBody_physUpdate(&d, 0);
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[1]);
    }
}
BENCHMARK(BM_DeadBodyUpdate);

// The hover drive at busy level range(0) under full thrust with a sweeping steering axis: range(1) 0 over
// water standing over the whole terrain, 1 over the land (no water). Its collision prim holds the four
// lower box corners: the pass walks each of them and the box's contact corners for the shore.
void BM_HoverDriveUpdate(benchmark::State& state) {
    Scene();
    int32_t levels[4];
    std::memcpy(levels, WaterLevel, sizeof levels);
    for (int32_t& w : WaterLevel) w = state.range(1) == 0 ? 4000 : kNoWaterLevel;
    construct* con = Hull("hover");
    CollisionPatch(con);
    static HoverDrive d;
    static UnitShare rec;
    HoverDrive_init(&d, con, nullptr);
    int16_t steer = 0, axis = 0;
    for (auto _ : state) {
        ControlInput in{};
        SetInputKey(&in, kInputThrust1, true);
        axis = int16_t(axis + 40);
        HoverDrive_update(&d, axis, &steer, &rec, int(state.range(0)), &in);
        Recentre(con);
        benchmark::DoNotOptimize(con->pos[2]);
    }
    HoverDrive_release(&d);
    std::memcpy(WaterLevel, levels, sizeof levels);
}
BENCHMARK(BM_HoverDriveUpdate)->Args({0, 0})->Args({3, 0})->Args({0, 1})->Args({3, 1});

// The walker walking up and down the slope under a sweeping steering axis: the steps along the paths, the
// two legs solved from hip to foot, the ground under each foot and its two probes, the feet tilted.
construct* MechPart(int32_t x, int32_t y, int32_t z) {
    construct* p = CreateConstruct(0, 0);
    Geom* g = CreateUnnamedGeom();
    g->parentOffset[0] = x;
    g->parentOffset[1] = y;
    g->parentOffset[2] = z;
    SetConstructGeoms(p, g, g, g, g);
    return p;
}

void BM_MechDriveUpdate(benchmark::State& state) {
    Scene();
    construct* con = Hull("mech");
    con->busyLevel = uint8_t(state.range(0));
    construct* parts[kMechPartCount] = {MechPart(0, 6300, 0),  MechPart(0, -300, 0),   MechPart(0, -2800, 0),
                                        MechPart(0, -2800, 0), MechPart(1300, 0, 0),   MechPart(-1300, 0, 0),
                                        MechPart(0, -2700, 0), MechPart(0, -2700, 0)};
    static MechDrive d;
    static UnitShare rec;
    MechDrive_init(&d, con, parts, nullptr, nullptr);
    int16_t steer = 0, axis = 0;
    int n = 0;
    for (auto _ : state) {
        ControlInput in{};
        // Up the slope and back down it, a few hundred updates each way.
        SetInputKey(&in, (++n / 400) % 2 ? kInputThrust2 : kInputThrust1, true);
        axis = int16_t(axis + 20);
        MechDrive_update(&d, axis, &steer, &rec, int(state.range(0)), &in);
        if (con->pos[2] > 7 * 65536 || con->pos[2] < 65536 || con->pos[0] > 7 * 65536 || con->pos[0] < 65536) {
            con->pos[0] = con->pos[2] = 4 * 65536;
            MechDrive_init(&d, con, parts, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(con->pos[2]);
    }
    MechDrive_release(&d);
}
BENCHMARK(BM_MechDriveUpdate)->Arg(0)->Arg(3);

}  // namespace
BENCHMARK_MAIN();
