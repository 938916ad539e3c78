// Construct resources and effect spawning: geometry and staged resources by name from datakit files,
// the spots and the effects they take from the shared pools, launched parts and fragments, shard lists,
// placement relative to an owner and focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/Config.h"
#include "core/Memory.h"
#include "core/Package.h"
#include "host/Fs.h"
#include "objects/Elements_local.h"
#include "objects/ObjectFixtures.h"
#include "support/Fatal.h"
#include "support/MemTrack.h"
#include "support/TempDir.h"
#include "tools/datakit/Bytes.h"
#include "tools/datakit/ObjectFile.h"
#include "world/ObjFile.h"

namespace {

using datakit::ObjectFile;
using kvtest::Piece_itfc;
using kvtest::Pieces;

class ConstructResTest : public kvtest::ObjectLevel {
protected:
    void SetUp() override {
        ObjectLevel::SetUp();
        // The working directory becomes the test's temporary directory, so relative paths such as
        // "Objects/rich" written by Write are the ones the loaders open.
        old_ = std::filesystem::current_path();
        host::SetWorkingDirectory(dir_.path().c_str());
        // Clear the staged resources on both sides of each test, so that a billboard, sphere, spot
        // or height field left staged by an earlier load is never taken into a construct here.
        ResetCCADStaging();
    }
    void TearDown() override {
        // Staging is cleared before the level's teardown; afterwards the old working directory is
        // restored and the directory cache flushed, so no cached listing of the temporary
        // directory outlives it.
        ResetCCADStaging();
        ObjectLevel::TearDown();
        host::SetWorkingDirectory(old_.c_str());
        host::FlushDirectoryCache();
    }
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        dir_.Write(rel, std::string(bytes.begin(), bytes.end()));
        // Flushed after every write, so a lookup right after it sees the new file rather than an
        // older listing.
        host::FlushDirectoryCache();
    }
    // An object with two billboards, two spheres, three spots and a height field.
    static ObjectFile Rich() {
        // Per the assertions below, the staged results are two billboards named "first" and
        // "second", two spheres, three spots (the second of kind 5, value 3) and a height field of
        // four values.
        ObjectFile obj = datakit::BoxObject(1, 1, 1, {100, 100, 100});
        for (uint32_t p : {0u, 1u}) {
            datakit::ObjBBoard b;
            b.a = p;
            b.name = p ? "second" : "first";
            obj.bboards.push_back(b);
        }
        obj.Sphere(0, 1.0f);
        obj.Sphere(6, 0.5f);
        obj.Spot(1, 0, 0);
        obj.Spot(2, 5, 3);
        obj.Spot(3, 6, 0);
        obj.HField(2, {1, 2, 3, 4});
        return obj;
    }
    // A construct of the stand-in type with spots as given.
    static construct* WithSpots(std::initializer_list<SpotRecord> spots) {
        construct* con = reinterpret_cast<construct*>(Piece_itfc(nullptr, ItfcMethod::CREATE, 0));
        con->spotCount = static_cast<int32_t>(spots.size());
        con->spots = static_cast<SpotRecord*>(qzAlloc(static_cast<int>(sizeof(SpotRecord) * spots.size()), "spt"));
        int i = 0;
        for (const SpotRecord& s : spots) con->spots[i++] = s;
        return con;
    }
    // Counts only the members with kConActive set. A missing pool counts as 0, because the loop
    // condition checks the pointer first.
    static int ActiveIn(SharedPoolId id) {
        int n = 0;
        ConstructPool* pool = SharedPool(id);
        for (int i = 0; pool && i < pool->count; ++i) n += (pool->constructs[i]->flags & kConActive) != 0;
        return n;
    }
    kvtest::FatalCatcher fatal_;
    kvtest::TempDir dir_;

private:
    std::string old_;
};

TEST_F(ConstructResTest, GeometryByNameAndFromAStream) {
    // The tracker counts live allocations by tag; "geom: bullet" goes from 1 to 0 only once the
    // loaded Geom is freed.
    kvtest::MemTrack track;
    Write("Objects/weapons/bullet", datakit::BoxObject(1, 2, 3, {9, 9, 9}).Bytes());
    Write("Objects/weapons/vapour1", datakit::BoxObject(1, 1, 1, {9, 9, 9}).Bytes());

    // The directory uses backslashes while the file was written with forward slashes: the loader
    // finds it either way.
    Geom* named = LoadGeom(4.0f, "Objects\\weapons", "bullet", nullptr);
    EXPECT_EQ(named->pointCount, 8);
    EXPECT_EQ(track.Live("geom: bullet"), 1);
    // An empty name makes the directory string itself the file to load.
    Geom* itself = LoadGeom(4.0f, "Objects\\weapons\\vapour1", "", nullptr);
    EXPECT_EQ(itself->pointCount, 8);

    // A stream: a length, the object, then whatever follows stays to be read.
    const std::vector<uint8_t> obj = datakit::BoxObject(1, 1, 1, {1, 2, 3}).Bytes();
    // The stream is a 32-bit length, that many bytes of object, then a 4-byte marker.
    datakit::Bytes stream;
    stream.u32(static_cast<uint32_t>(obj.size()));
    stream.raw(obj.data(), obj.size());
    stream.u32(0xC0FFEEu);
    Write("stream.bin", stream.data());
    FILE* f = qzpk_fopen("stream.bin", "rb");
    ASSERT_NE(f, nullptr);
    Geom* streamed = LoadGeom(4.0f, "", "part", f);
    EXPECT_EQ(streamed->pointCount, 8);
    uint8_t tail[4] = {};
    // The marker is still unread after the load, so LoadGeom reads exactly the stated length and
    // no more; its low byte comes first.
    EXPECT_EQ(qzpk_fread(tail, 1, 4, f), 4u);
    EXPECT_EQ(tail[0], 0xEE);
    qzpk_fclose(f);

    // A length beyond the stream's end and a missing file are fatal.
    datakit::Bytes cut;
    // The stated length is 1000, but only 10 bytes follow it.
    cut.u32(1000);
    cut.raw(obj.data(), 10);
    Write("cut.bin", cut.data());
    f = qzpk_fopen("cut.bin", "rb");
    try {
        LoadGeom(4.0f, "", "part", f);
        ADD_FAILURE() << "no fatal error";
    } catch (const kvtest::FatalExit& e) {
        EXPECT_STREQ(e.what(), "Error(LoadGeom): object of 1000 bytes runs past the end of the stream");
    }
    qzpk_fclose(f);
    try {
        // No "shell" file was written, so opening it fails.
        LoadGeom(4.0f, "Objects\\weapons", "shell", nullptr);
        ADD_FAILURE() << "no fatal error";
    } catch (const kvtest::FatalExit& e) {
        EXPECT_STREQ(e.what(), "Error(LoadCCADObj): Can't open file.");
    }
    FreeGeom(named);
    FreeGeom(itself);
    FreeGeom(streamed);
    // The Geoms made before the fatal errors are the caller's; those of the failed loads are dropped
    // with the process in the game.
    EXPECT_EQ(track.Live("geom: bullet"), 0);
}

TEST_F(ConstructResTest, StagedResourcesAreTakenIntoTheConstruct) {
    Write("Objects/rich", Rich().Bytes());
    construct* con = CreateConstruct(0, 0);
    Geom* g = LoadGeom(4.0f, "Objects", "rich", nullptr);
    // All four detail levels share the one Geom. Loading it staged two billboards, which the Alloc
    // calls below take into the construct.
    SetConstructGeoms(con, g, g, g, g);
    ASSERT_EQ(CCADBBoardCount, 2);
    // With these two flags every billboard taken gets followPhase 1 and fixedColour 1, as checked
    // below.
    AllocBBoards(con, 1, 1);
    AllocBSpheres(con);
    AllocSpots(con);
    AllocHField(con);

    ASSERT_EQ(con->bboardCount, 2);
    EXPECT_STREQ(con->bboards[1]->name, "second");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(con->bboards[i]->followPhase, 1);
        EXPECT_EQ(con->bboards[i]->fixedColour, 1);
    }
    EXPECT_EQ(con->sphereCount, 2);
    ASSERT_EQ(con->spotCount, 3);
    EXPECT_EQ(con->spots[1].kind, 5);
    EXPECT_EQ(con->spots[1].value, 3);
    ASSERT_NE(con->hf, nullptr);
    EXPECT_EQ(con->hf->n, 2);
    // Each height taken is the staged value times 4.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(con->hf->heights[i], CCADHFields[0].heights[i] * 4);
    // Taken kinds are empty; the height fields stay staged.
    EXPECT_EQ(CCADBBoardCount, 0);
    EXPECT_EQ(CCADSphereCount, 0);
    EXPECT_EQ(CCADSpotCount, 0);
    EXPECT_EQ(CCADHFieldCount, 1);

    // Nothing staged gives no lists; a height four times over 16 bits is held at the top.
    construct* bare = CreateConstruct(0, 0);
    AllocBBoards(bare, 0);
    AllocBSpheres(bare);
    AllocSpots(bare);
    EXPECT_EQ(bare->bboards, nullptr);
    EXPECT_EQ(bare->spheres, nullptr);
    EXPECT_EQ(bare->spots, nullptr);
    // Times 4, 20000 is 80000, above the 16-bit top, so it is held at 65535; 16383 times 4 is
    // 65532, which fits unchanged.
    CCADHFields[0].heights[0] = 20000;
    CCADHFields[0].heights[1] = 16383;
    AllocHField(bare);
    EXPECT_EQ(bare->hf->heights[0], 65535);
    EXPECT_EQ(bare->hf->heights[1], 65532);
    FreeConstruct(con);
    FreeConstruct(bare);
}

TEST_F(ConstructResTest, SpotsFireTheirEffectsFromTheSharedPools) {
    // Every pool type the spots can draw from is registered before the shared pools are made.
    for (PoolType t : {PoolType::Smoky, PoolType::Explode1, PoolType::Shockwave, PoolType::Fire1, PoolType::Shrapnel})
        Register(t);
    CreateSharedPools();
    construct* con = WithSpots({
        {0, 2, 2, {0, 0, 0}, {}},    // black smoke, fires on the 2nd tick and every 100 after
        {1, 0, 0, {0, 0, 0}, {}},    // white smoke with start value 0: never
        {5, 1, 1, {4, 0, 0}, {}},    // explosion: once
        {3, 1, 1, {0, 0, 0}, {}},    // nothing here
    });
    con->pos[0] = 1000;

    // First update: the kind 5 spot fires one explosion, one shockwave and five shrapnel pieces.
    // The smoke spot waits for its second tick.
    UpdateSpotEffects(con);
    EXPECT_EQ(ActiveIn(SharedPoolId::Smoky), 0);
    EXPECT_EQ(ActiveIn(SharedPoolId::Explode1), 1);
    EXPECT_EQ(ActiveIn(SharedPoolId::Shockwave), 1);
    EXPECT_EQ(ActiveIn(SharedPoolId::Shrapnel), 5);
    EXPECT_EQ(ActiveIn(SharedPoolId::Fire1), 0) << "a kind 5 explosion makes no fire";
    const construct* blast = SharedPool(SharedPoolId::Explode1)->constructs[0];
    // Its position is the construct's x of 1000 plus the spot's x offset of 4.
    EXPECT_EQ(blast->pos[0], 1004) << "placed at the spot";
    EXPECT_EQ(static_cast<int32_t*>(SharedPool(SharedPoolId::Shockwave)->constructs[0]->itfcData)[0], 50);
    const auto* piece = static_cast<const ShardRecord*>(SharedPool(SharedPoolId::Shrapnel)->constructs[0]->itfcData);
    // Each shrapnel piece starts with a timer of 65 and an upward speed of at least 65536.
    EXPECT_EQ(piece->timer, 65);
    EXPECT_GE(piece->velocity[1], 65536);

    // Second update: the smoke fires and re-arms its countdown at 100.
    UpdateSpotEffects(con);
    EXPECT_EQ(ActiveIn(SharedPoolId::Smoky), 1);
    EXPECT_EQ(con->spots[0].countdown, 100) << "smoke repeats";
    const auto* smoke = static_cast<const int32_t*>(SharedPool(SharedPoolId::Smoky)->constructs[0]->itfcData);
    EXPECT_EQ(smoke[1], 10000);
    EXPECT_EQ(ActiveIn(SharedPoolId::Explode1), 1) << "explosions fire once";
    // Through 99 more updates only the first smoke stands; the next update, the 100th after the
    // re-arm, fires the second.
    for (int i = 0; i < 99; ++i) UpdateSpotEffects(con);
    EXPECT_EQ(ActiveIn(SharedPoolId::Smoky), 1);
    UpdateSpotEffects(con);
    EXPECT_EQ(ActiveIn(SharedPoolId::Smoky), 2);

    // Re-armed, the explosion fires again; with fire (kind 4) only when the construct allows it.
    EXPECT_EQ(HasActiveSpots(con), 1);
    // Made kind 4 and reset by kind, the spent explosion spot fires again, now adding one Fire1
    // effect.
    con->spots[2].kind = 4;
    ResetSpotsOfKind(con, SpotKind::ExplosionWithFire);
    UpdateSpotEffects(con);
    EXPECT_EQ(ActiveIn(SharedPoolId::Fire1), 1);
    // With this flag bit set, the next kind 4 firing adds a third explosion but no second fire.
    con->flags |= 0x4000;
    ResetSpots(con);
    EXPECT_EQ(con->spots[1].countdown, 0);
    UpdateSpotEffects(con);
    EXPECT_EQ(ActiveIn(SharedPoolId::Fire1), 1);
    EXPECT_EQ(ActiveIn(SharedPoolId::Explode1), 3);
    FreeConstruct(con);
}

TEST_F(ConstructResTest, ActiveSpotsByKindAndStartValue) {
    struct Case {
        int32_t kind, value, active;
    } cases[] = {{0, 0, 1}, {1, 5, 1}, {2, 0, 1}, {3, 0, 1}, {4, 1, 0}, {4, 2, 1},
                 {5, 1, 0}, {5, 9, 1}, {6, 100, 0}, {7, 100, 0}};
    for (const Case& c : cases) {
        construct* con = WithSpots({{c.kind, 0, c.value, {0, 0, 0}, {}}});
        EXPECT_EQ(HasActiveSpots(con), c.active) << "kind " << c.kind << " value " << c.value;
        FreeConstruct(con);
    }
}

TEST_F(ConstructResTest, LaunchedPartsFlyAlongTheirAnchorsWithAnUpperSpeedLimit) {
    construct* owner = CreateConstruct(0, 0);
    owner->pos[1] = 500000;
    // Turned a quarter about y: the owner's local x is the world's -z.
    int32_t turn[9] = {0, 0, 32768, 0, 32768, 0, -32768, 0, 0};
    std::memcpy(owner->orient, turn, sizeof turn);
    construct* parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = reinterpret_cast<construct*>(Piece_itfc(nullptr, ItfcMethod::CREATE, 0));
        parts[i]->lod[0] = kvtest::MakeGeom(1, 0);
    }
    parts[0]->lod[0]->anchor[0] = 1000;
    parts[1]->lod[0]->anchor[0] = -1000;
    // A busy part is skipped: it stays inactive and queues no event.
    parts[2]->flags |= kConBusy;  // busy parts are left alone
    const float spin[3] = {1.5f, 2.5f, 3.5f};
    const float factor[3] = {200.0f, 200.0f, 200.0f};
    LaunchParts(owner, 3, parts, factor, spin);

    const auto* a = static_cast<ShardRecord*>(parts[0]->itfcData);
    const auto* b = static_cast<ShardRecord*>(parts[1]->itfcData);
    int32_t world[3];
    // A launched part starts at its anchor turned and placed by the owner. Its anchor has no y, so
    // its height stays at the owner's 500000.
    PlacePointRelativeToOwner(owner, world, parts[0]->lod[0]->anchor);
    EXPECT_EQ(parts[0]->pos[0], world[0]);
    EXPECT_EQ(parts[0]->pos[2], world[2]);
    EXPECT_EQ(parts[0]->pos[1], 500000);
    // One direction is held at +100000, the other passes below -100000 unchanged.
    const int32_t va = a->velocity[0] + a->velocity[2], vb = b->velocity[0] + b->velocity[2];
    EXPECT_EQ(std::max(va, vb), 100000);
    EXPECT_EQ(std::min(va, vb), -200000);
    EXPECT_EQ(a->spin[2], 3.5f);
    EXPECT_EQ(a->timer, 65);
    // One event is queued for each part actually launched: two of the three.
    EXPECT_EQ(QZEventCount, 2);
    EXPECT_NE(parts[0]->flags & kConActive, 0u);
    EXPECT_EQ(parts[2]->flags & kConActive, 0u);
    // Far anchors: the upper limit holds, and far below it the speed stays within the word.
    ClearQZEvents();
    for (construct* p : parts) {
        DeactivateConstruct(p);
        p->flags &= ~(kConBusy | kConEventPending);
    }
    // Anchors of ±2e9 times 200 lie far outside 32 bits. The upward direction is still held at
    // 100000, and the downward one ends at INT32_MIN.
    parts[0]->lod[0]->anchor[0] = 2000000000;
    parts[1]->lod[0]->anchor[0] = -2000000000;
    LaunchParts(owner, 2, parts, factor, spin);
    const int32_t fa = a->velocity[0] + a->velocity[2], fb = b->velocity[0] + b->velocity[2];
    EXPECT_EQ(std::max(fa, fb), 100000);
    EXPECT_EQ(std::min(fa, fb), INT32_MIN);
    ClearQZEvents();
    for (construct* p : parts) {
        DeactivateConstruct(p);
        p->flags &= ~kConBusy;
        FreeConstruct(p);
    }
    FreeConstruct(owner);
}

// Each axis has its own factor: a dying unit throws its pieces sixteen times harder upward than sideways.
TEST_F(ConstructResTest, LaunchVelocityTakesTheFactorOfEachAxis) {
    // The owner is unturned, so each velocity is the anchor's axis times that axis's factor; for
    // example y = 1000 × 16 = 16000.
    Register(PoolType::Shard);
    CreateSharedPools();
    construct* owner = CreateConstruct(0, 0);  // unturned: the anchor's direction is the world's
    const float spin[3] = {0, 0, 0};
    struct Case {
        const char* what;
        float factor[3];
        int32_t want[3];
    } cases[] = {
        {"(1, 16, 1)", {1, 16, 1}, {1200, 16000, -600}},
        {"(2, 3, 2)", {2, 3, 2}, {2400, 3000, -1200}},
        {"upward limit", {1, 200, 1}, {1200, 100000, -600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        construct* part = reinterpret_cast<construct*>(Piece_itfc(nullptr, ItfcMethod::CREATE, 0));
        part->lod[0] = kvtest::MakeGeom(1, 0);
        const int32_t anchor[3] = {1200, 1000, -600};
        std::memcpy(part->lod[0]->anchor, anchor, sizeof anchor);
        LaunchParts(owner, 1, &part, c.factor, spin);
        const auto* rec = static_cast<const ShardRecord*>(part->itfcData);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rec->velocity[k], c.want[k]) << "axis " << k;
        ClearQZEvents();
        DeactivateConstruct(part);
        FreeConstruct(part);
    }
    // The fragments of SpawnFrags alike, each made with that anchor.
    PoolTypeItfcs[static_cast<int>(PoolType::Shard)] = [](construct* con, ItfcMethod method, uintptr_t arg) -> uintptr_t {
        // Stands in for the Shard type: calls other than CREATE pass straight through, and each
        // created fragment gets a geometry carrying the anchor (1200, 1000, -600).
        if (method != ItfcMethod::CREATE) return Piece_itfc(con, method, arg);
        auto* made = reinterpret_cast<construct*>(Piece_itfc(con, method, arg));
        made->lod[0] = kvtest::MakeGeom(1, 0);
        const int32_t at[3] = {1200, 1000, -600};
        std::memcpy(made->lod[0]->anchor, at, sizeof at);
        return reinterpret_cast<uintptr_t>(made);
    };
    const float frags[3] = {2, 3, 2};
    // Factors (2, 3, 2) give (2400, 3000, -1200), as LaunchParts gave above, and a fragment's
    // lifetime is 1000.
    SpawnFrags(owner, "ema/tank", 1, 1, frags, spin);
    ASSERT_EQ(FragPool->count, 1);
    const auto* rec = static_cast<const ShardRecord*>(FragPool->constructs[0]->itfcData);
    EXPECT_EQ(rec->velocity[0], 2400);
    EXPECT_EQ(rec->velocity[1], 3000);
    EXPECT_EQ(rec->velocity[2], -1200);
    EXPECT_EQ(rec->lifetime, 1000);
    ClearQZEvents();
    DeactivateConstruct(FragPool->constructs[0]);
    FreeConstruct(owner);
}

TEST_F(ConstructResTest, FragmentsOfADestroyedUnitGoIntoTheFragPool) {
    Register(PoolType::Shard);
    CreateSharedPools();
    construct* owner = CreateConstruct(0, 0);
    const float spin[3] = {0, 0, 0};
    const float one[3] = {1.0f, 1.0f, 1.0f};

    struct Case {
        const char* what;
        int count, available;
        size_t made;
    } cases[] = {
        {"no fragment file", 3, 0, 0},
        {"one file: every piece from it", 4, 1, 4},
        {"nothing asked", 0, 3, 0},
        {"three files", 6, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pieces().created.clear();
        // Asks for count pieces, chosen from available numbered frag files; with none available or
        // none asked, nothing is made.
        SpawnFrags(owner, "ema/tank", c.count, c.available, one, spin);
        ASSERT_EQ(Pieces().created.size(), c.made);
        for (const std::string& path : Pieces().created) {
            // Each piece is loaded from "app\objects\ema\tank\fragN", where N runs from 1 up to
            // the number of files available.
            EXPECT_EQ(path.rfind("app\\objects\\ema\\tank\\frag", 0), 0u) << path;
            const int n = std::stoi(path.substr(path.size() - 1));
            EXPECT_GE(n, 1);
            EXPECT_LE(n, std::max(c.available, 1));
        }
    }
    // The cases made 0 + 4 + 0 + 6 = 10 fragments, all still held in the pool.
    EXPECT_EQ(FragPool->count, 10);
    const auto* first = static_cast<const ShardRecord*>(FragPool->constructs[0]->itfcData);
    EXPECT_EQ(first->lifetime, 1000);
    // A full pool takes no more.
    while (FragPool->count < FragPool->capacity)
        AppendToConstructPool(FragPool, reinterpret_cast<construct*>(Piece_itfc(nullptr, ItfcMethod::CREATE, 0)));
    // The pool has now been filled to capacity, so SpawnFrags creates no piece at all.
    Pieces().created.clear();
    SpawnFrags(owner, "ema/tank", 3, 3, one, spin);
    EXPECT_TRUE(Pieces().created.empty());
    ClearQZEvents();
    for (int i = 0; i < FragPool->count; ++i) DeactivateConstruct(FragPool->constructs[i]);
    FreeConstruct(owner);
}

TEST_F(ConstructResTest, ShardListsAndBursting) {
    Register(PoolType::Shard);
    for (int n = 1; n <= 3; ++n) Write("Objects/hut/frag" + std::to_string(n), {1});
    OwnedConstructs owned{};
    // A limit of -1 takes every numbered file found, so the last shard made comes from frag3.
    AllocShards(&owned, "Objects\\hut", -1);
    ASSERT_EQ(owned.count, 3);
    EXPECT_EQ(Pieces().created.back(), "Objects\\hut\\frag3");
    // A directory with no frag files leaves an empty list, and the three old shards are each
    // destroyed first.
    AllocShards(&owned, "Objects\\none", -1);
    EXPECT_EQ(owned.count, 0);
    EXPECT_EQ(owned.list, nullptr);
    EXPECT_EQ(std::count(Pieces().calls.begin(), Pieces().calls.end(), "DESTROY"), 3) << "the old list is emptied";

    // A limit of 2 stops at two shards even though three files exist.
    AllocShards(&owned, "Objects\\hut", 2);
    ASSERT_EQ(owned.count, 2);
    construct* hut = CreateConstruct(0, 0);
    // A shard with an event pending is passed over by the burst and stays inactive.
    owned.list[1]->flags |= kConEventPending;
    BurstIntoShards(hut, owned.count, owned.list, nullptr);
    EXPECT_NE(owned.list[0]->flags & kConActive, 0u);
    EXPECT_EQ(owned.list[1]->flags & kConActive, 0u) << "a pending shard is left alone";
    const auto* rec = static_cast<const ShardRecord*>(owned.list[0]->itfcData);
    // A burst shard never moves downward at first, starts with timer 65, and has lifetime 0,
    // unlike the 1000 that SpawnFrags gives.
    EXPECT_GE(rec->velocity[1], 0);
    EXPECT_EQ(rec->timer, 65);
    EXPECT_EQ(rec->lifetime, 0);
    ClearQZEvents();
    DeactivateConstruct(owned.list[0]);
    owned.list[1]->flags &= ~kConEventPending;
    DestroySubConstructs(&owned);
    EXPECT_EQ(owned.count, 0);
    FreeConstruct(hut);
}

// A breaking building's shards spin at 0..2047 about each axis: the random word's top eleven bits, never
// below 0.
TEST_F(ConstructResTest, ABreakingBuildingsShardsSpinAt0To2047) {
    construct* building = CreateConstruct(0, 0);
    construct* part = reinterpret_cast<construct*>(Piece_itfc(nullptr, ItfcMethod::CREATE, 0));
    part->lod[0] = kvtest::MakeGeom(1, 0);
    construct* list[1] = {part};
    OwnedConstructs owned{1, list};
    float lowest = 4096.0f, highest = -4096.0f;
    // The spin is random, so 32 breaks are sampled, each clearing the part back to idle before the
    // next.
    for (int i = 0; i < 32; ++i) {
        elements::BreakApart(building, nullptr, &owned);
        const auto* rec = static_cast<const ShardRecord*>(part->itfcData);
        for (float s : rec->spin) lowest = std::min(lowest, s), highest = std::max(highest, s);
        ClearQZEvents();
        DeactivateConstruct(part);
        part->flags &= ~(kConBusy | kConEventPending);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 2047.0f);
    EXPECT_GT(highest, 1023.0f) << "the upper half of the range is reached";
    FreeConstruct(part);
    FreeConstruct(building);
}

TEST_F(ConstructResTest, FocusNestsAndRestoresTheBusyLevel) {
    construct* con = CreateConstruct(0, 0);
    // At busy level 2, focusing brings the level to 0. Focus calls nest by count, and only the
    // last unfocus restores the 2.
    MakeBuzy(con, 2);
    FocusConstruct(con);
    EXPECT_EQ(con->busyLevel, 0);
    FocusConstruct(con);
    UnFocusConstruct(con);
    EXPECT_EQ(con->busyLevel, 0) << "focused twice, unfocused once";
    UnFocusConstruct(con);
    EXPECT_EQ(con->busyLevel, 2);
    // One unfocus more than focus leaves the count at 0 rather than wrapping.
    UnFocusConstruct(con);
    EXPECT_EQ(con->focusCount, 0) << "no wrap below zero";

    // While BuzyGuard is set, focus and unfocus are fatal errors with the messages checked below.
    BuzyGuard = 1;
    try {
        FocusConstruct(con);
        ADD_FAILURE() << "no fatal error";
    } catch (const kvtest::FatalExit& e) {
        EXPECT_STREQ(e.what(), "Error(FocusConstruct): Called from within itfc loop");
    }
    try {
        UnFocusConstruct(con);
        ADD_FAILURE() << "no fatal error";
    } catch (const kvtest::FatalExit& e) {
        EXPECT_STREQ(e.what(), "Error(UnFocusConstruct): Called from within itfc loop");
    }
    BuzyGuard = 0;
    UnMakeBuzy(con);
    // For a construct that is not busy, focusing records 255 as its saved level, and unfocusing
    // leaves it not busy.
    FocusConstruct(con);
    EXPECT_EQ(con->savedBusyLevel, 255) << "not busy";
    UnFocusConstruct(con);
    EXPECT_EQ(con->flags & kConBusy, 0u);
    FreeConstruct(con);
}

TEST_F(ConstructResTest, SmallOperations) {
    int32_t value[3] = {10, -50, 0};
    const int32_t maximum[3] = {12, -60, 100};
    const int32_t step[3] = {5, -5, 7};
    // The first axis, 10 + 5, is held at its maximum of 12; the third, 0 + 7, stays under 100 and
    // is kept.
    AddVecClamped(nullptr, value, maximum, step);
    EXPECT_EQ(value[0], 12);
    EXPECT_EQ(value[1], -60);
    EXPECT_EQ(value[2], 7);

    construct* a = CreateConstruct(2, 0);
    construct* b = CreateConstruct(0, 0);
    a->lod[0] = kvtest::MakeGeom(3, 2);
    a->spotCount = 1;
    a->spots = static_cast<SpotRecord*>(qzAlloc(sizeof(SpotRecord), "spt"));
    Geom* ga = a->lod[0];
    // The geometry, sub-construct capacity and spots move from a to b; a is left with no spot
    // list.
    SwapConstructVisuals(a, b);
    EXPECT_EQ(b->lod[0], ga);
    EXPECT_EQ(b->subCapacity, 2);
    EXPECT_EQ(b->spotCount, 1);
    EXPECT_EQ(a->spots, nullptr);
    SwapConstructVisuals(a, nullptr);

    ClearFaceVectors(ga);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ga->faces[0].normal[i], 0);

    // A face list hides and shows its faces by bit 7 of the type byte, keeping the type itself; a patch
    // is hidden once however many detail levels share its geometry.
    GeomFace faces[3] = {};
    // Hiding sets bit 7 of the type byte: 4 becomes 0x84, and 0x85 already has it. Showing clears
    // the bit and keeps the low type bits. Null entries in the list are skipped.
    faces[0].type = 4;
    faces[1].type = 0x85;
    GeomFace* list[3] = {&faces[0], nullptr, &faces[1]};
    ShowConstructList(3, list, 0);
    EXPECT_EQ(faces[0].type, 0x84);
    EXPECT_EQ(faces[1].type, 0x85);
    ShowConstructList(3, list, 1);
    EXPECT_EQ(faces[0].type, 4);
    EXPECT_EQ(faces[1].type, 5);
    GeomFace* patchFaces[1] = {&faces[2]};
    Geom shared = {};
    GeomPatch patch = {0, 1, patchFaces, 0, nullptr};
    shared.patchCount = 1;
    shared.patches = &patch;
    construct* part = CreateConstruct(0, 0);
    // All four detail levels share the one Geom, yet hiding patch 0 sets bit 7 once and does not
    // toggle it back.
    for (int l = 0; l < 4; ++l) part->lod[l] = &shared;
    ShowPatch(part, 0, 0);
    EXPECT_EQ(faces[2].type, 0x80);
    // Patch index 1 is past the one patch, and -1 is below it, so neither call changes anything.
    ShowPatch(part, 1, 1);  // no such patch: nothing changes
    ShowPatch(part, -1, 1);
    EXPECT_EQ(faces[2].type, 0x80);
    ShowPatch(part, 0, 1);
    EXPECT_EQ(faces[2].type, 0);
    for (int l = 0; l < 4; ++l) part->lod[l] = nullptr;
    FreeConstruct(part);

    // The camera bounds give a sphere radius of 1500, with the box's first corner 1000 from the
    // centre along x.
    SetCameraBounds(a);
    EXPECT_EQ(a->sphere.radius, 1500);
    EXPECT_EQ(a->box.corners[0][0] * a->box.corners[0][0], 1000 * 1000);
    FreeConstruct(a);
    FreeConstruct(b);
}

}  // namespace
