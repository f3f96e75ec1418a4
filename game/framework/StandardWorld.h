// Stand-in for the level world until the worlds are built: it keeps the area it was made for and
// counts the calls the state wrapper forwards.
#pragma once

#include <cstdint>

class StandardWorld {
public:
    explicit StandardWorld(uint32_t area) : m_area(area) {}
    void Update() { ++m_updates; }
    void Slot2() { ++m_slot2; }
    void Slot3() { ++m_slot3; }

    uint32_t Area() const { return m_area; }
    uint32_t Updates() const { return m_updates; }
    uint32_t Slot2Calls() const { return m_slot2; }
    uint32_t Slot3Calls() const { return m_slot3; }

private:
    uint32_t m_area;
    uint32_t m_updates = 0;
    uint32_t m_slot2 = 0;
    uint32_t m_slot3 = 0;
};
