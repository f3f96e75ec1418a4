// Arbitrary bytes as a model-file record tree and as a descriptor set. Relocation either refuses the
// blob and leaves it byte for byte as it was, or every pointer it wrote leads inside the blob.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/resource/qzRelocation.h"
#include "fuzz/FuzzBuffer.h"

namespace {

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    // Copying the bytes lets p have any alignment.
    memcpy(&v, p, 4);
    return v;
}

// Follows the child tables recursively. seen holds the records already visited, so a record with
// two parents is checked once and a child that leads back to an ancestor ends the recursion
// instead of looping.
void CheckTree(Buffer& b, const uint8_t* record, std::unordered_set<const uint8_t*>& seen) {
    if (!seen.insert(record).second) return;
    const uint32_t kind = U32(record);
    // kind indexes kRelocationLayouts on the next step, so its range comes first.
    Require(kind < kRelocationLayoutKinds);
    const qzRelocationLayout& layout = kRelocationLayouts[kind];
    for (uint32_t i = 0; i < layout.pointerCount; ++i) {
        const uint8_t* p = qzSlotPointer(record + layout.pointerFields[i]);
        Require(!p || Inside(b, p, 1));
    }
    const uint32_t count = U32(record + 4);
    const uint8_t* table = qzSlotPointer(record + 8);
    // A record without children may have any table pointer, because the loop then never reads it.
    // Three children need 24 bytes.
    Require(count == 0 || Inside(b, table, size_t(count) * 8));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* child = qzTableEntry(table, i);
        // The recursion reads 16 bytes of the child: kind at 0, count at 4 and the table slot at
        // 8.
        Require(Inside(b, child, 16));
        CheckTree(b, child, seen);
    }
}

// Reads every string and every descriptor it is handed, so a bad context shows under the sanitizers.
bool TouchingFixUp(const qzFixUpContext& context, void* descriptor) {
    Require(context.Contains(descriptor, kDescriptorMinSize));
    size_t total = 0;
    for (uint32_t i = 0; i < context.strings.count; ++i) total += strlen(context.String(i));
    for (uint32_t i = 0; i < context.firstRecords.count; ++i) total += context.firstRecords.Entry(i)[0];
    // The result depends on total, so the reads above cannot be dropped as unused.
    return total != SIZE_MAX;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;

    {
        Buffer blob(data, size);
        // Bit 1 of mode starts the tree 16 bytes into the blob, and bit 0 becomes the bounded
        // argument: mode 3 does both. A blob that ends at or before the root is skipped.
        const size_t root = (mode & 2) ? 16 : 0;
        if (root < size) {
            const bool bounded = mode & 1;
            if (ApplyRelocationLayout(blob.data(), blob.size, blob.data() + root, bounded)) {
                std::unordered_set<const uint8_t*> seen;
                CheckTree(blob, blob.data() + root, seen);
            } else {
                Require(size == 0 || memcmp(blob.data(), data, size) == 0);
            }
        }
    }

    {
        qzSetFixUpDescriptorHook(&TouchingFixUp);
        // A fresh copy of the input, since the relocation above may have written pointers into the
        // first one.
        Buffer set(data, size);
        if (RelocateLoadedBlob(set.data(), set.size)) {
            // data has moved past the mode byte, so this is the first byte of the set itself; the
            // entry checks run only when it is 0.
            if (data[0] == 0) {
                for (uint32_t t = 0; t < 5; ++t) {
                    const auto table = static_cast<qzDescriptorTable>(t);
                    for (uint32_t i = 0; i < DescriptorSetCount(set.data(), table); ++i)
                        Require(Inside(set, DescriptorSetEntry(set.data(), table, i), 1));
                }
                for (qzDescriptorTable table : {qzDescriptorTable::A, qzDescriptorTable::D}) {
                    for (uint32_t i = 0; i < DescriptorSetCount(set.data(), table); ++i) {
                        const uint8_t* descriptor = DescriptorSetEntry(set.data(), table, i);
                        bool named = false;
                        // DescriptorName is asked only about descriptors whose first four bytes
                        // match one of these ids; the others are passed over.
                        for (uint32_t id : kDescriptorNamedClassIds) named = named || U32(descriptor) == id;
                        if (!named) continue;
                        const char* name = DescriptorName(descriptor);
                        // The added byte takes in the terminator, so a name of 5 characters needs
                        // 6 bytes inside the set.
                        Require(!name || Inside(set, name, strlen(name) + 1));
                    }
                }
            }
            // A second user finds it relocated and changes nothing.
            std::vector<uint8_t> relocated(set.data(), set.data() + set.size);
            Require(RelocateLoadedBlob(set.data(), set.size));
            Require(memcmp(relocated.data(), set.data(), set.size) == 0);
        } else {
            Require(size == 0 || memcmp(set.data(), data, size) == 0);
        }
    }
    return 0;
}
