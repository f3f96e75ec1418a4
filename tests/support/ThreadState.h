// Whether a thread of this process is seen asleep: a waiter that spins stays runnable ('R') and is never
// seen asleep ('S'), however often it is looked at.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "sys/os/os.h"

namespace thread_state {

// The scheduler's state letter of a thread of this process; '?' when it cannot be read.
inline char StateOf(uint32_t threadId) {
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks: the state follows its closing one.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Looks up to looks times, a millisecond apart, for the thread whose id *threadId holds (0 until it
// is known) asleep.
template <class Id> bool SeenAsleep(const Id& threadId, int looks = 3000) {
    for (int look = 0; look < looks; ++look) {
        const uint32_t id = threadId.load();
        if (id != 0 && StateOf(id) == 'S') return true;
        sys::Sleep(1);
    }
    return false;
}

} // namespace thread_state
