// Creating, freeing and copying constructs, their geometry slots, level of detail and sub-constructs.
#include "world/Construct.h"

#include <algorithm>
#include <cstring>

#include "core/Fix3D.h"
#include "core/Memory.h"
#include "platform/Sound.h"
#include "render/Stamps.h"
#include "world/Collide.h"
#include "world/QZEvent.h"
#include "world/TickCounter.h"

namespace {

// Returns null for a null source or a count below 1. Otherwise count elements are copied into a
// qzAlloc block labelled with purpose.
template <typename T>
T* CopyArray(const T* src, int count, const char* purpose) {
    if (!src || count < 1) return nullptr;
    T* out = static_cast<T*>(qzAlloc(static_cast<int>(sizeof(T)) * count, purpose));
    std::memcpy(out, src, sizeof(T) * static_cast<size_t>(count));
    return out;
}

// Moves a billboard chain by -d (quarter units); unset positions stay unset.
void ShiftBBoardChain(bboard* b, const int32_t d[3]) {
    for (; b; b = b->next) {
        // Only the first coordinate is checked for kUnsetCoord.
        if (b->pos[0] == kUnsetCoord) continue;
        for (int k = 0; k < 3; ++k) b->pos[k] -= d[k];
    }
}

// The points, the box corners and the bounding sphere's centre all move by -d.
void ShiftGeom(Geom* g, const int32_t d[3]) {
    for (int i = 0; i < g->pointCount; ++i)
        for (int k = 0; k < 3; ++k) g->points[i].pos[k] -= d[k];
    for (auto& corner : g->box.corners)
        for (int k = 0; k < 3; ++k) corner[k] -= d[k];
    for (int k = 0; k < 3; ++k) g->sphere.centre[k] -= d[k];
}

}  // namespace

construct* CreateConstruct(int subCapacity, uint32_t flags) {
    auto* con = static_cast<construct*>(qzAlloc(sizeof(construct), "construct"));
    std::memset(con, 0, sizeof *con);
    con->flags = flags;
    con->initialFlags = flags;
    // A draw stamp one behind ViewStamp keeps a new construct from counting as drawn in the
    // current view.
    con->drawStamps[0] = con->drawStamps[1] = static_cast<uint16_t>(ViewStamp - 1);
    con->orient[0] = con->orient[4] = con->orient[8] = 32768;
    // One frame behind, so the first Refresh of the bounding sphere computes its world centre.
    con->sphere.stamp = static_cast<int32_t>(FrameCounter - 1);
    con->kind = 8;
    con->marker = 255;
    con->shade = 255;
    con->byte255 = 255;
    con->opacity = 255;
    con->shadowOpacity = 255;
    // With a capacity below 1, subs stays null and capacity 0, so any AppendSubConstruct call
    // stops with a fatal error.
    if (subCapacity >= 1) {
        con->subCapacity = subCapacity;
        con->subs = static_cast<construct**>(
            qzAlloc(static_cast<int>(sizeof(construct*)) * subCapacity, "SubConstruct list"));
        std::memset(con->subs, 0, sizeof(construct*) * static_cast<size_t>(subCapacity));
    }
    return con;
}

void FreeConstruct(construct* con) {
    if (!con) return;
    // Sub-constructs are freed first, depth first.
    for (int i = 0; i < con->subCount; ++i) FreeConstruct(con->subs[i]);
    qzFree(con->subs);
    con->subs = nullptr;
    con->subCount = 0;
    // Every outside reference (busy pool, active state, events, collision results, cut scene,
    // cameras) is dropped before the construct's memory is released.
    UnMakeBuzy(con);
    DeactivateConstruct(con);
    // A queued event that still names this construct would run on freed memory: it is dropped.
    ForgetQZEventsOf(con);
    ForgetCollisionResult(con);
    // A cut scene's segments hold their unit by reference: they forget a unit that is gone.
    if (con->cutTrack && ForgetCutSceneUnitHook) ForgetCutSceneUnitHook(con);
    // The cameras hold their targets by pointer.
    if (ForgetCameraReferencesHook) ForgetCameraReferencesHook(con);
    qzFree(con->itfcData);
    qzFree(con->spheres);
    qzFree(con->spots);
    for (int i = 0; i < con->bboardCount; ++i) FreeBBoard(con->bboards[i]);
    qzFree(con->bboards);
    if (con->hf) {
        qzFree(con->hf->heights);
        qzFree(con->hf);
    }
    FreeLODGeoms(con->lod);
    FreeGeom(con->shadow);
    qzFree(con);
}

construct* CopyConstruct(const construct* src) {
    // The type data is asked for first, so that a type that cannot copy leaves nothing half-built.
    uintptr_t data = src->itfc ? src->itfc(const_cast<construct*>(src), ItfcMethod::COPYITFCDATA, 0) : 0;
    // With no type data, the copy stops with a fatal error before anything is allocated.
    if (!data)
        FatalErrorF("Error(CopyConstruct): itfc '%s' does not support COPYITFCDATA",
                    src->itfc ? ItfcName(src->itfc) : "");
    // Capacity 0: the copy has no sub-construct list, so the source's subs are not copied. Its
    // position stays zero and its orientation keeps CreateConstruct's diagonal.
    construct* con = CreateConstruct(0, src->initialFlags);
    // LOD slots that share a Geom in the source share one copy.
    for (int i = 0; i < 4; ++i) {
        int same = -1;
        for (int j = 0; j < i && same < 0; ++j)
            if (src->lod[j] == src->lod[i]) same = j;
        // For example, slots {A, A, B, B} become {A', A', B', B'}: two copies made, each reused.
        con->lod[i] = same >= 0 ? con->lod[same] : CopyGeom(src->lod[i]);
    }
    con->itfc = src->itfc;
    con->itfcData = reinterpret_cast<void*>(data);
    if (src->shadow) con->shadow = CopyGeom(src->shadow);

    con->sphereCount = src->sphereCount;
    con->spheres = CopyArray(src->spheres, src->sphereCount, "bsphere2");
    con->spotCount = src->spotCount;
    con->spots = CopyArray(src->spots, src->spotCount, "spt");
    if (src->bboardCount > 0 && src->bboards) {
        con->bboardCount = src->bboardCount;
        con->bboards =
            static_cast<bboard**>(qzAlloc(static_cast<int>(sizeof(bboard*)) * src->bboardCount, "bboards"));
        for (int i = 0; i < src->bboardCount; ++i)
            con->bboards[i] = CopyBBoard(src->lod[0], con->lod[0], src->bboards[i]);
    }
    if (src->hf) {
        con->hf = static_cast<hfield*>(qzAlloc(sizeof(hfield), "hfield"));
        con->hf->n = src->hf->n;
        // The height field is square: n * n heights.
        con->hf->heights = CopyArray(src->hf->heights, src->hf->n * src->hf->n, "hfield heights");
    }
    con->sampleCornerCount = src->sampleCornerCount;
    std::memcpy(con->sampleCorners, src->sampleCorners, sizeof con->sampleCorners);
    con->box = src->box;
    con->sphere = src->sphere;
    con->typeWord = src->typeWord;
    con->collisionClass = src->collisionClass;
    return con;
}

void SetConstructGeoms(construct* con, Geom* g0, Geom* g1, Geom* g2, Geom* g3) {
    con->lod[0] = g0;
    con->lod[1] = g1;
    con->lod[2] = g2;
    con->lod[3] = g3;
    // The bounding sphere and box come from g0 only while the radius is still 0, so a sphere set
    // earlier or copied is kept.
    if (con->sphere.radius == 0 && g0) {
        con->sphere = g0->sphere;
        con->box = g0->box;
    }
}

void SetConstructShadowGeom(construct* con, Geom* g) {
    con->shadow = g;
}

Geom* LODGeomForDistance(const construct* con) {
    // Every 131072 units of distance is one level. For example, 327680 >> 17 = 2 gives lod[2],
    // anything from 524288 up gives lod[3], and a negative distance gives lod[0].
    int level = con->distance >> 17;
    if (level < 0) level = 0;
    if (level > 3) level = 3;
    return con->lod[level];
}

void AppendSubConstruct(construct* parent, construct* receiver, const int32_t* anchor, construct* sub,
                        int axisMask) {
    // Running past subCapacity is fatal.
    if (parent->subCount >= parent->subCapacity) FatalError("Error(AppendSubConstruct): Too many subs");
    parent->subs[parent->subCount++] = sub;
    Geom* g = sub->lod[0];
    if (!g) return;
    // The position is set before the re-basing check, so every sub gets its position even when its
    // geometry is shared.
    for (int k = 0; k < 3; ++k) sub->pos[k] = parent->pos[k] + g->anchor[k];
    // Shared geometry already re-based by an earlier copy is not moved again.
    if (g->parentOffset[0] != kOffsetUnset) return;

    // Positions are shifted by the anchor in full units, while geometry and billboards are shifted
    // by the anchor >> 2, in quarter units.
    const int32_t d[3] = {g->anchor[0] >> 2, g->anchor[1] >> 2, g->anchor[2] >> 2};
    for (int i = 0; i < sub->bboardCount; ++i) ShiftBBoardChain(sub->bboards[i], d);
    for (int i = 0; i < 4; ++i) {
        bool seen = false;
        // A Geom shared by several LOD slots is shifted once.
        for (int j = 0; j < i; ++j) seen = seen || sub->lod[j] == sub->lod[i];
        if (sub->lod[i] && !seen) ShiftGeom(sub->lod[i], d);
    }

    if (!anchor) {
        // A set parentOffset marks the geometry as re-based for later sub-constructs that share
        // it.
        for (int k = 0; k < 3; ++k) g->parentOffset[k] = g->anchor[k];
        return;
    }
    for (int k = 0; k < 3; ++k) g->parentOffset[k] = g->anchor[k] - anchor[k];
    // axisMask bits 1, 2 and 4 keep x, y and z. With an offset of (30, 40, 7) and mask 3, the
    // receiver's attach radius is the length of (30, 40, 0), which is 50.
    const FixVec selected{(axisMask & 1) ? g->parentOffset[0] : 0, (axisMask & 2) ? g->parentOffset[1] : 0,
                          (axisMask & 4) ? g->parentOffset[2] : 0};
    if (receiver && receiver->lod[0]) receiver->lod[0]->attachRadius = Length3(&selected);
}

void PlayUnitSoundAt(const construct* c, SoundDesc* holder) {
    static const int32_t kStill[3] = {0, 0, 0};
    // A null construct or a sample that does not start leaves the sound unpositioned.
    if (!c || !PlaySampleFor(holder, kSoundPositional, 0, 0)) return;
    // The sound is placed at the unit's position with zero velocity.
    dxgl_SetSoundPosition(holder, c->pos, kStill, 0, 0);
}

bool PoseFarOutsideMap(const int32_t pos[3]) {
    // True when any coordinate lies beyond plus or minus 2^30.
    return std::any_of(pos, pos + 3, [](int32_t v) { return v < -(1 << 30) || v > (1 << 30); });
}

bool PoseBeyondFixed(const int32_t orient[9]) {
    // True when any of the nine entries lies outside -65536 to 65536.
    return std::any_of(orient, orient + 9, [](int32_t v) { return v < -65536 || v > 65536; });
}
