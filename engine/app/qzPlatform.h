// Process start-up: priority, the working folder, the command line, memory pools, the worker count,
// the performance counter's frequency, the analytics client id and the user folder.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/qzEngineServices.h"

// Below the executable's folder, in the order they are tried.
constexpr uint32_t kDataFolderCount = 5;
extern const char* const kDataFolders[kDataFolderCount];

// Enters base, then the first data folder below it that can be entered. When none can, logs the
// folders it tried and returns false (the working folder is then base, or unchanged when base
// cannot be entered either).
bool EnterDataFolder(const std::string& base);

// The worker threads the engine may use: 1 when the OS version is unknown, the processor count
// clamped to 1..4 below major version 6 and to 2..10 from version 6 on.
uint32_t WorkerCountFor(bool versionKnown, uint32_t majorVersion, uint32_t processorCount);

// Runs the start-up steps in order. False, after the log line, when no data folder exists: the
// program cannot run and ends.
bool PlatformInit(int argc, char** argv);

uint32_t GetWorkerCount();
double GetCounterFrequency();
uint64_t GetPerformanceCounter();
// The lookup3 hash pair of the computer name, for the analytics client.
void GetAnalyticsClientId(uint32_t* primary, uint32_t* secondary);

// Creates the user folder (settings and saves) and sets the focus flag. False, with a log line,
// when the folder cannot be created.
bool InitUserFolder();

