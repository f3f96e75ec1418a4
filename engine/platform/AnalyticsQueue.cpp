/*
 * Formats usage hits on the calling thread and posts them from one worker, so sending an event
 * does not wait for the network. The ring holds the hit blocks under its lock while the semaphore
 * carries a count for each hit still to be taken, and the two have to change together. A block
 * belongs to the ring once queued and to whoever takes it afterwards. Stopping joins the worker
 * before the ring is cleared, so a post in progress ends first.
 */
#include "engine/platform/AnalyticsQueue.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/qzThread.h"
#include "engine/platform/HttpPost.h"

namespace {

AnalyticsQueue g_queue;
std::mutex g_settingsLock;
AnalyticsSettings g_settings;

constexpr uint32_t kWorkerStackSize = 0x8000;
constexpr const char kAppVersion[] = "437096";

// Returns a copy, so the strings stay valid through formatting or a slow post without holding the
// lock.
AnalyticsSettings Settings() {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_settings;
}

// A hit longer than its block is cut at 127 characters.
template <typename... Args> void QueueFormatted(const char* format, Args... args) {
    char* hit = new (std::nothrow) char[AnalyticsQueue::kHitSize];
    if (!hit) return;
    std::snprintf(hit, AnalyticsQueue::kHitSize, format, args...);
    g_queue.Queue(hit);
}

void Worker(void*) {
    for (;;) {
        g_queue.pending.Wait();
        // The flag is tested after the wake and before the take, so hits left in the ring at
        // shutdown are not posted.
        if (sys::AtomicLoad(g_queue.stop)) return;
        char* hit = g_queue.Take();
        if (!hit) continue;
        const AnalyticsSettings settings = Settings();
        if (!settings.collectionAddress.empty()) {
            // The body carries the hit's terminating zero byte too; the answer is not read.
            const auto* body = reinterpret_cast<const uint8_t*>(hit);
            HttpPost(settings.collectionAddress.c_str(), settings.collectionPort, "/collect", body,
                     body + std::strlen(hit) + 1, nullptr,
                     settings.collectionHost.empty() ? nullptr : settings.collectionHost.c_str());
        }
        delete[] hit;
    }
}

} // namespace

void SetAnalyticsSettings(const AnalyticsSettings& settings) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_settings = settings;
}

void AnalyticsQueue::Queue(char* hit) {
    if (!hit) return;
    bool dropped = false;
    {
        sys::Lock hold(lock);
        // Full with oldest at 5: slot 5 is freed, oldest becomes 6 and count 15, and the new hit
        // goes to (6 + 15) % 16 = 5, the slot just emptied.
        if (count == kRingSize) {
            delete[] ring[oldest];
            ring[oldest] = nullptr;
            oldest = (oldest + 1) % kRingSize;
            --count;
            dropped = true;
        }
        ring[(oldest + count) % kRingSize] = hit;
        ++count;
    }
    // The dropped hit's count stands for the new one.
    if (!dropped) pending.Release();
}

char* AnalyticsQueue::Take() {
    sys::Lock hold(lock);
    if (!count) return nullptr;
    char* hit = ring[oldest];
    ring[oldest] = nullptr;
    oldest = (oldest + 1) % kRingSize;
    --count;
    return hit;
}

void AnalyticsQueue::Clear() {
    sys::Lock hold(lock);
    while (count) {
        delete[] ring[oldest];
        ring[oldest] = nullptr;
        oldest = (oldest + 1) % kRingSize;
        --count;
    }
    // Leftover counts are drained without blocking; otherwise a worker started later would wake
    // for hits that are gone.
    while (pending.Wait(0)) {
    }
}

uint32_t AnalyticsQueue::Count() {
    sys::Lock hold(lock);
    return count;
}

AnalyticsQueue& Analytics() {
    return g_queue;
}

void AnalyticsStart() {
    if (g_queue.thread) return;
    sys::AtomicStore(g_queue.stop, uint8_t(0));
    // The view hit goes in before the worker can take anything, so that what it posts does not depend
    // on how soon the thread gets going.
    const AnalyticsSettings s = Settings();
    QueueFormatted("v=1&tid=%s&cid=%u&an=%s&t=appview&av=%s&cd=%s-DX9Final", s.trackingId.c_str(), s.clientId,
                   s.applicationName.c_str(), kAppVersion, s.buildLabel.c_str());
    g_queue.thread = qzStartThread(&Worker, nullptr, kWorkerStackSize, &g_queue.threadId);
}

void AnalyticsSendEvent(const char* category, const char* action, const char* label, uint32_t value) {
    const AnalyticsSettings s = Settings();
    // Both formats take the same arguments: without a label the last %s receives an empty string
    // and no el field is sent.
    const char* format = label ? "v=1&tid=%s&cid=%u&an=%s&t=event&ec=%s&ea=%s&ev=%u&el=%s"
                               : "v=1&tid=%s&cid=%u&an=%s&t=event&ec=%s&ea=%s&ev=%u%s";
    QueueFormatted(format, s.trackingId.c_str(), s.clientId, s.applicationName.c_str(),
                   category ? category : "", action ? action : "", value, label ? label : "");
}

void AnalyticsStop() {
    if (g_queue.thread) {
        sys::AtomicStore(g_queue.stop, uint8_t(1));
        // The worker may be asleep on an empty ring, so an extra count wakes it to see the flag.
        g_queue.pending.Release();
        JoinThread(g_queue.thread);
        g_queue.thread = nullptr;
        g_queue.threadId = UINT32_MAX;
    }
    g_queue.Clear();
}
