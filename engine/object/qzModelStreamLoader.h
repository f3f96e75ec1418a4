// The model-stream component's background loader: model files the streamer wants but that are not
// resident yet are acquired, waited for and checked and relocated on the loader's own thread, so that
// the engine thread only builds the model once the file is ready. Requests and finished files are
// shared under the loader's critical section; the event wakes the thread. The engine thread polls the
// finished files and takes them by name. A loader made without a thread is driven by RunOne (tests).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sys/os/os.h"

struct qzResourceHandle;

class qzModelStreamLoader {
public:
    // threaded: the thread starts with the first request; otherwise RunOne does the work.
    explicit qzModelStreamLoader(bool threaded = true);
    // Stops and waits for the thread, then releases every file it holds.
    ~qzModelStreamLoader();
    qzModelStreamLoader(const qzModelStreamLoader&) = delete;
    qzModelStreamLoader& operator=(const qzModelStreamLoader&) = delete;

    // Queues path unless it is queued, in work or finished already. False for no path.
    bool Request(const char* path);
    // Engine thread: finished files become ready to take until the next poll, which releases those
    // not taken; returns how many became ready.
    uint32_t Poll();
    // The ready file's handle with one reference for the caller, or none (still loading, refused, or
    // never asked for). A refused file is forgotten, so that a later request tries it again.
    qzResourceHandle* TakeReady(const char* path);

    // Whether path is queued, in work or finished and not yet polled: its bytes are the loader's
    // until then.
    bool IsWorkingOn(const char* path) const;

    // One request: acquired, and once its bytes are there, checked and relocated. False when there was
    // nothing to do or the file has not arrived yet (it stays first in the queue).
    bool RunOne();

    // Requests not yet taken by the engine thread: queued, in work, finished and ready.
    uint32_t Pending() const;
    // A thread has been started (the component polls only then).
    bool IsActive() const { return m_thread != nullptr || !m_threaded; }

private:
    struct Entry {
        std::string path;
        qzResourceHandle* handle = nullptr;
        bool ok = false;
    };
    static uint32_t ThreadMain(void* loader);
    bool Knows(const std::string& path) const;

    const bool m_threaded;
    sys::Thread* m_thread = nullptr;
    sys::Event m_wake{false, false};
    mutable sys::CriticalSection m_lock;
    // The file the thread works on, held between its tries.
    qzResourceHandle* m_handle = nullptr;
    std::deque<std::string> m_requests;
    std::vector<Entry> m_finished; // written by the thread
    std::vector<Entry> m_ready;    // engine thread only
    bool m_stop = false;
};
