#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/qzServices.h"
#include "engine/resource/qzFileReader.h"
#include "tests/support/LogCapture.h"
#include "tools/qzPakWriter.h"

namespace {

class qzFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("QZ_TEST_TMP");
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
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

    std::string m_folder;
};

// Polls the loaded flag as consumers do; bounded so a fault fails instead of hanging.
bool WaitLoaded(const qzResourceHandle* handle) {
    for (int i = 0; i < 20000 && !handle->IsLoaded(); ++i) sys::Sleep(1);
    return handle->IsLoaded();
}

std::string Text(const qzResourceHandle* handle) {
    return std::string(reinterpret_cast<const char*>(handle->data), handle->size);
}

} // namespace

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
    EXPECT_TRUE(log.Contains("qzFileReader::Read(ERROR) : File not succesful - Error code: 2"));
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
    EXPECT_EQ(early->RefCount(), 2); // ours and the pak's registration

    qzResourceHandle* states = reader.Resources().Acquire("autoload:gamestates.gsb");
    EXPECT_TRUE(states->IsLoaded());
    EXPECT_EQ(Text(states), "states");
    qzResourceHandle* alias = reader.Resources().Acquire("tavinka.anm");
    EXPECT_TRUE(alias->IsLoaded());
    EXPECT_EQ(Text(alias), "animation bytes");
    const uint8_t* pakBytes = reader.StartupPak(1)->data;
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
    EXPECT_EQ(reader.Resources().HandleCount(), 3u);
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
    EXPECT_TRUE(qzFileReader::Read(file, buffer, 4, 0));
    EXPECT_FALSE(log.Contains("qzFileReader::Read(ERROR)"));
    EXPECT_FALSE(qzFileReader::Read(file, buffer, 8, 0));
    EXPECT_TRUE(log.Contains("qzFileReader::Read(ERROR) : File not succesful - Error code: "));
    sys::CloseFile(file);
}

TEST_F(qzFileReaderTest, DestroyingWithQueuedReadsFreesThem) {
    qzFileReader reader(Options(true)); // the start-up paks are queued and never read
    EXPECT_FALSE(reader.StartupPak(0)->IsLoaded());
    qzResourceHandle* pending = reader.Resources().Acquire("never.bin");
    EXPECT_EQ(pending->RefCount(), 2);
    reader.Resources().Release(pending);
}
