// The two per-frame lists of GPU objects to destroy once the GPU has finished the frame that used them.
// The engine thread queues into the list of its update-side frame index; the GPU worker runs the list of
// a frame after that frame's fence.
//
// Records: u32 kind, object pointer, and for kinds 0, 2, 3, 4, 5 and 7 three flag bytes and a pad byte.
// Run handles today: kind 0 (a texture record, or with flag A an array of them: qzTexture::RunRelease),
// kinds 2, 5, 7 and 8 (one object deleted through its virtual destructor), kind 3 (one index buffer),
// kind 4 (an animation bank's page array: qzAnimPage::RunRelease) and kind 9 (nothing). The other array
// forms (flag A) and the two-object holders (kinds 1 and 6) come with the texture work: Run logs such a
// record and leaves its object alone.
#pragma once

#include <cstdint>

#include "engine/render/qzCommandBuffer.h"

// Objects queued as kinds 2, 5, 7 and 8: destroyed through their virtual destructor.
class qzGpuReleasable {
public:
    virtual ~qzGpuReleasable() = default;
};

#pragma pack(push, 4)
struct qzGpuReleaseRecord {
    uint32_t code; // the kind
    void* object;
};
struct qzGpuReleaseRecordFlags {
    uint32_t code;
    void* object;
    uint8_t flagA, flagB, flagC, pad;
};
#pragma pack(pop)
static_assert(sizeof(qzGpuReleaseRecord) == 12);
static_assert(sizeof(qzGpuReleaseRecordFlags) == 16);

class qzGpuReleaseList : public qzCommandBuffer {
public:
    enum Kind : uint32_t {
        kKind_Texture = 0,
        kKind_ObjectPair = 1,
        kKind_Object = 2,
        kKind_DeviceObject = 3,
        kKind_AnimPage = 4,
        kKind_Object5 = 5,
        kKind_ObjectPairRecord = 6,
        kKind_Object7 = 7,
        kKind_Renderable = 8,
        kKind_None = 9,
        kKindCount = 10,
        // The buffer kinds by what they hold.
        kKind_VertexBuffer = kKind_Object,      // a qzGpuBuffer
        kKind_IndexBuffer = kKind_DeviceObject, // a qzIndexBuffer
    };

    explicit qzGpuReleaseList(uint32_t capacity = kDefaultCapacity) : qzCommandBuffer(capacity) {}
    qzGpuReleaseList(uint8_t* block, uint32_t capacity) : qzCommandBuffer(block, capacity) {}

    // The list of frame index 0 or 1 (only the low bit counts).
    static qzGpuReleaseList& Get(uint32_t frameIndex);
    // The list the engine thread queues into now: that of the render device's update-side frame index.
    static qzGpuReleaseList& Current();

    // Appends a record; false (with a log line) when the list is full or the kind is not 0-9. The flags
    // are stored only by the kinds whose records carry them.
    bool Queue(uint32_t kind, void* object, uint8_t flagA = 0, uint8_t flagB = 0, uint8_t flagC = 0);
    // Acts on every record from the start to the cursor and returns how many it processed. A record
    // that cannot be read (unknown kind, cut short) ends the run with a log line.
    uint32_t Run();

    // Bytes of a record of that kind; 0 for a kind outside 0-9.
    static uint32_t RecordSize(uint32_t kind);
};
