// Arbitrary bytes as an engine text table. Opening either refuses the table and leaves it byte for
// byte as it was, or every text a lookup returns lies inside the table or is a placeholder; a second
// open finds it relocated and changes nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resource/EngineTextTable.h"
#include "fuzz/FuzzBuffer.h"

namespace {

bool Inside(Buffer& b, const char* text) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(text), start = reinterpret_cast<uintptr_t>(b.data());
    if (at < start || at - start >= b.size) return false;
    return memchr(text, 0, b.size - (at - start)) != nullptr;
}

bool IsPlaceholder(const char* text) {
    return strcmp(text, EngineTextTable::kStringNotFound) == 0 ||
           strcmp(text, EngineTextTable::kRegionNotFound) == 0 ||
           strcmp(text, EngineTextTable::kTextNotFound) == 0;
}

void Look(Buffer& b, const EngineTextTable& table, const char* id) {
    const char* text = table.Lookup(id);
    Require(text && (IsPlaceholder(text) || Inside(b, text)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Buffer blob(data, size);
    EngineTextTable table;
    if (!table.Open(blob.data(), blob.size)) {
        Require(size == 0 || memcmp(blob.data(), data, size) == 0);
        return 0;
    }
    for (uint32_t i = 0; i < table.TextCount() && i < 64; ++i) {
        const char* text = table.Text(i);
        Require(!text || Inside(blob, text));
    }
    Look(blob, table, "");
    Look(blob, table, "SYS_LOADING");
    // Ids taken from the input itself, so that names in the table are met.
    for (size_t at = 0; at + 1 < size && at < 4096; at += 97) {
        std::string id(reinterpret_cast<const char*>(data + at),
                       strnlen(reinterpret_cast<const char*>(data + at), std::min<size_t>(size - at, 24)));
        Look(blob, table, id.c_str());
    }
    table.FindRegion("French");

    std::vector<uint8_t> relocated(blob.data(), blob.data() + blob.size);
    EngineTextTable again;
    Require(again.Open(blob.data(), blob.size));
    Require(memcmp(relocated.data(), blob.data(), blob.size) == 0);
    Look(blob, again, "SYS_LOADING");
    return 0;
}
