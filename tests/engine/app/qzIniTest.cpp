#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/qzIni.h"
#include "sys/os/os.h"
#include "tests/support/LogCapture.h"

namespace {

std::string TempFile(const char* name) {
    const char* base = std::getenv("QZ_TEST_TMP");
    std::string dir = std::string(base ? base : "/tmp") + "/ini_test_" + std::to_string(::getpid());
    EXPECT_TRUE(sys::CreateDirectories(dir.c_str()));
    return dir + "/" + name;
}

// Loads the text as the settings file.
void LoadText(const std::string& text) {
    std::string path = TempFile("qzEngine.ini");
    ASSERT_TRUE(sys::WriteWholeFile(path.c_str(), text.data(), text.size()));
    ASSERT_TRUE(qzIni::LoadFrom(path.c_str()));
}

std::string Value(const char* key) {
    const char* value = qzIni::Get(key);
    return value ? value : "(missing)";
}

} // namespace

TEST(qzIni, AMissingFileGivesTheDefaults) {
    // Without a running video system the display falls back to 1280 x 720.
    ASSERT_TRUE(qzIni::LoadFrom(TempFile("does-not-exist.ini").c_str()));
    EXPECT_EQ(Value("windowed"), "true");
    EXPECT_EQ(Value("resolutionX"), "1280");
    EXPECT_EQ(Value("resolutionY"), "720");
    EXPECT_EQ(Value("monitorIdx"), "0");
    EXPECT_EQ(Value("windowPosX"), "25");
    EXPECT_EQ(Value("windowPosY"), "25");
    EXPECT_EQ(Value("windowWidth"), "1280");
    EXPECT_EQ(Value("windowHeight"), "720");
    EXPECT_EQ(Value("resMode"), "0");
    EXPECT_EQ(qzIni::Count(), 9u);
}

TEST(qzIni, WithoutAWindowedKeyItStartsWindowedAndWritesTrue) {
    LoadText("resolutionX=800\r\nresolutionY=600\r\n");
    EXPECT_TRUE(qzIni::ReadFlag("windowed", true));
    EXPECT_EQ(Value("resolutionX"), "800");
    std::string text = qzIni::Serialise();
    EXPECT_NE(text.find("windowed=true\r\n"), std::string::npos) << text;
}

TEST(qzIni, WindowedIsOffOnlyForFalseOrZero) {
    const struct {
        const char* line;
        bool windowed;
    } cases[] = {
        {"windowed=false", false},        {"windowed=FALSE", false}, {"windowed=0", false},
        {"windowed=true", true},          {"windowed=00", true},     {"windowed=no", true},
        {"windowed=\"fa\\\"lse\"", true}, // the escaped quote stays in the text
    };
    for (const auto& c : cases) {
        LoadText(c.line);
        EXPECT_EQ(qzIni::ReadFlag("windowed", true), c.windowed) << c.line;
    }
    LoadText("windowed=\"fa\\\"lse\"");
    EXPECT_EQ(Value("windowed"), "fa\"lse");
}

TEST(qzIni, KeysAreFoundWithoutCase) {
    LoadText("KEY=1\nWindowPosX = 40\n");
    EXPECT_EQ(Value("key"), "1");
    EXPECT_EQ(Value("windowposx"), "40");
    EXPECT_EQ(qzIni::Find("KEY"), qzIni::Find("key"));
}

TEST(qzIni, SavedTextLoadsBackTheSameValues) {
    LoadText("");
    qzIni::SetString("plain", "value=with=equals");
    qzIni::SetString("blank", "two words");
    qzIni::SetString("quoted", "say \"hi\" \\ back");
    qzIni::SetString("empty", "");
    qzIni::SetString("leading", "=starts");
    qzIni::SetFloat("volMusic", 0.5f);
    qzIni::SetInt("monitorIdx", 2);
    std::string path = TempFile("roundtrip.ini");
    ASSERT_TRUE(qzIni::SaveTo(path.c_str()));
    std::string text = qzIni::Serialise();
    EXPECT_NE(text.find("blank=\"two words\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("plain=value=with=equals\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("volMusic=0.500000\r\n"), std::string::npos) << text;

    ASSERT_TRUE(qzIni::LoadFrom(path.c_str()));
    EXPECT_EQ(Value("plain"), "value=with=equals");
    EXPECT_EQ(Value("blank"), "two words");
    EXPECT_EQ(Value("quoted"), "say \"hi\" \\ back");
    EXPECT_EQ(Value("empty"), "");
    EXPECT_EQ(Value("leading"), "=starts");
    EXPECT_EQ(Value("volMusic"), "0.500000");
    EXPECT_EQ(Value("monitorIdx"), "2");
}

TEST(qzIni, LinesThatCannotBeReadAreDroppedWholeAndTheRestIsKept) {
    const struct {
        const char* text;
        const char* key;
        const char* value;
        const char* log; // null: nothing logged
    } cases[] = {
        // A key alone on its line does not swallow the next line.
        {"brokenline\r\nwindowed=false\r\n", "windowed", "false", "line 1 skipped: a name without a value"},
        {"brokenline\r\nwindowed=false\r\n", "brokenline", "(missing)", "line 1 skipped"},
        {"=orphan\nresMode=2\n", "resMode", "2", "line 1 skipped: a value without a name"},
        // An unclosed quote costs its own line only.
        {"resMode=1\nwindowed=\"false\nresMode=2\n", "windowed", "true",
         "line 2 skipped: a quote that is not closed"},
        {"resMode=1\nwindowed=\"false\nresMode=2\n", "resMode", "2", "line 2 skipped"},
        // Its quote would close on a later line, but not at that line's end.
        {"a=\"oops\nwindowed=false\nb=\"two words\"\n", "windowed", "false",
         "line 1 skipped: a quote that is not"},
        {"a=\"oops\nwindowed=false\nb=\"two words\"\n", "b", "two words", "line 1 skipped"},
        {"a=\"oops\nwindowed=false\nb=\"two words\"\n", "two", "(missing)", "line 1 skipped"},
        // A quoted value over several lines whose quote ends a line is one value.
        {"pad=\"one\r\ntwo\"  \r\nresMode=2\r\n", "pad", "one\r\ntwo", nullptr},
        {"pad=\"one\r\ntwo\"  \r\nresMode=2\r\n", "resMode", "2", nullptr},
        // Control bytes, and names that are not printable ASCII, drop the line with its good pairs.
        {"resMode=\x01\nwindowed=false\n", "resMode", "0", "line 1 skipped: a byte that is not text"},
        {"resMode=\x01\nwindowed=false\n", "windowed", "false", "line 1 skipped"},
        {"resMode=2 x\x7f=1\n", "resMode", "0", "line 1 skipped: a byte that is not text"},
        {"resMode=2 junk\n", "resMode", "0", "line 1 skipped: a name without a value"},
        {"x=\"a\x02\"\n", "x", "(missing)", "line 1 skipped: a byte that is not text"},
        {"\"resMode\"=2\n", "\"resMode\"", "(missing)", "line 1 skipped: a name with a double quote"},
        {"r\xc3\xa9s=1\n", "r\xc3\xa9s", "(missing)", "line 1 skipped: a name with a double quote or a byte"},
        // Line numbers count CR LF once and a lone CR or LF each.
        {"a=1\r\n\r\nb\r\nc=2\r\n", "c", "2", "line 3 skipped"},
        {"a=1\rb\rc=2", "c", "2", "line 2 skipped"},
        // Bytes above ASCII are fine in values; a leading byte-order mark is no part of the first key.
        {"name=\"J\xc3\xbcrgen M\"\n", "name", "J\xc3\xbcrgen M", nullptr},
        {"\xef\xbb\xbfresMode=2\n", "resMode", "2", nullptr},
        // A key written twice keeps its last value; unknown keys are kept to be written back.
        {"resMode=1\nresMode=2\nmyKey=abc\n", "myKey", "abc", nullptr},
        {"resMode=1\nresMode=2\nmyKey=abc\n", "resMode", "2", nullptr},
        {"key value\n", "key", "value", nullptr},
        {"a=\"x\" b=y\n", "b", "y", nullptr},
    };
    for (const auto& c : cases) {
        LogCapture log;
        LoadText(c.text);
        EXPECT_EQ(Value(c.key), c.value) << c.text;
        if (c.log) {
            EXPECT_TRUE(log.Contains(std::string("qzIni: ") + c.log)) << c.text;
        } else {
            EXPECT_EQ(log.Lines().size(), 0u) << c.text;
        }
        // Whatever was read comes back the same from the text written for it.
        std::string written = qzIni::Serialise();
        std::vector<std::pair<std::string, std::string>> before;
        for (uint32_t i = 0; i < qzIni::Count(); ++i)
            before.emplace_back(qzIni::At(i)->key, qzIni::At(i)->value);
        qzIni::Clear();
        EXPECT_EQ(qzIni::Parse(written.data(), written.size()), 0u) << c.text;
        ASSERT_EQ(qzIni::Count(), before.size()) << c.text;
        for (uint32_t i = 0; i < qzIni::Count(); ++i) {
            EXPECT_EQ(qzIni::At(i)->key, before[i].first) << c.text;
            EXPECT_EQ(qzIni::At(i)->value, before[i].second) << c.text;
        }
    }

    // A zero byte is a stray control byte like any other, not the end of the text.
    using namespace std::string_literals;
    LogCapture log;
    LoadText("resMode=2\nwindowed=f\0alse\nmonitorIdx=1\n"s);
    EXPECT_EQ(Value("windowed"), "true");
    EXPECT_EQ(Value("monitorIdx"), "1");
    EXPECT_TRUE(log.Contains("qzIni: line 2 skipped: a byte that is not text"));
}

TEST(qzIni, ValuesOutOfRangeGiveTheDefaultAndAreStoredSound) {
    LoadText("resolutionX=abc\r\nwindowWidth=-4\r\nvolMusic=2.5\r\nresMode=7\r\nwindowPosX=-300\r\n");
    LogCapture log;
    EXPECT_EQ(qzIni::ReadInt("resolutionX", 1920, 1, 16384), 1280); // the display default wins
    EXPECT_EQ(qzIni::ReadInt("windowWidth", 1920, 1, 16384), 1280);
    EXPECT_FLOAT_EQ(qzIni::ReadFloat("volMusic", 1.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(qzIni::ReadInt("resMode", 0, 0, 2), 0);
    EXPECT_EQ(qzIni::ReadInt("windowPosX", 0, INT32_MIN, INT32_MAX), -300);
    EXPECT_EQ(qzIni::ReadInt("notThere", 5, 0, 10), 5);
    EXPECT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(Value("resolutionX"), "1280");
    EXPECT_EQ(Value("windowWidth"), "1280");
    EXPECT_EQ(Value("volMusic"), "1.000000");
    EXPECT_EQ(Value("resMode"), "0");
    EXPECT_EQ(Value("notThere"), "5");
}

TEST(qzIni, TheStoreHolds32KeysAndKeepsShortValuesForExistingKeys) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    LogCapture log;
    LoadText(text); // nine defaults, then the file's keys until the store is full
    EXPECT_EQ(qzIni::Count(), qzIni::kMaxEntries);
    EXPECT_EQ(Value("k22"), "22");
    EXPECT_EQ(Value("k23"), "(missing)");
    EXPECT_TRUE(log.Contains("\"k23\" dropped"));

    const std::string longValue(qzIni::kMaxValueLength + 1, 'x');
    qzIni::SetString("k0", longValue.c_str());
    EXPECT_EQ(Value("k0"), "0");
    const std::string longestValue(qzIni::kMaxValueLength, 'y');
    qzIni::SetString("k0", longestValue.c_str());
    EXPECT_EQ(Value("k0"), longestValue);
}

TEST(qzIni, ALongValueIsKeptForANewKey) {
    LoadText("");
    const std::string mapping(300, 'm');
    qzIni::SetString("sdl_gamecontroller", mapping.c_str());
    EXPECT_EQ(Value("sdl_gamecontroller"), mapping);
}

TEST(qzIni, AnUnwritablePathFails) {
    LoadText("");
    LogCapture log;
    EXPECT_FALSE(qzIni::SaveTo("/proc/no/such/folder/qzEngine.ini"));
    EXPECT_TRUE(log.Contains("cannot write"));
}

namespace {

std::string ReadAll(const std::string& path) {
    std::string text;
    sys::File* file = sys::OpenFileForRead(path.c_str());
    uint64_t size = 0;
    if (file && sys::GetFileSize(file, &size)) {
        text.resize(static_cast<size_t>(size));
        if (size > 0 && !sys::ReadFileAt(file, text.data(), static_cast<uint32_t>(size), 0)) text.clear();
    }
    sys::CloseFile(file);
    return text;
}

std::string FirstLine(const LogCapture& log) {
    const std::vector<std::string> lines = log.Lines();
    return lines.empty() ? std::string() : lines[0];
}

// Bytes from the C runtime's recurrence, so the garbage is the same on every run.
std::string Garbage(size_t size) {
    std::string text(size, '\0');
    uint32_t seed = 12345;
    for (char& c : text) {
        seed = seed * 214013u + 2531011u;
        c = static_cast<char>((seed >> 16) & 0xFF);
    }
    return text;
}

// "windowed=false" after lines that each hold a control byte.
std::string StrayControlBytes(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "k" + std::to_string(i) + "=\x1b\n";
    return text + "windowed=false\n";
}

// The settings file in a user folder of its own, one per test.
class qzIniUserFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_hadHome = old != nullptr;
        if (old) m_savedHome = old;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string home = TempFile((std::string("home_") + info->name()).c_str());
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        ASSERT_TRUE(sys::CreateDirectories(sys::UserFolder().c_str()));
    }
    void TearDown() override {
        if (m_hadHome)
            setenv("XDG_DATA_HOME", m_savedHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    void Write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(sys::WriteWholeFile(path.c_str(), text.data(), text.size()));
    }
    static int AsideFiles() {
        int count = 0;
        for (const char* name : {".bad", ".bad.1", ".bad.2"})
            count += sys::FileExists((qzIni::Path() + name).c_str());
        return count;
    }

private:
    bool m_hadHome = false;
    std::string m_savedHome;
};

// What a user saw: garbage accepted as a key, an unclosed quote making up keys, a refused file
// replaced by the defaults at quit. The file the program could not read whole now stays beside the
// new one.
TEST_F(qzIniUserFolderTest, AFileNotReadWholeIsKeptAsideWhenTheSettingsAreWritten) {
    const std::string oversized = "windowed=false\n" + std::string(qzIni::kMaxFileSize, 'x');
    const struct Case {
        const char* name;
        std::string file;
        const char* earlierAside; // an older set-aside file already there, or null
        bool loaded;
        const char* loadLog;
        const char* asideName; // null: the file is written over
        const char* key;       // and its value after loading what was written
        const char* value;
        uint32_t count;
    } cases[] = {
        {"binary", Garbage(64 * 1024), nullptr, false, "is not text, not a settings file; defaults kept",
         ".bad", "windowed", "true", 9},
        // A few stray control bytes cost their lines; more make the file binary.
        {"eight stray bytes", StrayControlBytes(8), nullptr, true, "line 8 skipped: a byte that is not text",
         ".bad", "windowed", "false", 9},
        {"nine stray bytes", StrayControlBytes(9), nullptr, false, "is not text", ".bad", "windowed", "true",
         9},
        {"unclosed quote", "windowed=false\r\nname=\"oops\r\nresMode=2\r\ntitle=\"two words\"\r\n", nullptr,
         true, "line 2 skipped: a quote that is not closed", ".bad", "title", "two words", 10},
        {"oversized", oversized, nullptr, false, "bytes, not a settings file; defaults kept", ".bad",
         "windowed", "true", 9},
        {"an older one kept", Garbage(512), "older", false, "is not text", ".bad.1", "windowed", "true", 9},
        {"store full",
         "k0=0\nk1=1\nk2=2\nk3=3\nk4=4\nk5=5\nk6=6\nk7=7\nk8=8\nk9=9\nk10=10\nk11=11\nk12=12\n"
         "k13=13\nk14=14\nk15=15\nk16=16\nk17=17\nk18=18\nk19=19\nk20=20\nk21=21\nk22=22\nk23=23\n",
         nullptr, true, "was read in part (1 dropped)", ".bad", "windowed", "true", 32},
        {"sound", "windowed=false\r\nmyKey=kept\r\n", nullptr, true, nullptr, nullptr, "myKey", "kept", 10},
    };
    const std::string path = qzIni::Path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"", ".bad", ".bad.1", ".bad.2"}) ::unlink((path + name).c_str());
        Write(path, c.file);
        if (c.earlierAside) Write(path + ".bad", c.earlierAside);

        LogCapture log;
        EXPECT_EQ(qzIni::Load(), c.loaded);
        if (c.loadLog) {
            EXPECT_TRUE(log.Contains(c.loadLog)) << FirstLine(log);
        }
        log.Clear();
        ASSERT_TRUE(qzIni::Save());

        if (c.asideName) {
            const std::string aside = path + c.asideName;
            EXPECT_EQ(ReadAll(aside), c.file);
            EXPECT_TRUE(log.Contains("qzIni: " + path + " was not read whole; kept as " + aside));
            EXPECT_EQ(log.Lines().size(), 1u);
        } else {
            EXPECT_FALSE(sys::FileExists((path + ".bad").c_str()));
            EXPECT_TRUE(log.Lines().empty());
        }
        if (c.earlierAside) {
            EXPECT_EQ(ReadAll(path + ".bad"), c.earlierAside);
        }

        // The new file holds only what was read, and reads back without a word.
        log.Clear();
        EXPECT_TRUE(qzIni::Load());
        EXPECT_TRUE(log.Lines().empty()) << FirstLine(log);
        EXPECT_EQ(Value(c.key), c.value);
        EXPECT_EQ(qzIni::Count(), c.count);
        // Saving again writes over the new file: it was read whole.
        const int asides = AsideFiles();
        EXPECT_EQ(asides, (c.earlierAside ? 1 : 0) + (c.asideName ? 1 : 0));
        ASSERT_TRUE(qzIni::Save());
        EXPECT_EQ(AsideFiles(), asides);
    }
}

TEST_F(qzIniUserFolderTest, WithEveryAsideNameTakenTheFileIsNotOverwritten) {
    const std::string path = qzIni::Path();
    const std::string garbage = Garbage(256);
    Write(path, garbage);
    Write(path + ".bad", "0");
    for (uint32_t n = 1; n <= qzIni::kMaxSetAsideNumber; ++n) Write(path + ".bad." + std::to_string(n), "n");

    EXPECT_FALSE(qzIni::Load());
    LogCapture log;
    EXPECT_FALSE(qzIni::Save());
    EXPECT_TRUE(log.Contains("settings not written"));
    EXPECT_EQ(ReadAll(path), garbage);
    for (uint32_t n = 1; n <= qzIni::kMaxSetAsideNumber; ++n)
        ::unlink((path + ".bad." + std::to_string(n)).c_str());
}

} // namespace
