/*
 * Narrows down which entities a solid has to push. Add measures an entity's horizontal extent and
 * files its index under the columns it covers; Push collects the indices near the solid, puts them
 * back in filing order, and refiles those whose extent the push changed. Entries hold plain
 * pointers, so the entities must outlive them until Clear.
 */
#include "game/world/SolidNeighbours.h"

#include <algorithm>

#include "game/core/TileBody.h"
#include "game/world/GameEntity.h"

namespace {

constexpr uint32_t kColumnShift = 6;
constexpr uint32_t kColumnCount = 65536u >> kColumnShift;
// Wider than this, an entity is met by every solid rather than filed in its columns.
constexpr uint32_t kMostColumns = 8;

uint32_t ColumnOf(int32_t x) {
    // The offset makes negative positions valid indices: -32768 falls in column 0, 0 in 512 and
    // 100 in 513.
    return uint32_t(x + 32768) >> kColumnShift;
}

// Swapping in the last element loses the order, which is harmless because Push sorts what it
// gathers.
void EraseOne(std::vector<uint32_t>& list, uint32_t value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

} // namespace

SolidNeighbours::SolidNeighbours() : m_columns(kColumnCount) {}

void SolidNeighbours::Clear() {
    // Only columns that were used are cleared, not all 1024. A column listed twice, after emptying
    // and refilling, is just cleared again.
    for (uint32_t c : m_used) m_columns[c].clear();
    m_used.clear();
    m_wide.clear();
    m_entries.clear();
}

void SolidNeighbours::Add(GameEntity* entity) {
    Entry entry;
    entry.entity = entity;
    Extent(entry);
    m_entries.push_back(entry);
    File(uint32_t(m_entries.size() - 1));
}

// As the box push grows the body by a pixel and sums in 16 bits.
void SolidNeighbours::Extent(Entry& entry) const {
    const TileBody b = entry.entity->BodyBox();
    // With x = 32760 and right = 10 the sum 32771 wraps to -32765, which leaves left above right
    // and marks the body as wrapped.
    entry.left = int16_t(b.x + int16_t(b.left - 1));
    entry.right = int16_t(b.x + int16_t(b.right + 1));
}

void SolidNeighbours::File(uint32_t index) {
    Entry& e = m_entries[index];
    // A body whose sum wrapped round meets what lies outside it: every solid tests it.
    if (e.left > e.right || ColumnOf(e.right) - ColumnOf(e.left) >= kMostColumns) {
        // An extent of 0 to 511 spans 8 columns and is still filed; 0 to 512 spans 9 and comes
        // here.
        e.first = 1, e.last = 0;
        m_wide.push_back(index);
        return;
    }
    e.first = ColumnOf(e.left), e.last = ColumnOf(e.right);
    for (uint32_t c = e.first; c <= e.last; ++c) {
        if (m_columns[c].empty()) m_used.push_back(c);
        m_columns[c].push_back(index);
    }
}

void SolidNeighbours::Unfile(uint32_t index) {
    const Entry& e = m_entries[index];
    if (e.first > e.last) {
        EraseOne(m_wide, index);
        return;
    }
    for (uint32_t c = e.first; c <= e.last; ++c) EraseOne(m_columns[c], index);
}

void SolidNeighbours::Meet(uint32_t index, int32_t left, int32_t right) {
    Entry& e = m_entries[index];
    // An entity sharing several columns with the solid turns up once per column but is taken once
    // per pass. The pass number starts at 1, so a fresh entry's 0 never matches.
    if (e.seen == m_pass) return;
    e.seen = m_pass;
    if (e.left > e.right || (e.left <= right && left <= e.right)) m_met.push_back(index);
}

void SolidNeighbours::Push(GameEntity& solid) {
    ++m_pass;
    m_met.clear();
    const TileBody mine = solid.BodyBox();
    const int32_t left = int16_t(mine.x + mine.left), right = int16_t(mine.x + mine.right);
    if (left > right || ColumnOf(right) - ColumnOf(left) >= kColumnCount / 4) {
        // A wrapped or very wide solid: every entry, in order.
        for (uint32_t i = 0; i < m_entries.size(); ++i) m_met.push_back(i);
    } else {
        for (uint32_t c = ColumnOf(left); c <= ColumnOf(right); ++c)
            for (uint32_t i : m_columns[c]) Meet(i, left, right);
        for (uint32_t i : m_wide) Meet(i, left, right);
        std::sort(m_met.begin(), m_met.end());
    }
    // Gathering is finished before the first push, because refiling changes the column lists.
    // CollideAsSolid must not call Add here: e refers into m_entries, which could move.
    for (uint32_t i : m_met) {
        Entry& e = m_entries[i];
        solid.CollideAsSolid(*e.entity);
        const int32_t oldLeft = e.left, oldRight = e.right;
        // Changes left and right only; first and last keep the old columns, which Unfile needs to
        // find the index.
        Extent(e);
        if (e.left == oldLeft && e.right == oldRight) continue;
        Unfile(i);
        File(i);
    }
}
