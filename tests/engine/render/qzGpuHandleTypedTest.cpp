// Typed GPU-handle creation over the recording device: descriptors read from a relocated model-file
// blob, one object per pair of keys, release through the frame's release list, and textures decoded on
// a job that show their placeholder until the frame after the decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/resource/qzLzDecompressor.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzResourceHandle.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzGpuResourceRecordWriter.h"
#include "tools/qzLzWriter.h"

namespace gpu_handle_typed_test {

using namespace sys::gpu;
using D = qzGpuTypedDescriptor;

// Test bytes that depend on their position: the i >> 3 term shifts each group of eight, so
// misplaced data shows up in a comparison. The cast wraps at 256. With seed 1, byte 0 is 1, byte 1
// is 14 and byte 8 is 1 + 104 + 1 = 106.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 13 + (i >> 3));
    return bytes;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes) {
    return qzLzWriter().CompressBlock(bytes.data(), bytes.size());
}

// Level 0 of a texture's device texture.
std::vector<uint8_t> Level0(qzTexture* texture) {
    // A missing texture, a missing device texture or a failed lock gives an empty vector, so the
    // caller's comparison fails instead of the test crashing.
    LockedRect locked{};
    if (!texture || !texture->deviceTexture ||
        Failed(texture->deviceTexture->LockRect(0, &locked, nullptr, lock::kReadOnly)))
        return {};
    // The length follows from format and size: 64 bytes for a 4 x 4 ARGB texture, 32 for an 8 x 8
    // DXT1 one. The bytes are copied out before the unlock because the pointer is valid only while
    // the level is locked.
    const size_t size = size_t(qzTexture::ByteSize(texture->format, texture->width, texture->height));
    const uint8_t* bits = static_cast<const uint8_t*>(locked.bits);
    std::vector<uint8_t> bytes(bits, bits + size);
    texture->deviceTexture->UnlockRect(0);
    return bytes;
}

// A model file made of the given top-level resource records, relocated as the model loader does.
struct ModelFile {
    std::vector<uint8_t> bytes;
    // Byte offsets of the records from the start of the file, in the order of the specs.
    std::vector<size_t> records;
    D Read(size_t i) const {
        D d;
        // FromRecord gets both the bytes left from the record on and the whole file, since a
        // record's data lies elsewhere in the file and has to be checked against the file's
        // bounds. A refusal fails the test but still returns the descriptor.
        EXPECT_TRUE(D::FromRecord(bytes.data() + records[i], bytes.size() - records[i], bytes.data(),
                                  bytes.size(), &d));
        return d;
    }
};

// Builds the file in one pass with labels for what is not placed yet. The header takes 4 + 4 + 8 =
// 16 bytes, so the root record starts at byte 16, which is where relocation begins below. The root
// holds the record count and the offset of a table with one entry per record.
ModelFile MakeModelFile(const std::vector<qzGpuResourceRecordSpec>& specs) {
    qzBlobWriter w;
    w.AppendU32(0);
    const size_t sizeWord = w.AppendU32(0);
    w.AppendZeros(8);
    const qzBlobWriter::Label table = w.NewLabel();
    w.AppendU32(0); // the root record
    w.AppendU32(uint32_t(specs.size()));
    w.AppendOffset(table);
    std::vector<qzBlobWriter::Label> labels;
    // The table is written before the records, so its entries need labels now; they are bound to
    // the real positions once the records have been appended.
    for (size_t i = 0; i < specs.size(); ++i) labels.push_back(w.NewLabel());
    w.Align(8);
    w.Bind(table);
    w.AppendOffsetTable(std::span<const qzBlobWriter::Label>(labels.data(), labels.size()));
    std::vector<qzBlobWriter::Label> records;
    for (const qzGpuResourceRecordSpec& spec : specs) records.push_back(AppendGpuResourceRecord(w, spec));
    for (size_t i = 0; i < specs.size(); ++i) w.BindAt(labels[i], w.PositionOf(records[i]));
    // The total size is known only after the last record, so the header word reserved for it is
    // filled in here, before Finish.
    w.PatchU32(sizeWord, uint32_t(w.Size()));
    ModelFile file;
    file.bytes = w.Finish();
    EXPECT_TRUE(w.Ok()) << w.Error();
    for (qzBlobWriter::Label record : records) file.records.push_back(w.PositionOf(record));
    // Relocation works on the finished bytes and has to come before Read, as the descriptors are
    // taken from a relocated file.
    EXPECT_TRUE(ApplyRelocationLayout(file.bytes.data(), file.bytes.size(), file.bytes.data() + 16, false));
    return file;
}

class GpuHandleTypedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        ClearReleases();
        ASSERT_TRUE(qzGpuResources::CreateAll());
        // Discards the calls recorded while the shared objects were made, so that a test counts
        // only its own.
        m_rd.Take();
    }
    void TearDown() override {
        // Every holder a test left goes, as at the end of a level.
        for (uint32_t i = 0; i < qzGpuHandleTable::kSlotCount; ++i) {
            // The last Drop zeroes both keys, which ends the inner loop: a slot with three holders
            // is dropped three times, and a free slot is skipped.
            qzGpuHandleSlot* slot = m_table->SlotAt(i);
            while (slot->key0 != 0 || slot->key1 != 0) m_table->Drop(slot);
        }
        m_table->AbandonDecodes();
        m_table.reset();
        // The drops above only queued their objects. They are destroyed here, while the device is
        // still published and before the shared objects go.
        RunReleases();
        qzGpuResources::ReleaseAll();
        m_rd.device.Unpublish();
    }

    // The release lists are global and outlast a test. Rewinding without Run forgets entries left
    // there, which would otherwise be run against another test's device.
    static void ClearReleases() {
        for (uint32_t i = 0; i < 2; ++i) qzGpuReleaseList::Get(i).Rewind();
    }
    // What the GPU worker does once the update-side frame is finished.
    void RunReleases() {
        qzGpuReleaseList& list = qzGpuReleaseList::Current();
        list.Run();
        list.Rewind();
    }
    // Take also empties the record of calls, so each call counts only what was destroyed since the
    // last one. Comparing rfind at position 0 accepts just the lines that begin with the prefix.
    size_t Destroyed() {
        size_t count = 0;
        for (const std::string& line : m_rd.Take()) count += line.rfind("Destroyed(", 0) == 0 ? 1 : 0;
        return count;
    }

    render_test::FakeRenderDevice m_rd;
    std::unique_ptr<qzGpuHandleTable> m_table = std::make_unique<qzGpuHandleTable>();
};

// All textures share key0 0x7E7 and all buffers 0xB0F, so a texture and a buffer with the same
// key1 still get different slots.
qzGpuResourceRecordSpec TextureSpec(uint32_t key1, uint32_t w, uint32_t h, uint32_t flags,
                                    std::vector<uint8_t> data) {
    qzGpuResourceRecordSpec spec;
    spec.type = D::kType_Texture;
    spec.key0 = 0x7E7;
    spec.key1 = key1;
    spec.width = w;
    spec.height = h;
    spec.flags = flags;
    spec.data = std::move(data);
    return spec;
}

qzGpuResourceRecordSpec BufferSpec(uint32_t type, uint32_t key1, uint32_t count, uint32_t layoutOrFlags,
                                   std::vector<uint8_t> data) {
    qzGpuResourceRecordSpec spec;
    spec.type = type;
    spec.key0 = 0xB0F;
    spec.key1 = key1;
    spec.count = count;
    // One argument fills both fields: a vertex buffer record is read for its layout kind and an
    // index buffer record for its flags.
    spec.layoutKind = layoutOrFlags;
    spec.flags = layoutOrFlags;
    spec.data = std::move(data);
    return spec;
}

// Writes one record of each type and reads it back, which ties the record writer to FromRecord: a
// field moved in only one of them fails here. The last record has no data of its own, just the
// keys of the first one, so its data pointer stays null.
TEST_F(GpuHandleTypedTest, RecordsOfEveryTypeAreReadFromARelocatedModelFile) {
    qzGpuResourceRecordSpec other;
    other.type = D::kType_Other;
    other.key0 = 9;
    other.key1 = 10;
    other.targetKey0 = 0x7E7;
    other.targetKey1 = 1;
    const ModelFile file = MakeModelFile({TextureSpec(1, 4, 4, 0x12, Pattern(8, 1)),
                                          BufferSpec(D::kType_VertexBuffer, 2, 2, 1, Pattern(64, 2)),
                                          BufferSpec(D::kType_IndexBuffer, 3, 6, 1, Pattern(12, 3)), other});
    const D texture = file.Read(0);
    EXPECT_EQ(texture.type, 1u);
    EXPECT_EQ(texture.key0, 0x7E7u);
    EXPECT_EQ(texture.key1, 1u);
    EXPECT_EQ(texture.width, 4u);
    EXPECT_EQ(texture.height, 4u);
    EXPECT_EQ(texture.flags, 0x12u);
    ASSERT_EQ(texture.dataSize, 8u);
    EXPECT_EQ(std::vector<uint8_t>(texture.data, texture.data + 8), Pattern(8, 1));

    const D vertices = file.Read(1);
    EXPECT_EQ(vertices.type, 2u);
    EXPECT_EQ(vertices.count, 2u);
    EXPECT_EQ(vertices.layoutKind, 1u);
    ASSERT_EQ(vertices.dataSize, 64u);
    EXPECT_EQ(std::vector<uint8_t>(vertices.data, vertices.data + 64), Pattern(64, 2));

    const D indices = file.Read(2);
    EXPECT_EQ(indices.type, 3u);
    EXPECT_EQ(indices.count, 6u);
    EXPECT_EQ(indices.flags, 1u);
    EXPECT_EQ(indices.dataSize, 12u);

    const D reference = file.Read(3);
    EXPECT_EQ(reference.type, 4u);
    EXPECT_EQ(reference.targetKey0, 0x7E7u);
    EXPECT_EQ(reference.targetKey1, 1u);
    EXPECT_EQ(reference.data, nullptr);
}

TEST_F(GpuHandleTypedTest, BrokenRecordsAreRefused) {
    qzGpuResourceRecordSpec unknown;
    unknown.type = 7;
    ModelFile file = MakeModelFile({TextureSpec(1, 4, 4, 0x10, Pattern(8, 1)), unknown});
    uint8_t* base = file.bytes.data();
    const size_t size = file.bytes.size();
    D d;
    LogCapture log;
    EXPECT_FALSE(D::FromRecord(base + file.records[1], size - file.records[1], base, size, &d));
    EXPECT_TRUE(log.Contains("unknown type 7"));
    log.Clear();
    // One byte less than a texture record needs: 55 are offered and 56 required.
    EXPECT_FALSE(D::FromRecord(base + file.records[0], D::kTextureRecordSize - 1, base, size, &d));
    EXPECT_TRUE(log.Contains("needs 56 bytes"));
    // A data size that runs past the end of the file.
    log.Clear();
    // The word at byte 36 of a texture record is its data size. Set to the size of the whole file,
    // it must run past the end, because the data starts behind the header.
    const uint32_t huge = uint32_t(size);
    std::memcpy(base + file.records[0] + 36, &huge, 4);
    EXPECT_FALSE(D::FromRecord(base + file.records[0], size - file.records[0], base, size, &d));
    EXPECT_TRUE(log.Contains("outside the file"));
}

TEST_F(GpuHandleTypedTest, EachTypeMakesItsObject) {
    // The sizes match the formats: 4 x 4 ARGB is 16 pixels of 4 bytes, 8 x 8 DXT1 is four blocks
    // of 8 bytes, and 4 x 4 DXT5 is one block of 16. Three vertices take 32 bytes each, and six
    // indices take 12 bytes at 16 bits or 24 at 32 bits.
    const std::vector<uint8_t> argb = Pattern(4 * 4 * 4, 5), dxt1 = Pattern(4 * 8, 6), dxt5 = Pattern(16, 7);
    const std::vector<uint8_t> vertices = Pattern(3 * 32, 8), indices16 = Pattern(12, 9),
                               indices32 = Pattern(24, 9);
    const ModelFile file = MakeModelFile({
        TextureSpec(1, 4, 4, 0x4, argb),
        TextureSpec(2, 8, 8, 0x10 | 0x6, dxt1),
        TextureSpec(3, 4, 4, 0x40, dxt5),
        BufferSpec(D::kType_VertexBuffer, 4, 3, 1, vertices),
        BufferSpec(D::kType_IndexBuffer, 5, 6, D::kIndex16, indices16),
        BufferSpec(D::kType_IndexBuffer, 6, 6, 0, indices32),
    });
    struct TextureCase {
        uint32_t format, width, flags;
        const std::vector<uint8_t>* data;
    };
    // Descriptor flags mix format and kind. 0x4 has no format bit and gives ARGB with kind 4; 0x10
    // | 0x6 gives DXT1 and, of the kinds 2 and 4, keeps 2; 0x40 gives DXT5 with no kind.
    const TextureCase textures[] = {{QZ_ARGB, 4, 4, &argb}, {QZ_DXT1, 8, 2, &dxt1}, {QZ_DXT5, 4, 0, &dxt5}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        qzGpuHandleSlot* slot = m_table->CreateTyped(file.Read(i), nullptr);
        ASSERT_NE(slot, nullptr);
        auto* texture = static_cast<qzTexture*>(slot->data);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, textures[i].format);
        EXPECT_EQ(texture->width, textures[i].width);
        EXPECT_EQ(texture->levels, 1u);
        EXPECT_EQ(texture->flags, textures[i].flags) << "the first kind flag set is the texture's";
        EXPECT_TRUE(texture->IsReady());
        EXPECT_EQ(Level0(texture), *textures[i].data);
    }

    qzGpuHandleSlot* vb = m_table->CreateTyped(file.Read(3), nullptr);
    ASSERT_NE(vb, nullptr);
    auto* buffer = static_cast<qzGpuBuffer*>(vb->data);
    EXPECT_EQ(buffer->vertexFormat, 20);
    EXPECT_EQ(buffer->stride, 32u);
    EXPECT_EQ(buffer->vertexCount, 3u);

    const std::pair<size_t, Format> indexCases[] = {{4, Format::kIndex16}, {5, Format::kIndex32}};
    for (const auto& [record, format] : indexCases) {
        qzGpuHandleSlot* ib = m_table->CreateTyped(file.Read(record), nullptr);
        ASSERT_NE(ib, nullptr);
        auto* index = static_cast<qzIndexBuffer*>(ib->data);
        EXPECT_EQ(index->format, format);
        EXPECT_EQ(index->indexCount, 6u);
    }
    // Six key pairs and no Drop so far, so six slots are in use.
    EXPECT_EQ(m_table->UsedCount(), 6u);
}

TEST_F(GpuHandleTypedTest, TheSameKeysReturnTheSameSlotWithOneMoreHolder) {
    const ModelFile file = MakeModelFile({BufferSpec(D::kType_VertexBuffer, 4, 2, 0, Pattern(48, 1))});
    qzGpuHandleSlot* first = m_table->CreateTyped(file.Read(0), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_rd.fake->CountCalls("CreateVertexBuffer"), 1u);
    // The keys decide, not the data: CreateTyped finds the slot made by the first call, adds a
    // holder and makes no second device buffer.
    qzGpuHandleSlot* second = m_table->CreateTyped(file.Read(0), nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(m_rd.fake->CountCalls("CreateVertexBuffer"), 1u) << "identical resources share one object";
    // Find and Assign count holders the same way.
    qzGpuHandleSlot* held = nullptr;
    // Assign takes a holder on the new slot and drops the one on the old: 2 to 3 here, unchanged
    // when a slot is assigned to itself, and back to 2 with null.
    m_table->Assign(held, first);
    EXPECT_EQ(first->refCount, 3);
    m_table->Assign(held, held);
    EXPECT_EQ(first->refCount, 3);
    m_table->Assign(held, nullptr);
    EXPECT_EQ(first->refCount, 2);
    // A successful Find leaves a holder that the caller must drop, so the count ends at 3. The
    // miss after it changes nothing.
    EXPECT_EQ(m_table->Find(0xB0F, 4), first);
    EXPECT_EQ(m_table->Find(0xB0F, 5), nullptr);
    EXPECT_EQ(first->refCount, 3);
}

TEST_F(GpuHandleTypedTest, DataThatDoesNotFitItsDescriptorIsRefused) {
    struct Case {
        const char* name;
        qzGpuResourceRecordSpec spec;
        const char* log;
    };
    // Most sizes are just short of the need: 63 of 64 bytes for 4 x 4 ARGB, 71 of 3 x 24 = 72 for
    // the vertices, 23 of 6 x 4 = 24 for 32-bit indices. Compressed data is judged by the size it
    // decodes to, 60 instead of 64.
    const Case cases[] = {
        {"short texture", TextureSpec(1, 4, 4, 0, Pattern(63, 1)), "needs 64 bytes, it has 63"},
        {"texture without size", TextureSpec(2, 0, 4, 0, Pattern(64, 1)), "cannot make a 0 x 4 texture"},
        {"short vertices", BufferSpec(D::kType_VertexBuffer, 3, 3, 0, Pattern(71, 1)), "do not fit 71 bytes"},
        {"unknown layout", BufferSpec(D::kType_VertexBuffer, 4, 1, 9, Pattern(64, 1)), "layout 9"},
        {"short indices", BufferSpec(D::kType_IndexBuffer, 5, 6, 0, Pattern(23, 1)), "6 indices do not fit"},
        {"compressed to the wrong size", TextureSpec(6, 4, 4, 0x20, Compress(Pattern(60, 1))),
         "its data decodes to 60"},
        {"compressed data that is no LZ data", TextureSpec(7, 4, 4, 0x20, Pattern(64, 1)), "decodes to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelFile file = MakeModelFile({c.spec});
        LogCapture log;
        EXPECT_EQ(m_table->CreateTyped(file.Read(0), nullptr), nullptr);
        EXPECT_TRUE(log.Contains(c.log)) << (log.Lines().empty() ? "" : log.Lines().back());
        // A refused descriptor leaves neither a slot nor a decode job behind, so the same table
        // can serve the next case.
        EXPECT_EQ(m_table->UsedCount(), 0u);
        EXPECT_EQ(m_table->PendingDecodes(), 0u);
    }
    LogCapture log;
    D unknown;
    unknown.type = 5;
    // A key other than zero makes sure that the type is what gets refused and not the key pair 0,
    // 0.
    unknown.key0 = 1;
    EXPECT_EQ(m_table->CreateTyped(unknown, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("unknown descriptor type 5"));
}

TEST_F(GpuHandleTypedTest, TheLastHolderQueuesTheObjectForAfterTheFrame) {
    const ModelFile file = MakeModelFile({TextureSpec(1, 4, 4, 0, Pattern(64, 1)),
                                          BufferSpec(D::kType_VertexBuffer, 2, 2, 0, Pattern(48, 1)),
                                          BufferSpec(D::kType_IndexBuffer, 3, 6, 1, Pattern(12, 1))});
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        qzGpuHandleSlot* slot = m_table->CreateTyped(file.Read(i), nullptr);
        ASSERT_NE(slot, nullptr);
        // With two holders the first Drop must queue nothing. The second frees the slot at once
        // but only puts the object on the release list, and the device object goes when that list
        // runs.
        m_table->AddRef(slot);
        // Clears the calls made by creation, so that Destroyed below sees only what the drops and
        // the release list cause.
        m_rd.Take();
        m_table->Drop(slot);
        EXPECT_EQ(qzGpuReleaseList::Current().Used(), 0u) << "a holder is left";
        m_table->Drop(slot);
        EXPECT_EQ(m_table->UsedCount(), 0u);
        EXPECT_GT(qzGpuReleaseList::Current().Used(), 0u);
        EXPECT_EQ(Destroyed(), 0u) << "destroyed while the GPU may still use it";
        RunReleases();
        EXPECT_GT(Destroyed(), 0u);
    }

    // A dynamic vertex buffer in a slot leaves the dynamic-buffer list with its slot's last holder.
    qzDynamicBufferList list;
    qzVertexBuffer* dynamic = qzVertexBuffer::InitDynamic(4, &list);
    ASSERT_NE(dynamic, nullptr);
    qzGpuHandleSlot* slot = m_table->Allocate(1, 2, dynamic, qzGpuHandleTable::ReleaseVertexBuffer, nullptr);
    ASSERT_NE(slot, nullptr);
    m_rd.Take();
    // Two steps again: the buffer leaves the dynamic list during Drop, while its device buffer
    // waits for the release list.
    m_table->Drop(slot);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(Destroyed(), 0u);
    RunReleases();
    EXPECT_EQ(Destroyed(), 1u);
}

TEST_F(GpuHandleTypedTest, AnOtherResourceHoldsTheHandleItRefersTo) {
    qzGpuResourceRecordSpec other;
    other.type = D::kType_Other;
    other.key0 = 9;
    other.key1 = 10;
    other.targetKey0 = 0x7E7;
    other.targetKey1 = 1;
    const ModelFile file = MakeModelFile({TextureSpec(1, 4, 4, 0, Pattern(64, 1)), other});
    LogCapture log;
    // The target is looked up when the reference is created, so it has to exist first. A miss is
    // logged and gives null.
    EXPECT_EQ(m_table->CreateTyped(file.Read(1), nullptr), nullptr) << "nothing to refer to yet";
    EXPECT_TRUE(log.Contains("no GPU handle with keys 000007e7 00000001"));

    qzGpuHandleSlot* target = m_table->CreateTyped(file.Read(0), nullptr);
    ASSERT_NE(target, nullptr);
    qzGpuHandleSlot* reference = m_table->CreateTyped(file.Read(1), nullptr);
    ASSERT_NE(reference, nullptr);
    // One holder is the test's and one belongs to the reference. Dropping the test's leaves 1, and
    // dropping the reference lets go of the target too, which frees both slots and queues the
    // texture.
    EXPECT_EQ(target->refCount, 2);
    EXPECT_EQ(static_cast<qzGpuHandleRef*>(reference->data)->Get(), target);
    m_table->Drop(target);
    EXPECT_EQ(target->refCount, 1) << "the reference still holds its target";
    m_table->Drop(reference);
    EXPECT_EQ(m_table->UsedCount(), 0u);
    EXPECT_GT(qzGpuReleaseList::Current().Used(), 0u);
}

TEST_F(GpuHandleTypedTest, ADecodedTextureShowsItsPlaceholderUntilTheFrameAfterItsDecode) {
    const std::vector<uint8_t> pixels = Pattern(8 * 8 * 4, 3);
    const ModelFile file = MakeModelFile({TextureSpec(1, 8, 8, 0x20 | 0x2, Compress(pixels))});
    qzResourceHandle resource;
    // The test's own holder, set by hand. The job raises the count to 2 and brings it back to 1,
    // so it never reaches zero here.
    resource.refCount = 1;
    qzGpuHandleSlot* slot = m_table->CreateTyped(file.Read(0), &resource);
    ASSERT_NE(slot, nullptr);
    // Decoded already (no decode workers here), but drawn with the second placeholder until the frame's
    // FinishDecodedTextures.
    EXPECT_EQ(slot->data, qzGpuResources::Placeholder(2));
    EXPECT_EQ(slot->refCount, 2) << "the job holds the slot";
    EXPECT_EQ(resource.refCount, 2) << "the job keeps the data alive";
    EXPECT_EQ(m_table->PendingDecodes(), 1u);
    // The data is decoded by now, yet no device texture exists: that is made in
    // FinishDecodedTextures, which also replaces the placeholder and drops the job's holders on
    // the slot and the resource.
    EXPECT_EQ(m_rd.fake->CountCalls("CreateTexture"), 0u);

    EXPECT_EQ(m_table->FinishDecodedTextures(), 1u);
    auto* texture = static_cast<qzTexture*>(slot->data);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(qzGpuResources::IsStatic(texture));
    EXPECT_EQ(texture->width, 8u);
    EXPECT_EQ(texture->format, uint32_t(QZ_ARGB));
    EXPECT_EQ(texture->flags, 2u);
    EXPECT_EQ(Level0(texture), pixels);
    EXPECT_EQ(slot->refCount, 1);
    EXPECT_EQ(resource.refCount, 1);
    EXPECT_EQ(m_table->PendingDecodes(), 0u);
    // A finished decode is handed over once, so a second call finds nothing.
    EXPECT_EQ(m_table->FinishDecodedTextures(), 0u);
}

TEST_F(GpuHandleTypedTest, DecodeJobsRunOnTheDecompressionWorkers) {
    qzLzDecompressor decompressor;
    ASSERT_TRUE(decompressor.StartDecompressionThread(2));
    m_table->SetDecompressor(&decompressor);
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<qzGpuResourceRecordSpec> specs;
    for (uint32_t i = 0; i < 4; ++i) {
        // The seeds 0, 50, 100 and 150 give each texture different pixels, so a result that lands
        // in the wrong slot is noticed.
        pixels.push_back(Pattern(16 * 16 * 4, uint8_t(i * 50)));
        specs.push_back(TextureSpec(i + 1, 16, 16, 0x20 | 0x4, Compress(pixels.back())));
    }
    ModelFile file = MakeModelFile(specs);
    std::vector<qzGpuHandleSlot*> slots;
    for (uint32_t i = 0; i < 4; ++i) {
        // No resource is passed, so nothing could keep the file's bytes alive for the job.
        slots.push_back(m_table->CreateTyped(file.Read(i), nullptr));
        ASSERT_NE(slots.back(), nullptr);
    }
    // The job kept its own copy of the data: the file may go meanwhile.
    std::fill(file.bytes.begin(), file.bytes.end(), uint8_t(0));
    uint32_t created = 0;
    // The workers finish in no fixed order, and a call may find none or several textures ready, so
    // the results are added up. The limit on tries turns a stuck worker into a failed assertion
    // instead of an endless loop.
    for (int tries = 0; tries < 10000 && created < 4; ++tries) {
        created += m_table->FinishDecodedTextures();
        if (created < 4) sys::Sleep(1);
    }
    ASSERT_EQ(created, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        auto* texture = static_cast<qzTexture*>(slots[i]->data);
        EXPECT_EQ(texture->flags, 4u);
        EXPECT_EQ(Level0(texture), pixels[i]) << i;
    }
    // The decompressor is local and is destroyed before TearDown uses the table, so its threads
    // are stopped and the table's pointer to it is cleared here.
    decompressor.StopDecompressionThread();
    m_table->SetDecompressor(nullptr);
}

TEST_F(GpuHandleTypedTest, AFailedDecodeKeepsThePlaceholderAndReleasesNothingStatic) {
    std::vector<uint8_t> data = Compress(std::vector<uint8_t>(64, 0x11));
    // The first token after the first literal run: a match distance reaching before the output.
    const size_t firstRun = data[15] ? data[15] : 256;
    // Keeps the two writes below inside the data. If the compressor ever produced too little after
    // the first run, the test would stop here.
    ASSERT_GT(data.size(), 16 + firstRun + 4);
    data[16 + firstRun] = 0xFF;
    data[16 + firstRun + 1] = 0xFF;
    const ModelFile file = MakeModelFile({TextureSpec(1, 4, 4, 0x20 | 0x1, data)});
    LogCapture log;
    // The size that the data claims to decode to is untouched, so CreateTyped accepts it and the
    // damage shows only in the decode itself.
    qzGpuHandleSlot* slot = m_table->CreateTyped(file.Read(0), nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(m_table->FinishDecodedTextures(), 0u);
    EXPECT_TRUE(log.Contains("did not decode"));
    EXPECT_EQ(slot->data, qzGpuResources::Placeholder(1));
    // The failed job still gave up its holder, which leaves the caller's alone. The slot stays
    // usable with the shared placeholder, and that must not be queued for release with the slot.
    EXPECT_EQ(slot->refCount, 1);
    m_table->Drop(slot);
    EXPECT_EQ(qzGpuReleaseList::Current().Used(), 0u) << "the placeholder is no one's to release";
    EXPECT_NE(qzGpuResources::Placeholder(1)->deviceTexture, nullptr);
}

TEST_F(GpuHandleTypedTest, ATextureNobodyHoldsAnyMoreIsNotCreatedWhenItsDecodeFinishes) {
    const ModelFile file = MakeModelFile({TextureSpec(1, 4, 4, 0x20, Compress(Pattern(64, 1)))});
    qzGpuHandleSlot* slot = m_table->CreateTyped(file.Read(0), nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->data, nullptr) << "no kind flag: no placeholder";
    // Leaves the job as the only holder. When the decode finishes, the table sees that no one else
    // wants the texture, makes none, returns 0 and frees the slot with the job's holder.
    m_table->Drop(slot);
    EXPECT_EQ(m_table->UsedCount(), 1u) << "the job still holds it";
    EXPECT_EQ(m_table->FinishDecodedTextures(), 0u);
    EXPECT_EQ(m_table->UsedCount(), 0u);
    EXPECT_EQ(m_rd.fake->CountCalls("CreateTexture"), 0u);
    EXPECT_EQ(qzGpuReleaseList::Current().Used(), 0u);
}

TEST_F(GpuHandleTypedTest, AbandonedDecodesLetGoOfTheirSlots) {
    // Without decode workers the job decodes at once and its completion waits for the frame; abandoning
    // (at shutdown, once the workers have stopped) finishes what completed and drops the rest.
    const ModelFile file = MakeModelFile({TextureSpec(1, 4, 4, 0x20 | 0x2, Compress(Pattern(64, 1)))});
    qzGpuHandleSlot* slot = m_table->CreateTyped(file.Read(0), nullptr);
    ASSERT_NE(slot, nullptr);
    m_table->AbandonDecodes();
    EXPECT_EQ(m_table->PendingDecodes(), 0u);
    EXPECT_EQ(slot->refCount, 1);
    // The decode had completed before the call, so the real texture replaced the placeholder, and
    // only the test's holder remains.
    EXPECT_NE(slot->data, qzGpuResources::Placeholder(2));
}

} // namespace gpu_handle_typed_test
