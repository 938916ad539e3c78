// What the boats share on top of the vehicle frame (see BoatFrame.h).
#include "vehicles/types/BoatFrame.h"

#include <cstring>

#include "objects/ConstructRes.h"
#include "vehicles/modules/BoatDrive.h"
#include "vehicles/types/VehicleFrame.h"
#include "world/Construct.h"
#include "world/Geom.h"

void BoatLoadBody(construct* con, float scale, const char* directory, const char* bodyName, bool spots) {
    Geom* body = LoadGeom(scale, directory, bodyName, nullptr);
    // The spheres and billboards are allocated after the body is loaded and before it is set as
    // all four detail geometries.
    AllocBSpheres(con);
    AllocBBoards(con, 1);
    if (spots) AllocSpots(con);
    SetConstructGeoms(con, body, body, body, body);
    // The count must match the four indices copied below, which fill exactly four bytes.
    con->sampleCornerCount = 4;
    const uint8_t probes[4] = {0, 3, 4, 7};
    std::memcpy(con->sampleCorners, probes, sizeof probes);
}

void BoatApplyHits(construct* con, VehicleHead* head, BoatDrive* drive) {
    // The zero push is static, so its address stays valid for every BoatDrive_push.
    static const int32_t kWake[3] = {0, 0, 0};
    // A return of zero or below pushes nothing.
    for (int jolts = VehicleApplyHits(con, head); jolts > 0; --jolts) BoatDrive_push(drive, kWake);
}
