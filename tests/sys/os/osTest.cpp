/*
 * Checks the operating system layer through its public calls: waiting and signalling between
 * threads, atomics, the clock, whole and positioned file access, the user folder, the random
 * sequence and facts about the process. The file tests work on real files in one shared folder
 * from TempDir, which is not emptied, so what they write can still be there on the next run. Tests
 * that replace the clock, the environment or the outcome of writes change state for the whole
 * process, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "sys/os/WholeFiles.h"
#include "sys/os/os.h"

namespace {

TEST(Semaphore, CountsUpToItsMaximum) {
    sys::Semaphore sem(0, 2);
    EXPECT_FALSE(sem.Wait(0));
    EXPECT_TRUE(sem.Release(2));
    EXPECT_FALSE(sem.Release(1)); // would pass the maximum: refused, nothing added
    EXPECT_EQ(sem.Count(), 2);
    EXPECT_TRUE(sem.Wait(0));
    // Takes the second of the two counts, so the same call on the next line finds none and ends
    // after its 10 ms.
    EXPECT_TRUE(sem.Wait(10));
    EXPECT_FALSE(sem.Wait(10));
}

TEST(Semaphore, WakesAWaitingThread) {
    sys::Semaphore sem(0, 100000);
    std::atomic<int> woke{0};
    sys::Thread* t = sys::StartThread(
        [](void* p) -> uint32_t {
            // The thread owns the heap pair and deletes it. The semaphore and the flag stay on the
            // test's stack, so the test must see the thread finish before it returns.
            auto* pair = static_cast<std::pair<sys::Semaphore*, std::atomic<int>*>*>(p);
            pair->first->Wait();
            pair->second->store(1);
            delete pair;
            return 7;
        },
        new std::pair<sys::Semaphore*, std::atomic<int>*>(&sem, &woke), 0x8000);
    ASSERT_NE(t, nullptr);
    // Certain whatever the scheduling: the count starts at 0, so the thread cannot get past its
    // Wait before the Release below.
    EXPECT_EQ(sys::GetThreadExitCode(t), sys::kStillActive);
    sem.Release();
    while (sys::GetThreadExitCode(t) == sys::kStillActive) sys::Sleep(1);
    EXPECT_EQ(sys::GetThreadExitCode(t), 7u);
    // The thread stores 1 before it returns 7, so once the exit code is seen the flag must be set.
    EXPECT_EQ(woke.load(), 1);
    sys::CloseThread(t);
}

// Every release is taken exactly once by waiters that sleep, time out and poll at the same time.
TEST(Semaphore, EveryCountIsTakenOnceByWaitersThatSleepTimeOutAndPoll) {
    constexpr int kCounts = 20000;
    sys::Semaphore sem(0, kCounts);
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    // One waiter sleeps without limit, one gives up after 1 ms and one polls, so all three ways of
    // taking a count compete.
    for (uint32_t timeout : {sys::kInfinite, 1u, 0u}) {
        // The time-out is captured by value because the loop variable changes while the threads
        // run; the rest is shared by reference and outlives them thanks to the joins.
        waiters.emplace_back([&, timeout] {
            while (taken.load() < kCounts) {
                if (sem.Wait(timeout)) taken.fetch_add(1);
            }
        });
    }
    // The maximum equals kCounts, so no release is refused even if the waiters have taken nothing
    // yet.
    for (int i = 0; i < kCounts; ++i) EXPECT_TRUE(sem.Release(1));
    while (taken.load() < kCounts) sys::Sleep(1);
    sem.Release(3); // lets the sleeping waiter see the total; the extra counts stay
    for (std::thread& t : waiters) t.join();
    const int left = sem.Count();
    // Read after the joins, so both numbers are final. If just the sleeping waiter took an extra
    // count, 2 are left and taken is 20000 + 3 - 2 = 20001; a lost or doubled count would break
    // the sum.
    EXPECT_EQ(taken.load(), kCounts + 3 - left);
    for (int i = 0; i < left; ++i) EXPECT_TRUE(sem.Wait(0));
    EXPECT_FALSE(sem.Wait(5)); // a timed wait on an empty semaphore ends
}

TEST(Event, ManualStaysSetAutoResetsAfterOneWait) {
    // The first argument picks manual reset, the second the starting state: the automatic event
    // starts set, so its first wait passes without a Set.
    sys::Event manual(true, false), automatic(false, true);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));
}

TEST(CriticalSection, IsRecursive) {
    sys::CriticalSection cs(0x80000400u);
    cs.Enter();
    // Succeeds because the same thread already holds the lock. Each successful entry needs its own
    // Leave, hence two below.
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
}

TEST(Atomics, ReturnTheDocumentedValues) {
    int32_t v = 5;
    // Increment and decrement return the new value, while add, exchange and compare-exchange
    // return the one before: the add gives 5 and leaves 15.
    EXPECT_EQ(sys::AtomicIncrement(v), 6);
    EXPECT_EQ(sys::AtomicDecrement(v), 5);
    EXPECT_EQ(sys::AtomicAdd(v, 10), 5);
    // The new value comes before the expected one: 1 would be stored if v were 99.
    EXPECT_EQ(sys::AtomicCompareExchange(v, 1, 99), 15); // no match: unchanged
    EXPECT_EQ(v, 15);
    EXPECT_EQ(sys::AtomicCompareExchange(v, 1, 15), 15);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(sys::AtomicExchange(v, 3), 1);
}

// At namespace scope so that the replacement clock, a lambda without captures, can read it.
int64_t g_fakeTicks = 0;

TEST(Clock, TestsCanReplaceTheCounter) {
    int64_t a = sys::QueryPerformanceCounter();
    // Equal readings are allowed, as two calls can fall on the same tick.
    EXPECT_GE(sys::QueryPerformanceCounter(), a);
    g_fakeTicks = 1234;
    sys::SetClockForTest([] { return g_fakeTicks; }, 1000);
    EXPECT_EQ(sys::QueryPerformanceCounter(), 1234);
    EXPECT_EQ(sys::QueryPerformanceFrequency(), 1000);
    // A null clock brings the real counter back, whose frequency is a thousand million ticks a
    // second, so one tick is a nanosecond.
    sys::SetClockForTest(nullptr, 0);
    EXPECT_EQ(sys::QueryPerformanceFrequency(), 1000000000);
}

std::string TempDir() {
    const char* base = std::getenv("QZ_TEST_TMP");
    std::string dir = std::string(base ? base : "/tmp") + "/sys_os_test";
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(sys::CreateDirectories(dir.c_str()));
    return dir;
}

TEST(Files, WriteThenPositionedReads) {
    std::string path = TempDir() + "/file.bin";
    const char text[] = "0123456789";
    // The length 10 leaves out the literal's closing zero, so the size below is 10 and not 11.
    ASSERT_TRUE(sys::WriteWholeFile(path.c_str(), text, 10));
    uint32_t error = 0;
    sys::File* f = sys::OpenFileForRead(path.c_str(), &error);
    ASSERT_NE(f, nullptr);
    uint64_t size = 0;
    ASSERT_TRUE(sys::GetFileSize(f, &size));
    EXPECT_EQ(size, 10u);
    char buf[4] = {};
    // The length comes before the offset: 3 bytes from offset 6 are "678".
    ASSERT_TRUE(sys::ReadFileAt(f, buf, 3, 6));
    EXPECT_EQ(std::string(buf, 3), "678");
    // Only 2 bytes remain from offset 8, and a read of 4 fails as a whole instead of reporting a
    // short one.
    EXPECT_FALSE(sys::ReadFileAt(f, buf, 4, 8, &error)); // runs past the end
    EXPECT_NE(error, 0u);
    sys::CloseFile(f);
}

TEST(Files, MissingFilesAndFoldersFail) {
    uint32_t error = 0;
    std::string dir = TempDir();
    EXPECT_EQ(sys::OpenFileForRead((dir + "/nothing-here").c_str(), &error), nullptr);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(sys::OpenFileForRead(dir.c_str(), &error), nullptr); // a folder is no file
    EXPECT_TRUE(sys::DirectoryExists(dir.c_str()));
    EXPECT_FALSE(sys::FileExists(dir.c_str()));
    // Creates the missing parents too, and must also succeed when an earlier run has left the
    // folders there.
    EXPECT_TRUE(sys::CreateDirectories((dir + "/a/b/c").c_str()));
    EXPECT_TRUE(sys::DirectoryExists((dir + "/a/b/c").c_str()));
}

TEST(Files, ARenameNeverReplacesAFile) {
    std::string dir = TempDir();
    // A target left by an earlier run is removed first, or the first rename would be refused.
    std::string from = dir + "/rename-from", to = dir + "/rename-to";
    ::unlink(to.c_str());
    ASSERT_TRUE(sys::WriteWholeFile(from.c_str(), "one", 3));
    ASSERT_TRUE(sys::RenameFile(from.c_str(), to.c_str()));
    EXPECT_FALSE(sys::FileExists(from.c_str()));
    EXPECT_TRUE(sys::FileExists(to.c_str()));

    ASSERT_TRUE(sys::WriteWholeFile(from.c_str(), "two", 3));
    EXPECT_FALSE(sys::RenameFile(from.c_str(), to.c_str()));
    EXPECT_TRUE(sys::FileExists(from.c_str()));
    sys::File* f = sys::OpenFileForRead(to.c_str());
    ASSERT_NE(f, nullptr);
    char text[3] = {};
    EXPECT_TRUE(sys::ReadFileAt(f, text, 3, 0));
    sys::CloseFile(f);
    // The first file's text shows that the refused rename left the target's contents alone, not
    // just its name.
    EXPECT_EQ(std::string(text, 3), "one");
    EXPECT_FALSE(sys::RenameFile((dir + "/not-there").c_str(), (dir + "/anywhere").c_str()));
}

TEST(UserFolder, FollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", "/some/where", 1);
    EXPECT_EQ(sys::UserFolder(), "/some/where/Corvane/gorvosgambit");
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/x", 1);
    EXPECT_EQ(sys::UserFolder(), "/home/x/.local/share/Corvane/gorvosgambit");
    // The pointer, not the saved text, tells an unset variable from an empty one, so each is
    // restored as it was.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(CrtRand, FollowsTheRuntimeRecurrence) {
    sys::CrtSrand(1);
    // seed 1 -> 1 * 214013 + 2531011 = 2745024 -> (2745024 >> 16) & 0x7FFF = 41
    EXPECT_EQ(sys::CrtRand(), 41);
    // The state carries on: 2745024 * 214013 + 2531011 has the low 32 bits 3357800067, shifted by
    // 16 that is 51235, and masked with 0x7FFF 18467.
    EXPECT_EQ(sys::CrtRand(), 18467);
    EXPECT_EQ(sys::CrtRand(), 6334);
}

// Taken while this program's globals are set up, after the process started.
const auto g_setUp = std::chrono::steady_clock::now();

// A process name may itself hold spaces and parentheses. Counting fields from the first closing
// one in "42 (my game) 1 2)" would shift them by two and give 17 instead of 98765. A line without
// a usable start time gives -1.
TEST(Machine, ReadsTheStartTimeAfterTheLastParenthesisOfTheName) {
    // Fields 3 to 21, then the start time (22) and one more.
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 98765 4096";
    struct Case {
        const char* name;
        std::string line;
        int64_t ticks;
    } const cases[] = {
        {"a plain name", "42 (game)" + tail, 98765},
        {"a name with spaces and a parenthesis", "42 (my game) 1 2)" + tail, 98765},
        {"no name", "42 game" + tail, -1},
        {"cut before the start time", "42 (game) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", -1},
        {"a start time that is no number", "42 (game) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x1 2", -1},
        {"the last field", "42 (game) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 555", 555},
        {"empty", "", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::ProcessStartTicks(c.line), c.ticks) << c.name;
}

TEST(Machine, CountsItsAgeFromTheProcessStart) {
    const uint32_t age = sys::MillisecondsSinceProcessStart();
    const auto sinceSetUp = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - g_setUp)
                                .count();
    EXPECT_GT(age, 0u);
    EXPECT_GE(int64_t(age), sinceSetUp) << "the process started before its globals were set up";
    EXPECT_GE(sys::MillisecondsSinceProcessStart(), age);
}

// The values differ between machines, so the test asks just that each one is there.
TEST(Machine, ReportsItsFacts) {
    EXPECT_GE(sys::ProcessorCount(), 1u);
    EXPECT_FALSE(sys::ComputerName().empty());
    EXPECT_FALSE(sys::ExecutableDirectory().empty());
    EXPECT_NE(sys::CurrentThreadId(), 0u);
}

} // namespace

TEST(Files, FilesWrittenTogetherAreEachReplacedWholeOrNotAtAll) {
    const std::string dir = TempDir();
    const std::string a = dir + "/together-a", b = dir + "/together-b";
    ASSERT_TRUE(sys::WriteWholeFile(a.c_str(), "old a", 5));
    ASSERT_TRUE(sys::WriteWholeFile(b.c_str(), "old b", 5));
    // Set after the two plain writes above, so that the count starts with the batch: a is the
    // first write, b the second.
    sys::FailNthWriteForTest(2); // the second file's write breaks half-way
    sys::WholeFile files[2] = {{a.c_str(), "new a!", 6, false}, {b.c_str(), "new b!", 6, false}};
    sys::WriteWholeFiles(files, 2);
    // Zero turns the forced failure off again for the writes of later tests.
    sys::FailNthWriteForTest(0);
    // Whole or not at all holds for each file, not for the batch: a keeps its new text although b
    // failed.
    EXPECT_TRUE(files[0].written);
    EXPECT_FALSE(files[1].written);
    for (const auto& [path, text] :
         {std::pair{a, std::string("new a!")}, std::pair{b, std::string("old b")}}) {
        sys::File* f = sys::OpenFileForRead(path.c_str());
        ASSERT_NE(f, nullptr);
        uint64_t size = 0;
        ASSERT_TRUE(sys::GetFileSize(f, &size));
        // Sized from the file itself, so a half-written or overlong file would show up in the
        // comparison.
        std::string got(size, '\0');
        EXPECT_TRUE(sys::ReadFileAt(f, got.data(), uint32_t(size), 0));
        sys::CloseFile(f);
        EXPECT_EQ(got, text);
    }
    // The failed write must also clear away the temporary file beside its target.
    EXPECT_FALSE(sys::FileExists((b + ".tmp").c_str()));
}
