// The demo's G.A. walker: the folder ga\mech (the body "main" with its shadow, the backbone and the hip,
// two legs of upper and lower bone, the feet with three toes each, the head with the "gun" and its two
// muzzle flashes, the arm "barm" - "uarm" - "ugun", the cockpit model, the footprint "trail", the wreck and
// the fragments), its crosshair "GAMech_xh" and the walking paths under AnimTables\mech. Each part's
// anchor is its joint, in the body's frame (file units): the hip at 6.0, the knees at 3.3, the ankles at
// 0.5 above the ground.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/Bytes.h"
#include "tools/datakit/ObjectFile.h"
#include "tools/mkdemo/Demo.h"
#include "tools/mkdemo/Demo_tracked_local.h"
#include "tools/mkdemo/Demo_vehicles_local.h"

namespace mkdemo {

namespace {

using datakit::AddBox;
using datakit::ObjectFile;

constexpr float kHipX = 1.3f, kHipY = 6.0f, kKneeY = 3.3f, kAnkleY = 0.5f;

ObjectFile Part(float cx, float cy, float cz, float hx, float hy, float hz, Rgb3 colour, float ax, float ay, float az) {
    ObjectFile obj;
    AddBox(obj, cx, cy, cz, hx, hy, hz, colour);
    obj.Anchor(ax, ay, az);
    return obj;
}

// The five walking paths: the foot's travel along the step (eased from 0 to 255), its lift, the body's bob
// (twice a step), the chassis' roll and the toes' curl (one hump each).
std::vector<uint8_t> Path(int kind) {
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        double v = 0;
        switch (kind) {
            case 0: v = (1 - std::cos(M_PI * t)) / 2; break;
            case 2: v = std::pow(std::sin(2 * M_PI * t), 2) * 0.5; break;
            default: v = std::sin(M_PI * t); break;
        }
        table[size_t(i)] = uint8_t(std::lround(255 * v));
    }
    return table;
}

}  // namespace

bool BuildMech(const Context& ctx) {
    const Folder f{"ga/mech", Rgb3{150, 130, 90}, 2.0f, 2.2f};
    const Rgb3 joint{90, 85, 70};
    ObjectFile main;
    AddBox(main, 0, 7.1f, 0, 1.6f, 0.9f, 1.8f, f.hull);
    AddBox(main, 0, 7.1f, -2.0f, 1.0f, 0.6f, 0.3f, kSteel);
    bool ok = WriteVehicleObject(ctx, f.dir + "/main", main) &&
              WriteVehicleObject(ctx, f.dir + "/backbone", Part(0, 6.4f, -0.3f, 0.4f, 0.5f, 0.4f, joint, 0, 6.3f, 0)) &&
              WriteVehicleObject(ctx, f.dir + "/hipbone", Part(0, kHipY, 0, kHipX + 0.4f, 0.3f, 0.5f, joint, 0, kHipY, 0));
    for (int s = 0; s < 2 && ok; ++s) {
        const float x = s == 0 ? kHipX : -kHipX;
        const std::string side = s == 0 ? "r" : "l";
        ObjectFile foot = Part(x, 0.25f, 0.2f, 0.55f, 0.25f, 0.8f, kSteel, x, kAnkleY, 0);
        ok = WriteVehicleObject(ctx, f.dir + "/u" + side + "leg",
                                Part(x, (kHipY + kKneeY) / 2, 0, 0.35f, (kHipY - kKneeY) / 2, 0.4f, f.hull, x, kHipY, 0)) &&
             WriteVehicleObject(ctx, f.dir + "/b" + side + "leg",
                                Part(x, (kKneeY + kAnkleY) / 2, 0, 0.28f, (kKneeY - kAnkleY) / 2, 0.3f, f.hull, x, kKneeY, 0)) &&
             WriteVehicleObject(ctx, f.dir + "/" + side + "foot", foot) &&
             WriteVehicleObject(ctx, f.dir + "/" + side + "footrtoe", Part(x + 0.35f, 0.15f, 1.3f, 0.15f, 0.15f, 0.4f, joint, x + 0.35f, 0.3f, 0.9f)) &&
             WriteVehicleObject(ctx, f.dir + "/" + side + "footltoe", Part(x - 0.35f, 0.15f, 1.3f, 0.15f, 0.15f, 0.4f, joint, x - 0.35f, 0.3f, 0.9f)) &&
             WriteVehicleObject(ctx, f.dir + "/" + side + "footbtoe", Part(x, 0.15f, -0.9f, 0.15f, 0.15f, 0.35f, joint, x, 0.3f, -0.6f));
    }
    ObjectFile head = Part(0, 8.5f, 0.2f, 1.0f, 0.5f, 1.1f, f.hull, 0, 8.0f, 0);
    AddBox(head, 0, 8.6f, 1.32f, 0.7f, 0.15f, 0.03f, kDark);
    ObjectFile gun = Part(1.15f, 8.35f, 1.5f, 0.15f, 0.15f, 1.0f, kSteel, 1.15f, 8.35f, 0.6f);
    AddBox(gun, 1.15f, 8.05f, 1.5f, 0.12f, 0.12f, 1.0f, kSteel);
    VehicleBoard(gun, "muzzle1", 1.15f, 8.35f, 2.7f, 0.5f);
    VehicleBoard(gun, "muzzle2", 1.15f, 8.05f, 2.7f, 0.5f);
    ObjectFile ugun = Part(-1.6f, 8.3f, 2.3f, 0.18f, 0.18f, 0.5f, kSteel, -1.6f, 8.3f, 1.9f);
    AddBox(ugun, -1.6f, 8.3f, 2.85f, 0.1f, 0.1f, 0.05f, Rgb3{120, 200, 255});
    ok = ok && WriteVehicleObject(ctx, f.dir + "/head", head) && WriteVehicleObject(ctx, f.dir + "/gun", gun) &&
         WriteVehicleObject(ctx, f.dir + "/barm", Part(-1.3f, 8.2f, 0.3f, 0.2f, 0.2f, 0.6f, joint, -1.1f, 8.2f, -0.3f)) &&
         WriteVehicleObject(ctx, f.dir + "/uarm", Part(-1.6f, 8.2f, 1.4f, 0.18f, 0.18f, 0.5f, joint, -1.6f, 8.2f, 0.9f)) &&
         WriteVehicleObject(ctx, f.dir + "/ugun", ugun);
    ok = ok && WriteVehicleObject(ctx, f.dir + "/shad", datakit::BoxObject(f.hx, 0.01f, f.hz, Rgb3{0, 0, 0})) &&
         WriteVehicleObject(ctx, f.dir + "/cockpit", Cockpit(Rgb3{60, 55, 45})) &&
         WriteVehicleObject(ctx, f.dir + "/trail", TrackMark()) &&
         WriteVehicleObject(ctx, f.dir + "/deadbody", VehicleWreck(f.hx, 0.8f, f.hz)) &&
         WriteVehicleFragments(ctx, f.dir, f.hull, 9.0f) &&
         datakit::WriteFile(ctx.Path("Bitmaps/GAMech_xh"), Crosshair(3, 9, 0xffd090u));
    const char* paths[] = {"footxpath", "footypath", "chassypath", "chassrpath", "toepath"};
    for (int i = 0; i < 5 && ok; ++i) ok = datakit::WriteFile(ctx.Path(std::string("AnimTables/mech/") + paths[i]), Path(i));
    return ok;
}

}  // namespace mkdemo
