// Reads arbitrary bytes as a settings file, writes the store back out and reads that again: the
// second reading must drop nothing and give exactly the same keys and values, no key or value may
// hold garbage, and the readers must cope with any value.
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

bool IsGarbage(const qzIni::Entry& entry) {
    if (entry.key.empty()) return true;
    for (char c : entry.key) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '"' || c == '=') return true;
    }
    for (char c : entry.value) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F) return true;
    }
    return false;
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
    for (const qzIni::Entry& entry : first)
        if (IsGarbage(entry)) std::abort();

    const std::string written = qzIni::Serialise();
    qzIni::Clear();
    if (qzIni::Parse(written.data(), written.size()) != 0) std::abort();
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
