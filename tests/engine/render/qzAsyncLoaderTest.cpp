/*
 * Runs the asynchronous loader against a real file-reader thread and small files in a temporary
 * folder, then checks what ends up in the handle table's slots. Open, ReadHeader and ReadPieces
 * start requests on the reader's queue; their results take effect on the test's thread when
 * ProcessReplies runs, which Drain repeats until no reply is pending. The tests therefore drain
 * before they look at a header, a slot or IsOpen. Created objects are plain copies of the file's
 * bytes, so a wrong offset or length shows as a content mismatch.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/render/qzAsyncLoader.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/resource/qzFileReader.h"
#include "tests/support/LogCapture.h"

namespace async_loader_test {

using Bytes = std::vector<uint8_t>;

// Stands in for the renderer: a created object is a copy of the bytes, tagged with the hook's kind.
struct Created {
    uint32_t kind;
    Bytes bytes;
};

// Takes a copy, so the object does not depend on how long the loader keeps its read buffer. The
// new object belongs to the slot, and DestroyCopy must free it as the same type.
void* CreateCopy(const qzGpuHandleDescriptor* descriptor, const uint8_t* bytes, uint32_t size) {
    return new Created{descriptor->kind, Bytes(bytes, bytes + size)};
}

// Global because the destroy hook receives just the object. SetUp zeroes it, so each test counts
// from 0.
int g_destroyed = 0;

void DestroyCopy(void* data) {
    ++g_destroyed;
    delete static_cast<Created*>(data);
}

// What counts is its address: it differs from ReturnEmptyHandle, so the round-trip test can see
// Shutdown put that one back.
qzGpuHandleSlot* NeverCalledLoader(qzGpuHandleTable*, void*, uint32_t, uint32_t) {
    return nullptr;
}

class qzAsyncLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("QZ_TEST_TMP");
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep test processes running side by side out of each other's
        // folders. An empty QZ_TEST_TMP counts as unset.
        m_folder = std::string(base && *base ? base : "/tmp") + "/qzAsyncLoaderTest_" + info->name() + "_" +
                   std::to_string(getpid());
        std::filesystem::remove_all(m_folder);
        ASSERT_TRUE(sys::CreateDirectories(m_folder.c_str()));
        m_reader = std::make_unique<qzFileReader>(qzFileReaderOptions{false, m_folder});
        ASSERT_TRUE(m_reader->StartThread());
        g_destroyed = 0;
    }
    void TearDown() override {
        // The reader is destroyed before the folder it reads from is deleted.
        m_reader.reset();
        std::filesystem::remove_all(m_folder);
    }

    // A file of size bytes (byte i = i) whose word at byte 8 is word.
    Bytes WriteStream(const char* name, uint32_t size, uint32_t word) {
        Bytes bytes(size);
        for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
        // Overwrites bytes 8 to 11 in the host's byte order, so size must be at least 12.
        std::memcpy(&bytes[8], &word, 4);
        EXPECT_TRUE(sys::WriteWholeFile((m_folder + "/" + name).c_str(), bytes.data(), bytes.size()));
        return bytes;
    }

    // Processes replies as the owner does each frame, until none is due (bounded).
    static bool Drain(qzAsyncLoader& loader) {
        // At most 20000 rounds with a sleep of 1 ms each, so a lost reply fails the test after
        // some 20 seconds instead of hanging it.
        for (int i = 0; i < 20000 && loader.Pending() > 0; ++i) {
            loader.ProcessReplies();
            if (loader.Pending() > 0) sys::Sleep(1);
        }
        return loader.Pending() == 0;
    }

    std::string m_folder;
    // Loaders hold a pointer to this reader's queue. They are locals of the test bodies, so they
    // are gone before TearDown resets the reader.
    std::unique_ptr<qzFileReader> m_reader;
    std::unique_ptr<qzGpuHandleTable> m_table = std::make_unique<qzGpuHandleTable>();
};


TEST_F(qzAsyncLoaderTest, OpenScatterHeaderAndCloseRoundTrip) {
    const Bytes file = WriteStream("stream.bin", 256, 100);
    m_table->SetCreateFunction(1, 0, CreateCopy, DestroyCopy);
    m_table->SetCreateFunction(2, 3, CreateCopy, DestroyCopy);
    m_table->SetLoader(NeverCalledLoader, this);
    const qzGpuHandleDescriptor texture{1, 0, nullptr};
    const qzGpuHandleDescriptor object{2, 3, nullptr};
    const qzGpuHandleDescriptor buffer{3, 0, nullptr}; // no create function for it

    qzAsyncLoader loader(&m_reader->Queue(), m_table.get());
    ASSERT_TRUE(loader.Open("stream.bin", 50));
    EXPECT_TRUE(loader.IsOpening());
    ASSERT_TRUE(Drain(loader));
    EXPECT_TRUE(loader.IsOpen());

    // The word at byte 8 (100) is larger than the 16 bytes asked for: the header is 100 bytes.
    ASSERT_TRUE(loader.ReadHeader(16, 50));
    ASSERT_TRUE(Drain(loader));
    ASSERT_EQ(loader.HeaderSize(), 100u);
    EXPECT_EQ(Bytes(loader.Header(), loader.Header() + 100), Bytes(file.begin(), file.begin() + 100));

    qzGpuHandleSlot* a = m_table->Allocate(1, 1, nullptr, nullptr, &texture);
    qzGpuHandleSlot* b = m_table->Allocate(1, 2, nullptr, nullptr, &object);
    qzGpuHandleSlot* c = m_table->Allocate(1, 3, nullptr, nullptr, &buffer);
    // The pieces cover bytes 16..47, 100..149 and 200..209. Outside the word at byte 8 the values
    // of this 256-byte file do not repeat, so bytes from a wrong offset cannot match.
    qzAsyncPiece* list = loader.NewPiece(16, 32, a);
    list->next = loader.NewPiece(100, 50, b);
    list->next->next = loader.NewPiece(200, 10, c);
    // One reference from Allocate and one held by the piece until its read is done.
    EXPECT_EQ(a->refCount, 2);
    LogCapture log;
    ASSERT_TRUE(loader.ReadPieces(list, 60));
    ASSERT_TRUE(Drain(loader));

    ASSERT_NE(a->data, nullptr);
    EXPECT_EQ(static_cast<Created*>(a->data)->kind, 1u);
    EXPECT_EQ(static_cast<Created*>(a->data)->bytes, Bytes(file.begin() + 16, file.begin() + 48));
    ASSERT_NE(b->data, nullptr);
    EXPECT_EQ(static_cast<Created*>(b->data)->bytes, Bytes(file.begin() + 100, file.begin() + 150));
    EXPECT_EQ(b->release, &DestroyCopy);
    // Kind 3 has no create function: its bytes are dropped with a log message and the slot stays
    // empty, while the other pieces of the list still load.
    EXPECT_EQ(c->data, nullptr);
    EXPECT_TRUE(log.Contains("nothing creates kind 3"));
    EXPECT_EQ(a->refCount, 1); // the pieces' references are dropped
    EXPECT_EQ(c->refCount, 1);

    m_table->Drop(a);
    m_table->Drop(b);
    m_table->Drop(c);
    // Dropping the last references destroys the objects of a and b; c had none, hence 2 and not 3.
    EXPECT_EQ(g_destroyed, 2);

    loader.Shutdown();
    EXPECT_FALSE(loader.IsOpen());
    EXPECT_EQ(loader.Header(), nullptr);
    EXPECT_EQ(m_table->Loader(), &ReturnEmptyHandle);
    EXPECT_EQ(m_table->LoaderContext(), nullptr);
}

TEST_F(qzAsyncLoaderTest, HeaderSizesFollowTheWordAtByteEight) {
    struct Case {
        const char* what;
        uint32_t fileSize, word, asked, expected;
    };
    // The size is the larger of the word and the asked size cut to the file's length, or 0 if the
    // word exceeds the file. Asking for 100 of 24 bytes with word 4 gives 24; asking for 16 of 200
    // with word 150 gives 150.
    const Case cases[] = {
        {"word smaller than asked: the bytes asked", 64, 20, 32, 32},
        {"file shorter than asked: the whole file", 24, 4, 100, 24},
        {"word larger: that many bytes", 200, 150, 16, 150},
        {"word past the end of the file: nothing", 64, 1000, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = WriteStream("header.bin", c.fileSize, c.word);
        qzAsyncLoader loader(&m_reader->Queue(), m_table.get());
        ASSERT_TRUE(loader.Open("header.bin", 50));
        // Issued without draining first: a header read is accepted while the open is still
        // pending, and one Drain covers both.
        ASSERT_TRUE(loader.ReadHeader(c.asked, 50));
        ASSERT_TRUE(Drain(loader));
        EXPECT_EQ(loader.HeaderSize(), c.expected);
        if (c.expected) {
            EXPECT_EQ(Bytes(loader.Header(), loader.Header() + c.expected),
                      Bytes(file.begin(), file.begin() + c.expected));
        } else {
            EXPECT_EQ(loader.Header(), nullptr);
        }
    }
}

TEST_F(qzAsyncLoaderTest, MissingFileLeavesPiecesEmpty) {
    m_table->SetCreateFunction(2, 0, CreateCopy, DestroyCopy);
    const qzGpuHandleDescriptor object{2, 0, nullptr};
    qzAsyncLoader loader(&m_reader->Queue(), m_table.get());
    LogCapture log;
    // Succeeds although the file is absent, because the failure comes with the reply.
    ASSERT_TRUE(loader.Open("absent.bin", 50));
    qzGpuHandleSlot* slot = m_table->Allocate(5, 5, nullptr, nullptr, &object);
    ASSERT_TRUE(loader.ReadPieces(loader.NewPiece(0, 8, slot), 50));
    ASSERT_TRUE(Drain(loader));
    EXPECT_FALSE(loader.IsOpen());
    EXPECT_EQ(slot->data, nullptr);
    // The failed read must still drop the piece's reference, or the slot would never be freed.
    EXPECT_EQ(slot->refCount, 1);
    EXPECT_TRUE(log.Contains("qzFileReader::Read(ERROR) : File not succesful - Error code: 2 (" + m_folder +
                             "/absent.bin)"));
    EXPECT_TRUE(log.Contains("no open file"));
    m_table->Drop(slot);
}

TEST_F(qzAsyncLoaderTest, OpenRefusesEscapingNamesAndASecondFile) {
    WriteStream("one.bin", 16, 0);
    qzAsyncLoader loader(&m_reader->Queue(), m_table.get());
    LogCapture log;
    EXPECT_FALSE(loader.Open("../one.bin", 50));
    EXPECT_FALSE(loader.Open("/etc/hostname", 50));
    // Both names are refused before anything is posted, so no reply is owed.
    EXPECT_EQ(loader.Pending(), 0u);
    ASSERT_TRUE(loader.Open("one.bin", 50));
    // Refused while the first open is pending, and again below once it has completed.
    EXPECT_FALSE(loader.Open("one.bin", 50));
    ASSERT_TRUE(Drain(loader));
    EXPECT_TRUE(loader.IsOpen());
    EXPECT_FALSE(loader.Open("one.bin", 50));
}

TEST_F(qzAsyncLoaderTest, CloseMessageClosesAHolder) {
    WriteStream("held.bin", 16, 0);
    const std::string path = m_folder + "/held.bin";
    sys::File* file = sys::OpenFileForRead(path.c_str());
    ASSERT_NE(file, nullptr);
    // The reader closes the file and frees the holder; the leak checker sees if it does not.
    ASSERT_TRUE(PostCloseFileMessage(&m_reader->Queue(), new qzFileHolder{file, path}));
    EXPECT_FALSE(PostCloseFileMessage(&m_reader->Queue(), nullptr));
    // Stopping the thread first means the count below is not read while the reader is still taking
    // messages.
    m_reader->StopThread();
    EXPECT_EQ(m_reader->Queue().Count(), 0u);
}

} // namespace async_loader_test
