// Lets the first report of a fault in one piece of data through and counts the rest, so that a fault
// met on every frame (an animation asking for a frame its sheet lacks) gives one line, not one a frame.
#pragma once

#include <cstdint>

class qzReportOnce {
public:
    // True the first time only: the caller logs its line then.
    bool First() { return m_count++ == 0; }
    // Reports offered so far, the first included.
    uint64_t Count() const { return m_count; }

private:
    uint64_t m_count = 0;
};
