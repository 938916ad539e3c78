/*
 * Builds a world file in memory: each method encodes one chunk body into a byte buffer and appends
 * it, with a chunk type, to the chunks list in call order. Bytes() then writes the magic (the
 * given one, else "QZWD"), the version, and every chunk as type, size word and body. The version
 * field picks the layouts: version 101 leaves out the access byte and its three zero bytes in tile
 * and pool entries, and shrinks tile offsets. TileDefPoolChunkFile writes a standalone pool file
 * outside any WorldFile.
 */
#include "tools/datakit/WorldFile.h"

#include "ai/AUDef.h"

namespace datakit {

namespace {

void Chunk(Bytes& out, const WorldChunk& c) {
    out.u32(c.type);
    // Unless a size is given, the size word counts the type and size words too: a 10-byte body
    // gives 18. A given size is written as is, whatever the body's length.
    out.u32(c.size ? *c.size : static_cast<uint32_t>(c.body.size() + 8));
    out.raw(c.body.data(), c.body.size());
}

void Colour(Bytes& b, const std::array<uint8_t, 4>& c) {
    for (uint8_t v : c) b.u8(v);
}

}  // namespace

void WorldFile::TileClone(const WorldTileClone& c) {
    datakit::Bytes b;
    b.i16(c.height);
    b.u16(c.flags);
    // Version 101 writes height, flags, the noise bytes and one zero; other versions put the
    // access byte and three zero bytes before the noise.
    if (version == 101) {
        for (uint8_t n : c.noise) b.u8(n);
        b.u8(0);
    } else {
        b.u8(c.access);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        for (uint8_t n : c.noise) b.u8(n);
        b.u8(0);
    }
    chunks.push_back({0, b.data(), std::nullopt});
}

void WorldFile::Layer(uint32_t type, const WorldTileLayer& layer) {
    datakit::Bytes b;
    b.i32(layer.width);
    b.i32(layer.height);
    const uint32_t entry = version == 101 ? 4 : 8;
    for (const WorldTile& t : layer.tiles) {
        // Without a raw offset the offset comes from the def index: def 3 gives 3 * 256 * 8 = 6144
        // in version 102, and 3 * 256 * 4 = 3072 in version 101.
        b.u32(t.rawOffset ? *t.rawOffset : t.def * 256 * entry);
        for (uint16_t tex : t.tex) b.u16(tex);
    }
    chunks.push_back({type, b.data(), std::nullopt});
}

std::vector<uint8_t> TileDefPoolBody(const std::vector<WorldSubPoint>& points, uint32_t accessKind, uint32_t version) {
    datakit::Bytes b;
    b.u32(accessKind);
    for (const WorldSubPoint& p : points) {
        b.i16(p.height);
        b.u16(p.flags);
        // Each point takes 4 bytes in version 101 and 8 bytes otherwise.
        if (version != 101) {
            b.u8(p.access);
            b.u8(0);
            b.u8(0);
            b.u8(0);
        }
    }
    return b.data();
}

void WorldFile::TileDefPool(const std::vector<WorldSubPoint>& points, uint32_t accessKind) {
    chunks.push_back({2, TileDefPoolBody(points, accessKind, version), std::nullopt});
}

void WorldFile::Textures(const std::vector<WorldTexture>& textures) {
    datakit::Bytes b;
    for (const WorldTexture& t : textures) {
        // The length word counts only the texture data, not the 24-byte name field that follows
        // it.
        b.u32(static_cast<uint32_t>(t.data.size()));
        b.fixedText(t.name, 24);
        b.raw(t.data.data(), t.data.size());
    }
    chunks.push_back({4, b.data(), std::nullopt});
}

std::vector<uint8_t> SkyBody(const WorldSky& sky) {
    datakit::Bytes b;
    for (int32_t a : sky.keyAngles) b.i32(a);
    // The lateral count is written after the key angles and before the key colours.
    b.i32(static_cast<int32_t>(sky.laterals.size()));
    for (const auto& c : sky.keyColours) Colour(b, c);
    for (const WorldSkyLateral& l : sky.laterals) {
        b.i32(l.value);
        for (const auto& c : l.colours) Colour(b, c);
    }
    b.i32(sky.starCount);
    b.fixedText(sky.flare, 24);
    b.fixedText(sky.moon, 24);
    b.i32(sky.tilt);
    return b.data();
}

void WorldFile::Sky(const WorldSky& sky) { chunks.push_back({5, SkyBody(sky), std::nullopt}); }

std::vector<uint8_t> AUDefBody(const WorldAUDef& def) {
    // The layout is the game's own (the action units' chunk files are written by it too).
    std::vector<AUChunkEntry> lists[3];
    // The entries hold pointers into def's strings and vectors, which stay valid only because they
    // are used within this call.
    for (size_t k = 0; k < def.lists.size(); ++k)
        for (const WorldAUUnit& u : def.lists[k])
            lists[k].push_back({u.type.c_str(), u.percentage, u.place.data(), u.data.has_value(),
                                u.data ? u.data->data() : nullptr, u.data ? static_cast<uint32_t>(u.data->size()) : 0});
    return AUDefChunkBody(def.name.c_str(), def.abstractClan, def.headerWord, lists);
}

void WorldFile::AUDef(const WorldAUDef& def, uint32_t type) { chunks.push_back({type, AUDefBody(def), std::nullopt}); }

void WorldFile::UnitData(int32_t au, int32_t list, int32_t unit, const std::vector<uint8_t>& data) {
    datakit::Bytes b;
    b.i32(au);
    b.i32(list);
    b.i32(unit);
    b.raw(data.data(), data.size());
    chunks.push_back({11, b.data(), std::nullopt});
}

void WorldFile::Raw(uint32_t type, std::vector<uint8_t> body, std::optional<uint32_t> size) {
    chunks.push_back({type, std::move(body), size});
}

std::vector<uint8_t> WorldFile::Bytes() const {
    datakit::Bytes out;
    if (magic) {
        out.u32(*magic);
    } else {
        out.text("QZWD");
    }
    out.u32(version);
    for (const WorldChunk& c : chunks) Chunk(out, c);
    return out.data();
}

// The "CHNK" header takes the place of the magic and version, so the body always uses the version
// 102 layout with access kind 5.
std::vector<uint8_t> TileDefPoolChunkFile(const std::vector<WorldSubPoint>& points) {
    datakit::Bytes out;
    out.text("CHNK");
    Chunk(out, {2, TileDefPoolBody(points, 5, 102), std::nullopt});
    return out.data();
}

}  // namespace datakit
