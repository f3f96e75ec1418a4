// Listener lists of the numbered system events (1..5). Listener nodes come from a fixed pool of 127.
// Single-threaded (engine thread).
#pragma once

#include <cstdint>

using qzSystemEventHandler = void (*)(int32_t argument);

constexpr uint32_t kSystemEventCount = 5;
constexpr uint32_t kListenerNodeCount = 127;

// Links every listener node into the free list; runs during static initialisation. Refused, with a log
// line, while any listener is registered.
bool InitListenerNodePool();

// Appends a listener to the event's list. False, with a log line, for an unknown event number, a null
// handler or when every listener node is taken.
bool AddSystemEventListener(uint32_t event, qzSystemEventHandler handler);
// Removes the first listener of the event with that handler; false when there is none.
bool RemoveSystemEventListener(uint32_t event, qzSystemEventHandler handler);

uint32_t SystemEventListenerCount(uint32_t event);
bool HasSystemEventListener(uint32_t event, qzSystemEventHandler handler);
uint32_t FreeListenerNodeCount();
