// Arbitrary bytes as a ".loctext" string table. Opening either refuses the table and leaves it byte for
// byte as it was, or every text a lookup returns lies inside the table or is a placeholder; a second
// open changes nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "game/ui/LocTable.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

bool Inside(const std::vector<uint8_t>& blob, const char* text) {
    return qzFuzz::InsideText(blob.data(), blob.size(), text);
}

bool IsPlaceholder(const char* text) {
    return text == LocTable::kStringIdNotFound || text == LocTable::kLocalizationNotFound ||
           text == LocTable::kNoTranslation || text == LocTable::kIllegalStringIndex;
}

void Check(const std::vector<uint8_t>& blob, const char* text) {
    Require(text && (IsPlaceholder(text) || (Inside(blob, text) && text[0] != 0)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's bytes, so that any read past them is caught.
    std::vector<uint8_t> blob(data, data + size);
    LocTable table;
    if (!table.Open(blob.data(), blob.size())) {
        Require(size == 0 || memcmp(blob.data(), data, size) == 0);
        return 0;
    }
    for (uint32_t j = 0; j < table.LanguageCount() && j < 16; ++j) {
        const char* name = table.LanguageName(j);
        Require(Inside(blob, name));
        for (uint32_t i = 0; i < table.StringCount() && i < 64; ++i) Require(Inside(blob, table.Text(i, j)));
        Check(blob, table.Lookup("", name));
    }
    Check(blob, table.Lookup("MENU_START", "English"));
    Check(blob, table.GetString45());
    // Ids and languages taken from the input itself, so that names in the table are met.
    for (size_t at = 0; at + 1 < size && at < 4096; at += 61) {
        std::string id(reinterpret_cast<const char*>(data + at),
                       strnlen(reinterpret_cast<const char*>(data + at), std::min<size_t>(size - at, 24)));
        Check(blob, table.Lookup(id.c_str(), "English"));
        if (at + 4 <= size) {
            uint32_t hash;
            memcpy(&hash, data + at, 4);
            Check(blob, table.LookupByLanguageHash(id.c_str(), hash));
        }
    }

    const std::vector<uint8_t> relocated = blob;
    LocTable again;
    Require(again.Open(blob.data(), blob.size()));
    Require(blob == relocated);
    return 0;
}
