// Unit collisions: the per-tick pass over the busy pools, the pair test by bounding spheres and
// sub-spheres, and the search of objects near a point.
#include "world/Collide.h"

#include <cstring>

#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "world/Construct.h"
#include "world/ConstructPool.h"
#include "world/Statics.h"
#include "world/Terrain.h"
#include "world/TickCounter.h"

// Node store shared by the whole pass. CollideUnitsIn sets the count back to 0, and
// CollideConstruct hands nodes out in order. A quarter's list is a chain of these nodes, linked
// through next.
CollideNode CollideNodes[kMaxCollideNodes];
int32_t CollideNodeCount = 0;

namespace {

// The number of the collision pass; a quarter's list is valid while its stamp equals it. The node store
// is refilled by every pass: a stamp taken from the tick counter would let a later pass at the same
// count (two passes in one tick, the counter set back by a saved game or a new level) walk a list into
// nodes that were handed out again, into a loop.
uint32_t CollidePass = 0;

// A small set of remembered pointers (visited quarters, tested partners); full sets forget new entries.
template <typename T>
struct Memory {
    T items[kCollideMemory];
    int count = 0;
    bool has(const T& v) const {
        for (int i = 0; i < count; ++i)
            if (items[i] == v) return true;
        return false;
    }
    // Once the set holds kCollideMemory entries, later values are dropped, and has() then reports
    // them as unseen.
    void add(const T& v) {
        if (count < kCollideMemory) items[count++] = v;
    }
};

// Names one quarter of a tile: the tile's entry and the quarter index 0 to 3.
struct QuarterRef {
    TileFieldEntry* tile;
    int quarter;
    bool operator==(const QuarterRef& o) const { return tile == o.tile && quarter == o.quarter; }
};

// The sphere's world centre for this tick.
void Refresh(const construct* con, SphereRecord* s) {
    // A stamp equal to FrameCounter means world was already computed this tick. CreateConstruct
    // sets the bounding sphere's stamp to FrameCounter - 1, so the first call always computes it.
    if (s->stamp == static_cast<int32_t>(FrameCounter)) return;
    FixMatrix o;
    std::memcpy(o.m, con->orient, sizeof o.m);
    const FixVec local{s->centre[0], s->centre[1], s->centre[2]};
    FixVec w;
    RotateVecT13(&w, &o, &local);
    s->world[0] = w.x + con->pos[0];
    s->world[1] = w.y + con->pos[1];
    s->world[2] = w.z + con->pos[2];
    s->stamp = static_cast<int32_t>(FrameCounter);
}

int32_t Dist(const SphereRecord& a, const SphereRecord& b) {
    const FixVec va{a.world[0], a.world[1], a.world[2]}, vb{b.world[0], b.world[1], b.world[2]};
    return Distance3F(&va, &vb);
}

// Summed in 64 bits, so two radii near INT32_MAX cannot overflow. The sum is compared with the
// int32 distance.
int64_t Sum(int32_t a, int32_t b) { return static_cast<int64_t>(a) + b; }

// The point between two centres at the fraction ra / (ra + rb).
void Between(const SphereRecord& a, const SphereRecord& b, int32_t ra, int32_t rb, int32_t out[3]) {
    const int64_t total = Sum(ra, rb);
    // When the radii sum to 0 or the sum does not fit in int32, f is 16384, and with the >> 15
    // below that gives the midpoint. For example, centres at x = 0 and x = 1000 give 0 + (1000 *
    // 16384 >> 15) = 500.
    const int32_t f = total > 0 && total <= INT32_MAX ? FixDiv(ra, static_cast<int32_t>(total)) : 16384;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<int32_t>(a.world[k] + ((static_cast<int64_t>(b.world[k]) - a.world[k]) * f >> 15));
}

// Finds the first empty one of hit slots 0 to 2, or 3 when all three hold a partner.
int HitSlot(const construct* c) {
    for (int i = 0; i < 3; ++i)
        if (!c->hits[i]) return i;
    return 3;
}

// Wraps a coordinate into [0, extent) by whole extents; returns true when it moved.
bool Wrap(int64_t* v, int64_t extent) {
    // The second % is needed because C++ % keeps the dividend's sign. With extent 655360 (ten
    // tiles), v = -65536 gives ((-65536) + 655360) % 655360 = 589824, the last tile.
    if (extent <= 0 || (*v >= 0 && *v < extent)) return false;
    *v = ((*v % extent) + extent) % extent;
    return true;
}

ConstructPool* ResultPool() { return FindConstructPool("tmpcollision"); }

// The sample points of a construct in local quarter units; 0 when it has none.
int SamplePoints(const construct* con, const int32_t* points[kCollideMemory]) {
    int n = 0;
    const Geom* g = con->lod[0];
    if (g && g->patchCount > 0 && g->patches && g->patches[0].pointCount > 0 && g->patches[0].points) {
        for (int i = 0; i < g->patches[0].pointCount && n < kCollideMemory; ++i)
            if (g->patches[0].points[i]) points[n++] = g->patches[0].points[i]->pos;
        return n;
    }
    for (int i = 0; i < con->sampleCornerCount && i < 8 && n < kCollideMemory; ++i)
        points[n++] = con->box.corners[con->sampleCorners[i] & 7];
    return n;
}

// A static with 0x40000000 set always collides. One with 0x20000000 collides with units that have
// 0x4000 set. Otherwise the static needs a nonzero class, and that class must differ from the
// unit's unless the unit's class is 255.
bool StaticCollides(const construct* con, const construct* s) {
    if (s->flags & 0x40000000u) return true;
    if ((s->flags & 0x20000000u) && (con->flags & 0x4000u)) return true;
    return s->collisionClass != 0 && (con->collisionClass == 255 || s->collisionClass != con->collisionClass);
}

// Each sample point goes to world space and onto its quarter tile, and each quarter is handled
// once. Every construct already in that quarter's list for this pass is tested against this one
// before its node is appended, so each pair is tested when the later of the two arrives. The
// quarter's statics are tested after that.
void CollideConstruct(matrix* m, construct* con) {
    const int32_t* points[kCollideMemory];
    const int n = SamplePoints(con, points);
    if (n == 0) return;
    FixMatrix o;
    std::memcpy(o.m, con->orient, sizeof o.m);
    Memory<QuarterRef> visited;
    Memory<construct*> tested;
    // Map extents in the same 16.16 units as positions: 65536 per tile.
    const int64_t extentX = static_cast<int64_t>(MatrixTilesX(m)) * 65536, extentZ = static_cast<int64_t>(MatrixTilesZ(m)) * 65536;
    for (int p = 0; p < n; ++p) {
        const FixVec local{points[p][0], points[p][1], points[p][2]};
        FixVec w;
        RotateVecT13(&w, &o, &local);
        int64_t x = static_cast<int64_t>(w.x) + con->pos[0], z = static_cast<int64_t>(w.z) + con->pos[2];
        // Both coordinates are wrapped, whichever of them moved.
        const bool wrappedX = Wrap(&x, extentX);
        const bool wrappedZ = Wrap(&z, extentZ);
        const bool wrapped = wrappedX || wrappedZ;
        TileFieldEntry* tile = MatrixEntry(m, 0, static_cast<int32_t>(x >> 16), static_cast<int32_t>(z >> 16));
        if (!tile) continue;
        // Bit 15 selects the half of the tile. For example, x = 0x18000 and z = 0x4000 fall in
        // tile (1, 0) with q = 1 + 2 * 0 = 1.
        const int q = static_cast<int>(((x >> 15) & 1) + 2 * ((z >> 15) & 1));
        const QuarterRef ref{tile, q};
        if (visited.has(ref)) continue;
        visited.add(ref);
        // The store never grows past its size: a construct near the limit meets fewer quarters.
        if (CollideNodeCount >= kMaxCollideNodes) return;
        CollideNode* node = &CollideNodes[CollideNodeCount++];
        node->con = con;
        node->next = nullptr;
        // A stamp from an earlier pass marks a list whose nodes were handed out again, so the list
        // is replaced, not walked.
        if (tile->stamps[q] != CollidePass) {
            tile->collide[q] = node;
            tile->stamps[q] = CollidePass;
        } else {
            CollideNode* last = nullptr;
            for (CollideNode* c = tile->collide[q]; c; c = c->next) {
                last = c;
                construct* other = c->con;
                if (other == con || tested.has(other)) continue;
                // Partners of the same class are skipped unless this construct's class is 255.
                if (con->collisionClass != 255 && other->collisionClass == con->collisionClass) continue;
                tested.add(other);
                CollideUnitPair(con, other);
            }
            // Appending at the tail keeps the list in arrival order.
            if (last) last->next = node;
            else tile->collide[q] = node;
        }
        // A point that was wrapped across the map edge tests no statics.
        if (wrapped) continue;
        for (StatLink* s = tile->stats[q]; s; s = s->next) {
            construct* stat = s->stat;
            if (!stat || stat == con || tested.has(stat) || !StaticCollides(con, stat)) continue;
            tested.add(stat);
            CollideUnitPair(con, stat);
        }
    }
}

}  // namespace

void CollideUnitsIn(matrix* m, ConstructPool* const pools[4]) {
    // The count is reset and the pass number advanced before the null checks. Even when nothing is
    // collided, last pass's lists stop matching and QuarterCollisionList returns null for them.
    CollideNodeCount = 0;
    if (++CollidePass == 0) CollidePass = 1;  // 0 is the stamp of a quarter never visited
    if (!m || !m->tileField) return;
    for (int k = 0; k < 4; ++k) {
        ConstructPool* pool = pools[k];
        if (!pool) continue;
        // The limit is checked only before each construct starts. A construct already started can
        // still take nodes up to kMaxCollideNodes.
        for (int i = 0; i < pool->count && CollideNodeCount < kCollideStartLimit; ++i) {
            construct* con = pool->constructs[i];
            // Constructs of class 0 or with kConHittable set are not started. They can still be
            // met as statics.
            if (!con || con->collisionClass == 0 || (con->flags & kConHittable)) continue;
            CollideConstruct(m, con);
        }
    }
}

void CollideUnits() {
    ConstructPool* const pools[4] = {FindConstructPool("buzy0"), FindConstructPool("buzy1"),
                                     FindConstructPool("buzy2"), FindConstructPool("buzy3")};
    CollideUnitsIn(CurrentMatrix, pools);
}

int CollideUnitPair(construct* a, construct* b) {
    // A construct never collides with its owner, nor an owner with what it owns.
    if (a->owner == b || b->owner == a) return 0;
    // After the swap, a has no more sub-spheres than b. If a has any, b has some too.
    if (a->sphereCount > b->sphereCount) {
        construct* t = a;
        a = b;
        b = t;
    }
    Refresh(a, &a->sphere);
    Refresh(b, &b->sphere);
    const int32_t ra = a->sphere.radius;
    if (Dist(a->sphere, b->sphere) >= Sum(ra, b->sphere.radius)) return 0;
    int32_t point[3];
    // Without sub-spheres on either side, the two bounding spheres decide.
    if (a->sphereCount <= 0 && b->sphereCount <= 0) {
        Between(a->sphere, b->sphere, ra, b->sphere.radius, point);
    } else {
        SphereRecord* hit = nullptr;
        // The first sub-sphere of b that touches a's bounding sphere is required. With none, there
        // is no contact even when the bounding spheres overlap.
        for (int j = 0; j < b->sphereCount && !hit; ++j) {
            SphereRecord* sb = &b->spheres[j];
            Refresh(b, sb);
            if (Dist(a->sphere, *sb) < Sum(sb->radius, ra)) hit = sb;
        }
        if (!hit) return 0;
        if (a->sphereCount <= 0) {
            Between(a->sphere, *hit, ra, hit->radius, point);
        } else {
            bool found = false;
            // The contact point comes from the first touching pair of sub-spheres in order.
            for (int i = 0; i < a->sphereCount && !found; ++i) {
                SphereRecord* sa = &a->spheres[i];
                Refresh(a, sa);
                for (int j = 0; j < b->sphereCount && !found; ++j) {
                    SphereRecord* sb = &b->spheres[j];
                    Refresh(b, sb);
                    if (Dist(*sa, *sb) < Sum(sa->radius, sb->radius)) {
                        Between(*sa, *sb, sa->radius, sb->radius, point);
                        found = true;
                    }
                }
            }
            if (!found) return 0;
        }
    }
    // Both slots are chosen before either is written.
    const int slotA = HitSlot(a), slotB = HitSlot(b);
    // kConNoHitSlot on one side keeps it out of the other's slots. The pair still returns 1.
    if (!(b->flags & kConNoHitSlot)) {
        a->hits[slotA] = b;
        a->hitOwners[slotA] = b->owner;
        std::memcpy(a->hitPoints[slotA], point, sizeof point);
    }
    if (!(a->flags & kConNoHitSlot)) {
        b->hits[slotB] = a;
        b->hitOwners[slotB] = a->owner;
        std::memcpy(b->hitPoints[slotB], point, sizeof point);
    }
    return 1;
}

uint32_t CollidePassNumber() { return CollidePass; }

// Wraps like the pass does. Returns null without a matrix or tile, or when the latest pass never
// touched the quarter.
CollideNode* QuarterCollisionList(matrix* m, int32_t x, int32_t z) {
    int64_t wx = x, wz = z;
    if (!m) return nullptr;
    Wrap(&wx, static_cast<int64_t>(MatrixTilesX(m)) * 65536);
    Wrap(&wz, static_cast<int64_t>(MatrixTilesZ(m)) * 65536);
    TileFieldEntry* tile = MatrixEntry(m, 0, static_cast<int32_t>(wx >> 16), static_cast<int32_t>(wz >> 16));
    if (!tile) return nullptr;
    const int q = static_cast<int>(((wx >> 15) & 1) + 2 * ((wz >> 15) & 1));
    return tile->stamps[q] == CollidePass ? tile->collide[q] : nullptr;
}

int SphereHitsConstruct(const SphereRecord* sphere, construct* con) {
    // The sphere's own world centre is read as given and is not refreshed, so the caller fills it.
    Refresh(con, &con->sphere);
    if (Dist(*sphere, con->sphere) >= Sum(sphere->radius, con->sphere.radius)) return 0;
    if (con->sphereCount > 0) {
        bool hit = false;
        for (int j = 0; j < con->sphereCount && !hit; ++j) {
            Refresh(con, &con->spheres[j]);
            hit = Dist(*sphere, con->spheres[j]) < Sum(con->spheres[j].radius, sphere->radius);
        }
        if (!hit) return 0;
    }
    // A contact still returns 1 when the pool is missing, or when the construct was already in it.
    if (ConstructPool* pool = ResultPool())
        if (!IsInConstructPool(con, pool)) AppendToConstructPoolIfRoom(pool, con);
    return 1;
}

// The const_cast is needed because pool removal takes a non-const construct.
void ForgetCollisionResult(const construct* con) {
    ConstructPool* pool = ResultPool();
    if (pool && IsInConstructPool(con, pool)) RemoveFromConstructPool(pool, const_cast<construct*>(con));
}

void FindObjectsNearPoint(const SphereRecord* sphere, int cls) {
    ConstructPool* pool = ResultPool();
    while (pool && pool->count > 0) RemoveFromConstructPool(pool, pool->constructs[pool->count - 1]);
    const int32_t r = sphere->radius, x = sphere->world[0], z = sphere->world[2];
    // Only the quarters under the four corners of the square of side 2r around the centre are
    // searched, in x and z.
    const int64_t corners[4][2] = {{int64_t(x) - r, int64_t(z) - r},
                                   {int64_t(x) + r, int64_t(z) - r},
                                   {int64_t(x) + r, int64_t(z) + r},
                                   {int64_t(x) - r, int64_t(z) + r}};
    Memory<construct*> tested;
    for (const auto& c : corners) {
        int64_t cx = c[0], cz = c[1];
        // Without a matrix the pool is left empty.
        if (!CurrentMatrix) return;
        Wrap(&cx, static_cast<int64_t>(MatrixTilesX(CurrentMatrix)) * 65536);
        Wrap(&cz, static_cast<int64_t>(MatrixTilesZ(CurrentMatrix)) * 65536);
        for (CollideNode* n = QuarterCollisionList(CurrentMatrix, static_cast<int32_t>(cx), static_cast<int32_t>(cz)); n;
             n = n->next) {
            construct* con = n->con;
            if (con->collisionClass == cls && cls != 255) continue;
            // A construct listed under several corners is tested once, within kCollideMemory
            // entries.
            if (tested.has(con)) continue;
            tested.add(con);
            SphereHitsConstruct(sphere, con);
        }
    }
}
