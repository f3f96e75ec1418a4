#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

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

TEST(qzIni, LinesThatCannotBeReadAreDroppedAndTheRestIsKept) {
    const struct {
        const char* text;
        const char* key;
        const char* value;
        bool logged;
    } cases[] = {
        // A key alone on its line does not swallow the next line.
        {"brokenline\r\nwindowed=false\r\n", "windowed", "false", true},
        {"brokenline\r\nwindowed=false\r\n", "brokenline", "(missing)", true},
        {"=orphan\nresMode=2\n", "resMode", "2", true},
        // An unterminated quote ends the file; what came before stays.
        {"resMode=1\nwindowed=\"false\n", "windowed", "true", true},
        {"resMode=1\nwindowed=\"false\n", "resMode", "1", true},
        // A key written twice keeps its last value; unknown keys are kept to be written back.
        {"resMode=1\nresMode=2\nmyKey=abc\n", "myKey", "abc", false},
        {"resMode=1\nresMode=2\nmyKey=abc\n", "resMode", "2", false},
        {"key value\n", "key", "value", false},
    };
    for (const auto& c : cases) {
        LogCapture log;
        LoadText(c.text);
        EXPECT_EQ(Value(c.key), c.value) << c.text;
        EXPECT_EQ(!log.Lines().empty(), c.logged) << c.text;
    }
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
