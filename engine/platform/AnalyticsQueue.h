// Usage events for an analytics collection service: game code formats a hit and drops it into a ring
// of 16; a worker thread of its own posts one hit at a time over HTTP and never reads the answers. A
// full ring drops its oldest hit; hits still queued at shutdown are dropped unsent.
#pragma once

#include <cstdint>
#include <string>

#include "sys/os/os.h"

// Where hits go and what they carry. With an empty collection address the worker drops every hit
// without connecting.
struct AnalyticsSettings {
    std::string collectionAddress; // dotted IPv4
    std::string collectionHost;    // the Host line; none when empty
    uint16_t collectionPort = 80;
    std::string trackingId = "UA-00000000-0";
    std::string applicationName;
    uint32_t clientId = 0;
    std::string buildLabel;
};
// Read by AnalyticsStart and the formatting calls; set before the worker starts.
void SetAnalyticsSettings(const AnalyticsSettings& settings);

class AnalyticsQueue {
public:
    static constexpr uint32_t kRingSize = 16;
    // A hit's block; a hit holds at most 127 characters.
    static constexpr uint32_t kHitSize = 128;

    AnalyticsQueue() = default;
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    // Takes a hit block made with new[]; drops the oldest when 16 are queued.
    void Queue(char* hit);
    // The oldest hit, now the caller's; null when none.
    char* Take();
    // Frees every queued hit.
    void Clear();
    uint32_t Count();

    char* ring[kRingSize] = {};
    uint32_t oldest = 0;
    uint32_t count = 0;
    sys::CriticalSection lock{0x80000400};
    // Counts the hits to post, so the worker sleeps while the ring is empty.
    sys::Semaphore pending{0, 100000};
    uint8_t stop = 0;
    sys::Thread* thread = nullptr;
    uint32_t threadId = UINT32_MAX;
};

// Starts the worker and queues the application-view hit.
void AnalyticsStart();
// Formats an event hit (label optional) and queues it; any thread.
void AnalyticsSendEvent(const char* category, const char* action, const char* label, uint32_t value);
// Stops and joins the worker and frees every hit still queued.
void AnalyticsStop();
// The process's one queue.
AnalyticsQueue& Analytics();
