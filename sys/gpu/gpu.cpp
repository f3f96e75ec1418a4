/*
 * Holds the parts of the graphics layer that need no device: result names, the log sink, format
 * and vertex-type size tables, and the choice of driver. RowBytes and BlockRows both build on
 * GetFormatInfo, so a format added there gets its level sizes from them as well. The log callback
 * and the entry-point table are the only shared state; each is one atomic pointer, replaced whole.
 */
#include "sys/gpu/gpu.h"

#include "sys/gpu/gpuInternal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace sys::gpu {

namespace {
std::atomic<LogCallback> g_log{nullptr};
std::atomic<const DriverEntryPoints*> g_entryPoints{nullptr};
} // namespace

const char* ResultName(Result r) {
    switch (r) {
    case Result::kOk:
        return "ok";
    case Result::kNotReady:
        return "not ready";
    case Result::kInvalidCall:
        return "invalid call";
    case Result::kNotAvailable:
        return "not available";
    case Result::kOutOfMemory:
        return "out of memory";
    case Result::kWrongThread:
        return "wrong thread";
    case Result::kDeviceLost:
        return "device lost";
    }
    // Reached only by a value cast from outside the enum; with no default label, compilers can
    // warn when a new enumerator lacks a case.
    return "unknown result";
}

void SetLogCallback(LogCallback callback) {
    g_log.store(callback);
}

void LogLine(const char* format, ...) {
    // Loaded once, so a concurrent SetLogCallback(nullptr) can't clear the pointer between the
    // test and the call.
    LogCallback callback = g_log.load();
    if (!callback) return;
    char line[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminator.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    callback(line);
}

bool GetFormatInfo(Format format, FormatInfo* info) {
    // Starts as an uncompressed colour format, so those cases set only the byte count; the others
    // replace the whole record.
    FormatInfo f{1, 0, false, true};
    switch (format) {
    case Format::kA8R8G8B8:
    case Format::kX8R8G8B8:
    case Format::kR32F:
        f.bytesPerBlock = 4;
        break;
    case Format::kR5G6B5:
    case Format::kX1R5G5B5:
    case Format::kA1R5G5B5:
    case Format::kA4R4G4B4:
    case Format::kA8L8:
        f.bytesPerBlock = 2;
        break;
    case Format::kA8:
    case Format::kL8:
        f.bytesPerBlock = 1;
        break;
    case Format::kA16B16G16R16F:
        f.bytesPerBlock = 8;
        break;
    case Format::kA32B32G32R32F:
        f.bytesPerBlock = 16;
        break;
    case Format::kDxt1:
        f = {4, 8, false, true};
        break;
    case Format::kDxt3:
    case Format::kDxt5:
        f = {4, 16, false, true};
        break;
    case Format::kD24S8:
        f = {1, 4, true, false};
        break;
    case Format::kD16:
        f = {1, 2, true, false};
        break;
    case Format::kIndex16:
        f = {1, 2, false, false};
        break;
    case Format::kIndex32:
        f = {1, 4, false, false};
        break;
    default:
        return false;
    }
    // A null info makes this a plain validity test; on failure the caller's record is left
    // untouched.
    if (info) *info = f;
    return true;
}

uint32_t RowBytes(Format format, uint32_t width) {
    FormatInfo f;
    if (!GetFormatInfo(format, &f)) return 0;
    // Rounds up to whole blocks: a DXT1 row 5 pixels wide takes (5 + 3) / 4 = 2 blocks, 16 bytes.
    return (width + f.blockSize - 1) / f.blockSize * f.bytesPerBlock;
}

uint32_t BlockRows(Format format, uint32_t height) {
    FormatInfo f;
    if (!GetFormatInfo(format, &f)) return 0;
    return (height + f.blockSize - 1) / f.blockSize;
}

uint32_t DeclTypeSize(uint8_t type) {
    switch (type) {
    case vtype::kFloat1:
    case vtype::kColor:
    case vtype::kUByte4:
    case vtype::kShort2:
    case vtype::kUByte4N:
    case vtype::kShort2N:
    case vtype::kUShort2N:
    case vtype::kFloat16x2:
        return 4;
    case vtype::kFloat2:
    case vtype::kShort4:
    case vtype::kShort4N:
    case vtype::kUShort4N:
    case vtype::kFloat16x4:
        return 8;
    case vtype::kFloat3:
        return 12;
    case vtype::kFloat4:
        return 16;
    default:
        // kUnused, the type in kDeclEnd, lands here too.
        return 0;
    }
}

void SetDriverEntryPoints(const DriverEntryPoints* entryPoints) {
    // Keeps the pointer, not a copy, so the table must outlive its use.
    g_entryPoints.store(entryPoints);
}

Driver* CreateDriverEx() {
    const DriverEntryPoints* e = g_entryPoints.load();
    // An installed table with a null entry reports that driver as missing instead of falling back
    // to OpenGL.
    if (e) return e->createEx ? e->createEx() : nullptr;
    return CreateGlDriver(true);
}

Driver* CreateDriver() {
    const DriverEntryPoints* e = g_entryPoints.load();
    if (e) return e->create ? e->create() : nullptr;
    return CreateGlDriver(false);
}

} // namespace sys::gpu
