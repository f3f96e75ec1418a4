// The entities a layer's solids push, filed by the 64-pixel columns their bodies cover, so that a solid
// meets only the entities beside it instead of every entity of the layer. A solid's CollideAsSolid
// pushes only what its body's columns meet, the other's body a pixel larger: no other pair is met.
#pragma once

#include <cstdint>
#include <vector>

class GameEntity;

class SolidNeighbours {
public:
    SolidNeighbours();

    void Clear();
    // Files the next entity in the order the solids meet them.
    void Add(GameEntity* entity);
    // Calls solid.CollideAsSolid for every filed entity whose body, a pixel larger, shares a column with
    // the solid's body, in filing order. A push moves its entity, so each is filed again after its call.
    void Push(GameEntity& solid);

private:
    struct Entry {
        GameEntity* entity = nullptr;
        int32_t left = 0, right = 0;  // the 16-bit extent the push tests first
        uint32_t first = 0, last = 0; // the columns it is filed in; first > last: in the wide list
        uint32_t seen = 0;
    };

    void Extent(Entry& entry) const;
    void File(uint32_t index);
    void Unfile(uint32_t index);
    void Meet(uint32_t index, int32_t left, int32_t right);

    std::vector<Entry> m_entries;
    std::vector<std::vector<uint32_t>> m_columns;
    std::vector<uint32_t> m_used; // columns that may hold entries
    std::vector<uint32_t> m_wide; // entries every solid meets
    std::vector<uint32_t> m_met;
    uint32_t m_pass = 0;
};
