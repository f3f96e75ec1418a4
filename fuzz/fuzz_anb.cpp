// Animation banks: arbitrary bytes (first byte even), or a written bank with bytes overwritten (first
// byte odd: then byte 1 picks the page format and each following 5 bytes {u32 offset, u8 value} change
// one byte). The bank is loaded through the resource manager and the bank cache: either it is refused
// and left byte for byte as it was, or every record, table, named entry and page image it leads to lies
// inside the file and every frame shows an existing page; then every page is loaded and released, its
// quads built and its image decoded, and the bank is freed by the pump.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzResourceManager.h"
#include "tools/qzAnimBankWriter.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

struct Blob {
    const uint8_t* start;
    size_t size;
    bool Inside(const void* p, size_t bytes) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p), begin = reinterpret_cast<uintptr_t>(start);
        // The length is compared with the room left after p instead of being added to p, so a huge
        // length cannot wrap round. In a blob of 100 bytes, a pointer at offset 90 passes for up
        // to 10 bytes.
        return p && at >= begin && at - begin <= size && bytes <= size - (at - begin);
    }
};

// Checks from the outside in: the header before its count is read, then the whole entry table
// before the loop reads an entry.
void CheckNamedSet(const Blob& blob, const uint8_t* set) {
    Require(blob.Inside(set, qzAnimNamedSet::kHeaderSize));
    const uint32_t count = qzAnimNamedSet::U32(set, 0);
    Require(blob.Inside(set, qzAnimNamedSet::kHeaderSize + size_t(count) * qzAnimNamedSet::kEntrySize));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = set + qzAnimNamedSet::kHeaderSize + size_t(i) * qzAnimNamedSet::kEntrySize;
        const uint8_t* data = qzSlotPointer(entry + 8);
        const uint8_t* found = qzAnimNamedSet::Find(set, qzAnimNamedSet::U32(entry, 0));
        // Asks only that the result is null or has 4 bytes inside the blob, not that it equals
        // data, so entries that share a hash do not fail.
        Require(found == nullptr || blob.Inside(found, 4));
        if (!data) continue;
        const uint32_t type = qzAnimNamedSet::Type(data);
        Require(blob.Inside(data, 4 + size_t(qzAnimNamedSet::PayloadSize(type))));
        if (const char* text = qzAnimNamedSet::Text(data)) {
            // The search is limited to the bytes left in the blob, so a text without a terminator
            // fails the check instead of being read past the end.
            const size_t left = blob.size - size_t(reinterpret_cast<const uint8_t*>(text) - blob.start);
            Require(memchr(text, 0, left) != nullptr);
        }
    }
}

void CheckBank(const Blob& blob, qzAnimBank* bank) {
    CheckNamedSet(blob, bank->NamedSet());
    for (uint32_t i = 0; i < bank->PageCount(); ++i) {
        const qzAnimPage* page = bank->Page(i);
        Require(blob.Inside(page->data, qzAnimPage::kRecordSize));
        Require(blob.Inside(page->image, qzAnimPage::kImageHeaderSize));
        CheckNamedSet(blob, page->NamedSet());
        const uint32_t quads = page->QuadCount();
        // The list slot is looked at only when there are quads. Three quads need 4 + 3 * 32 = 100
        // bytes.
        if (quads)
            Require(blob.Inside(qzSlotPointer(page->data + qzAnimPage::kQuadListAt), 4 + size_t(quads) * 32));
        std::vector<qzAnimQuadVertex> vertices;
        if (page->QuadVertices(&vertices)) Require(vertices.size() <= size_t(qzAnimPage::kMaxQuads) * 4);
    }
    for (uint32_t a = 0; a < bank->AnimationCount(); ++a) {
        const qzAnimAnimation animation = bank->Animation(a);
        Require(blob.Inside(animation.Record(), qzAnimAnimation::kRecordSize));
        // The lookup by an animation's own hash has to find something, but not necessarily this
        // animation, so duplicate names pass.
        Require(static_cast<bool>(bank->FindAnimation(animation.NameHash())));
        CheckNamedSet(blob, animation.NamedSet());
        for (uint32_t f = 0; f < animation.FrameCount(); ++f) {
            const qzAnimFrame frame = animation.Frame(f);
            Require(blob.Inside(frame.Record(), qzAnimFrame::kRecordSize));
            // The index selects a page of this bank, so it must stay below PageCount: with two
            // pages only 0 and 1 pass.
            Require(frame.PageIndex() < bank->PageCount());
            Require(frame.Duration() >= 0);
            CheckNamedSet(blob, frame.NamedSet());
        }
    }
}

// Builds a small bank with named entries on the bank, a page, an animation and a frame, then
// damages it, so that the changes can reach records that random bytes would rarely form. Without a
// second input byte the format is 0 and tessellation is off.
std::vector<uint8_t> WrittenBank(const uint8_t* data, size_t size) {
    const uint32_t format = size > 1 ? data[1] % kAnimImageFormatCount : 0;
    std::vector<uint32_t> picture(8 * 4);
    // The product is at most 31 * 0x10305 = 0x1F5D9B, so it varies the colours without touching
    // the alpha byte, which stays 0xFF.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | uint32_t(i * 0x10305u);
    qzAnimBankSource source;
    source.tessellate = size > 1 && (data[1] & 0x80);
    source.pages.push_back(format >= kAnimImage_Dxt1Pair
                               ? qzAnimBankWriter::PageOfPictures(format, 8, 4, picture, picture)
                               : qzAnimBankWriter::PageOfPicture(format, 8, 4, picture));
    source.pages.push_back(qzAnimPageSource{});
    source.pages[0].named.push_back(AnimNamedText("sound", "hit"));
    qzAnimAnimationSource walk = qzAnimBankWriter::Animation("walk", {0, 1}, 0.1f);
    walk.frames[0].named.push_back(AnimNamedBox("attack_collision_z", 1, 2, 3, 4));
    walk.named.push_back(AnimNamedInteger("color_red", 3));
    source.animations.push_back(walk);
    source.named.push_back(AnimNamedPoint("world_collision", 1, 2));
    std::vector<uint8_t> bytes = qzAnimBankWriter::Write(source);
    // An incomplete last group is ignored: 11 input bytes make one change, 12 make two. The modulo
    // brings any offset into the bank, so offset 1000 in 300 bytes changes byte 100, and the test
    // for an empty bank keeps it from dividing by zero.
    for (size_t at = 2; at + 5 <= size && !bytes.empty(); at += 5) {
        uint32_t offset;
        memcpy(&offset, data + at, 4);
        bytes[offset % bytes.size()] = data[at + 4];
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    std::vector<uint8_t> bytes =
        size && (data[0] & 1) ? WrittenBank(data, size) : std::vector<uint8_t>(data, data + size);
    // 8-byte aligned, like a file in a pak.
    std::vector<uint64_t> words(bytes.size() / 8 + 1);
    uint8_t* file = reinterpret_cast<uint8_t*>(words.data());
    if (!bytes.empty()) memcpy(file, bytes.data(), bytes.size());
    // Uses the real file size, not that of the rounded-up words, so a pointer into the padding
    // fails the checks.
    const Blob blob{file, bytes.size()};
    {
        qzResourceManager resources;
        // GetOrLoad is given just a name, so the manager has to be in its service slot, and the
        // bytes registered under that name, before the first call.
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        qzResourceHandle* handle = resources.Acquire("global:fuzz.anb", file, uint32_t(bytes.size()));
        qzAnimBank* bank = qzAnimBankCache::GetOrLoad("global:fuzz.anb", 0);
        // The second call must give back the same bank. Its reference is returned by the Release
        // that follows, and the bank stays in use through the first one until the Release further
        // down.
        Require(bank && qzAnimBankCache::GetOrLoad("global:fuzz.anb", 0) == bank);
        bank->Release();
        if (!bank->HasData()) {
            Require(bank->PageCount() == 0 && !bank->Animation(0));
            Require(bytes.empty() || memcmp(file, bytes.data(), bytes.size()) == 0);
        } else {
            CheckBank(blob, bank);
            bank->LoadAllPages();
            // The pump has to run between the two calls, so that the loads are carried out before
            // the pages are released.
            qzAnimBank::PumpPageLoads();
            bank->ReleaseAllPages();
        }
        bank->Release();
        // The last reference is gone, and this pump frees the bank; the count is tested only after
        // it.
        qzAnimBank::PumpPageLoads();
        Require(qzAnimBank::BankCount() == 0);
        qzAnimPage::ReleaseQuadIndexBuffer();
        // Both release lists are run and rewound here, so that nothing queued by this input is
        // left for the next one.
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        resources.Release(handle);
        // The slot is cleared while resources still exists, since the manager is destroyed at the
        // end of this block.
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    }
    return 0;
}
