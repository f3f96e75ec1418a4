// Mounts arbitrary bytes as a pak through the resource manager, acquires what it registered and
// releases everything: nothing may be read outside the bytes, and no handle may outlive the pak.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/resource/qzPakArchive.h"
#include "engine/resource/qzResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    // An exact-size copy, so the address sanitizer sees any read past the end.
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t empty = 0;
    uint8_t* begin = size ? bytes.data() : &empty;
    const uint32_t length = static_cast<uint32_t>(size);

    qzResourceManager manager; // no reader: anything not registered completes as missing at once
    qzResourceHandle* pak = manager.Acquire("fuzz.pak", begin, length);
    if (!pak || !pak->IsLoaded()) std::abort();

    std::vector<qzPakEntryView> entries;
    if (qzPakArchive::Parse(begin, length, kResourceNameMax - 1, "fuzz.pak", &entries)) {
        uint32_t sum = 0;
        for (const qzPakEntryView& entry : entries) {
            qzResourceHandle* handle = manager.Acquire(entry.name);
            if (!handle) continue;
            if (!handle->IsLoaded()) std::abort();
            if (handle->data) {
                if (handle->data < begin || handle->data + handle->size > begin + length) std::abort();
                for (uint32_t i = 0; i < handle->size; ++i) sum += handle->data[i];
            }
            manager.Release(handle);
        }
        (void)sum;
    }
    if (manager.Release(pak) != 0) std::abort();
    if (manager.HandleCount() != 0) std::abort();
    return 0;
}
