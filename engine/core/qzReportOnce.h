// Lets the first report of a fault in one piece of data through and counts the rest, so that a fault
// met on every frame (an animation asking for a frame its sheet lacks) gives one line, not one a frame.
//
// A broken file is often held by more than one reader (each size of a font, each cache node made again
// at a room change, a load check and a later draw): the file's first line, whoever writes it, is the
// only one. A file is known by its name and its bytes, so another file under the same name (written
// again, or made by a test) is said again.
#pragma once

#include <cstddef>
#include <cstdint>

class qzReportOnce {
public:
    // True the first time only: the caller logs its line then.
    bool First() { return m_count++ == 0; }
    // True the first time only, and only when no line has been said of that file yet (FirstForFile).
    bool First(const char* fileName, const void* data, size_t size) {
        return m_count++ == 0 && FirstForFile(fileName, data, size);
    }
    // Reports offered so far, the first included.
    uint64_t Count() const { return m_count; }

    // True when no fault of the file of that name and those bytes (none, when it has no data) has been
    // said in this process yet; it counts as said from then on. Any thread.
    static bool FirstForFile(const char* fileName, const void* data, size_t size);

private:
    uint64_t m_count = 0;
};
