// The action-unit chunk's body as it is written: the layout that ReadAUDefBody reads, field by field,
// little-endian.
#include <cstdio>
#include <cstring>

#include "ai/AUDef.h"
#include "core/Config.h"
#include "core/Files.h"
#include "core/Package.h"
#include "host/Fs.h"
#include "objects/Units.h"
#include "world/Level.h"
#include "world/WorldFile.h"

namespace {

// Little-endian: 0x01020304 is pushed as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A name in a 32-byte field: at most 31 characters, then zeros.
void PutName32(std::vector<uint8_t>& out, const char* name) {
    // A null name writes 32 zeros; at most 31 characters leaves at least one zero in every field.
    const size_t n = name ? strnlen(name, 31) : 0;
    out.insert(out.end(), name, name + n);
    out.insert(out.end(), 32 - n, 0);
}

}  // namespace

std::vector<uint8_t> AUDefChunkBody(const char* name, int32_t abstractClan, int32_t headerWord,
                                    const std::vector<AUChunkEntry> (&lists)[3]) {
    std::vector<uint8_t> out;
    PutName32(out, name);
    PutU32(out, static_cast<uint32_t>(abstractClan));
    PutU32(out, static_cast<uint32_t>(headerWord));
    // After the 40 header bytes, each list writes a 4-byte count and 60 bytes per entry (32 name,
    // 4 percentage, 24 place), plus 8 and the block size for an entry with data.
    for (const std::vector<AUChunkEntry>& list : lists) {
        PutU32(out, static_cast<uint32_t>(list.size()));
        for (const AUChunkEntry& e : list) {
            PutName32(out, e.type);
            PutU32(out, static_cast<uint32_t>(e.percentage));
            // A null place writes six zero words, so the entry keeps its 60 bytes.
            for (int w = 0; w < 6; ++w) PutU32(out, static_cast<uint32_t>(e.place ? e.place[w] : 0));
            if (!e.withData) continue;
            out.insert(out.end(), {'D', 'A', 'T', 'A'});
            PutU32(out, e.dataSize);
            // An entry with data but size 0 still writes "DATA" and a zero size.
            if (e.data && e.dataSize) out.insert(out.end(), e.data, e.data + e.dataSize);
        }
    }
    return out;
}

std::vector<uint8_t> AUDefChunkBody(const AUDef* def) {
    std::vector<AUChunkEntry> lists[3];
    for (int k = 0; k < 3; ++k) {
        const AUUnitList& list = def->lists[k];
        for (int i = 0; i < list.count; ++i) {
            // An entry without a block was read without "DATA" (or with an empty one, which reads the same).
            const void* data = list.data ? list.data[i] : nullptr;
            const int32_t size = data && list.dataSizes ? list.dataSizes[i] : 0;
            // A unit without a name writes an empty name field; an entry gets "DATA" only when it
            // holds a block of positive size.
            lists[k].push_back({list.units[i] && list.units[i]->name ? list.units[i]->name : "", list.percentages[i],
                                list.places[i], data != nullptr && size > 0, static_cast<const uint8_t*>(data),
                                static_cast<uint32_t>(size > 0 ? size : 0)});
        }
    }
    return AUDefChunkBody(def->name, def->abstractClan, def->headerWord, lists);
}

bool WriteAUChunkFile(const AUDef* au) {
    if (!au) return false;
    char path[256];
    // The path is relative to the working directory and cut at 255 characters.
    std::snprintf(path, sizeof path, "chunks%c%s_%s", kPathSeparator, MissionName, au->name);
    if (!qzpk_isdir("chunks")) host::MakeDirectory("chunks");
    const std::vector<uint8_t> body = AUDefChunkBody(au);
    // The chunk type the definition was read with (7 or 8); one made otherwise is written as 7.
    const uint32_t type = au->readerWord == kChunkAUDef8 ? kChunkAUDef8 : kChunkAUDef7;
    std::vector<uint8_t> file;
    // 12 header bytes: magic, type and the length of the chunk with its 8-byte header counted,
    // e.g. a 100-byte body gives 108.
    for (uint32_t v : {kCHNKMagic, type, static_cast<uint32_t>(body.size() + 8)})
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    FILE* f = qzpk_fopen(path, "wb");
    if (!f) return false;
    // A short write discards the partial file, so no truncated chunk file is left.
    if (std::fwrite(file.data(), 1, file.size(), f) != file.size()) {
        host::DiscardFile(f);
        return false;
    }
    // A failing close also reports failure.
    return qzpk_fclose(f) == 0;
}
