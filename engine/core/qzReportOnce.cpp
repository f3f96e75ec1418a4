#include "engine/core/qzReportOnce.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace {

struct SaidFiles {
    std::mutex lock;
    std::set<std::tuple<std::string, size_t, size_t>> files; // name, size, hash of the bytes
};

SaidFiles& Said() {
    static SaidFiles said;
    return said;
}

} // namespace

bool qzReportOnce::FirstForFile(const char* fileName, const void* data, size_t size) {
    if (!data) size = 0;
    // Only a file's first fault of each reader comes here, so hashing its bytes is rare.
    const size_t hash = std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
    SaidFiles& said = Said();
    std::lock_guard<std::mutex> guard(said.lock);
    return said.files.emplace(fileName ? fileName : "", size, hash).second;
}
