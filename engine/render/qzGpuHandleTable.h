// Shared GPU objects (textures, buffers, ...) keyed by two words, with holder counts. Engine thread
// only. The renderer fills slots through the loader callback and the create functions, and through
// typed creation from GPU-handle descriptors: identical resources share one GPU object through the
// two-key lookup, and the last holder's release queues the object for destruction after the GPU has
// finished the update-side frame (qzGpuReleaseList), never at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/qzMessageQueue.h"

struct qzResourceHandle;
class qzGpuHandleTable;
class qzLzDecompressor;
struct qzLzRequest;

using qzGpuReleaseFn = void (*)(void* data);

// What a slot's object is made from. Kinds: 1 texture, 2 object made by the create function of
// objectType, 3 GPU buffer.
struct qzGpuHandleDescriptor {
    uint32_t kind = 0;
    uint32_t objectType = 0;
    const void* params = nullptr; // what the create function needs beyond the bytes
};

struct qzGpuHandleSlot {
    uint32_t key0 = 0; // both keys 0: free
    uint32_t key1 = 0;
    void* data = nullptr;
    int32_t refCount = 0;
    qzGpuReleaseFn release = nullptr;
    const qzGpuHandleDescriptor* descriptor = nullptr;
};

// Creates the slot for keys not in the table, holding one reference, or returns none.
using qzGpuLoaderFn = qzGpuHandleSlot* (*)(qzGpuHandleTable* table, void* context, uint32_t key0,
                                           uint32_t key1);
// Finds or creates the slot of a resource, holding one reference for the caller, or returns none.
using qzGpuResourceMapFn = qzGpuHandleSlot* (*)(qzGpuHandleTable* table, void* context,
                                                const qzResourceHandle* resource);
// Makes a GPU object from loaded bytes (which it does not keep); none when it cannot.
using qzGpuCreateFn = void* (*)(const qzGpuHandleDescriptor* descriptor, const uint8_t* bytes, uint32_t size);

// The default loader: no slot.
qzGpuHandleSlot* ReturnEmptyHandle(qzGpuHandleTable* table, void* context, uint32_t key0, uint32_t key1);

// A GPU-handle descriptor: what typed creation makes a slot's object from. In a file (a model file's
// top-level records of kinds 1-4, relocated) it is a record:
//   +0 u32 type, +4 u32 child count (0), +8 child table entry, +16 u32 key 0, +20 u32 key 1, then
//   texture (56 bytes):        +24 width, +28 height, +32 flags, +36 data bytes, +40 data, +48 not read
//   vertex buffer (44 bytes):  +24 vertex count, +28 layout kind, +32 data, +40 data bytes
//   index buffer (44 bytes):   +24 index count, +28 flags, +32 data, +40 data bytes
//   other (32 bytes):          +24 key 0, +28 key 1 of the GPU handle it refers to
// where data is an 8-byte pointer slot (an offset from the blob start before relocation).
struct qzGpuTypedDescriptor {
    enum Type : uint32_t {
        kType_Texture = 1,
        kType_VertexBuffer = 2,
        kType_IndexBuffer = 3,
        kType_Other = 4
    };
    // Texture flags: the kinds 1, 2 and 4 (which also choose the placeholder while decoding), the data
    // format (DXT1, DXT5, else 32-bit colour) and LZ-compressed data decoded on a job.
    static constexpr uint32_t kTexKindMask = 0x7;
    static constexpr uint32_t kTexDxt1 = 0x10;
    static constexpr uint32_t kTexCompressed = 0x20;
    static constexpr uint32_t kTexDxt5 = 0x40;
    // Index-buffer flag: 16-bit indices (else 32-bit).
    static constexpr uint32_t kIndex16 = 0x1;
    static constexpr size_t kTextureRecordSize = 56;
    static constexpr size_t kBufferRecordSize = 44;
    static constexpr size_t kOtherRecordSize = 32;

    uint32_t type = 0;
    uint32_t key0 = 0, key1 = 0;
    uint32_t width = 0, height = 0;          // texture
    uint32_t flags = 0;                      // texture, index buffer
    uint32_t count = 0;                      // vertices or indices
    uint32_t layoutKind = 0;                 // vertex buffer: the mesh factory (0-8)
    uint32_t targetKey0 = 0, targetKey1 = 0; // other
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;

    // Reads a relocated record of recordSize bytes inside the blob [blob, blob + blobSize). False, with a
    // log line, for an unknown type, a record shorter than its type's, or data that does not lie inside
    // the blob.
    static bool FromRecord(const uint8_t* record, size_t recordSize, const uint8_t* blob, size_t blobSize,
                           qzGpuTypedDescriptor* out);
    // The texture format index texture flags give: 4 (DXT1) for 0x10, else 5 (DXT5) for 0x40, else 0.
    static uint32_t TextureFormat(uint32_t flags);
};

class qzGpuHandleTable {
public:
    static constexpr uint32_t kSlotCount = 2048;
    static constexpr uint32_t kMaxObjectTypes = 16;

    qzGpuHandleTable() = default;
    // Frees the decode jobs still held (the decompression manager must have stopped).
    ~qzGpuHandleTable();
    qzGpuHandleTable(const qzGpuHandleTable&) = delete;
    qzGpuHandleTable& operator=(const qzGpuHandleTable&) = delete;

    // The engine's table.
    static qzGpuHandleTable& Global();

    // The first free slot, holding one reference; none when the table is full or both keys are 0.
    qzGpuHandleSlot* Allocate(uint32_t key0, uint32_t key1, void* data, qzGpuReleaseFn release,
                              const qzGpuHandleDescriptor* descriptor);
    // The slot with both keys, one more reference; else whatever the loader callback creates.
    qzGpuHandleSlot* FindOrLoad(uint32_t key0, uint32_t key1);
    void AddRef(qzGpuHandleSlot* slot);
    // At 0 the release callback gets the data and the slot is free again.
    void Drop(qzGpuHandleSlot* slot);

    void SetLoader(qzGpuLoaderFn loader, void* context);
    qzGpuLoaderFn Loader() const { return m_loader; }
    void* LoaderContext() const { return m_loaderContext; }

    // How a resource maps to its slot; by default FindOrLoad with the name's HashString and the
    // resource's flags as keys. Null restores the default.
    void SetResourceMapper(qzGpuResourceMapFn mapper, void* context);
    qzGpuHandleSlot* FindForResource(const qzResourceHandle* resource);

    // Create functions for descriptor kinds 1 and 3 (objectType ignored) and for each object type of
    // kind 2. None registered by default: such pieces then stay without an object.
    bool SetCreateFunction(uint32_t kind, uint32_t objectType, qzGpuCreateFn create, qzGpuReleaseFn release);
    struct CreateFunction {
        qzGpuCreateFn create = nullptr;
        qzGpuReleaseFn release = nullptr;
    };
    const CreateFunction* FindCreateFunction(const qzGpuHandleDescriptor* descriptor) const;

    uint32_t UsedCount() const;
    qzGpuHandleSlot* SlotAt(uint32_t index) { return index < kSlotCount ? &m_slots[index] : nullptr; }

    // The slot with both keys, one more holder; none when no slot has them (no loader is asked).
    qzGpuHandleSlot* Find(uint32_t key0, uint32_t key1);
    // reference := other, counting holders: other gains one, the slot held before loses one.
    void Assign(qzGpuHandleSlot*& reference, qzGpuHandleSlot* other);

    // ---- typed creation (engine thread; the render device must exist) ----
    // The slot of the descriptor's keys holding one more reference for the caller: an existing slot as
    // it is, else a new one whose object is made from the descriptor by type (1 texture, 2 vertex buffer,
    // 3 index buffer, 4 other) with the release callback of that type. None, with a log line, for
    // another type, data that does not fit the descriptor, a refused device call or a full table.
    // resource, when given, holds the descriptor's data: a decode job keeps it alive with a reference of
    // its own instead of copying the data.
    qzGpuHandleSlot* CreateTyped(const qzGpuTypedDescriptor& descriptor, qzResourceHandle* resource);
    // Type 1. Without flag 0x20 the texture is created at once (one level, the descriptor's format, the
    // first of its kind flags 1, 2, 4 added to the texture's flags). With it, the slot shows the
    // placeholder of that kind (or nothing) and holds an extra reference while a decode job turns the
    // data into level 0; FinishDecodedTextures then creates the texture.
    qzGpuHandleSlot* CreateTexture(const qzGpuTypedDescriptor& descriptor, qzResourceHandle* resource);
    // Type 2: the mesh factory of the layout kind, with the data.
    qzGpuHandleSlot* CreateVertexBuffer(const qzGpuTypedDescriptor& descriptor);
    // Type 3: 16-bit indices with flag 1, else 32-bit, copied in.
    qzGpuHandleSlot* CreateIndexBuffer(const qzGpuTypedDescriptor& descriptor);
    // Type 4: a holder (qzGpuHandleRef) of the GPU handle with the target keys; the slot's data is the
    // holder, whose Get() is that handle.
    qzGpuHandleSlot* CreateOther(const qzGpuTypedDescriptor& descriptor);

    // Engine thread, once per frame: for every decode job that has completed, creates its texture from
    // the decoded level (unless the job's reference is the slot's last: nobody wants it any more), makes
    // it the slot's data and drops the job's reference. Returns the number of textures created.
    uint32_t FinishDecodedTextures();
    // The decompression manager that runs decode jobs; none: jobs decode on the calling thread, and
    // their textures still appear at the next FinishDecodedTextures.
    void SetDecompressor(qzLzDecompressor* decompressor) { m_decompressor = decompressor; }
    // Decode jobs not yet finished by FinishDecodedTextures.
    uint32_t PendingDecodes() const { return m_pendingCount; }
    // Once the decompression manager has stopped (it calls no completion any more): finishes what has
    // completed, then drops the jobs that never will, with their references.
    void AbandonDecodes();

    // The release callbacks of typed slots, by type (data is the slot's object).
    static void ReleaseTexture(void* data);
    static void ReleaseVertexBuffer(void* data);
    static void ReleaseIndexBuffer(void* data);
    static void ReleaseOther(void* data);

private:
    struct DecodeJob;
    bool Owns(const qzGpuHandleSlot* slot) const;
    static void OnDecodeDone(qzLzRequest* request);
    void FreeJob(DecodeJob* job);

    qzGpuHandleSlot m_slots[kSlotCount];
    qzGpuLoaderFn m_loader = ReturnEmptyHandle;
    void* m_loaderContext = nullptr;
    qzGpuResourceMapFn m_mapper = nullptr;
    void* m_mapperContext = nullptr;
    CreateFunction m_texture;
    CreateFunction m_buffer;
    CreateFunction m_objects[kMaxObjectTypes];
    // Decode jobs: submitted ones are linked here until FinishDecodedTextures takes their completion
    // message from m_decoded.
    qzLzDecompressor* m_decompressor = nullptr;
    qzMessageQueue m_decoded;
    DecodeJob* m_pending = nullptr;
    uint32_t m_pendingCount = 0;
};

// A holder of one slot reference.
class qzGpuHandleRef {
public:
    explicit qzGpuHandleRef(qzGpuHandleTable* table = &qzGpuHandleTable::Global()) : m_table(table) {}
    ~qzGpuHandleRef() { Reset(); }
    qzGpuHandleRef(const qzGpuHandleRef&) = delete;
    qzGpuHandleRef& operator=(const qzGpuHandleRef&) = delete;

    // Holds the slot of the resource (looked up or created) instead of the one held before.
    void Assign(const qzResourceHandle* resource);
    // Holds slot (one more reference) instead of the one held before.
    void AssignSlot(qzGpuHandleSlot* slot);
    void Reset();
    qzGpuHandleSlot* Get() const { return m_slot; }

private:
    qzGpuHandleTable* m_table;
    qzGpuHandleSlot* m_slot = nullptr;
};
