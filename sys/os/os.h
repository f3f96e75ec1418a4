// The operating-system services the engine calls: threads, synchronisation, atomics, the
// performance counter, files and folders, and a few facts about the machine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sys {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStillActive = 259; // exit code of a thread that has not ended

// ---- threads ---------------------------------------------------------------------------------

struct Thread;
using ThreadProc = uint32_t (*)(void* arg);

// Starts a thread running proc(arg). The stack size is a minimum: like the platform the engine was
// written for, every thread reserves at least 1 MiB whatever it asks for. Returns null on failure.
Thread* StartThread(ThreadProc proc, void* arg, uint32_t stackSize);
// kStillActive while the thread runs, then the value its procedure returned.
uint32_t GetThreadExitCode(const Thread* thread);
// Releases the handle; a thread still running goes on and cleans up after itself.
void CloseThread(Thread* thread);
// Non-zero and distinct for every live thread.
uint32_t CurrentThreadId();
void Sleep(uint32_t milliseconds);
// Sleeps for the given microseconds, as precisely as the system allows.
void SleepMicroseconds(uint32_t microseconds);
// Gives the rest of the time slice to another ready thread.
void YieldThread();

// ---- synchronisation -------------------------------------------------------------------------

// Counting semaphore with a maximum count.
class Semaphore {
public:
    Semaphore(int32_t initial, int32_t maximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    // True when a count was taken before the time-out (kInfinite waits forever, 0 only tests).
    bool Wait(uint32_t timeoutMs = kInfinite);
    // Adds count; refused (false, nothing added) when the maximum would be exceeded.
    bool Release(int32_t count = 1);
    int32_t Count() const;

private:
    uint32_t* Word();

    // Count in the low half, sleeping or about-to-sleep waiters in the high half: a release learns in
    // its one atomic step whether anyone must be woken, and touches nothing of the semaphore after it
    // (the waiter it feeds may destroy the semaphore at once).
    std::atomic<uint64_t> m_state;
    int32_t m_maximum;
};

// Recursive lock. The spin count is accepted for the callers' sake; the kernel mutex spins on its own.
class CriticalSection {
public:
    explicit CriticalSection(uint32_t spinCount = 0) { (void)spinCount; }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    bool TryEnter() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

// Scoped Enter/Leave.
class Lock {
public:
    explicit Lock(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~Lock() { m_cs.Leave(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CriticalSection& m_cs;
};

// Manual-reset or auto-reset event.
class Event {
public:
    Event(bool manualReset, bool initialState);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set();
    void Reset();
    bool Wait(uint32_t timeoutMs = kInfinite);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_manual;
    bool m_signalled;
};

// ---- interlocked operations (full barriers) --------------------------------------------------

template <typename T> T AtomicIncrement(T& target) {
    return std::atomic_ref<T>(target).fetch_add(1) + 1;
}
template <typename T> T AtomicDecrement(T& target) {
    return std::atomic_ref<T>(target).fetch_sub(1) - 1;
}
// Returns the value before the addition.
template <typename T> T AtomicAdd(T& target, T value) {
    return std::atomic_ref<T>(target).fetch_add(value);
}
// Returns the previous value.
template <typename T> T AtomicExchange(T& target, T value) {
    return std::atomic_ref<T>(target).exchange(value);
}
// Stores exchange when target equals comparand; returns the value target held before.
template <typename T> T AtomicCompareExchange(T& target, T exchange, T comparand) {
    std::atomic_ref<T>(target).compare_exchange_strong(comparand, exchange);
    return comparand;
}
template <typename T> T AtomicLoad(const T& target) {
    return std::atomic_ref<T>(const_cast<T&>(target)).load();
}
template <typename T> void AtomicStore(T& target, T value) {
    std::atomic_ref<T>(target).store(value);
}

// ---- time --------------------------------------------------------------------------------------

int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Tests replace the clock; a null counter restores the real one.
using CounterFn = int64_t (*)();
void SetClockForTest(CounterFn counter, int64_t frequency);

// ---- files and folders -------------------------------------------------------------------------

struct File;
// Opens an existing file for reading, shared for reading. Null on failure, with *error set.
File* OpenFileForRead(const char* path, uint32_t* error = nullptr);
bool GetFileSize(File* file, uint64_t* size);
// One positioned read; true only when every byte asked for was read.
bool ReadFileAt(File* file, void* buffer, uint32_t bytes, uint64_t offset, uint32_t* error = nullptr);
void CloseFile(File* file);
// Writes a whole file through a temporary beside it, so a failed write never leaves half a file.
bool WriteWholeFile(const char* path, const void* data, size_t size);
// Tests make the n-th write call of WriteWholeFile from now on (1 = the next one) write half its bytes
// and fail; 0 turns it off.
void FailNthWriteForTest(uint32_t n);
// Renames a file, never over an existing one: false when the target exists or the rename fails.
bool RenameFile(const char* from, const char* to);
bool FileExists(const char* path);
bool DirectoryExists(const char* path);
// Creates the folder and every missing parent.
bool CreateDirectories(const char* path);
bool SetWorkingDirectory(const char* path);
std::string GetWorkingDirectory();
std::string ExecutablePath();
// The folder of the running executable, without a trailing '/'.
std::string ExecutableDirectory();

// The user's folder for this game's settings and saves: $XDG_DATA_HOME (or ~/.local/share)
// followed by "Corvane/gorvosgambit".
std::string UserFolder();

// ---- the machine -------------------------------------------------------------------------------

std::string ComputerName();
// The platform version this layer offers (major.minor), false when it cannot be read.
bool GetOsVersion(uint32_t* major, uint32_t* minor);
uint32_t ProcessorCount();
// Raises the process a step above normal priority; false when the system refuses.
bool SetProcessPriorityAboveNormal();
// Milliseconds since the system started this process (the loader and the static set-up included), to
// the system's clock tick; 0 when it cannot be told.
uint32_t MillisecondsSinceProcessStart();
// The start time field of a process's stat line, in clock ticks after boot; -1 when the line lacks it.
int64_t ProcessStartTicks(const std::string& statLine);

// ---- processes and signals ---------------------------------------------------------------------

// Starts the program at path with no arguments, the current environment, an empty signal mask and
// the default signal actions, and does not wait for it. False when it cannot be started.
bool StartProcess(const char* path);

// From StartQuitSignalWatch until StopQuitSignalWatch, SIGINT and SIGTERM no longer end the process:
// each one calls onSignal(signal number) on a watcher thread of this layer, outside signal context,
// so it may call anything. False when a watch already runs or it cannot be set up.
using QuitSignalFn = void (*)(int signal);
bool StartQuitSignalWatch(QuitSignalFn onSignal);
// Restores the default actions and ends the watcher thread.
void StopQuitSignalWatch();

// ---- the C runtime's random generator ----------------------------------------------------------

// The Windows C runtime's rand(): per thread, seed = seed * 214013 + 2531011, result
// (seed >> 16) & 0x7FFF, seed 1 until srand.
int CrtRand();
void CrtSrand(uint32_t seed);

} // namespace sys
