// The wrapper CTest runs each sanitizer test through: a crash of the leak checker's tracer after a
// passing run is retried, up to three runs in all; every other failure stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>

namespace run_test_script_test {

namespace fs = std::filesystem;

// The doubled backslash leaves \n as two characters for the shell's printf to turn into a newline.
// These texts become printf formats inside single quotes, so they must not contain a quote or a
// percent sign.
const char* const kTracerCrash = "Tracer caught signal 11: addr=0x7f00 pc=0x55 sp=0x7f10\\n"
                                 "==1==LeakSanitizer has encountered a fatal error.\\n";
const char* const kPassed = "[  PASSED  ] 1 test.\\n";

struct Attempt {
    const char* output; // what the run prints
    int status;         // its exit code
};

struct Case {
    const char* name;
    Attempt first, second, third;
    int expectedStatus;
    // Tells a retry from a failure that was let stand, which the exit status alone can't always
    // do.
    int expectedRuns;
};

class RunTestScriptTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const char* base = std::getenv("QZ_TEST_TMP");
        // A directory for each case, so that cases running side by side don't share a run counter.
        // It is emptied first, since a counter left from before would start the program at a later
        // attempt.
        root = fs::path(base ? base : fs::temp_directory_path().string()) /
               ("run-test-" + std::string(GetParam().name));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // A stand-in test program: run n prints the n-th attempt's output (the third's from then on) and
    // exits with its status.
    std::string WriteProgram(const Case& c) {
        const fs::path program = root / "program.sh";
        // Each run is a new process, so the count is kept in a file; a missing one counts as 0.
        // The new count is written before the output and the exit, so failing runs are counted
        // too.
        std::ofstream(program) << "#!/bin/sh\n"
                               << "n=$(cat '" << (root / "runs").string() << "' 2>/dev/null || echo 0)\n"
                               << "n=$((n + 1)); echo $n > '" << (root / "runs").string() << "'\n"
                               << "if [ $n -eq 1 ]; then printf '" << c.first.output << "'; exit "
                               << c.first.status << "; fi\n"
                               << "if [ $n -eq 2 ]; then printf '" << c.second.output << "'; exit "
                               << c.second.status << "; fi\n"
                               << "printf '" << c.third.output << "'; exit " << c.third.status << "\n";
        // A file written through a stream isn't executable until this is set.
        fs::permissions(program, fs::perms::owner_all);
        return program.string();
    }

    // Stays 0 if the program was never started, as there is no file to read then.
    int Runs() {
        int n = 0;
        std::ifstream(root / "runs") >> n;
        return n;
    }

    fs::path root;
};

TEST_P(RunTestScriptTest, RetriesOnlyATracerCrashAfterAPassingRun) {
    const Case& c = GetParam();
    const std::string command =
        std::string(QZ_RUN_TEST_SCRIPT) + " " + WriteProgram(c) + " > " + (root / "out").string() + " 2>&1";
    // system returns a wait status, not the exit code, so it has to be a normal exit before
    // WEXITSTATUS means anything.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.expectedStatus);
    EXPECT_EQ(Runs(), c.expectedRuns);
}

// The cases below hold c_str() pointers into these strings, so they must live as long as the tests
// and stay unchanged.
const std::string kCrashAfterPass = std::string(kPassed) + kTracerCrash;
// Has both the pass and the tracer's crash, as the retried output does; only the leak report
// between them makes it a real failure.
const std::string kLeak =
    std::string(kPassed) + "==1==ERROR: LeakSanitizer: detected memory leaks\\n" + kTracerCrash;
const std::string kFailedAndCrash = std::string("[  FAILED  ] T.t\\n") + kTracerCrash;
const std::string kAsanAndCrash =
    std::string(kPassed) + "==1==ERROR: AddressSanitizer: heap-use-after-free\\n" + kTracerCrash;

// In crash_twice_then_pass the runs exit with 1, 1 and 0, so the wrapper ends with 0 after three.
// With crash_every_time the third run's 1 is what remains. In crash_then_failure the second run is
// a real failure and stands, though a third would pass. The last four are given passing later
// attempts on purpose: a wrong retry would show as status 0 and two runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunTestScriptTest,
    testing::Values(Case{"pass", {kPassed, 0}, {"", 0}, {"", 0}, 0, 1},
                    Case{"crash_then_pass", {kCrashAfterPass.c_str(), 1}, {kPassed, 0}, {"", 0}, 0, 2},
                    Case{"crash_twice_then_pass",
                         {kCrashAfterPass.c_str(), 1},
                         {kCrashAfterPass.c_str(), 1},
                         {kPassed, 0},
                         0,
                         3},
                    Case{"crash_every_time",
                         {kCrashAfterPass.c_str(), 1},
                         {kCrashAfterPass.c_str(), 1},
                         {kCrashAfterPass.c_str(), 1},
                         1,
                         3},
                    Case{"crash_then_failure",
                         {kCrashAfterPass.c_str(), 1},
                         {kFailedAndCrash.c_str(), 1},
                         {kPassed, 0},
                         1,
                         2},
                    Case{"leak", {kLeak.c_str(), 1}, {kPassed, 0}, {kPassed, 0}, 1, 1},
                    Case{"failed_test", {kFailedAndCrash.c_str(), 1}, {kPassed, 0}, {kPassed, 0}, 1, 1},
                    Case{"asan_error", {kAsanAndCrash.c_str(), 1}, {kPassed, 0}, {kPassed, 0}, 1, 1},
                    Case{"plain_failure", {"[  FAILED  ] T.t\\n", 1}, {kPassed, 0}, {kPassed, 0}, 1, 1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace run_test_script_test
