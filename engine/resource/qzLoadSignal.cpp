#include "engine/resource/qzLoadSignal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/resource/qzResourceHandle.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_loaded;

} // namespace

void qzLoadSignal::Notify() {
    // Under the lock: a waiter that has just seen the flag clear is already waiting when this wakes it.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_loaded.notify_all();
}

bool qzLoadSignal::Wait(const qzResourceHandle* handle, const std::atomic<bool>* cancel) {
    if (!handle) return false;
    std::unique_lock<std::mutex> lock(g_mutex);
    while (!handle->IsLoaded()) {
        if (cancel && cancel->load()) return false;
        g_loaded.wait_for(lock, std::chrono::milliseconds(kCancelLookMs));
    }
    return true;
}
