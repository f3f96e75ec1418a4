// A named, reference-counted resource: the bytes of a file read whole, or of a file inside a pak.
#pragma once

#include <cstdint>

#include "sys/os/os.h"

// Handle flag bits.
constexpr uint32_t kResourceLoaded = 0x1;        // data and size are final
constexpr uint32_t kResourceCallerOwned = 0x2;   // the data is not freed on release
constexpr uint32_t kResourceRelocated = 0x10000; // set by users that rewrite the bytes in place

// Names are copied into and read from 128-byte buffers: at most 127 characters.
constexpr uint32_t kResourceNameMax = 128;

struct qzResourceHandle {
    uint64_t extension = 0; // text after the name's last dot, at most 7 characters, zero padded
    uint32_t flags = 0;     // changed only through AtomicOrFlags
    int32_t refCount = 0;   // changed only by interlocked operations
    uint32_t size = 0;
    uint32_t reserved = 0;
    char* name = nullptr; // the requested name
    uint8_t* data = nullptr;

    // Consumers poll this; once it is true, data and size no longer change.
    bool IsLoaded() const { return (sys::AtomicLoad(flags) & kResourceLoaded) != 0; }
    int32_t RefCount() const { return sys::AtomicLoad(refCount); }
};

// Sets bits in a flag word shared between threads: compare-exchange, yielding between tries.
inline void AtomicOrFlags(uint32_t* flags, uint32_t bits) {
    for (;;) {
        const uint32_t old = sys::AtomicLoad(*flags);
        if (sys::AtomicCompareExchange(*flags, old | bits, old) == old) return;
        sys::YieldThread();
    }
}
