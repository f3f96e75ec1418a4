/*
 * Finds the regions that moving rectangles reach and keeps them linked as active. A grid files
 * each region by its position in a cell list, which owns it; a query enters the regions it covers
 * and links them into the group through a second pair of links, so an active region sits in two
 * lists at once. The inside flag ties the two together: it is set on entering, cleared on leaving,
 * and guards both linking and unlinking. RegionSpawnList2D::Update drives the cycle of moving
 * rectangles, releasing and querying.
 */
#include "game/world/Region2D.h"

#include <algorithm>

#include "engine/core/qzLog.h"

void RegionCellList::Append(Region2D* region) {
    region->cellPrev = tail;
    region->cellNext = nullptr;
    if (tail)
        tail->cellNext = region;
    else
        head = region;
    tail = region;
    ++count;
}

void RegionCellList::DeleteAll() {
    Region2D* region = head;
    // The list is emptied before the first delete, so a region's destructor that looks at it finds
    // no dying regions.
    head = tail = nullptr;
    count = 0;
    while (region) {
        Region2D* next = region->cellNext;
        delete region;
        region = next;
    }
}

void RegionCellList::QueryCell(const Rect& rect, RegionGroup2D& group) {
    for (Region2D* region = head; region;) {
        Region2D* next = region->cellNext;
        // The inside test keeps a region under two overlapping rectangles from being linked twice,
        // which would break the active list. An override of Enter must therefore still set inside.
        if (region->armed && !region->inside && rect.Contains(region->position)) {
            region->Enter();
            group.AppendActive(region);
        }
        region = next;
    }
}

void SpatialGrid2D::Init(uint32_t width, uint32_t height, const FixedVec2& gridOrigin) {
    // resize keeps the slots that already exist, so without this the old regions would stay in the
    // new grid.
    Clear();
    cellSize = kCellPixels;
    m_width = width;
    m_height = height;
    origin = gridOrigin;
    m_cells.resize(size_t(width) * height);
}

int32_t SpatialGrid2D::CellIndex(const FixedVec2& point) const {
    // Widened to 64 bits because the difference of two far-apart Fixed values can overflow 32.
    // With the origin at 0 and a width of 4, the pixel (300, 520) is in column 1, row 2, which
    // gives 1 + 4 * 2 = 9.
    const int64_t dx = int64_t(point.x) - origin.x, dy = int64_t(point.y) - origin.y;
    if (dx < 0 || dy < 0) return -1;
    const int64_t px = dx >> 12, py = dy >> 12;
    if (px >= int64_t(m_width) * kCellPixels || py >= int64_t(m_height) * kCellPixels) return -1;
    return int32_t(px / kCellPixels + int64_t(m_width) * (py / kCellPixels));
}

// Ownership passes to the grid even on failure: outside the grid the region is deleted, so the
// caller must not count on its pointer afterwards.
void SpatialGrid2D::Insert(Region2D* region) {
    const int32_t cell = CellIndex(region->position);
    if (cell < 0) {
        qzPrintf("SpatialGrid2D: region at (%d, %d) lies outside the grid\n", region->position.x >> 12,
                 region->position.y >> 12);
        delete region;
        return;
    }
    if (!m_cells[size_t(cell)]) m_cells[size_t(cell)] = std::make_unique<RegionCellList>();
    m_cells[size_t(cell)]->Append(region);
}

void SpatialGrid2D::Clear() {
    for (auto& cell : m_cells) cell.reset();
}

void SpatialGrid2D::Query(const Rect& rect, RegionGroup2D& group) {
    int64_t left = int64_t(rect.left) - origin.x, top = int64_t(rect.top) - origin.y;
    int64_t right = int64_t(rect.right) - origin.x, bottom = int64_t(rect.bottom) - origin.y;
    if (right < 0 || bottom < 0 || m_width == 0 || m_height == 0) return;
    left = std::max<int64_t>(left, 0) >> 12;
    top = std::max<int64_t>(top, 0) >> 12;
    right >>= 12;
    bottom >>= 12;
    const int64_t w = int64_t(m_width) * kCellPixels, h = int64_t(m_height) * kCellPixels;
    if (left >= w || top >= h) return;
    // Clamping to the last pixel keeps the column in range: with a width of 4, a right edge at
    // 1500 becomes 1023, column 3. The cells only narrow the search; QueryCell tests each position
    // exactly.
    right = std::min<int64_t>(right, w - 1);
    bottom = std::min<int64_t>(bottom, h - 1);
    for (int64_t row = top / kCellPixels; row <= bottom / kCellPixels; ++row)
        for (int64_t column = left / kCellPixels; column <= right / kCellPixels; ++column)
            if (RegionCellList* cell = m_cells[size_t(row * m_width + column)].get())
                cell->QueryCell(rect, group);
}

void RegionGroup2D::AppendActive(Region2D* region) {
    region->activePrev = activeTail;
    region->activeNext = nullptr;
    if (activeTail)
        activeTail->activeNext = region;
    else
        activeHead = region;
    activeTail = region;
    ++activeCount;
}

void RegionGroup2D::RemoveActive(Region2D* region) {
    if (!region->inside) return;
    // Leave runs while the region is still linked; the links are taken out after it.
    region->Leave();
    if (region->activePrev)
        region->activePrev->activeNext = region->activeNext;
    else
        activeHead = region->activeNext;
    if (region->activeNext)
        region->activeNext->activePrev = region->activePrev;
    else
        activeTail = region->activePrev;
    region->activePrev = region->activeNext = nullptr;
    --activeCount;
}

void RegionGroup2D::UpdateActive() {
    for (Region2D* region = activeHead; region;) {
        // Read before Update, so a region may take itself off the list during its own call.
        Region2D* next = region->activeNext;
        region->Update();
        region = next;
    }
}

void RegionGroup2D::UpdateSpawnList() {
    if (spawnList && !grids.empty()) spawnList->Update();
}

RegionList2D::~RegionList2D() {
    RegionRect2D* rect = head;
    head = tail = nullptr;
    count = 0;
    while (rect) {
        RegionRect2D* next = rect->next;
        delete rect;
        rect = next;
    }
}

void RegionList2D::Append(RegionRect2D* rect) {
    rect->prev = tail;
    rect->next = nullptr;
    if (tail)
        tail->next = rect;
    else
        head = rect;
    tail = rect;
    ++count;
}

void RegionList2D::UpdateAll() {
    for (RegionRect2D* rect = head; rect; rect = rect->next) rect->Update();
}

void RegionSpawnList2D::Update() {
    // The rectangles move first, so releasing and querying judge by the same places.
    UpdateAll();
    ReleaseOutside();
    if (!group) return;
    for (RegionRect2D* rect = head; rect; rect = rect->next)
        for (SpatialGrid2D* grid : group->grids)
            if (grid) grid->Query(rect->rect, *group);
}

void RegionSpawnList2D::ReleaseOutside() {
    if (!group) return;
    for (Region2D* region = group->activeHead; region;) {
        Region2D* next = region->activeNext;
        bool covered = false;
        for (RegionRect2D* rect = head; rect && !covered; rect = rect->next)
            covered = rect->rect.Contains(region->position);
        // A disarmed region stays active wherever the rectangles go. With no rectangles at all,
        // every armed one is released.
        if (region->armed && !covered) group->RemoveActive(region);
        region = next;
    }
}
