/*
 * Creates device textures and fills them through a lockable staging texture, either at once or by
 * way of a decode job that may run on another thread. In the asynchronous path CreateAsync locks
 * the staging memory and leaves it locked, the decode writes into it, FinishDecode clears
 * decodePending, and only then may FinishUpload unlock it and copy it to the device. The ready and
 * decodePending flags carry this handover between threads, so each is stored after the data it
 * announces. A mutex-guarded set of submitted jobs settles whether a completion, a refusal or
 * AbandonDecodes finishes a job, since finishing deletes it.
 */
#include "engine/render/qzTexture.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/resource/qzLz.h"
#include "engine/resource/qzLzDecompressor.h"

namespace gpu = sys::gpu;

// Indexed directly by qzTextureFormatIndex, so the rows must keep the enum's order: index 4 has to
// be QZ_DXT1. The four ARGB rows share one device format and differ here only in name.
const qzTextureFormat TextureFormatTable[kTextureFormatCount] = {
    {"QZ_ARGB", 1, 4, gpu::Format::kA8R8G8B8},
    {"QZ_ARGB_SRGB", 1, 4, gpu::Format::kA8R8G8B8},
    {"QZ_ARGB_SWIZZLED", 1, 4, gpu::Format::kA8R8G8B8},
    {"QZ_ARGB_SRGB_SWIZZLED", 1, 4, gpu::Format::kA8R8G8B8},
    {"QZ_DXT1", 4, 8, gpu::Format::kDxt1},
    {"QZ_DXT5", 4, 16, gpu::Format::kDxt5},
    {"QZ_XRGB", 1, 4, gpu::Format::kX8R8G8B8},
    {"QZ_A8R8", 1, 2, gpu::Format::kA8L8},
    {"QZ_BYTE", 1, 1, gpu::Format::kL8},
    {"QZ_F32", 1, 4, gpu::Format::kR32F},
    {"QZ_FLOAT4", 1, 16, gpu::Format::kA32B32G32R32F},
    {"QZ_HALF4", 1, 8, gpu::Format::kA16B16G16R16F},
    {"QZ_U16", 1, 2, gpu::Format::kA1R5G5B5},
};

// What a decode job carries from submission to its completion.
struct qzTexture::DecodeJob {
    // Must outlive the job, because completion writes its flags through this pointer.
    qzTexture* texture;
    uint8_t copyNeeded; // decoded into a buffer of its own: rows go to the staging memory at the pitch
    // Level 0 of the locked staging texture; it stays valid because nothing unlocks it before
    // FinishUpload.
    uint8_t* staging;
    uint32_t pitch;
    uint32_t rowBytes;
    uint32_t rows;
};

namespace {

std::atomic<qzLzDecompressor*> g_decompressor{nullptr};
// A plain integer shared between threads, so it is only touched through the sys atomic calls.
int32_t g_pendingDecodes = 0;
// Jobs handed to the decompressor and not yet completed: a decompressor that stops abandons its
// queued work without a word, so these are failed by AbandonDecodes.
std::mutex g_jobsLock;
// Holds untyped pointers because DecodeJob is private to qzTexture; AbandonDecodes casts them
// back.
std::unordered_set<void*> g_submittedJobs;
// The texture-flag lock: one word for every texture's flags.
uint32_t g_flagLock = 0;

gpu::Device* CurrentDevice() {
    qzRenderDevice* device = qzRenderDevice::Instance();
    return device ? device->Device() : nullptr;
}

// Copies rows of rowBytes from tightly packed source rows into destination rows at pitch.
void CopyRows(uint8_t* destination, uint32_t pitch, const uint8_t* source, uint32_t rowBytes, uint32_t rows) {
    // Equal strides allow one block copy. Otherwise each row is placed by its own stride: with
    // 24-byte rows and a pitch of 32, row 2 goes from offset 48 to offset 64 and the 8 padding
    // bytes per row stay untouched.
    if (pitch == rowBytes) {
        std::memcpy(destination, source, size_t(rowBytes) * rows);
        return;
    }
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(destination + size_t(row) * pitch, source + size_t(row) * rowBytes, rowBytes);
}

} // namespace

// ---- the format table ----------------------------------------------------------------------------

const qzTextureFormat* qzTexture::Format(uint32_t format) {
    return format < kTextureFormatCount ? &TextureFormatTable[format] : nullptr;
}

// Rounds up to whole blocks: 10 pixels of QZ_DXT1 are (10 + 3) / 4 = 3 blocks, so 24 bytes. The
// sum is done in 64 bits so that a huge width cannot wrap while rounding.
uint32_t qzTexture::RowBytes(uint32_t format, uint32_t width) {
    const qzTextureFormat* f = Format(format);
    if (!f) return 0;
    return uint32_t((uint64_t(width) + f->blockSize - 1) / f->blockSize * f->bytesPerBlock);
}

// The same rounding for height: 10 pixels of a 4-pixel block format give 3 rows, while formats
// with a block size of 1 give one row per pixel.
uint32_t qzTexture::BlockRows(uint32_t format, uint32_t height) {
    const qzTextureFormat* f = Format(format);
    if (!f) return 0;
    return uint32_t((uint64_t(height) + f->blockSize - 1) / f->blockSize);
}

// Multiplied in 64 bits; a 10 x 10 QZ_DXT1 level takes 24 * 3 = 72 bytes.
uint64_t qzTexture::ByteSize(uint32_t format, uint32_t width, uint32_t height) {
    return uint64_t(RowBytes(format, width)) * BlockRows(format, height);
}

// ---- creation ------------------------------------------------------------------------------------

void qzTexture::MakeMissing() {
    ReleaseTextures();
    pitch = 0;
    sys::AtomicStore(decodePending, uint8_t(0));
    // Stored last, so a thread that sees the texture ready also finds its pointers already
    // cleared.
    sys::AtomicStore(ready, uint8_t(1));
}

// Uses the width, height and format the caller has already stored. It first returns the record to
// a fresh state, so a record can be created again. On false the record is neither ready nor
// pending, and the caller has to end it with MakeMissing.
bool qzTexture::CreateDeviceTexture(uint32_t levelCount) {
    ReleaseTextures();
    sys::AtomicStore(ready, uint8_t(0));
    sys::AtomicStore(decodePending, uint8_t(0));
    m_decodeFailed = 0;
    // Given back so that FinishUpload can run once more for the new contents; a finished texture
    // keeps its claim.
    m_uploadClaim = 0;
    srgb = 0;
    depth = 1;
    // A request for a full chain is kept as 0, not as the resulting number of levels, and
    // UploadMipChain refuses a record with 0 here.
    levels = levelCount;
    const qzTextureFormat* f = Format(format);
    if (!f) {
        qzPrintf("qzTexture::Create(ERROR) : unknown format %u\n", format);
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        qzPrintf("qzTexture::Create(ERROR) : %u x %u is no texture size\n", width, height);
        return false;
    }
    gpu::Device* device = CurrentDevice();
    if (!device) {
        qzPrintf("qzTexture::Create(ERROR) : no render device\n");
        return false;
    }
    const gpu::Result r =
        device->CreateTexture(width, height, levels, 0, f->deviceFormat, gpu::Pool::kDefault, &deviceTexture);
    if (gpu::Failed(r) || !deviceTexture) {
        qzPrintf("qzTexture::Create(ERROR) : %u x %u %s texture not created (%s)\n", width, height, f->name,
                 gpu::ResultName(r));
        deviceTexture = nullptr;
        return false;
    }
    return true;
}

void qzTexture::Create(const void* data, uint32_t w, uint32_t h, uint32_t formatIndex, uint32_t levelCount) {
    // Set before anything else, since the creation, staging and size helpers read the members and
    // not the arguments.
    width = w, height = h, format = formatIndex;
    if (!CreateDeviceTexture(levelCount)) {
        MakeMissing();
        return;
    }
    if (data) {
        uint8_t* bits = static_cast<uint8_t*>(LockStaging());
        if (!bits) {
            MakeMissing();
            return;
        }
        CopyRows(bits, pitch, static_cast<const uint8_t*>(data), RowBytes(format, width),
                 BlockRows(format, height));
        // The staging texture has to be unlocked before the device may copy from it.
        stagingTexture->UnlockRect(0);
        const gpu::Result r = CurrentDevice()->UpdateTexture(stagingTexture, deviceTexture);
        if (gpu::Failed(r)) qzPrintf("qzTexture::Create(ERROR) : upload refused (%s)\n", gpu::ResultName(r));
        stagingTexture->Release();
        stagingTexture = nullptr;
    }
    sys::AtomicStore(ready, uint8_t(1));
}

// On success the texture is left locked, and the caller must see that it is unlocked before the
// upload. On failure no staging texture remains, so callers need no cleanup of their own.
void* qzTexture::LockStaging() {
    gpu::Device* device = CurrentDevice();
    const qzTextureFormat* f = Format(format);
    if (!device || !f) {
        qzPrintf("qzTexture::LockStaging(ERROR) : no device or unknown format %u\n", format);
        return nullptr;
    }
    // Only flat textures are made here (depth is always 1), so the staging texture is flat too.
    if (!stagingTexture) {
        const gpu::Result r = device->CreateTexture(width, height, 1, 0, f->deviceFormat,
                                                    gpu::Pool::kSystemMem, &stagingTexture);
        if (gpu::Failed(r) || !stagingTexture) {
            qzPrintf("qzTexture::LockStaging(ERROR) : %u x %u staging texture not created (%s)\n", width,
                     height, gpu::ResultName(r));
            stagingTexture = nullptr;
            return nullptr;
        }
    }
    gpu::LockedRect locked{};
    const gpu::Result r = stagingTexture->LockRect(0, &locked, nullptr, 0);
    // A pitch shorter than a row would have the copies run past the staging memory.
    if (gpu::Failed(r) || !locked.bits || locked.pitch < int32_t(RowBytes(format, width))) {
        qzPrintf("qzTexture::LockStaging(ERROR) : staging texture not locked (%s)\n", gpu::ResultName(r));
        // The lock itself can succeed and still be rejected for its pitch or null memory, so it is
        // undone before the release.
        if (gpu::Succeeded(r)) stagingTexture->UnlockRect(0);
        stagingTexture->Release();
        stagingTexture = nullptr;
        return nullptr;
    }
    pitch = uint32_t(locked.pitch);
    return locked.bits;
}

void qzTexture::CreateAsync(const uint8_t* compressed, uint32_t compressedSize, uint32_t w, uint32_t h,
                            uint32_t formatIndex) {
    width = w, height = h, format = formatIndex;
    const uint32_t rowBytes = RowBytes(format, width);
    const uint32_t rows = BlockRows(format, height);
    const uint64_t expected = uint64_t(rowBytes) * rows;
    // Checked before anything is made (a header may promise far more than its bytes hold), so that
    // the decode then writes exactly the staging memory.
    std::vector<qzLzChunk> chunks;
    uint32_t decodedSize = 0;
    // Bad sizes and formats skip the data check and are left for CreateDeviceTexture to refuse and
    // log. This also keeps the message below from reading the name of an unknown format.
    const bool sizeValid =
        Format(format) && width != 0 && height != 0 && width <= kMaxSide && height <= kMaxSide;
    if (sizeValid && (!compressed || !ParseLzSource(compressed, compressedSize, &chunks, &decodedSize) ||
                      decodedSize != expected)) {
        qzPrintf("qzTexture::CreateAsync(ERROR) : %u x %u %s needs %llu bytes, the data decodes to %u\n",
                 width, height, Format(format)->name, static_cast<unsigned long long>(expected), decodedSize);
        // This path never reaches CreateDeviceTexture, so the fields it would have set are filled
        // in here.
        levels = 1, depth = 1, srgb = 0;
        MakeMissing();
        return;
    }
    if (!CreateDeviceTexture(1)) {
        MakeMissing();
        return;
    }
    uint8_t* staging = static_cast<uint8_t*>(LockStaging());
    if (!staging) {
        MakeMissing();
        return;
    }
    // Decoded rows are tightly packed, so they can go straight into the staging memory only when
    // its pitch equals the row size. A pitch of 32 for 24-byte rows needs the separate buffer and
    // the row copy.
    DecodeJob* job = new DecodeJob{this, uint8_t(pitch != rowBytes), staging, pitch, rowBytes, rows};
    // Flag and counter are raised before the submission: a worker could finish first, and its
    // clearing of the flag would then be overwritten, leaving the texture pending for good.
    sys::AtomicStore(decodePending, uint8_t(1));
    sys::AtomicIncrement(g_pendingDecodes);

    qzLzRequest request;
    request.userWord = reinterpret_cast<uintptr_t>(job);
    request.source = compressed;
    request.sourceSize = compressedSize;
    // With no output given, the decompressor supplies the buffer, which OnDecodeDone copies from
    // and frees.
    request.output = job->copyNeeded ? nullptr : staging;
    request.outputCapacity = job->copyNeeded ? 0 : size_t(expected);
    request.completion = &qzTexture::OnDecodeDone;
    if (qzLzDecompressor* decompressor = g_decompressor.load()) {
        // Listed before the submission: a worker may complete it at once.
        {
            std::lock_guard<std::mutex> lock(g_jobsLock);
            g_submittedJobs.insert(job);
        }
        // Once accepted, the job belongs to its completion and may already be deleted, so nothing
        // here may touch it or the record's decode state again.
        if (decompressor->Submit(request) != kLzSubmitRefused) return;
        // Held only to the end of this block. FinishDecode takes the same non-recursive mutex, so
        // calling it with this lock still held would deadlock.
        std::lock_guard<std::mutex> lock(g_jobsLock);
        // Abandoned meanwhile: the job is finished as failed and gone.
        if (g_submittedJobs.erase(job) == 0) return;
    }
    // No decode workers (or they refused the job): decode here.
    uint8_t* output = request.output;
    // A failed allocation yields null instead of throwing, and the job then finishes as a failed
    // decode.
    if (job->copyNeeded) output = new (std::nothrow) uint8_t[size_t(expected)];
    bool decoded = output != nullptr;
    // Stops at the first chunk that fails. The earlier check that the decoded size equals the
    // expected size is what lets the chunks fill the output exactly.
    for (size_t i = 0; decoded && i < chunks.size(); ++i)
        decoded = DecompressBlock(chunks[i].block, chunks[i].blockSize, output + chunks[i].outOffset,
                                  chunks[i].outSize);
    if (decoded && job->copyNeeded) CopyRows(job->staging, job->pitch, output, job->rowBytes, job->rows);
    if (job->copyNeeded) delete[] output;
    // Deletes the job, so it has to come after the last use of its fields.
    FinishDecode(job, decoded);
}

// Without copyNeeded the rows are already in the staging memory and only the bookkeeping remains.
void qzTexture::OnDecodeDone(qzLzRequest* request) {
    DecodeJob* job = reinterpret_cast<DecodeJob*>(request->userWord);
    const bool decoded = request->status == kLzDone;
    // A buffer the manager made is ours only when the decode succeeded; otherwise it frees it itself.
    if (decoded && job->copyNeeded && request->output) {
        CopyRows(job->staging, job->pitch, request->output, job->rowBytes, job->rows);
        qzLzDecompressor::FreeOutput(request->output);
        request->output = nullptr;
    }
    FinishDecode(job, decoded);
}

// Common end of worker, inline and abandoned decodes. Erasing a job that was never listed or was
// already taken off the set does nothing, so all three can share it.
void qzTexture::FinishDecode(DecodeJob* job, bool decoded) {
    {
        std::lock_guard<std::mutex> lock(g_jobsLock);
        g_submittedJobs.erase(job);
    }
    // Taken out before the job that holds it is deleted.
    qzTexture* texture = job->texture;
    delete job;
    if (!decoded) {
        qzPrintf("qzTexture::OnDecodeDone(ERROR) : the %u x %u texture did not decode\n", texture->width,
                 texture->height);
        // Written before decodePending is cleared, so whoever sees the decode finished also sees
        // that it failed.
        texture->m_decodeFailed = 1;
    }
    // Last: the engine thread may finish the upload as soon as it sees this.
    sys::AtomicStore(texture->decodePending, uint8_t(0));
    // From the store above on, another thread may release the record, so only the global counter
    // is touched here.
    sys::AtomicDecrement(g_pendingDecodes);
}

void qzTexture::FinishUpload() {
    if (IsReady() || IsDecodePending()) return;
    // The claim stays taken once the texture is finished, so a second caller never repeats the work.
    if (sys::AtomicCompareExchange(m_uploadClaim, uint8_t(1), uint8_t(0)) != 0) return;
    // Device calls are kept off the decode threads, so a failed decode only sets a flag and the
    // textures are released here. The staging texture is still locked from CreateAsync and is
    // unlocked first.
    if (m_decodeFailed) {
        if (stagingTexture) stagingTexture->UnlockRect(0);
        MakeMissing();
        return;
    }
    gpu::Device* device = CurrentDevice();
    // A record that was never filled has nothing to hand over yet.
    if (!device || !deviceTexture || !stagingTexture) {
        // Gives the claim back so that a later call can try again, for example once a device
        // exists.
        sys::AtomicStore(m_uploadClaim, uint8_t(0));
        return;
    }
    stagingTexture->UnlockRect(0);
    const gpu::Result r = device->UpdateTexture(stagingTexture, deviceTexture);
    if (gpu::Failed(r))
        qzPrintf("qzTexture::FinishUpload(ERROR) : upload refused (%s)\n", gpu::ResultName(r));
    stagingTexture->Release();
    stagingTexture = nullptr;
    // Comes after the copy, so a thread that sees the flag never finds an upload still to be done.
    sys::AtomicStore(ready, uint8_t(1));
}

// Fills one system-memory texture with the same number of levels, then hands them all over in a
// single copy. It leaves the ready flag alone.
void qzTexture::UploadMipChain(const void* const* levelData) {
    gpu::Device* device = CurrentDevice();
    const qzTextureFormat* f = Format(format);
    if (!device || !f || !deviceTexture || !levelData || levels == 0) {
        qzPrintf("qzTexture::UploadMipChain(ERROR) : no device texture to fill\n");
        return;
    }
    gpu::Texture* staging = nullptr;
    gpu::Result r =
        device->CreateTexture(width, height, levels, 0, f->deviceFormat, gpu::Pool::kSystemMem, &staging);
    if (gpu::Failed(r) || !staging) {
        qzPrintf("qzTexture::UploadMipChain(ERROR) : staging texture not created (%s)\n", gpu::ResultName(r));
        return;
    }
    // Rows and stride describe the caller's data and are halved per level, apart from the sizes of
    // the staging level.
    uint32_t rows = std::max(1u, BlockRows(format, height));
    uint32_t stride = RowBytes(format, width);
    for (uint32_t level = 0; level < levels; ++level) {
        gpu::LockedRect locked{};
        if (gpu::Succeeded(staging->LockRect(level, &locked, nullptr, 0)) && locked.bits) {
            // The staging level decides how much fits; the source steps by its own halving stride.
            const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
            // The smallest of the source stride, the level's own row and the locked pitch, so a
            // copy overruns neither side.
            const uint32_t copyBytes =
                std::min(stride, std::min(RowBytes(format, w), uint32_t(locked.pitch)));
            const uint32_t copyRows = std::min(rows, BlockRows(format, h));
            const uint8_t* source = static_cast<const uint8_t*>(levelData[level]);
            // A null entry in levelData leaves that level unwritten, and the loop goes on with the
            // next one.
            for (uint32_t row = 0; source && row < copyRows; ++row)
                std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch),
                            source + size_t(row) * stride, copyBytes);
            staging->UnlockRect(level);
        }
        // Advanced even when a level could not be locked, so later levels keep their right stride.
        // For an 8 x 8 QZ_DXT1 texture the stride runs 16, 8, 8, 8 and the rows 2, 1, 1, 1: the
        // lower limits keep one whole block for levels smaller than a block.
        rows = std::max(1u, rows / 2);
        stride = std::max(f->bytesPerBlock, stride / 2);
    }
    r = device->UpdateTexture(staging, deviceTexture);
    if (gpu::Failed(r))
        qzPrintf("qzTexture::UploadMipChain(ERROR) : upload refused (%s)\n", gpu::ResultName(r));
    staging->Release();
}

// Spins, yielding its time slice, until it changes the lock word from 0 to 1. OR-ing is a read
// followed by a write, so two threads doing it unguarded could lose each other's bits.
void qzTexture::SetFlags(uint32_t bits) {
    while (sys::AtomicCompareExchange(g_flagLock, 1u, 0u) != 0) sys::YieldThread();
    flags |= bits;
    sys::AtomicStore(g_flagLock, 0u);
}

// The pointers are cleared so that a second call, such as the destructor's after MakeMissing,
// releases nothing twice.
void qzTexture::ReleaseTextures() {
    if (deviceTexture) deviceTexture->Release();
    if (stagingTexture) stagingTexture->Release();
    deviceTexture = nullptr;
    stagingTexture = nullptr;
}

// ---- decode workers ------------------------------------------------------------------------------

void qzTexture::SetDecompressor(qzLzDecompressor* decompressor) {
    // Stores the pointer without taking ownership. It affects later CreateAsync calls only; jobs
    // already submitted stay with the decompressor that took them.
    g_decompressor.store(decompressor);
}

qzLzDecompressor* qzTexture::Decompressor() {
    return g_decompressor.load();
}

void qzTexture::AbandonDecodes() {
    std::unordered_set<void*> jobs;
    {
        std::lock_guard<std::mutex> lock(g_jobsLock);
        // The whole set is taken under the lock and finished outside it, because FinishDecode
        // locks the same mutex. A CreateAsync whose job was refused meanwhile finds it gone from
        // the set and leaves it alone.
        jobs.swap(g_submittedJobs);
    }
    for (void* job : jobs) FinishDecode(static_cast<DecodeJob*>(job), false);
}

int32_t qzTexture::PendingDecodeCount() {
    // Decodes that run on the calling thread are counted too while they last.
    return sys::AtomicLoad(g_pendingDecodes);
}

// ---- arrays and release records ------------------------------------------------------------------

namespace {
// The count sits in front of the elements, padded to keep them aligned.
constexpr size_t kTextureArrayPrefix =
    (sizeof(uint32_t) + alignof(qzTexture) - 1) / alignof(qzTexture) * alignof(qzTexture);
} // namespace

// Allocates one raw block and builds the records in place behind the count. With 8-byte alignment
// the prefix is (4 + 7) / 8 * 8 = 8 bytes. The result must go to DeleteArray, since plain delete[]
// would be given an address inside the block.
qzTexture* qzTexture::NewArray(uint32_t count) {
    uint8_t* block = static_cast<uint8_t*>(::operator new(kTextureArrayPrefix + sizeof(qzTexture) * size_t(count)));
    std::memcpy(block, &count, sizeof count);
    qzTexture* array = reinterpret_cast<qzTexture*>(block + kTextureArrayPrefix);
    for (uint32_t i = 0; i < count; ++i) new (&array[i]) qzTexture;
    return array;
}

// Reads the count in front of the first element, so the pointer must be exactly what NewArray
// returned; null counts as 0.
uint32_t qzTexture::ArrayCount(const qzTexture* array) {
    uint32_t count = 0;
    if (array) std::memcpy(&count, reinterpret_cast<const uint8_t*>(array) - kTextureArrayPrefix, sizeof count);
    return count;
}

void qzTexture::DeleteArray(qzTexture* array) {
    if (!array) return;
    // The test comes before the decrement takes effect in the body, so the unsigned index runs
    // from count - 1 down to 0 and an empty array runs no step.
    for (uint32_t i = ArrayCount(array); i-- > 0;) array[i].~qzTexture();
    ::operator delete(reinterpret_cast<uint8_t*>(array) - kTextureArrayPrefix);
}

void qzTexture::RunRelease(qzTexture* texture, bool flagA, bool flagB, bool flagC) {
    if (!texture) return;
    // Only flag A on its own selects the array path; A together with B, for example, still means a
    // single record.
    if (!flagA || flagB || flagC) {
        // Freeing a record a decode worker still writes into would corrupt the heap: keep it.
        if (texture->IsDecodePending()) {
            qzPrintf("qzTexture::RunRelease(ERROR) : texture released while its decode runs; kept\n");
            return;
        }
        delete texture;
        return;
    }
    DeleteArray(texture);
}
