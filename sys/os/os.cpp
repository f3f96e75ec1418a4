/*
 * Provides the Linux side of the platform layer: threads, semaphores, events, clocks, files,
 * machine facts, process start and quit signals. The parts are largely independent, and failures
 * come back as values. A test clock and a write-fault counter are shared through atomics. The
 * quit-signal watch also uses plain globals, set up by StartQuitSignalWatch and torn down by
 * StopQuitSignalWatch, so those two must not run at the same time. File replacement goes through
 * WriteWholeFiles, and setting a file aside through RenameFile.
 */
#include "sys/os/os.h"
#include "sys/os/SetAside.h"
#include "sys/os/WholeFiles.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace sys {

// ---- threads ---------------------------------------------------------------------------------

struct Thread {
    pthread_t id{};
    ThreadProc proc = nullptr;
    void* arg = nullptr;
    std::atomic<uint32_t> exitCode{kStillActive};
    // Two owners: the running thread and the handle. The last one to let go frees the record.
    std::atomic<int> owners{2};
};

static void ReleaseThread(Thread* t) {
    // fetch_sub returns the value before the subtraction: the first owner to leave sees 2 and does
    // nothing, the second sees 1 and deletes.
    if (t->owners.fetch_sub(1) == 1) delete t;
}

static void* ThreadEntry(void* p) {
    Thread* t = static_cast<Thread*>(p);
    uint32_t code = t->proc(t->arg);
    // A procedure may return the still-active value; keep it distinguishable from "running".
    t->exitCode.store(code == kStillActive ? 0 : code);
    // Comes after the exit code is stored, because the record may be gone once this thread's share
    // is released.
    ReleaseThread(t);
    return nullptr;
}

Thread* StartThread(ThreadProc proc, void* arg, uint32_t stackSize) {
    if (!proc) return nullptr;
    Thread* t = new Thread;
    t->proc = proc;
    t->arg = arg;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Requests below 1 MiB are raised to it: 65536 becomes 1048576, while 2 MiB stays as asked.
    size_t size = stackSize < (1u << 20) ? (1u << 20) : stackSize;
    pthread_attr_setstacksize(&attr, size);
    // Detached because nothing joins these threads; the owner count cleans up the record, and
    // CloseThread does not wait for the thread to end.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&t->id, &attr, ThreadEntry, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // The thread never ran and cannot release its share, so the record is deleted directly;
        // ReleaseThread would leave one owner behind.
        delete t;
        return nullptr;
    }
    return t;
}

uint32_t GetThreadExitCode(const Thread* thread) {
    return thread ? thread->exitCode.load() : 0;
}

void CloseThread(Thread* thread) {
    if (thread) ReleaseThread(thread);
}

uint32_t CurrentThreadId() {
    // Kept per thread, so only a thread's first call enters the kernel.
    static thread_local uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

void Sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // nanosleep wants tv_nsec below one second: 2500 ms becomes 2 s and 500000000 ns.
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // The remaining time is written back into ts, so an interrupted sleep resumes with the rest
    // instead of starting over.
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void SleepMicroseconds(uint32_t microseconds) {
    timespec ts{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void YieldThread() {
    sched_yield();
}

// ---- synchronisation -------------------------------------------------------------------------

namespace {

// The low 32 bits of the state hold the count and the high 32 bits the number of waiters:
// 0x100000002 is a count of 2 with one waiter.
constexpr uint64_t kOneWaiter = uint64_t{1} << 32;

uint32_t CountOf(uint64_t state) { return static_cast<uint32_t>(state); }

} // namespace

Semaphore::Semaphore(int32_t initial, int32_t maximum)
    : m_state(static_cast<uint32_t>(initial)), m_maximum(maximum) {
    // The futex works on the raw memory of the atomic, so it must be exactly 64 bits with no lock
    // stored beside the value.
    static_assert(sizeof(m_state) == sizeof(uint64_t) && std::atomic<uint64_t>::is_always_lock_free);
}

uint32_t* Semaphore::Word() {
    // The futex word is the count's half of the state.
    return reinterpret_cast<uint32_t*>(&m_state) + (std::endian::native == std::endian::little ? 0 : 1);
}

bool Semaphore::Wait(uint32_t timeoutMs) {
    uint64_t state = m_state.load(std::memory_order_relaxed);
    while (CountOf(state) > 0) {
        // The fast path takes a count without registering as a waiter. A failed exchange reloads
        // state, so the loop tests the fresh count.
        if (m_state.compare_exchange_weak(state, state - 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    // A poll must not go to the kernel: the idle loop and TryPop poll every frame.
    if (timeoutMs == 0) return false;

    timespec deadline{};
    if (timeoutMs != kInfinite) {
        // An absolute deadline, which FUTEX_WAIT_BITSET measures on CLOCK_MONOTONIC, keeps
        // repeated wake-ups from lengthening the wait. At 10.5 s a time-out of 1700 ms first gives
        // 11 s and 1200000000 ns; the carry below makes that 12 s and 200000000 ns.
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
    }
    // Registers before sleeping, in the same atomic as the count. A Release then either sees the
    // waiter and wakes it, or has already added its count, which the loop finds. fetch_add returns
    // the old state, hence the second addition.
    state = m_state.fetch_add(kOneWaiter, std::memory_order_relaxed) + kOneWaiter;
    bool timedOut = false;
    for (;;) {
        // Taking a count and leaving the waiters is one step.
        while (CountOf(state) > 0) {
            // With one count and one waiter, 0x100000001 goes to 0 in a single exchange.
            if (m_state.compare_exchange_weak(state, state - 1 - kOneWaiter, std::memory_order_acquire,
                                              std::memory_order_relaxed))
                return true;
        }
        // Reached only after the count was checked once more. If a release changes the state
        // first, the exchange fails and the next round can still take the count despite the
        // time-out.
        if (timedOut) {
            if (m_state.compare_exchange_weak(state, state - kOneWaiter, std::memory_order_relaxed)) return false;
            continue;
        }
        // Sleeps only while the count is still zero; a release after this point sees the waiter.
        long r = syscall(SYS_futex, Word(), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, 0u,
                         timeoutMs == kInfinite ? nullptr : &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
        // Other results, such as a wake-up, a count that was no longer zero or a signal, only lead
        // to another look at the state.
        if (r != 0 && errno == ETIMEDOUT) timedOut = true;
        state = m_state.load(std::memory_order_relaxed);
    }
}

bool Semaphore::Release(int32_t count) {
    if (count <= 0) return false;
    // The word's address and the maximum are fetched up front, since no member may be read once
    // the exchange has succeeded.
    uint32_t* word = Word();
    const int32_t maximum = m_maximum;
    uint64_t state = m_state.load(std::memory_order_relaxed);
    do {
        // All or nothing: with a maximum of 10 and a count of 8, releasing 3 fails because 3 > 2,
        // and nothing is added. Subtracting instead of adding the two counts avoids overflow.
        if (count > maximum - static_cast<int32_t>(CountOf(state))) return false;
    } while (!m_state.compare_exchange_weak(state, state + static_cast<uint32_t>(count), std::memory_order_release,
                                            std::memory_order_relaxed));
    // The semaphore may be gone by now: only its address is handed to the kernel.
    if (state >= kOneWaiter)
        syscall(SYS_futex, word, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, count, nullptr, nullptr, 0);
    return true;
}

// Only a snapshot; other threads may change the count before the caller uses it.
int32_t Semaphore::Count() const { return static_cast<int32_t>(CountOf(m_state.load(std::memory_order_relaxed))); }

Event::Event(bool manualReset, bool initialState) : m_manual(manualReset), m_signalled(initialState) {}

void Event::Set() {
    // Notified under the lock: the waiter may destroy the event as soon as it is set.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    // A manual event stays set until Reset, so all waiters may pass. Otherwise Wait consumes the
    // signal, and waking more than one would be pointless.
    if (m_manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (timeoutMs == kInfinite) {
        // The predicate sends spurious wake-ups back to waiting and lets an event that is already
        // set return at once.
        m_cv.wait(lock, [this] { return m_signalled; });
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; })) {
        return false;
    }
    // Cleared while the lock is still held, so one Set lets one waiter through. Two Sets before a
    // Wait count as one.
    if (!m_manual) m_signalled = false;
    return true;
}

// ---- time --------------------------------------------------------------------------------------

static std::atomic<CounterFn> g_counter{nullptr};
static std::atomic<int64_t> g_testFrequency{0};

int64_t QueryPerformanceCounter() {
    // Loaded once into fn, so the pointer that was tested is the one called even if the test clock
    // is removed meanwhile.
    if (CounterFn fn = g_counter.load()) return fn();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t QueryPerformanceFrequency() {
    if (g_counter.load()) return g_testFrequency.load();
    return 1000000000LL;
}

void SetClockForTest(CounterFn counter, int64_t frequency) {
    // The frequency goes first, so a reader that finds the counter installed also finds its
    // frequency. Zero or negative becomes 1, which keeps it usable as a divisor.
    g_testFrequency.store(frequency > 0 ? frequency : 1);
    g_counter.store(counter);
}

// ---- files and folders -------------------------------------------------------------------------

struct File {
    int fd = -1;
};

File* OpenFileForRead(const char* path, uint32_t* error) {
    int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        if (error) *error = path ? static_cast<uint32_t>(errno) : EINVAL;
        return nullptr;
    }
    struct stat st;
    // Opening a directory read-only succeeds, so the type is checked on the open descriptor: a
    // directory gives EISDIR, anything else that is not a regular file EINVAL.
    int statError = fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    if (statError != 0) {
        if (error) *error = static_cast<uint32_t>(statError);
        ::close(fd);
        return nullptr;
    }
    return new File{fd};
}

bool GetFileSize(File* file, uint64_t* size) {
    struct stat st;
    if (!file || fstat(file->fd, &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool ReadFileAt(File* file, void* buffer, uint32_t bytes, uint64_t offset, uint32_t* error) {
    if (!file) {
        if (error) *error = EBADF;
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < bytes) {
        // pread takes its offset with each call and moves no shared position, so reads of one File
        // do not disturb each other.
        ssize_t n = ::pread(file->fd, out + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before all bytes were read, which is reported as EIO. The
        // buffer may be partly filled by then.
        if (n <= 0) {
            if (error) *error = n < 0 ? static_cast<uint32_t>(errno) : EIO;
            return false;
        }
        done += static_cast<uint32_t>(n);
    }
    return true;
}

void CloseFile(File* file) {
    if (!file) return;
    ::close(file->fd);
    delete file;
}

namespace {

// Writes left until the injected failure, 0 for none: 3 lets two writes pass and fails the third.
std::atomic<uint32_t> g_failWriteIn{0};

ssize_t WriteSome(int fd, const void* data, size_t size) {
    uint32_t left = g_failWriteIn.load();
    // left ends up as the value before the decrement, so 1 marks the write that must fail.
    // Stopping at zero keeps the counter from wrapping round.
    while (left && !g_failWriteIn.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        // Half the bytes reach the file before the failure, as when a disk fills mid-write.
        if (::write(fd, data, size / 2) < 0) return -1;
        // The half write succeeded and set no error, so the code the caller will look at is set by
        // hand.
        errno = EIO;
        return -1;
    }
    return ::write(fd, data, size);
}

} // namespace

void FailNthWriteForTest(uint32_t n) {
    g_failWriteIn.store(n);
}

bool WriteWholeFile(const char* path, const void* data, size_t size) {
    WholeFile file{path, data, size, false};
    WriteWholeFiles(&file, 1);
    return file.written;
}

void WriteWholeFiles(WholeFile* files, size_t count) {
    // All temporaries are written before any is flushed: the flushes then share the file system's
    // journal commits instead of waiting for one each.
    std::vector<int> fds(count, -1);
    for (size_t i = 0; i < count; ++i) {
        WholeFile& f = files[i];
        f.written = false;
        // Beside the target, so that the rename stays within one directory and replaces the old
        // file in one step.
        const std::string tmp = std::string(f.path) + ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The descriptor slot stays -1, which makes both later loops skip this file while the
        // others go on.
        if (fd < 0) continue;
        const auto* in = static_cast<const unsigned char*>(f.data);
        size_t done = 0;
        while (done < f.size) {
            ssize_t n = WriteSome(fd, in + done, f.size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done < f.size) {
            ::close(fd);
            ::unlink(tmp.c_str());
            continue;
        }
        fds[i] = fd;
    }
    // Every flush before any rename: a rename between two flushes would have the second one commit the
    // journal again for the directory's change.
    std::vector<bool> flushed(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (fds[i] < 0) continue;
        const bool synced = ::fsync(fds[i]) == 0;
        // close stands first in the condition so that it runs even when the flush failed.
        flushed[i] = ::close(fds[i]) == 0 && synced;
    }
    for (size_t i = 0; i < count; ++i) {
        if (fds[i] < 0) continue;
        const std::string tmp = std::string(files[i].path) + ".tmp";
        // The target has not been touched up to here, so a failed flush costs only the temporary.
        if (!flushed[i] || ::rename(tmp.c_str(), files[i].path) != 0) {
            ::unlink(tmp.c_str());
            continue;
        }
        files[i].written = true;
    }
}

bool RenameFile(const char* from, const char* to) {
    if (!from || !to) return false;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // Only errors that mean the flag is not supported lead to the fallbacks; any other, such as an
    // existing target, is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: a hard link refuses an existing target too.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat st;
    if (::lstat(to, &st) == 0) return false;
    return ::rename(from, to) == 0;
}

bool SetAside(const char* path, uint32_t last, std::string* aside) {
    aside->clear();
    if (!path) return false;
    const std::string base = std::string(path) + ".bad";
    for (uint32_t n = 0; n <= last; ++n) {
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        if (FileExists(name.c_str()) || DirectoryExists(name.c_str())) continue;
        *aside = name;
        // A failed rename ends the search; later names are not tried.
        return RenameFile(path, name.c_str());
    }
    return false;
}

bool FileExists(const char* path) {
    struct stat st;
    return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const char* path) {
    struct stat st;
    return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectories(const char* path) {
    if (!path || !*path) return false;
    std::string p(path);
    // Starts at 1 so that a leading slash does not yield an empty part: "/a/b" creates "/a", then
    // "/a/b".
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    // mkdir also reports EEXIST for a plain file, so the result is confirmed to be a directory.
    return DirectoryExists(path);
}

bool SetWorkingDirectory(const char* path) {
    return path && ::chdir(path) == 0;
}

std::string GetWorkingDirectory() {
    std::vector<char> buf(PATH_MAX);
    if (!::getcwd(buf.data(), buf.size())) return std::string();
    return std::string(buf.data());
}

std::string ExecutablePath() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may be incomplete, so only a shorter one is accepted and the buffer is doubled
        // otherwise.
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

std::string ExecutableDirectory() {
    std::string path = ExecutablePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string(".");
    // For a program directly under the root, such as "/app", the part before the slash is empty,
    // so "/" is returned instead.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string UserFolder() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is ignored in favour of HOME, and /tmp serves when HOME is unset
    // or empty.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/Corvane/gorvosgambit";
}

// ---- the machine -------------------------------------------------------------------------------

std::string ComputerName() {
    // Zeroed, with the last byte kept back from gethostname, so the text is terminated even when
    // the name is cut.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
    return std::string(buf);
}

bool GetOsVersion(uint32_t* major, uint32_t* minor) {
    // This layer offers the whole thread, file and timer API set of the newer platform versions.
    *major = 10;
    *minor = 0;
    return true;
}

uint32_t ProcessorCount() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it cannot tell; callers still get at least one processor.
    return n > 0 ? static_cast<uint32_t>(n) : 1u;
}

bool SetProcessPriorityAboveNormal() {
    // Raising the priority normally needs a privilege; without it the call fails and this returns
    // false.
    return ::setpriority(PRIO_PROCESS, 0, -5) == 0;
}

int64_t ProcessStartTicks(const std::string& statLine) {
    // The name in parentheses may hold spaces and parentheses itself: the fields start after the last ')'.
    const size_t nameEnd = statLine.rfind(')');
    if (nameEnd == std::string::npos) return -1;
    const char* at = statLine.c_str() + nameEnd + 1;
    // The start time is the 22nd field; the state, the 3rd, is the first after the name.
    for (int field = 3; field < 22; ++field) {
        while (*at == ' ') ++at;
        while (*at && *at != ' ') ++at;
        // Text that ends while fields 3 to 21 are being skipped has no start time.
        if (!*at) return -1;
    }
    while (*at == ' ') ++at;
    // strtoll alone would accept a sign or leading white space, so a digit is required first.
    if (*at < '0' || *at > '9') return -1;
    char* end = nullptr;
    errno = 0;
    const long long ticks = std::strtoll(at, &end, 10);
    if (errno != 0 || (*end != ' ' && *end != '\0' && *end != '\n')) return -1;
    return ticks;
}

uint32_t MillisecondsSinceProcessStart() {
    std::string line;
    if (FILE* stat = std::fopen("/proc/self/stat", "re")) {
        char buffer[1024];
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
        std::fclose(stat);
        line.assign(buffer, n);
    }
    // If the file could not be opened the line is empty, which parses as -1 and leads to the
    // result 0.
    const int64_t ticks = ProcessStartTicks(line);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec now;
    if (ticks < 0 || perSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
    // Start ticks count from boot, including time spent suspended, so they are compared with
    // CLOCK_BOOTTIME. At 100 ticks a second, 12345 ticks are 123450 ms; with the clock at 124000
    // ms the result is 550.
    const int64_t nowMs = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const int64_t startMs = ticks * 1000 / perSecond;
    // A start that is not in the past gives 0, and ages beyond 32 bits of milliseconds, about 49.7
    // days, stay at the maximum.
    return nowMs > startMs ? uint32_t(std::min<int64_t>(nowMs - startMs, UINT32_MAX)) : 0;
}

// ---- processes and signals ---------------------------------------------------------------------

bool StartProcess(const char* path) {
    if (!path || !*path) return false;
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return false;
    // A child inherits blocked and ignored signals, so it is given an empty mask and the default
    // action for SIGINT and SIGTERM; otherwise it might not react to them.
    sigset_t none, quitSignals;
    sigemptyset(&none);
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &quitSignals);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path, nullptr, &attr, argv, environ);
    ::posix_spawnattr_destroy(&attr);
    return rc == 0;
}

namespace {

// The handler only writes the signal number into a pipe; the watcher thread reads it and calls back.
std::atomic<int> g_signalWriteFd{-1};
int g_signalReadFd = -1;
pthread_t g_signalWatcher{};
bool g_signalWatchRunning = false;
QuitSignalFn g_onQuitSignal = nullptr;

void OnQuitSignal(int signal) {
    // The handler can interrupt code that is about to read errno, so the value is put back before
    // returning.
    int saved = errno;
    int fd = g_signalWriteFd.load();
    unsigned char code = static_cast<unsigned char>(signal);
    if (fd >= 0) (void)!::write(fd, &code, 1);
    errno = saved;
}

void* SignalWatcher(void*) {
    for (;;) {
        unsigned char code = 0;
        ssize_t n = ::read(g_signalReadFd, &code, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || code == 0) break; // 0 is the stop request
        // Runs on an ordinary thread, so unlike a signal handler the callback may lock and
        // allocate.
        g_onQuitSignal(code);
    }
    return nullptr;
}

bool SetQuitSignalAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // SA_RESTART lets restartable system calls interrupted by the handler carry on instead of
    // failing with EINTR.
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

bool StartQuitSignalWatch(QuitSignalFn onSignal) {
    if (!onSignal || g_signalWatchRunning) return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // A full pipe must never block the handler: the signals already queued say enough.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    // Set before the thread is created, because the watcher reads both globals without a lock.
    g_signalReadFd = fds[0];
    g_onQuitSignal = onSignal;
    // Signals stay blocked on the watcher so that it never runs the handler itself.
    sigset_t quitSignals, previous;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &quitSignals, &previous);
    // A new thread inherits its creator's signal mask, so the signals are blocked just around this
    // call and the caller's own mask is restored after it.
    int rc = ::pthread_create(&g_signalWatcher, nullptr, SignalWatcher, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (rc != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        g_signalReadFd = -1;
        return false;
    }
    // The pipe is published before the handler is installed, so the first signal is not dropped.
    // The running flag must be set by then too, or StopQuitSignalWatch would return without
    // cleaning up when installing fails.
    g_signalWriteFd.store(fds[1]);
    g_signalWatchRunning = true;
    if (!SetQuitSignalAction(OnQuitSignal)) {
        StopQuitSignalWatch();
        return false;
    }
    return true;
}

void StopQuitSignalWatch() {
    if (!g_signalWatchRunning) return;
    // The default action returns first, so no further signals are queued. The stop byte then
    // follows those already in the pipe, which the watcher still delivers before it ends. Must not
    // be called from the quit callback, which runs on the very thread joined below.
    SetQuitSignalAction(SIG_DFL);
    int fd = g_signalWriteFd.exchange(-1);
    unsigned char stop = 0;
    while (::write(fd, &stop, 1) < 0 && errno == EINTR) {
    }
    ::pthread_join(g_signalWatcher, nullptr);
    ::close(fd);
    ::close(g_signalReadFd);
    g_signalReadFd = -1;
    g_onQuitSignal = nullptr;
    g_signalWatchRunning = false;
}

// ---- the C runtime's random generator ----------------------------------------------------------

static thread_local uint32_t t_crtSeed = 1;

int CrtRand() {
    // Unsigned arithmetic wraps modulo 2^32. From seed 1 the state becomes 2745024, whose bits 16
    // to 30 give 41; results lie between 0 and 32767.
    t_crtSeed = t_crtSeed * 214013u + 2531011u;
    return static_cast<int>((t_crtSeed >> 16) & 0x7FFF);
}

void CrtSrand(uint32_t seed) {
    // Affects the calling thread only; each thread has its own sequence, which starts from seed 1.
    t_crtSeed = seed;
}

} // namespace sys
