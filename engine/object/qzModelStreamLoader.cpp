/*
 * Moves each requested path through three lists: m_requests while it waits or is read, m_finished
 * once RunOne has prepared or refused it, and m_ready after Poll has swapped it over for
 * TakeReady. The first two lists and the stop flag are shared with the thread and need m_lock;
 * m_ready and m_thread belong to the engine thread. One file is in work at a time, and each
 * entry's handle carries a reference that is either passed on by TakeReady or released here.
 */
#include "engine/object/qzModelStreamLoader.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/ModelFile.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

namespace {

constexpr uint32_t kStackSize = 64 * 1024;
// How long the thread rests while a file it waits for is still being read.
constexpr uint32_t kReadWaitMs = 1;

void ReleaseHandle(qzResourceHandle* handle) {
    if (!handle) return;
    if (qzResourceManager* resources = qzServices::ResourceManager()) resources->Release(handle);
}

} // namespace

qzModelStreamLoader::qzModelStreamLoader(bool threaded) : m_threaded(threaded) {}

qzModelStreamLoader::~qzModelStreamLoader() {
    if (m_thread) {
        {
            // The flag is set under the lock and the event after it, so a sleeping thread wakes
            // and sees the stop. A file being prepared is completed first, and only then are the
            // handles released, when no other thread can use them.
            sys::Lock lock(m_lock);
            m_stop = true;
        }
        m_wake.Set();
        while (sys::GetThreadExitCode(m_thread) == sys::kStillActive) sys::YieldThread();
        sys::CloseThread(m_thread);
        m_thread = nullptr;
    }
    ReleaseHandle(m_handle);
    for (Entry& e : m_finished) ReleaseHandle(e.handle);
    for (Entry& e : m_ready) ReleaseHandle(e.handle);
}

// The caller holds m_lock, since the first two lists are shared with the thread.
bool qzModelStreamLoader::Knows(const std::string& path) const {
    for (const std::string& r : m_requests)
        if (r == path) return true;
    for (const Entry& e : m_finished)
        if (e.path == path) return true;
    for (const Entry& e : m_ready)
        if (e.path == path) return true;
    return false;
}

bool qzModelStreamLoader::IsWorkingOn(const char* path) const {
    if (!path) return false;
    const std::string name = path;
    sys::Lock lock(m_lock);
    // The file in work is found here too, because RunOne leaves it at the front until it is done.
    for (const std::string& r : m_requests)
        if (r == name) return true;
    for (const Entry& e : m_finished)
        if (e.path == name) return true;
    return false;
}

bool qzModelStreamLoader::Request(const char* path) {
    if (!path || !path[0]) return false;
    {
        sys::Lock lock(m_lock);
        if (Knows(path)) return true;
        m_requests.emplace_back(path);
    }
    if (m_threaded && !m_thread) {
        m_thread = sys::StartThread(&ThreadMain, this, kStackSize);
        if (!m_thread) qzPrintf("qzModelStreamLoader::Request(ERROR) : no loader thread\n");
    }
    m_wake.Set();
    return true;
}

bool qzModelStreamLoader::RunOne() {
    std::string path;
    {
        sys::Lock lock(m_lock);
        if (m_requests.empty()) return false;
        // Copied, not popped: until the work is done, the entry keeps the path known, so a second
        // Request does not queue it twice.
        path = m_requests.front();
    }
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!m_handle && resources) m_handle = resources->Acquire(path.c_str());
    if (m_handle && !m_handle->IsLoaded()) return false;
    Entry done{path, m_handle, false};
    m_handle = nullptr;
    // A refused file has had its one line from the check.
    done.ok = done.handle && ModelFile::Prepare(done.handle);
    // Both lists change under one lock, so the path is never missing from both. Request only
    // appends, so the front is still the path copied above.
    sys::Lock lock(m_lock);
    m_requests.pop_front();
    m_finished.push_back(done);
    return true;
}

uint32_t qzModelStreamLoader::ThreadMain(void* arg) {
    auto* self = static_cast<qzModelStreamLoader*>(arg);
    for (;;) {
        {
            sys::Lock lock(self->m_lock);
            if (self->m_stop) return 0;
        }
        if (self->RunOne()) continue;
        bool waiting;
        {
            sys::Lock lock(self->m_lock);
            waiting = !self->m_requests.empty();
        }
        // A file on its way is waited for; an empty queue sleeps until the next request.
        if (waiting)
            self->m_wake.Wait(kReadWaitMs);
        else
            self->m_wake.Wait();
    }
}

uint32_t qzModelStreamLoader::Poll() {
    // Files left from the last poll had a walk of the streamer to be taken: nobody wants them now.
    for (Entry& e : m_ready) ReleaseHandle(e.handle);
    m_ready.clear();
    {
        // The lock covers only the swap. m_ready is empty by now, so the thread gets an empty list
        // to fill.
        sys::Lock lock(m_lock);
        m_ready.swap(m_finished);
    }
    return uint32_t(m_ready.size());
}

qzResourceHandle* qzModelStreamLoader::TakeReady(const char* path) {
    if (!path) return nullptr;
    for (size_t i = 0; i < m_ready.size(); ++i) {
        if (m_ready[i].path != path) continue;
        Entry e = m_ready[i];
        m_ready.erase(m_ready.begin() + ptrdiff_t(i));
        // The entry has left the list, so its reference passes to the caller and the next Poll
        // cannot release it.
        if (e.ok) return e.handle;
        ReleaseHandle(e.handle);
        return nullptr;
    }
    return nullptr;
}

uint32_t qzModelStreamLoader::Pending() const {
    sys::Lock lock(m_lock);
    return uint32_t(m_requests.size() + m_finished.size() + m_ready.size());
}
