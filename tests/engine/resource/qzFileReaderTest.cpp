/*
 * Runs a file reader on real files in a temporary folder, one folder per test, and follows
 * requests from Acquire to the loaded flag. Requests queue up until the reader's thread starts;
 * the thread then fills in the handle, registers the entries if the file is a pak, and drops its
 * own reference. Once it has run, the tests stop it before they count references. A request that
 * cannot be served still completes as loaded, with null data and size 0, so failures are told by
 * the data and the log, not by the flag.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/qzServices.h"
#include "engine/resource/qzFileReader.h"
#include "engine/resource/qzPakArchive.h"
#include "tests/support/LogCapture.h"
#include "tools/qzPakWriter.h"

namespace file_reader_test {

// Polls the loaded flag as consumers do; bounded so a fault fails instead of hanging.
bool WaitLoaded(const qzResourceHandle* handle) {
    // The flag is read again after the loop, so a load that completes during the last of the 20000
    // sleeps still counts.
    for (int i = 0; i < 20000 && !handle->IsLoaded(); ++i) sys::Sleep(1);
    return handle->IsLoaded();
}

std::string Text(const qzResourceHandle* handle) {
    return std::string(reinterpret_cast<const char*>(handle->data), handle->size);
}

// A file of size bytes that begins with head; the rest is a hole the file system does not store.
bool WriteSparse(const std::string& path, const std::vector<uint8_t>& head, uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = head.empty() || ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    // Comes after the write so that size has the last word: with size 5 a longer head is cut back
    // to its first 5 bytes, and with a larger size the file grows by a hole that reads as zeros.
    // The && ok at the end lets this call and close run even after a failed write, so the
    // descriptor is not left open.
    ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

std::vector<uint8_t> PakHeader(uint32_t dataOffset, uint32_t entryCount) {
    std::vector<uint8_t> header(sizeof(qzPakHeader));
    // The data offset takes bytes 0 to 3 and the entry count bytes 4 to 7; any further header
    // bytes stay zero.
    std::memcpy(&header[0], &dataOffset, 4);
    std::memcpy(&header[4], &entryCount, 4);
    return header;
}

class qzFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("QZ_TEST_TMP");
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps tests apart and the process id keeps parallel runs apart. An empty
        // QZ_TEST_TMP counts as unset and leads to /tmp.
        m_folder = std::string(base && *base ? base : "/tmp") + "/qzFileReaderTest_" + info->name() + "_" +
                   std::to_string(getpid());
        std::filesystem::remove_all(m_folder);
        ASSERT_TRUE(sys::CreateDirectories(m_folder.c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void WriteFile(const std::string& name, const std::string& text) {
        ASSERT_TRUE(sys::WriteWholeFile((m_folder + "/" + name).c_str(), text.data(), text.size()));
    }
    void WritePak(const std::string& name, const qzPakWriter& writer) {
        ASSERT_TRUE(writer.WriteFile((m_folder + "/" + name).c_str()));
    }
    qzFileReaderOptions Options(bool startupPaks = false) const { return {startupPaks, m_folder}; }

    // Reads "global.pak" as it stands in the folder: it completes as a missing file, registers nothing,
    // a line names it with the reason, and no more than its header is asked of the file.
    void ExpectPakRefused(const std::string& reason) {
        LogCapture log;
        qzFileReader reader(Options());
        ASSERT_TRUE(reader.StartThread());
        qzResourceHandle* pak = reader.Resources().Acquire("global.pak");
        ASSERT_TRUE(WaitLoaded(pak));
        // Stopping joins the thread, so the log lines, the handle count and the byte count below
        // can no longer change while they are read.
        reader.StopThread();
        EXPECT_EQ(pak->data, nullptr);
        EXPECT_EQ(pak->size, 0u);
        EXPECT_EQ(reader.Resources().HandleCount(), 1u);
        // Shows that the refusal is made from the header alone. Without this limit a pak of 2 GiB
        // could be read whole first and still pass the other checks.
        EXPECT_LE(reader.BytesRequested(), sizeof(qzPakHeader));
        bool named = false;
        for (const std::string& line : log.Lines())
            named = named || (line.find(m_folder + "/global.pak") != std::string::npos &&
                              line.find(reason) != std::string::npos);
        EXPECT_TRUE(named) << "no line names the pak with \"" << reason << "\"";
        reader.Resources().Release(pak);
    }

    std::string m_folder;
};


TEST_F(qzFileReaderTest, LooseFileIsReadByTheThread) {
    WriteFile("loose.txt", "loose file contents");
    qzFileReader reader(Options());
    qzResourceHandle* a = reader.Resources().Acquire("loose.txt");
    qzResourceHandle* b = reader.Resources().Acquire("loose.txt");
    ASSERT_EQ(a, b);
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_EQ(a->RefCount(), 3); // two callers and the reader

    ASSERT_TRUE(StartFileReaderThread(&reader));
    ASSERT_TRUE(WaitLoaded(a));
    EXPECT_EQ(Text(a), "loose file contents");
    EXPECT_FALSE(a->flags & kResourceCallerOwned);
    StopFileReaderThread(&reader);
    // The reader's reference is gone once its thread has ended, which leaves the two from Acquire.
    // Both calls returned the same handle, yet each needs its own Release, and the second one
    // removes the handle.
    EXPECT_EQ(a->RefCount(), 2);
    reader.Resources().Release(a);
    EXPECT_EQ(reader.Resources().Release(b), 0);
    EXPECT_EQ(reader.Resources().HandleCount(), 0u);
}

TEST_F(qzFileReaderTest, MissingFileCompletesLoadedWithoutData) {
    qzFileReader reader(Options());
    LogCapture log;
    ASSERT_TRUE(reader.StartThread());
    qzResourceHandle* handle = reader.Resources().Acquire("missing.bin");
    ASSERT_TRUE(WaitLoaded(handle));
    EXPECT_EQ(handle->data, nullptr);
    EXPECT_EQ(handle->size, 0u);
    reader.StopThread();
    // Error code 2 is ENOENT. The line carries the full path, not just the name that was acquired.
    EXPECT_TRUE(log.Contains("qzFileReader::Read(ERROR) : File not succesful - Error code: 2 (" + m_folder +
                             "/missing.bin)"));
    reader.Resources().Release(handle);
}

TEST_F(qzFileReaderTest, StopServesEveryQueuedRequestFirst) {
    WriteFile("a.bin", "A");
    WriteFile("b.bin", "BB");
    qzFileReader reader(Options());
    std::vector<qzResourceHandle*> handles;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) handles.push_back(reader.Resources().Acquire(name));
    ASSERT_TRUE(reader.StartThread());
    reader.StopThread(); // the quit message queues behind the three reads
    const uint32_t sizes[] = {1, 2, 0};
    for (size_t i = 0; i < handles.size(); ++i) {
        EXPECT_TRUE(handles[i]->IsLoaded()) << handles[i]->name;
        EXPECT_EQ(handles[i]->size, sizes[i]) << handles[i]->name;
        EXPECT_EQ(handles[i]->RefCount(), 1) << handles[i]->name;
        reader.Resources().Release(handles[i]);
    }
}

TEST_F(qzFileReaderTest, StartupPaksRegisterGlobalFilesUnderBothNames) {
    qzPakWriter autoload;
    autoload.Add("autoload:gamestates.gsb", std::string("states"));
    WritePak("autoload.pak", autoload);
    qzPakWriter global;
    global.Add("global:tavinka.anm", std::string("animation bytes"));
    WritePak("global.pak", global);

    qzFileReader reader(Options(true));
    EXPECT_EQ(qzServices::ResourceManager(), &reader.Resources());
    // A pak file acquired before its pak has loaded is a read of a file of that name: missing.
    qzResourceHandle* early = reader.Resources().Acquire("global:tavinka.anm");
    ASSERT_TRUE(reader.StartThread());
    ASSERT_TRUE(WaitLoaded(reader.StartupPak(0)));
    ASSERT_TRUE(WaitLoaded(reader.StartupPak(1)));
    ASSERT_TRUE(WaitLoaded(early));
    // The reader drops its own reference just after setting the loaded flag: join it before counting.
    reader.StopThread();
    EXPECT_EQ(early->data, nullptr);
    // The pak took a reference to the handle that already had this name but did not give it the
    // bytes. A handle acquired before its pak has loaded therefore keeps null data even after the
    // registration.
    EXPECT_EQ(early->RefCount(), 2); // ours and the pak's registration

    qzResourceHandle* states = reader.Resources().Acquire("autoload:gamestates.gsb");
    EXPECT_TRUE(states->IsLoaded());
    EXPECT_EQ(Text(states), "states");
    qzResourceHandle* alias = reader.Resources().Acquire("tavinka.anm");
    EXPECT_TRUE(alias->IsLoaded());
    EXPECT_EQ(Text(alias), "animation bytes");
    const uint8_t* pakBytes = reader.StartupPak(1)->data;
    // The short name points into the pak's own buffer instead of a copy, so the pak's bytes have
    // to stay in memory as long as such an entry is held.
    EXPECT_TRUE(alias->data >= pakBytes && alias->data < pakBytes + reader.StartupPak(1)->size);

    reader.Resources().Release(early);
    reader.Resources().Release(states);
    reader.Resources().Release(alias);
}

TEST_F(qzFileReaderTest, ServiceSlotIsClearedWithTheReader) {
    {
        qzFileReader reader(Options());
        EXPECT_EQ(qzServices::Get(qzServices::kSlot_ResourceManager), &reader.Resources());
    }
    EXPECT_EQ(qzServices::ResourceManager(), nullptr);
}

TEST_F(qzFileReaderTest, EntryHeldPastItsPakKeepsItsBytes) {
    qzPakWriter writer;
    writer.Add("level:map.bin", std::string(1000, 'm'));
    writer.Add("level:other.bin", std::string("o"));
    WritePak("level.pak", writer);
    qzFileReader reader(Options());
    ASSERT_TRUE(reader.StartThread());
    qzResourceHandle* pak = reader.Resources().Acquire("level.pak");
    ASSERT_TRUE(WaitLoaded(pak));
    reader.StopThread(); // the reader's reference to the pak is gone once it has ended
    qzResourceHandle* map = reader.Resources().Acquire("level:map.bin");
    // The pak and its two entries. Entries of this pak get no short names, unlike those of
    // global.pak, where two entries make five handles.
    EXPECT_EQ(reader.Resources().HandleCount(), 3u);
    // The test's reference was the last one on the pak handle. Its release also gives up the pak's
    // hold on its entries, so only map.bin, which the test still holds, survives.
    EXPECT_EQ(reader.Resources().Release(pak), 0);
    EXPECT_EQ(reader.Resources().HandleCount(), 1u); // other.bin went with the pak
    EXPECT_EQ(Text(map), std::string(1000, 'm'));    // the bytes live until the last entry goes
    EXPECT_EQ(reader.Resources().Release(map), 0);
    EXPECT_EQ(reader.Resources().HandleCount(), 0u);
}

TEST_F(qzFileReaderTest, ReadPastTheEndFailsWithTheLogLine) {
    WriteFile("short.bin", "1234");
    sys::File* file = sys::OpenFileForRead((m_folder + "/short.bin").c_str());
    ASSERT_NE(file, nullptr);
    char buffer[8];
    LogCapture log;
    EXPECT_TRUE(qzFileReader::Read(file, buffer, 4, 0, "short.bin"));
    // Has to be checked before the next read, which logs this very text. That read asks for 8
    // bytes of a file of 4, and getting only part of them counts as failure.
    EXPECT_FALSE(log.Contains("qzFileReader::Read(ERROR)"));
    EXPECT_FALSE(qzFileReader::Read(file, buffer, 8, 0, "short.bin"));
    EXPECT_TRUE(log.Contains("qzFileReader::Read(ERROR) : File not succesful - Error code: "));
    EXPECT_TRUE(log.Contains("(short.bin)"));
    sys::CloseFile(file);
}

TEST_F(qzFileReaderTest, DestroyingWithQueuedReadsFreesThem) {
    qzFileReader reader(Options(true)); // the start-up paks are queued and never read
    EXPECT_FALSE(reader.StartupPak(0)->IsLoaded());
    qzResourceHandle* pending = reader.Resources().Acquire("never.bin");
    // One reference is ours and one belongs to the queued request. The thread never starts, so
    // after our Release the destructor is left to drop the other.
    EXPECT_EQ(pending->RefCount(), 2);
    reader.Resources().Release(pending);
}

TEST_F(qzFileReaderTest, PaksThatAreNotPaksAreRefusedByTheirHeaderAndNamed) {
    qzPakWriter writer;
    writer.Add("global:tavinka.anm", std::string(300, 'a'));
    writer.Add("global:names.bin", std::string("names"));
    const std::vector<uint8_t> valid = writer.Write();
    const std::string path = m_folder + "/global.pak";
    // The shift is done in 64 bits, because 2 << 30 does not fit a 32-bit int.
    constexpr uint64_t kHuge = uint64_t{2} << 30;
    // Each make leaves global.pak in one broken state, and reason is the text the log must give
    // for it. In the text case the header fields are read from letters: bytes 4 to 7 are "a pa", a
    // count of about 1.6 billion in a file of 16 bytes. In the last case the data offset
    // 0xFFFFFF00 lies beyond the file size of 0x80000000.
    const struct {
        const char* what;
        std::function<bool()> make;
        const char* reason;
    } cases[] = {
        {"missing", [] { return true; }, "Error code: 2 ("},
        {"emptied", [&] { return WriteSparse(path, {}, 0); }, "shorter than its header"},
        {"cut inside the header", [&] { return WriteSparse(path, PakHeader(0, 1), 5); },
         "shorter than its header"},
        {"zeroed", [&] { return WriteSparse(path, {}, valid.size()); },
         "no entries, yet bytes past its header"},
        {"text", [&] { return sys::WriteWholeFile(path.c_str(), "not a pak at all", 16); },
         "entry count larger than the file"},
        {"more entries than the bytes hold",
         [&] {
             std::vector<uint8_t> pak = valid;
             // Writes the count 65536 with its low byte first. The length is given because the
             // literal contains zero bytes, which a string function would take for its end.
             std::memcpy(&pak[4], "\x00\x00\x01\x00", 4);
             return sys::WriteWholeFile(path.c_str(), pak.data(), pak.size());
         },
         "entry count larger than the file"},
        // 2 GiB that a read of the whole file would have to allocate and fill.
        {"2 GiB of zeros", [&] { return WriteSparse(path, {}, kHuge); },
         "no entries, yet bytes past its header"},
        {"2 GiB behind a header that puts its data past them",
         [&] { return WriteSparse(path, PakHeader(0xFFFFFF00u, 1), kHuge); }, "data area past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the file of the case before. The "missing" case creates nothing and depends
        // on this; there, nothing to remove is not an error.
        std::filesystem::remove(path);
        ASSERT_TRUE(c.make());
        ExpectPakRefused(c.reason);
    }

    // The same pak whole: read header first, then the rest, every byte once.
    ASSERT_TRUE(sys::WriteWholeFile(path.c_str(), valid.data(), valid.size()));
    LogCapture log;
    qzFileReader reader(Options());
    ASSERT_TRUE(reader.StartThread());
    qzResourceHandle* pak = reader.Resources().Acquire("global.pak");
    ASSERT_TRUE(WaitLoaded(pak));
    reader.StopThread();
    ASSERT_EQ(pak->size, valid.size());
    EXPECT_EQ(std::vector<uint8_t>(pak->data, pak->data + pak->size), valid);
    // The header is needed to judge the file, but it must not be read again with the rest, or the
    // count would exceed the file size.
    EXPECT_EQ(reader.BytesRequested(), valid.size());
    EXPECT_EQ(reader.Resources().HandleCount(), 5u); // the pak, two entries, two short names
    EXPECT_FALSE(log.Contains("(ERROR)"));
    reader.Resources().Release(pak);
}

TEST_F(qzFileReaderTest, UnreadablePakIsNamed) {
    // Permissions do not hold for root: there is no unreadable file to make then.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    qzPakWriter writer;
    writer.Add("global:a.bin", std::string("a"));
    WritePak("global.pak", writer);
    // Takes away every permission, so opening fails with code 13, EACCES. TearDown can still
    // delete the file, since that depends on the folder's permissions and not on the file's.
    ASSERT_EQ(::chmod((m_folder + "/global.pak").c_str(), 0), 0);
    ExpectPakRefused("Error code: 13 (");
}

} // namespace file_reader_test
