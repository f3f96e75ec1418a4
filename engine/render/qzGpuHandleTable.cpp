/*
 * Hands out reference-counted slots for GPU objects from a fixed array, found by a linear search
 * on two keys. A file record is checked and turned into a descriptor, and typed creation then
 * looks its keys up first, so a repeated resource gets one more reference instead of a second
 * object. Compressed textures take a longer path: the slot shows a placeholder while a job
 * decodes, the completion posts a message, and the engine thread turns the decoded bytes into a
 * texture when it drains the queue. Slots and the pending list have no lock and belong to the
 * engine thread; a completion touches just its job and the queue. At shutdown, stop the
 * decompressor, then call AbandonDecodes, then destroy the table.
 */
#include "engine/render/qzGpuHandleTable.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/resource/qzLz.h"
#include "engine/resource/qzLzDecompressor.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

namespace {

// Copies the pointer byte by byte, so the slot in the record needs no 8-byte alignment; 44-byte
// records placed back to back would not give it.
const uint8_t* ReadPointer(const uint8_t* at) {
    const uint8_t* pointer;
    std::memcpy(&pointer, at, sizeof pointer);
    return pointer;
}

// Message kind of a finished decode job in the table's completion queue.
constexpr int32_t kKind_DecodeDone = 1;

} // namespace

// One texture decode: the compressed level 0 of a slot's texture, decoded off the engine thread.
struct qzGpuHandleTable::DecodeJob {
    // The completion callback is static and gets only the job through the request, so the job has
    // to name its table.
    qzGpuHandleTable* table;
    qzGpuHandleSlot* slot; // holds the job's reference
    uint32_t width, height, flags;
    // Points into ownCopy when the job made one, otherwise at the caller's data, which the
    // resource reference keeps alive.
    const uint8_t* source;
    uint32_t sourceSize;
    uint32_t expectedSize;      // bytes of the level the texture needs
    uint8_t* ownCopy;           // the job's copy of the data when no resource keeps it
    qzResourceHandle* resource; // holds one reference of the job's
    // Allocated with new[]; ownership moves here from the request in OnDecodeDone and ends in
    // FreeJob.
    uint8_t* output = nullptr;  // the decoded level, once done
    bool decoded = false;
    DecodeJob* prev = nullptr; // pending list
    DecodeJob* next = nullptr;
};

// Stands in for a null loader, so that a FindOrLoad miss simply returns none.
qzGpuHandleSlot* ReturnEmptyHandle(qzGpuHandleTable*, void*, uint32_t, uint32_t) {
    return nullptr;
}

qzGpuHandleTable& qzGpuHandleTable::Global() {
    static qzGpuHandleTable table;
    return table;
}

// Frees memory only: the references that jobs hold on slots and resources are given back by
// AbandonDecodes, which belongs before this. Messages merely point at jobs, and a completed job
// stays in the pending list until it is finished, so the loop below reaches those too.
qzGpuHandleTable::~qzGpuHandleTable() {
    while (qzMessage* message = m_decoded.TryPop()) delete message;
    while (DecodeJob* job = m_pending) {
        m_pending = job->next;
        delete[] job->output;
        delete[] job->ownCopy;
        delete job;
    }
    m_pendingCount = 0;
}

// Lets AddRef and Drop ignore a slot that belongs to another table instead of changing its count.
bool qzGpuHandleTable::Owns(const qzGpuHandleSlot* slot) const {
    return slot >= m_slots && slot < m_slots + kSlotCount;
}

// Does not look for an existing slot with the same keys; callers search first, as the typed
// creators do with Find. A second slot with equal keys would stay hidden behind the one with the
// lower index.
qzGpuHandleSlot* qzGpuHandleTable::Allocate(uint32_t key0, uint32_t key1, void* data, qzGpuReleaseFn release,
                                            const qzGpuHandleDescriptor* descriptor) {
    if (key0 == 0 && key1 == 0) {
        qzPrintf("qzGpuHandleTable::Allocate(ERROR) : keys 0, 0 mark a free slot\n");
        return nullptr;
    }
    // The keys alone decide whether a slot is free, not its count or data, so a slot with null
    // data is still in use.
    for (qzGpuHandleSlot& slot : m_slots) {
        if (slot.key0 != 0 || slot.key1 != 0) continue;
        slot = {key0, key1, data, 1, release, descriptor};
        return &slot;
    }
    qzPrintf("qzGpuHandleTable::Allocate(ERROR) : all %u slots in use\n", kSlotCount);
    return nullptr;
}

qzGpuHandleSlot* qzGpuHandleTable::FindOrLoad(uint32_t key0, uint32_t key1) {
    // Free slots have both keys 0, so searching for that pair would match one and count a
    // reference on it.
    if (key0 == 0 && key1 == 0) return nullptr;
    for (qzGpuHandleSlot& slot : m_slots) {
        if (slot.key0 == key0 && slot.key1 == key1) {
            ++slot.refCount;
            return &slot;
        }
    }
    qzGpuHandleSlot* slot = m_loader ? m_loader(this, m_loaderContext, key0, key1) : nullptr;
    if (!slot) return nullptr;
    // The loader's reference becomes the caller's.
    AddRef(slot);
    // Together with the AddRef this leaves the count unchanged: a slot fresh from the loader goes
    // 1, 2, 1 and stays alive throughout.
    Drop(slot);
    return slot;
}

void qzGpuHandleTable::AddRef(qzGpuHandleSlot* slot) {
    if (slot && Owns(slot)) ++slot->refCount;
}

// Null, foreign and already free slots are ignored. With two holders the first call only lowers
// the count to 1; the second reaches 0, empties the slot and runs the callback.
void qzGpuHandleTable::Drop(qzGpuHandleSlot* slot) {
    if (!slot || !Owns(slot) || slot->refCount <= 0) return;
    if (--slot->refCount > 0) return;
    // Callback and data are saved and the slot is cleared before the call, because the callback
    // may re-enter the table: ReleaseOther deletes a holder, which drops another slot.
    qzGpuReleaseFn release = slot->release;
    void* data = slot->data;
    *slot = {};
    if (release) release(data);
}

// Null puts the default loader back and clears the context with it, so no stale context is passed
// on.
void qzGpuHandleTable::SetLoader(qzGpuLoaderFn loader, void* context) {
    m_loader = loader ? loader : ReturnEmptyHandle;
    m_loaderContext = loader ? context : nullptr;
}

void qzGpuHandleTable::SetResourceMapper(qzGpuResourceMapFn mapper, void* context) {
    m_mapper = mapper;
    m_mapperContext = mapper ? context : nullptr;
}

// By default the flags are part of the key: one name with two different flag values gets two
// slots, and a resource whose flags change is looked up under new keys afterwards. A missing name
// hashes like an empty one.
qzGpuHandleSlot* qzGpuHandleTable::FindForResource(const qzResourceHandle* resource) {
    if (!resource) return nullptr;
    if (m_mapper) return m_mapper(this, m_mapperContext, resource);
    const char* name = resource->name ? resource->name : "";
    return FindOrLoad(HashString(name, std::strlen(name)), sys::AtomicLoad(resource->flags));
}

// Passing a null create function unregisters the entry in effect, since FindCreateFunction treats
// it as absent.
bool qzGpuHandleTable::SetCreateFunction(uint32_t kind, uint32_t objectType, qzGpuCreateFn create,
                                         qzGpuReleaseFn release) {
    switch (kind) {
    case 1:
        m_texture = {create, release};
        return true;
    case 3:
        m_buffer = {create, release};
        return true;
    case 2:
        // Object types 0 to 15 have an entry; 16 and above fall through to the log line and false.
        if (objectType < kMaxObjectTypes) {
            m_objects[objectType] = {create, release};
            return true;
        }
        break;
    default:
        break;
    }
    qzPrintf("qzGpuHandleTable::SetCreateFunction(ERROR) : no room for kind %u type %u\n", kind, objectType);
    return false;
}

// The result points into the table, so a later SetCreateFunction for the same entry changes what
// the caller sees through it.
const qzGpuHandleTable::CreateFunction*
qzGpuHandleTable::FindCreateFunction(const qzGpuHandleDescriptor* descriptor) const {
    if (!descriptor) return nullptr;
    const CreateFunction* function = nullptr;
    if (descriptor->kind == 1)
        function = &m_texture;
    else if (descriptor->kind == 3)
        function = &m_buffer;
    else if (descriptor->kind == 2 && descriptor->objectType < kMaxObjectTypes)
        function = &m_objects[descriptor->objectType];
    return function && function->create ? function : nullptr;
}

// Walks all the slots on each call and uses the same key test as Allocate.
uint32_t qzGpuHandleTable::UsedCount() const {
    uint32_t used = 0;
    for (const qzGpuHandleSlot& slot : m_slots) used += (slot.key0 != 0 || slot.key1 != 0) ? 1 : 0;
    return used;
}

void qzGpuHandleRef::Assign(const qzResourceHandle* resource) {
    // Take the new slot before dropping the old one, so assigning the same resource keeps it alive.
    qzGpuHandleSlot* slot = m_table->FindForResource(resource);
    // FindForResource has already counted this holder's reference, so the slot is stored without
    // another AddRef. If the lookup finds nothing, the holder ends up empty.
    m_table->Drop(m_slot);
    m_slot = slot;
}

// Adds a reference of its own; one the caller already holds stays the caller's to drop, as
// CreateOther does.
void qzGpuHandleRef::AssignSlot(qzGpuHandleSlot* slot) {
    m_table->Assign(m_slot, slot);
}

// May be called repeatedly, because dropping a null slot does nothing.
void qzGpuHandleRef::Reset() {
    m_table->Drop(m_slot);
    m_slot = nullptr;
}

// ---- descriptors ----------------------------------------------------------------------------------

bool qzGpuTypedDescriptor::FromRecord(const uint8_t* record, size_t recordSize, const uint8_t* blob,
                                      size_t blobSize, qzGpuTypedDescriptor* out) {
    // The first 24 bytes are common to the record types: the type at +0 and the keys at +16 and
    // +20. The type has to be read before the full length can be checked.
    if (!record || !out || recordSize < 24) {
        qzPrintf("qzGpuTypedDescriptor::FromRecord(ERROR) : a record of %zu bytes is too short\n",
                 recordSize);
        return false;
    }
    // Filled locally and copied out only at the end, so a rejected record leaves the caller's
    // descriptor as it was.
    qzGpuTypedDescriptor d;
    d.type = LoadU32(record);
    d.key0 = LoadU32(record + 16);
    d.key1 = LoadU32(record + 20);
    // A dataAt of 0 means the type carries no data pointer, which works because offset 0 holds the
    // type word. Textures store the size before the pointer (+36, +40), buffers after it (+40,
    // +32).
    size_t needed = 0, dataAt = 0, sizeAt = 0;
    switch (d.type) {
    case kType_Texture:
        needed = kTextureRecordSize, dataAt = 40, sizeAt = 36;
        break;
    case kType_VertexBuffer:
    case kType_IndexBuffer:
        needed = kBufferRecordSize, dataAt = 32, sizeAt = 40;
        break;
    case kType_Other:
        needed = kOtherRecordSize;
        break;
    default:
        qzPrintf("qzGpuTypedDescriptor::FromRecord(ERROR) : unknown type %u\n", d.type);
        return false;
    }
    // Has to come before the next switch and the pointer read, which go beyond the 24 bytes
    // checked so far.
    if (recordSize < needed) {
        qzPrintf("qzGpuTypedDescriptor::FromRecord(ERROR) : a type %u record needs %zu bytes, it has %zu\n",
                 d.type, needed, recordSize);
        return false;
    }
    switch (d.type) {
    case kType_Texture:
        d.width = LoadU32(record + 24);
        d.height = LoadU32(record + 28);
        d.flags = LoadU32(record + 32);
        break;
    case kType_VertexBuffer:
        d.count = LoadU32(record + 24);
        d.layoutKind = LoadU32(record + 28);
        break;
    case kType_IndexBuffer:
        d.count = LoadU32(record + 24);
        d.flags = LoadU32(record + 28);
        break;
    default:
        d.targetKey0 = LoadU32(record + 24);
        d.targetKey1 = LoadU32(record + 28);
        break;
    }
    if (dataAt) {
        d.data = ReadPointer(record + dataAt);
        d.dataSize = LoadU32(record + sizeAt);
        const uintptr_t start = reinterpret_cast<uintptr_t>(blob);
        const uintptr_t at = reinterpret_cast<uintptr_t>(d.data);
        // Compares by subtraction, so a huge size cannot wrap an end address around. In a 100-byte
        // blob, data at offset 90 may have 10 bytes; 20 bytes fail because only 100 - 90 = 10
        // remain.
        const bool inside =
            d.data && blob && at >= start && at - start <= blobSize && d.dataSize <= blobSize - (at - start);
        // A null pointer with size 0 passes as a record without data, and the creators then refuse
        // it. A null pointer with a size is rejected here.
        if (!inside && (d.data || d.dataSize)) {
            qzPrintf("qzGpuTypedDescriptor::FromRecord(ERROR) : the data of %u bytes lies outside the file\n",
                     d.dataSize);
            return false;
        }
        if (!d.data) d.dataSize = 0;
    }
    *out = d;
    return true;
}

uint32_t qzGpuTypedDescriptor::TextureFormat(uint32_t flags) {
    if (flags & kTexDxt1) return QZ_DXT1;
    if (flags & kTexDxt5) return QZ_DXT5;
    return QZ_ARGB;
}

// ---- typed creation -------------------------------------------------------------------------------

qzGpuHandleSlot* qzGpuHandleTable::Find(uint32_t key0, uint32_t key1) {
    if (key0 == 0 && key1 == 0) return nullptr;
    for (qzGpuHandleSlot& slot : m_slots) {
        if (slot.key0 == key0 && slot.key1 == key1) {
            ++slot.refCount;
            return &slot;
        }
    }
    return nullptr;
}

void qzGpuHandleTable::Assign(qzGpuHandleSlot*& reference, qzGpuHandleSlot* other) {
    // The new holder first: assigning a slot to itself must not free it on the way.
    AddRef(other);
    // The reference already holds the new slot when Drop runs, since Drop may call a release
    // callback.
    qzGpuHandleSlot* old = reference;
    reference = other;
    Drop(old);
}

// Only the texture path gets the resource, because its decode job may go on reading the data after
// this call has returned.
qzGpuHandleSlot* qzGpuHandleTable::CreateTyped(const qzGpuTypedDescriptor& descriptor,
                                               qzResourceHandle* resource) {
    switch (descriptor.type) {
    case qzGpuTypedDescriptor::kType_Texture:
        return CreateTexture(descriptor, resource);
    case qzGpuTypedDescriptor::kType_VertexBuffer:
        return CreateVertexBuffer(descriptor);
    case qzGpuTypedDescriptor::kType_IndexBuffer:
        return CreateIndexBuffer(descriptor);
    case qzGpuTypedDescriptor::kType_Other:
        return CreateOther(descriptor);
    default:
        qzPrintf("qzGpuHandleTable::CreateTyped(ERROR) : unknown descriptor type %u\n", descriptor.type);
        return nullptr;
    }
}

qzGpuHandleSlot* qzGpuHandleTable::CreateTexture(const qzGpuTypedDescriptor& d, qzResourceHandle* resource) {
    // An existing slot is returned without comparing size or flags with the descriptor; it may
    // still be showing its placeholder.
    if (qzGpuHandleSlot* found = Find(d.key0, d.key1)) return found;
    const uint32_t format = qzGpuTypedDescriptor::TextureFormat(d.flags);
    const uint64_t expected = qzTexture::ByteSize(format, d.width, d.height);
    if (d.width == 0 || d.height == 0 || d.width > qzTexture::kMaxSide || d.height > qzTexture::kMaxSide ||
        !d.data) {
        qzPrintf(
            "qzGpuHandleTable::CreateTexture(ERROR) : cannot make a %u x %u texture%s (keys %08x %08x)\n",
            d.width, d.height, d.data ? "" : " without data", d.key0, d.key1);
        return nullptr;
    }
    const uint32_t kind = d.flags & qzGpuTypedDescriptor::kTexKindMask;
    // Isolates the lowest set bit: kind 6 (binary 110) gives 2, kind 5 gives 1, and 0 stays 0,
    // which sets no flag below.
    const uint32_t kindFlag = kind & (~kind + 1); // the first of 1, 2, 4 that is set

    if (!(d.flags & qzGpuTypedDescriptor::kTexCompressed)) {
        // Uncompressed data may be longer than the level, and the rest is ignored; compressed data
        // must decode to the exact size.
        if (d.dataSize < expected) {
            qzPrintf(
                "qzGpuHandleTable::CreateTexture(ERROR) : a %u x %u texture needs %llu bytes, it has %u\n",
                d.width, d.height, static_cast<unsigned long long>(expected), d.dataSize);
            return nullptr;
        }
        // The slot is taken before the texture is made, so a full table costs no device object.
        qzGpuHandleSlot* slot = Allocate(d.key0, d.key1, nullptr, ReleaseTexture, nullptr);
        if (!slot) return nullptr;
        qzTexture* texture = new qzTexture;
        texture->Create(d.data, d.width, d.height, format, 1);
        if (kindFlag) texture->SetFlags(kindFlag);
        slot->data = texture;
        return slot;
    }

    // Compressed: the level must decode to exactly what the texture needs.
    std::vector<qzLzChunk> chunks;
    uint32_t decodedSize = 0;
    if (!ParseLzSource(d.data, d.dataSize, &chunks, &decodedSize) || decodedSize != expected) {
        qzPrintf("qzGpuHandleTable::CreateTexture(ERROR) : a %u x %u texture needs %llu bytes, its data "
                 "decodes to %u\n",
                 d.width, d.height, static_cast<unsigned long long>(expected), decodedSize);
        return nullptr;
    }
    // The slot's data changes once the decode is finished, so holders should read it from the slot
    // each time rather than keep the pointer.
    qzGpuHandleSlot* slot =
        Allocate(d.key0, d.key1, qzGpuResources::Placeholder(kind), ReleaseTexture, nullptr);
    if (!slot) return nullptr;
    // The new slot now counts 2, the caller's and the job's. FinishDecodedTextures relies on this
    // when it takes a count of 1 to mean that no user is left.
    ++slot->refCount; // the job's

    // The values follow the field order of DecodeJob; output, decoded and the list links keep
    // their defaults.
    DecodeJob* job = new DecodeJob{
        this, slot, d.width, d.height, d.flags, d.data, d.dataSize, uint32_t(expected), nullptr, resource};
    if (resource) {
        sys::AtomicIncrement(resource->refCount);
    } else {
        // Without a resource nothing promises that the caller's bytes outlive this call, so the
        // job reads from its own copy.
        job->ownCopy = new uint8_t[d.dataSize];
        std::memcpy(job->ownCopy, d.data, d.dataSize);
        job->source = job->ownCopy;
    }
    // Linked in both directions because jobs may complete in any order and FreeJob must unlink
    // them from anywhere in the list.
    job->next = m_pending;
    if (m_pending) m_pending->prev = job;
    m_pending = job;
    ++m_pendingCount;

    qzLzRequest request;
    request.userWord = reinterpret_cast<uintptr_t>(job);
    request.source = job->source;
    request.sourceSize = job->sourceSize;
    request.completion = &qzGpuHandleTable::OnDecodeDone;
    if (m_decompressor && m_decompressor->Submit(request) != kLzSubmitRefused) return slot;

    // No decode workers (or they refused the job): decode here; the texture still appears at the next
    // FinishDecodedTextures, as it would from a worker.
    request.output = new (std::nothrow) uint8_t[expected];
    bool decoded = request.output != nullptr;
    for (size_t i = 0; decoded && i < chunks.size(); ++i) {
        const qzLzChunk& chunk = chunks[i];
        // The chunks point into d.data while the job may read from its own copy, so each block is
        // carried over by offset: a block at d.data + 16 is read at source + 16.
        const size_t offset = size_t(chunk.block - d.data);
        decoded = DecompressBlock(job->source + offset, chunk.blockSize, request.output + chunk.outOffset,
                                  chunk.outSize);
    }
    request.status = decoded ? kLzDone : kLzFailed;
    request.decompressedSize = decoded ? uint32_t(expected) : 0;
    // Uses the same completion as a worker, so the result passes through the queue and is checked
    // in one place.
    OnDecodeDone(&request);
    delete[] request.output; // none when the completion took it
    return slot;
}

// May run on a decode worker, so it must not touch the slots or the pending list. Output is
// accepted only if its size is exactly the one the texture needs.
void qzGpuHandleTable::OnDecodeDone(qzLzRequest* request) {
    DecodeJob* job = reinterpret_cast<DecodeJob*>(request->userWord);
    job->decoded =
        request->status == kLzDone && request->output && request->decompressedSize == job->expectedSize;
    if (job->decoded) {
        job->output = request->output;
        // Clearing the pointer tells the request's owner that the buffer was taken; otherwise it
        // would be freed twice.
        request->output = nullptr;
    }
    qzMessage* message = new qzMessage(kKind_DecodeDone, 0, reinterpret_cast<uintptr_t>(job));
    // A refused post leaves the job pending; AbandonDecodes frees it.
    if (!job->table->m_decoded.Post(message)) delete message;
}

uint32_t qzGpuHandleTable::FinishDecodedTextures() {
    uint32_t created = 0;
    while (qzMessage* message = m_decoded.TryPop()) {
        // The message kind is not checked, so this queue must carry nothing but decode
        // completions.
        DecodeJob* job = reinterpret_cast<DecodeJob*>(message->arg0);
        delete message;
        qzGpuHandleSlot* slot = job->slot;
        // The job's reference being the last means every user has let go: no texture is wanted.
        const bool cancelled = slot->refCount <= 1;
        // After a failed decode the slot keeps its placeholder, and later lookups of its keys
        // return it as it is; the decode is not tried again while anyone holds the slot.
        if (!job->decoded) {
            qzPrintf(
                "qzGpuHandleTable::FinishDecodedTextures(ERROR) : the %u x %u texture (keys %08x %08x) did "
                "not decode\n",
                job->width, job->height, slot->key0, slot->key1);
        } else if (!cancelled) {
            const uint32_t format = qzGpuTypedDescriptor::TextureFormat(job->flags);
            qzTexture* texture = new qzTexture;
            texture->Create(job->output, job->width, job->height, format, 1);
            const uint32_t kind = job->flags & qzGpuTypedDescriptor::kTexKindMask;
            if (kind) texture->SetFlags(kind & (~kind + 1));
            slot->data = texture; // the placeholder it replaces is static
            ++created;
        }
        // Must come last, as it drops the job's slot reference. For a cancelled job the count goes
        // from 1 to 0, the slot becomes free and ReleaseTexture receives the placeholder, which it
        // leaves alone.
        FreeJob(job);
    }
    return created;
}

void qzGpuHandleTable::FreeJob(DecodeJob* job) {
    if (job->prev)
        job->prev->next = job->next;
    else if (m_pending == job)
        m_pending = job->next;
    if (job->next) job->next->prev = job->prev;
    --m_pendingCount;
    delete[] job->output;
    delete[] job->ownCopy;
    // The reference goes back through the manager while there is one; without it only the count is
    // lowered.
    if (qzResourceHandle* resource = job->resource) {
        if (qzResourceManager* manager = qzServices::ResourceManager())
            manager->Release(resource);
        else
            sys::AtomicDecrement(resource->refCount);
    }
    // Read before the job is deleted. The drop comes last because it can free the slot and run its
    // release callback.
    qzGpuHandleSlot* slot = job->slot;
    delete job;
    Drop(slot);
}

void qzGpuHandleTable::AbandonDecodes() {
    // Completed jobs go first, since their messages still point at them; freeing such a job from
    // the list would leave its message dangling. The loop after it ends because FreeJob unlinks
    // the head each time.
    FinishDecodedTextures();
    while (DecodeJob* job = m_pending) FreeJob(job);
}

qzGpuHandleSlot* qzGpuHandleTable::CreateVertexBuffer(const qzGpuTypedDescriptor& d) {
    if (qzGpuHandleSlot* found = Find(d.key0, d.key1)) return found;
    int32_t format = -1;
    uint32_t stride = 0;
    // MeshLayout runs first because the size test needs its stride. The product is 64-bit:
    // 200,000,000 vertices of 32 bytes make 6,400,000,000, which would wrap to 2,105,032,704 in 32
    // bits and could pass.
    if (!qzVertexBuffer::MeshLayout(d.layoutKind, &format, &stride) || d.count == 0 || !d.data ||
        uint64_t(d.count) * stride > d.dataSize) {
        qzPrintf(
            "qzGpuHandleTable::CreateVertexBuffer(ERROR) : %u vertices of layout %u do not fit %u bytes\n",
            d.count, d.layoutKind, d.dataSize);
        return nullptr;
    }
    qzGpuHandleSlot* slot = Allocate(d.key0, d.key1, nullptr, ReleaseVertexBuffer, nullptr);
    if (!slot) return nullptr;
    slot->data = qzVertexBuffer::CreateMesh(d.layoutKind, d.count, d.data);
    if (!slot->data) {
        // Frees the slot again through the normal path; the release callback gets null and
        // returns.
        Drop(slot);
        return nullptr;
    }
    return slot;
}

qzGpuHandleSlot* qzGpuHandleTable::CreateIndexBuffer(const qzGpuTypedDescriptor& d) {
    if (qzGpuHandleSlot* found = Find(d.key0, d.key1)) return found;
    const bool is32 = (d.flags & qzGpuTypedDescriptor::kIndex16) == 0;
    // 300 indices need 600 bytes as 16-bit and 1200 as 32-bit; extra bytes are allowed.
    if (d.count == 0 || !d.data || uint64_t(d.count) * (is32 ? 4 : 2) > d.dataSize) {
        qzPrintf("qzGpuHandleTable::CreateIndexBuffer(ERROR) : %u indices do not fit %u bytes\n", d.count,
                 d.dataSize);
        return nullptr;
    }
    qzGpuHandleSlot* slot = Allocate(d.key0, d.key1, nullptr, ReleaseIndexBuffer, nullptr);
    if (!slot) return nullptr;
    slot->data = qzIndexBuffer::Make(is32, d.count, 0, d.data);
    if (!slot->data) {
        Drop(slot);
        return nullptr;
    }
    return slot;
}

qzGpuHandleSlot* qzGpuHandleTable::CreateOther(const qzGpuTypedDescriptor& d) {
    if (qzGpuHandleSlot* found = Find(d.key0, d.key1)) return found;
    // Unlike Find this may ask the loader, so a target not yet in the table can still be created.
    // If the loader has none either, the target must be created before the handle that refers to
    // it.
    qzGpuHandleSlot* target = FindOrLoad(d.targetKey0, d.targetKey1);
    if (!target) {
        qzPrintf("qzGpuHandleTable::CreateOther(ERROR) : no GPU handle with keys %08x %08x to refer to\n",
                 d.targetKey0, d.targetKey1);
        return nullptr;
    }
    qzGpuHandleRef* holder = new qzGpuHandleRef(this);
    holder->AssignSlot(target);
    // The target's count rises by one in FindOrLoad and one in AssignSlot, then falls by one here,
    // leaving a single new reference.
    Drop(target); // the holder's reference is the one kept
    qzGpuHandleSlot* slot = Allocate(d.key0, d.key1, holder, ReleaseOther, nullptr);
    // Deleting the holder also gives back its reference on the target.
    if (!slot) delete holder;
    return slot;
}

// ---- release callbacks: the object goes after the GPU has finished the update-side frame ---------

void qzGpuHandleTable::ReleaseTexture(void* data) {
    // Null arrives here when a slot without an object is dropped, for instance one whose decode
    // failed and whose kind has no placeholder.
    qzTexture* texture = static_cast<qzTexture*>(data);
    // A slot still showing its placeholder (a decode that failed) holds a static texture.
    if (!texture || qzGpuResources::IsStatic(texture)) return;
    qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_Texture, texture);
}

void qzGpuHandleTable::ReleaseVertexBuffer(void* data) {
    qzGpuBuffer* buffer = static_cast<qzGpuBuffer*>(data);
    if (buffer) buffer->ReleaseLater();
}

void qzGpuHandleTable::ReleaseIndexBuffer(void* data) {
    qzIndexBuffer* buffer = static_cast<qzIndexBuffer*>(data);
    if (buffer) buffer->ReleaseLater();
}

// The holder itself is plain CPU memory and can go at once. Its destructor drops the target, which
// may in turn free that slot and queue its object.
void qzGpuHandleTable::ReleaseOther(void* data) {
    delete static_cast<qzGpuHandleRef*>(data);
}
