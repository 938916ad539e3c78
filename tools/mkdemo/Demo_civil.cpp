// The demo's civilian vehicles: the train's folder civil\train (one body: the engine and two wagons) and
// the car's folder civil\car (a body with its front, rear and flasher
// halos, the front and rear axles "faxis" and "baxis" that roll with the wheels, the invisible probe
// "eye" the car keeps ahead of it, the wreck and the fragments). Boxes in file units.
#include <array>
#include <string>

#include "tools/datakit/ObjectFile.h"
#include "tools/mkdemo/Demo.h"
#include "tools/mkdemo/Demo_vehicles_local.h"

namespace mkdemo {

namespace {

using datakit::AddBox;
using datakit::ObjectFile;
using Rgb3 = std::array<uint8_t, 3>;

constexpr Rgb3 kTyre{25, 25, 25};
constexpr Rgb3 kGlass{60, 80, 100};

// An axle with its two wheels at z, turning about its hub.
ObjectFile Axle(float z) {
    ObjectFile obj;
    for (float x : {-0.85f, 0.85f}) AddBox(obj, x, 0.35f, z, 0.15f, 0.35f, 0.35f, kTyre);
    AddBox(obj, 0, 0.35f, z, 0.7f, 0.05f, 0.05f, Rgb3{70, 70, 70});
    obj.Anchor(0, 0.35f, z);
    return obj;
}

// The probe: no faces, only the points and the sphere the collisions meet.
ObjectFile Eye() {
    ObjectFile obj;
    for (float x : {-0.8f, 0.8f})
        for (float z : {-0.8f, 0.8f}) {
            datakit::ObjPoint p;
            p.pos = {x, 0.2f, z};
            obj.points.push_back(p);
        }
    datakit::ObjPoint top;
    top.pos = {0, 1.2f, 0};
    obj.points.push_back(top);
    datakit::ObjPoint centre;
    centre.pos = {0, 0.7f, 0};
    obj.points.push_back(centre);
    obj.Sphere(static_cast<uint32_t>(obj.points.size() - 1), 1.2f);
    return obj;
}

bool BuildCar(const Context& ctx) {
    const std::string dir = "civil/car";
    const Rgb3 paint{170, 40, 35};
    ObjectFile body;
    AddBox(body, 0, 0.65f, 0, 0.95f, 0.3f, 2.1f, paint);
    AddBox(body, 0, 1.15f, -0.2f, 0.85f, 0.25f, 1.1f, paint);
    AddBox(body, 0, 1.15f, 0.92f, 0.8f, 0.2f, 0.02f, kGlass);
    VehicleBoard(body, "fronthalo1", -0.65f, 0.7f, 2.15f, 0.5f);
    VehicleBoard(body, "fronthalo2", 0.65f, 0.7f, 2.15f, 0.5f);
    VehicleBoard(body, "rearhalo1", -0.65f, 0.7f, -2.15f, 0.35f);
    VehicleBoard(body, "rearhalo2", 0.65f, 0.7f, -2.15f, 0.35f);
    VehicleBoard(body, "flashhalo1", -0.65f, 0.75f, 2.2f, 0.9f);
    VehicleBoard(body, "flashhalo2", 0.65f, 0.75f, 2.2f, 0.9f);
    return WriteVehicleObject(ctx, dir + "/body", body) && WriteVehicleObject(ctx, dir + "/faxis", Axle(1.35f)) &&
           WriteVehicleObject(ctx, dir + "/baxis", Axle(-1.35f)) && WriteVehicleObject(ctx, dir + "/eye", Eye()) &&
           WriteVehicleObject(ctx, dir + "/deadbody", VehicleWreck(0.9f, 0.35f, 2.0f)) &&
           WriteVehicleFragments(ctx, dir, paint, 5.0f);
}

// The train: an engine and two wagons in one body along +z; no wreck (a train never dies).
bool BuildTrain(const Context& ctx) {
    const std::string dir = "civil/train";
    const Rgb3 engine{40, 70, 45}, wagon{110, 80, 50};
    ObjectFile body;
    AddBox(body, 0, 1.4f, 6.0f, 1.2f, 1.1f, 3.0f, engine);
    AddBox(body, 0, 2.9f, 7.5f, 0.3f, 0.4f, 0.3f, Rgb3{30, 30, 30});
    AddBox(body, 0, 1.9f, 4.2f, 1.0f, 0.3f, 0.02f, kGlass);
    for (float z : {0.0f, -6.5f}) AddBox(body, 0, 1.3f, z, 1.2f, 1.0f, 3.0f, wagon);
    for (float z : {7.5f, 4.5f, 1.5f, -1.5f, -5.0f, -8.0f})
        for (float x : {-1.0f, 1.0f}) AddBox(body, x, 0.3f, z, 0.1f, 0.3f, 0.3f, kTyre);
    return WriteVehicleObject(ctx, dir + "/body", body) && WriteVehicleFragments(ctx, dir, engine, 6.0f);
}

}  // namespace

bool BuildCivilVehicles(const Context& ctx) { return BuildCar(ctx) && BuildTrain(ctx); }

}  // namespace mkdemo
