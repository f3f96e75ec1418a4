// Reads arbitrary bytes as a settings file, writes the store back out and reads that again: the
// second reading must give exactly the same keys and values, and the readers must cope with any value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/qzIni.h"

namespace {

std::vector<qzIni::Entry> Snapshot() {
    std::vector<qzIni::Entry> entries;
    for (uint32_t i = 0; i < qzIni::Count(); ++i) entries.push_back(*qzIni::At(i));
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > qzIni::kMaxFileSize) return 0;
    // An exact-size copy, so the address sanitizer sees any read past the end.
    std::vector<char> text(data, data + size);
    qzIni::Clear();
    qzIni::Parse(text.data(), text.size());
    if (qzIni::Count() > qzIni::kMaxEntries) std::abort();
    const std::vector<qzIni::Entry> first = Snapshot();

    const std::string written = qzIni::Serialise();
    qzIni::Clear();
    qzIni::Parse(written.data(), written.size());
    const std::vector<qzIni::Entry> second = Snapshot();
    if (first.size() != second.size()) std::abort();
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i].key != second[i].key || first[i].value != second[i].value) std::abort();

    for (const qzIni::Entry& entry : first) {
        (void)qzIni::ReadInt(entry.key.c_str(), 7, -100, 100);
        (void)qzIni::ReadFloat(entry.key.c_str(), 0.5f, 0.0f, 1.0f);
        (void)qzIni::ReadFlag(entry.key.c_str(), true);
    }
    qzIni::Clear();
    return 0;
}
