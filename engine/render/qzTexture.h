// The engine's record of one GPU texture: the default-pool device texture and, while an upload is in
// progress, its system-memory staging texture. Pixels are never written into the device texture
// directly: they go into the staging texture, which UpdateTexture copies across.
//
// Creation is synchronous (Create, UploadMipChain) or through a decode job (CreateAsync): the LZ
// decoder fills the staging texture on a decompression worker, and FinishUpload, on the engine thread
// (the texture cache, each frame) or the render thread (the command stream), hands it to the device
// once the decode is done. Either way a texture ends ready: a texture whose creation failed (bad
// format, no device, a refused device call, a broken decode) is ready with no device texture and
// draws as nothing, with a log line saying why.
#pragma once

#include <cstdint>

#include "sys/gpu/gpu.h"
#include "sys/os/os.h"

class qzLzDecompressor;
struct qzLzRequest;

// Format index every texture and ".tex" file carries.
enum qzTextureFormatIndex : uint32_t {
    QZ_ARGB = 0,
    QZ_ARGB_SRGB = 1,
    QZ_ARGB_SWIZZLED = 2,
    QZ_ARGB_SRGB_SWIZZLED = 3,
    QZ_DXT1 = 4,
    QZ_DXT5 = 5,
    QZ_XRGB = 6,
    QZ_A8R8 = 7,
    QZ_BYTE = 8,
    QZ_F32 = 9,
    QZ_FLOAT4 = 10,
    QZ_HALF4 = 11,
    QZ_U16 = 12,
    kTextureFormatCount = 13,
};

struct qzTextureFormat {
    const char* name;
    uint32_t blockSize;     // pixels along each side of a block
    uint32_t bytesPerBlock; // bytes of one block (of one pixel when blockSize is 1)
    sys::gpu::Format deviceFormat;
};
extern const qzTextureFormat TextureFormatTable[kTextureFormatCount];

class qzTexture {
public:
    // Flags word: placeholder kinds 1, 2 and 4, and 8 for the static texture with a full mip chain.
    static constexpr uint32_t kFlag_FullMipChain = 8;
    // Sides above this are refused (the device's limit).
    static constexpr uint32_t kMaxSide = 16384;

    // The format's row, or none for an index outside the table.
    static const qzTextureFormat* Format(uint32_t format);
    // Bytes of one row of blocks of a level width pixels wide; a partial block counts whole. 0 for an
    // unknown format.
    static uint32_t RowBytes(uint32_t format, uint32_t width);
    // Rows of blocks of a level height pixels high.
    static uint32_t BlockRows(uint32_t format, uint32_t height);
    // Bytes of level 0, the size the texture memory budget counts (0 for an unknown format).
    static uint64_t ByteSize(uint32_t format, uint32_t width, uint32_t height);
    uint64_t ByteSize() const { return ByteSize(format, width, height); }

    qzTexture() = default;
    // Releases what the record still holds. A record with a decode in flight must not be destroyed.
    ~qzTexture() { ReleaseTextures(); }
    qzTexture(const qzTexture&) = delete;
    qzTexture& operator=(const qzTexture&) = delete;

    // Creates the device texture (levels as given, 0 for a full chain) and, with data (level 0 rows,
    // tightly packed), fills level 0 through a staging texture. Ends ready; without data the contents
    // are undefined until a caller uploads them.
    void Create(const void* data, uint32_t width, uint32_t height, uint32_t format, uint32_t levels);
    // One level; the decode job writes level 0 from an LZ block or stream (compressed must stay alive
    // until the decode is done). Ends not ready and decode pending: FinishUpload completes it. Without
    // a running decompressor (SetDecompressor) the decode runs here, on the calling thread.
    void CreateAsync(const uint8_t* compressed, uint32_t compressedSize, uint32_t width, uint32_t height,
                     uint32_t format);
    // Completion of a decode job (a decompression worker's thread): moves the rows into the staging
    // memory when they were decoded elsewhere and clears decode-pending. No device calls.
    static void OnDecodeDone(qzLzRequest* request);
    // When the texture is neither ready nor waiting for a decode: unlock the staging texture, copy it
    // to the device texture, drop the staging texture and mark the texture ready. Safe from the engine
    // and render threads at once: one of them does the work.
    void FinishUpload();
    // Creates the staging texture when absent (system memory, one level), locks level 0 and returns
    // its memory (pitch holds the row pitch); none, with a log line, when that fails.
    void* LockStaging();
    // For a texture created with several levels and no data: fills every level from levels[i] (rows of
    // each level tightly packed) through one staging texture with all levels.
    void UploadMipChain(const void* const* levelData);
    // ORs bits into the flags word under the process-wide texture-flag lock.
    void SetFlags(uint32_t bits);
    // Releases the device and staging textures.
    void ReleaseTextures();
    // Gives up on the texture: no device or staging texture, ready (draws as nothing).
    void MakeMissing();

    bool IsReady() const { return sys::AtomicLoad(ready) != 0; }
    bool IsDecodePending() const { return sys::AtomicLoad(decodePending) != 0; }

    // The decompressor that runs decode jobs; none: decodes run on the caller's thread.
    static void SetDecompressor(qzLzDecompressor* decompressor);
    // That decompressor, or none (animation pages decode on it too).
    static qzLzDecompressor* Decompressor();
    // After the decompressor stopped: every decode it was given and never completed fails, so its
    // texture becomes a missing one that can be released.
    static void AbandonDecodes();
    // Decode jobs submitted and not yet completed, process-wide.
    static int32_t PendingDecodeCount();

    // Arrays of records with a count prefix, as release records of kind 0 with flag A carry them.
    static qzTexture* NewArray(uint32_t count);
    static uint32_t ArrayCount(const qzTexture* array);
    // Releases the textures of every element, last first, and frees the array.
    static void DeleteArray(qzTexture* array);
    // A release record of kind 0 run by the GPU worker: flag B or C, or none: one record made with new;
    // flag A: an array from NewArray.
    static void RunRelease(qzTexture* texture, bool flagA, bool flagB, bool flagC);

    sys::gpu::Texture* deviceTexture = nullptr;
    sys::gpu::Texture* stagingTexture = nullptr;
    uint32_t samplerWords[2] = {};
    uint32_t pitch = 0;
    uint32_t width = 0, height = 0;
    uint32_t format = 0;
    uint32_t depth = 1;
    uint32_t levels = 0;
    uint32_t flags = 0;
    uint8_t ready = 0;
    uint8_t decodePending = 0;
    uint8_t srgb = 0;

private:
    struct DecodeJob;
    bool CreateDeviceTexture(uint32_t levelCount);
    static void FinishDecode(DecodeJob* job, bool decoded);

    uint8_t m_uploadClaim = 0;  // taken by the thread finishing the upload
    uint8_t m_decodeFailed = 0; // the decode did not produce the pixels: finish as missing
};
