// Regions: points of the 2D world that become active when a query rectangle reaches them (the level's
// object spawns are built on them). A spatial grid of 256-pixel cells finds them; a region group keeps
// the active ones; a spawn list queries the grids with its rectangles every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/Fixed.h"
#include "game/core/Rect.h"

class RegionGroup2D;

class Region2D {
public:
    virtual ~Region2D() = default;
    virtual void Update() = 0;
    virtual void Enter() { inside = 1; }
    virtual void Leave() { inside = 0; }
    virtual void Slot4() {}

    Region2D* cellPrev = nullptr;
    Region2D* cellNext = nullptr;
    Region2D* activePrev = nullptr;
    Region2D* activeNext = nullptr;
    FixedVec2 position;
    uint8_t inside = 0;
    uint8_t armed = 1;
};

// The regions of one grid cell, linked through their cell links; the list owns them.
class RegionCellList {
public:
    RegionCellList() = default;
    virtual ~RegionCellList() { DeleteAll(); }
    RegionCellList(const RegionCellList&) = delete;
    RegionCellList& operator=(const RegionCellList&) = delete;
    virtual void Append(Region2D* region);
    virtual void DeleteAll();
    // Every armed region not yet inside whose position lies in rect enters and joins the group.
    virtual void QueryCell(const Rect& rect, RegionGroup2D& group);

    Region2D* head = nullptr;
    Region2D* tail = nullptr;
    uint16_t count = 0;
};

class SpatialGrid2D {
public:
    static constexpr uint32_t kCellPixels = 256;

    SpatialGrid2D() = default;
    virtual ~SpatialGrid2D() { Clear(); }
    SpatialGrid2D(const SpatialGrid2D&) = delete;
    SpatialGrid2D& operator=(const SpatialGrid2D&) = delete;

    void Init(uint32_t width, uint32_t height, const FixedVec2& origin);
    // The cell of a point, -1 outside the grid.
    int32_t CellIndex(const FixedVec2& point) const;
    // Takes the region into the cell of its position; a region outside the grid is deleted (logged).
    virtual void Insert(Region2D* region);
    // Deletes every cell list and the regions in it.
    virtual void Clear();
    virtual void Query(const Rect& rect, RegionGroup2D& group);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    const RegionCellList* Cell(uint32_t index) const {
        return index < m_cells.size() ? m_cells[index].get() : nullptr;
    }

    uint32_t cellSize = kCellPixels;
    FixedVec2 origin;

private:
    std::vector<std::unique_ptr<RegionCellList>> m_cells;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

class RegionSpawnList2D;

class RegionGroup2D {
public:
    virtual ~RegionGroup2D() = default;
    virtual void UpdateActive();
    virtual void UpdateSpawnList();
    // A region that is inside leaves and is taken off the active list.
    void RemoveActive(Region2D* region);
    void AppendActive(Region2D* region);

    Region2D* activeHead = nullptr;
    Region2D* activeTail = nullptr;
    uint16_t activeCount = 0;
    std::vector<SpatialGrid2D*> grids;
    RegionSpawnList2D* spawnList = nullptr;
};

// A rectangle of a region list (the level's activation rectangles), updated every frame.
class RegionRect2D {
public:
    virtual ~RegionRect2D() = default;
    virtual void Update() {}
    Rect rect;
    RegionRect2D* prev = nullptr;
    RegionRect2D* next = nullptr;
};

class RegionList2D {
public:
    RegionList2D() = default;
    virtual ~RegionList2D();
    RegionList2D(const RegionList2D&) = delete;
    RegionList2D& operator=(const RegionList2D&) = delete;
    virtual void UpdateAll();
    void Append(RegionRect2D* rect);

    RegionRect2D* head = nullptr;
    RegionRect2D* tail = nullptr;
    uint32_t count = 0;
};

class RegionSpawnList2D : public RegionList2D {
public:
    explicit RegionSpawnList2D(RegionGroup2D* group) : group(group) {}
    // The rectangles' updates, ReleaseOutside, then every grid of the group queried with each rectangle.
    virtual void Update();
    // Active armed regions in none of the rectangles leave the group.
    virtual void ReleaseOutside();

    RegionGroup2D* group;
};
