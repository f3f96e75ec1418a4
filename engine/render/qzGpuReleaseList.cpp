/*
 * Stores pointers to GPU objects as records of two sizes in a byte buffer and destroys them later
 * in one pass. Queue picks the layout from RecordSize and appends; Run walks the bytes with the
 * same sizes, so a kind must keep one size for both. Two lists alternate by the low bit of the
 * frame index. Run leaves the list as it was, so its caller must rewind and reset it afterwards,
 * or the next run would delete the same objects again.
 */
#include "engine/render/qzGpuReleaseList.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderGlobals.h"
#include "engine/render/qzTexture.h"

qzGpuReleaseList& qzGpuReleaseList::Get(uint32_t frameIndex) {
    return qzRenderGlobals::Get().releaseLists[frameIndex & 1];
}

qzGpuReleaseList& qzGpuReleaseList::Current() {
    qzRenderDevice* device = qzRenderDevice::Instance();
    return Get(device ? device->updateFrameIndex : 0);
}

// The size also tells the layouts apart: 12 bytes has no flags, 16 has three flags and a pad. A
// new kind needs a case here, because 0 makes Queue refuse it and Run stop at it.
uint32_t qzGpuReleaseList::RecordSize(uint32_t kind) {
    switch (kind) {
    case kKind_ObjectPair:
    case kKind_ObjectPairRecord:
    case kKind_Renderable:
    case kKind_None:
        return sizeof(qzGpuReleaseRecord);
    case kKind_Texture:
    case kKind_Object:
    case kKind_DeviceObject:
    case kKind_AnimPage:
    case kKind_Object5:
    case kKind_Object7:
        return sizeof(qzGpuReleaseRecordFlags);
    default:
        return 0;
    }
}

bool qzGpuReleaseList::Queue(uint32_t kind, void* object, uint8_t flagA, uint8_t flagB, uint8_t flagC) {
    const uint32_t size = RecordSize(kind);
    if (size == 0) {
        qzPrintf("qzGpuReleaseList::Queue(ERROR) : unknown kind %u\n", kind);
        return false;
    }
    if (size == sizeof(qzGpuReleaseRecord)) {
        qzGpuReleaseRecord* record = Append<qzGpuReleaseRecord>(kind);
        if (!record) return false;
        record->object = object;
        return true;
    }
    qzGpuReleaseRecordFlags* record = Append<qzGpuReleaseRecordFlags>(kind);
    if (!record) return false;
    record->object = object;
    record->flagA = flagA;
    record->flagB = flagB;
    record->flagC = flagC;
    record->pad = 0;
    return true;
}

uint32_t qzGpuReleaseList::Run() {
    uint32_t count = 0;
    for (uint8_t* at = Start(); at < Cursor();) {
        const uint32_t left = static_cast<uint32_t>(Cursor() - at);
        uint32_t kind = 0;
        // Records lie back to back: a 12-byte record and then a 16-byte one start at bytes 0 and
        // 12 and end at 28. With fewer than 4 bytes left there is no whole kind to read, so the
        // size becomes 0 and the walk ends; the start of a following record could not be found
        // anyway.
        if (left >= 4) std::memcpy(&kind, at, 4);
        const uint32_t size = left >= 4 ? RecordSize(kind) : 0;
        if (size == 0 || size > left) {
            qzPrintf("qzGpuReleaseList::Run(ERROR) : unreadable record (kind %u) at byte %u\n", kind,
                     static_cast<uint32_t>(at - Start()));
            break;
        }
        void* object = reinterpret_cast<qzGpuReleaseRecord*>(at)->object;
        const bool flagA = size == sizeof(qzGpuReleaseRecordFlags) &&
                           reinterpret_cast<qzGpuReleaseRecordFlags*>(at)->flagA != 0;
        // Counting and stepping come before the first continue, so skipped and merely logged
        // records count too. The texture branch therefore steps back by size to reach its flags.
        ++count;
        at += size;
        if (kind == kKind_None || !object) continue;
        if (kind == kKind_Texture) {
            // Every form of a texture record (always the flagged size), the array form included.
            const auto* r = reinterpret_cast<const qzGpuReleaseRecordFlags*>(at - size);
            qzTexture::RunRelease(static_cast<qzTexture*>(object), flagA, r->flagB != 0, r->flagC != 0);
            continue;
        }
        if (flagA) {
            qzPrintf("qzGpuReleaseList::Run(ERROR) : array records of kind %u are not handled yet\n", kind);
            continue;
        }
        switch (kind) {
        case kKind_Object:
        case kKind_Object5:
        case kKind_Object7:
        case kKind_Renderable:
            // The void pointer is cast without adjustment, so the address queued must be that of
            // the qzGpuReleasable base.
            delete static_cast<qzGpuReleasable*>(object);
            break;
        case kKind_DeviceObject:
            // qzIndexBuffer has no virtual destructor and no qzGpuReleasable base, so it must be
            // deleted as its own type.
            delete static_cast<qzIndexBuffer*>(object);
            break;
        case kKind_AnimPage:
            qzAnimPage::RunRelease(static_cast<qzAnimPage*>(object));
            break;
        default:
            qzPrintf("qzGpuReleaseList::Run(ERROR) : records of kind %u are not handled yet\n", kind);
            break;
        }
    }
    return count;
}
