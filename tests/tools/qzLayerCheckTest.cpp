/*
 * Runs the include-layer checker over small source trees written to disk. The fixture gives each
 * test its own folder with a default order file; a test adds sources with Write and compares the
 * lines from Check with an exact list. Check reads the order file, checks the folder and describes
 * each violation, so parsing, rules and wording are tested together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/qzLayerCheck.h"

namespace layer_check_test {

namespace fs = std::filesystem;

class qzLayerCheckTest : public testing::Test {
protected:
    // The folder carries the running test's name, so tests do not see each other's files. It is
    // wiped first because a run that died never reached TearDown.
    void SetUp() override {
        const char* base = std::getenv("QZ_TEST_TMP");
        root = fs::path(base ? base : fs::temp_directory_path().string()) /
               ("layers-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root);
        // Default ranks: low is 1, mid and other share 2, mid/inner is 3.
        Write("layers.txt", "# rank folders\n1 low\n2 mid other  # two peers\n3 mid/inner\n");
    }
    void TearDown() override { fs::remove_all(root); }

    // Replaces an existing file, which lets a test swap the default layers.txt. The temporary
    // stream closes at the end of the statement, so the text is written before the checker reads
    // it.
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }

    std::vector<std::string> Check() {
        qzLayerOrder order;
        std::string error;
        // Not ASSERT_TRUE: a fatal assertion returns without a value, which does not compile in a
        // function returning a vector.
        EXPECT_TRUE(ReadLayerOrder((root / "layers.txt").string(), &order, &error)) << error;
        std::vector<std::string> lines;
        for (const qzLayerViolation& v : CheckLayers(root.string(), order))
            lines.push_back(DescribeLayerViolation(v));
        return lines;
    }

    fs::path root;
};

TEST_F(qzLayerCheckTest, IncludesOfTheOwnFolderAndOfLowerRanksPass) {
    Write("low/a.h", "#pragma once\n");
    // "a.h" sits beside b.cpp; <vector> and generated.h match no file in the tree and must not be
    // listed.
    Write("low/b.cpp",
          "#include \"low/a.h\"\n#include \"a.h\"\n#include <vector>\n#include \"generated.h\"\n");
    Write("mid/c.cpp", "#include \"low/a.h\"\n#include \"mid/c.h\"\n");
    Write("mid/c.h", "#pragma once\n");
    Write("mid/inner/d.cpp", "  #  include \"mid/c.h\"\n#include \"other/e.h\"\n");
    Write("other/e.h", "#include \"low/a.h\"\n");
    // Outside the checked tree: the tests may include anything, and a build folder inside the tree
    // holds generated files of no folder.
    Write("tests/t.cpp", "#include \"mid/inner/d.h\"\n");
    Write("b/CMakeCache.txt", "");
    Write("b/gen/copied.c", "#include \"mid/inner/d.h\"\n");
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(qzLayerCheckTest, UpwardPeerAndUnrankedIncludesAreEachListedWithBothFolders) {
    Write("low/a.h", "#pragma once\n");
    Write("low/up.cpp", "// one upward include\n#include \"mid/c.h\"\n");
    Write("mid/c.h", "#include \"other/e.h\"\n");
    Write("mid/inner/d.h", "#pragma once\n");
    // The longer path decides: mid/inner ranks above mid.
    Write("mid/f.cpp", "#include \"inner/d.h\"\n");
    Write("other/e.h", "#pragma once\n");
    Write("loose/g.h", "#pragma once\n");
    Write("low/h.cpp", "#include \"loose/g.h\"\n");
    EXPECT_EQ(Check(),
              (std::vector<std::string>{
                  "loose/g.h:0: lies in no folder of the order file",
                  "low/h.cpp:1: includes loose/g.h (in no folder of the order file) from folder low, rank 1",
                  "low/up.cpp:2: includes mid/c.h (folder mid, rank 2) from folder low, rank 1",
                  "mid/c.h:1: includes other/e.h (folder other, rank 2) from folder mid, rank 2",
                  "mid/f.cpp:1: includes mid/inner/d.h (folder mid/inner, rank 3) from folder mid, rank 2",
              }));
}

// The game's folders nest in the program's own folder: each game folder has its own rank, the demo's
// folder the highest, and only the program on top may include it.
TEST_F(qzLayerCheckTest, AGameFolderIncludingAHigherGameFolderIsListed) {
    // Every path here also lies under game, so the longest match has to win: main.cpp gets rank 5
    // and may include rank 4, while game/world gets 2 and may not.
    Write("layers.txt", "1 game/core\n2 game/world\n3 game/flow\n4 game/demo\n5 game\n");
    Write("game/core/Fixed.h", "#pragma once\n");
    Write("game/world/GameTick.cpp",
          "#include \"game/core/Fixed.h\"\n#include \"game/demo/TitleStandIn.h\"\n");
    Write("game/flow/Factory.cpp", "#include \"game/world/GameTick.h\"\n");
    Write("game/demo/TitleStandIn.h", "#include \"game/flow/Factory.h\"\n");
    Write("game/main.cpp", "#include \"game/demo/TitleStandIn.h\"\n");
    EXPECT_EQ(Check(),
              (std::vector<std::string>{"game/world/GameTick.cpp:2: includes game/demo/TitleStandIn.h "
                                        "(folder game/demo, rank 4) from folder game/world, rank 2"}));
}

TEST_F(qzLayerCheckTest, ABrokenOrderFileIsRefused) {
    // Each order text is paired with a part of its error, starting at the line number.
    const std::pair<const char*, const char*> cases[] = {
        {"low 1\n", ":1: a line starts with its rank"},
        {"1 low\n2 low\n", ":2: low is listed twice"},
    };
    for (const auto& [text, expected] : cases) {
        Write("layers.txt", text);
        qzLayerOrder order;
        std::string error;
        EXPECT_FALSE(ReadLayerOrder((root / "layers.txt").string(), &order, &error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    qzLayerOrder order;
    std::string error;
    EXPECT_FALSE(ReadLayerOrder((root / "missing.txt").string(), &order, &error));
}

} // namespace layer_check_test
