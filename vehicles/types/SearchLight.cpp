// SearchLight: the search light (see SearchLight.h), built on the vehicle frame and the stationary units'
// steps: weapon turret on the "top" with its "barrel", the unit lighting following the barrel.
#include "vehicles/types/SearchLight.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "ai/AIRecords.h"
#include "ai/Clan.h"
#include "ai/RecordReplay.h"
#include "objects/ConstructRes.h"
#include "objects/UnitRecord.h"
#include "objects/UnitServices.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "render/Viewport.h"
#include "vehicles/types/StationaryFrame.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/TickCounter.h"

namespace {

constexpr const char* kName = "SearchLight";
constexpr int kBlockSize = static_cast<int>(sizeof(SearchLightBlock));
constexpr int kTop = 0;
constexpr int kBarrel = 1;
static_assert(std::is_standard_layout_v<SearchLightBlock> && offsetof(SearchLightBlock, head) == 0);
constexpr VehicleKind kKind = {kName, offsetof(SearchLightBlock, turret), kNoModule, kNoModule,
                               offsetof(SearchLightBlock, lighting)};

SearchLightBlock* Block(construct* con) { return static_cast<SearchLightBlock*>(con->itfcData); }

construct* Create(Unit* entry, const char* directory) {
    construct* con = VehicleCreateConstruct(entry, SearchLight_itfc, 2, kFixedUnitFlags);
    const float scale = VehicleScale(con);
    auto* b = static_cast<SearchLightBlock*>(VehicleAllocBlock(con, kBlockSize, directory));
    StationaryLoadBody(con, scale, directory, "barrel");
    AllocShards(&b->head.unit.owned, directory, -1);
    return con;
}

void Unplace(construct* con) {
    if (!(con->flags & kConstructPlaced)) return;
    SearchLightBlock* b = Block(con);
    FreeUnitShareData(con, &b->head.unit);
    Turret_release(&b->turret);
    UnitLighting_free(&b->lighting);
    VehicleEndUnplace(con);
}

// The light follows the barrel: with a "torch" on it, the torch and the barrel's "fronthalo1" glow with
// it; without one no billboard is lit, but the light still turns.
void InitLight(construct* con, SearchLightBlock* b) {
    construct* barrel = con->subs[kBarrel];
    UnitLightBoard boards[kUnitLightBoards];
    for (UnitLightBoard& s : boards) s = {nullptr, 255};
    if (bboard* torch = FindBBoard(barrel, "torch")) {
        boards[0].level = BBoardLevelWord(torch);
        if (bboard* halo = FindBBoard(barrel, "fronthalo1")) boards[1].level = BBoardLevelWord(halo);
    }
    const int32_t centre[3] = {0, 0, 0};
    UnitLighting_init(&b->lighting, con, barrel, centre, boards);
}

void Place(construct* con, const PlacementRecord* place) {
    SearchLightBlock* b = Block(con);
    StationaryPlaceHead(con, &b->head, place);
    WeaponTurret_init(&b->turret, 0, con, con->subs[kTop], con->subs[kBarrel]);
    CreateUnitAIRecords(con, RestoringGame ? 0 : 1);
    InitLight(con, b);
    VehicleMakeBusy(con);
}

void AliveStep(construct* con, TickInput* in, int k) {
    SearchLightBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const ControlInput& previous = in->records[0];
    const ControlInput& current = in->records[1];
    VehicleRecover(h);
    // The player turns the light as the AI does: through the control record's turret axes.
    Turret_aim(&b->turret, current.axes[kAxisYaw], current.axes[kAxisPitch], &h->look[0], &h->look[1], rec, k);
    TickUnitShare(con, rec, k, previous, current);
    con->shade = 255;
    if (InputKeyDown(current, kKeyCenterTorso)) b->turret.recenterYaw = b->turret.recenterPitch = 1;
    if (InputKeyDown(current, kKeySelfDestruct) && RecordReplayActive) h->state.structure = 0;
    UnitLighting_update(&b->lighting, current, previous, rec, k);
    StationaryPlaceTop(con, b->turret.yaw);
    StationaryPlacePitchPart(con, b->turret.pitch);
    // Seen from inside, the view looks along the beam.
    construct* barrel = con->subs[kBarrel];
    VehicleSetViews(con, h, barrel->orient, barrel);
}

void Tick(construct* con, TickInput* in) {
    SearchLightBlock* b = Block(con);
    const int k = con->busyLevel;
    StationaryApplyHits(con, &b->head);
    VehicleCountdowns(&b->head, k);
    if (b->head.state.structure > 0)
        AliveStep(con, in, k);
    else
        VehicleDie(con, &b->head, b->directory, &b->turret, nullptr, &b->lighting, nullptr);
}

void SteerAI(construct* con, ControlInput* in) {
    SearchLightBlock* b = Block(con);
    VehicleHead* h = &b->head;
    UnitShare* rec = &h->unit;
    const int k = con->busyLevel;
    if (VehicleSteerBegin(con, h, in, nullptr))
        Turret_aimAtUnit(&b->turret, in, rec, k);
    else
        Turret_aimAtPoint(&b->turret, in, rec, k);
    // The light follows the clan's flag, never the presence of a target.
    const bool flag = con->clan && con->clan->searchLight;
    if (SearchLightWantsSwitch(FrameCounter, flag, b->lighting.ramp > 0)) SetInputKey(in, kKeyLight, true);
}

// The turret's status and, in place of a weapon, the light: a weapon entry that never fires, pointing
// along the barrel.
void UpdateAIUnit(construct* con, AIUnitRecord* ai) {
    SearchLightBlock* b = Block(con);
    Turret_status(&b->turret, &ai->weapon[0][kTurretStatusWord]);
    uint32_t* w = &ai->weapon[0][kWeaponStatusWord];
    const float one = 1.0f;
    const construct* barrel = con->subs[kBarrel];
    const uint32_t words[8] = {0, 0, 0, 0, 0, 1, 1, 1};
    std::memcpy(w, words, sizeof words);
    std::memcpy(&w[3], &one, sizeof one);
    for (int i = 0; i < 3; ++i) w[8 + i] = static_cast<uint32_t>(barrel->orient[6 + i]);
    w[11] = static_cast<uint32_t>(-1);
    std::memcpy(&w[12], &one, sizeof one);
    ai->weaponPresent[0] = 1;
}

void View(construct* con, ViewPort* vp, int inside) {
    UnitShare* rec = &Block(con)->head.unit;
    if (inside)
        SetViewPortTarget(vp, con, rec->insidePos, reinterpret_cast<const FixMatrix*>(rec->insideOrient), 1);
    else
        SetViewPortTarget(vp, con, rec->outsidePos, reinterpret_cast<const FixMatrix*>(rec->outsideOrient), 0);
}

// The saved form: the head, the turret and the light.
const SavedModule kSavedModules[] = {
    {SavedModuleKind::Turret, offsetof(SearchLightBlock, turret)},
    {SavedModuleKind::Lighting, offsetof(SearchLightBlock, lighting)},
};
const VehicleForm kForm = {kName, sizeof(SearchLightBlock), 0, nullptr, nullptr, kSavedModules,
                           static_cast<int>(std::size(kSavedModules))};

}  // namespace

bool SearchLightWantsSwitch(uint32_t frame, bool clanFlag, bool lit) { return (frame & 511) == 0 && clanFlag != lit; }

const VehicleForm& SearchLight_form() { return kForm; }

const char* SearchLight_checkSaved(const uint8_t* block, size_t size) { return VehicleFormCheck(kForm, block, size); }

uintptr_t SearchLight_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    switch (method) {
        case ItfcMethod::CREATE:
            return reinterpret_cast<uintptr_t>(
                Create(reinterpret_cast<Unit*>(con), reinterpret_cast<const char*>(arg)));
        case ItfcMethod::TICK:
            Tick(con, reinterpret_cast<TickInput*>(arg));
            return 0;
        case ItfcMethod::PLACE:
            Place(con, reinterpret_cast<const PlacementRecord*>(arg));
            return 0;
        case ItfcMethod::UNPLACE:
            Unplace(con);
            return 0;
        case ItfcMethod::STEERAI:
            SteerAI(con, reinterpret_cast<ControlInput*>(arg));
            return 0;
        // The views move the viewport only: no limits, no engine, no view flag.
        case ItfcMethod::VIEWINSIDE:
            View(con, reinterpret_cast<ViewPort*>(arg), 1);
            return 0;
        case ItfcMethod::VIEWOUTSIDE:
            View(con, reinterpret_cast<ViewPort*>(arg), 0);
            return 0;
        case ItfcMethod::GETACCESSTYPE:
            return 4;
        case ItfcMethod::GETITFCDATA:
            return reinterpret_cast<uintptr_t>(VehicleFormPut(kForm, con->itfcData, arg));
        case ItfcMethod::SETITFCDATA:
            VehicleFormTake(kForm, con, reinterpret_cast<const uint8_t*>(arg));
            return 0;
        case ItfcMethod::UPDATEAIUNIT:
            UpdateAIUnit(con, reinterpret_cast<AIUnitRecord*>(arg));
            return 1;
        // Answered with nothing: taking the light over neither fades it nor lays a sensor beam.
        case ItfcMethod::DRAWOVERLAY:
        case ItfcMethod::GETGAUGES:
        case ItfcMethod::PLAYERENTER:
        case ItfcMethod::PLAYERLEAVE:
        case ItfcMethod::VIEWRELEASE:
        case ItfcMethod::GETTHROTTLE:
        case ItfcMethod::DRAWVIEWMARKS:
        case ItfcMethod::DRAWOWNMARKS:
        case ItfcMethod::GROUNDCHANGED:
            return 0;
        // No drive to ask, no manual control.
        case ItfcMethod::MANUALCONTROL:
            return VehicleUnknownMethod(kName, method);
        default:
            return VehicleFrame_itfc(kKind, con, method, arg);
    }
}
