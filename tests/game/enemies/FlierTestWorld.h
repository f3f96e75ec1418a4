// What the orc, pincer and scarecrow tests share: the room of the other enemy tests with two more tile
// types (a class-1 ledge and a solid of id 37), their sheets, a heroine who notes every record offered
// without keeping it, and the orcs' shared wing steps put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/Orc.h"
#include "tests/game/enemies/EnemyTestWorld.h"

namespace enemy_test {
inline namespace flier_world {

// Type indices after the usual four.
constexpr uint8_t kLedge = 5;   // class 1, no faces
constexpr uint8_t kSolid37 = 6; // id 37, solid class 7
constexpr uint32_t kLedgeId = 12, kPassId = 37;

inline std::vector<uint8_t> FlierTypeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
    writer.Add(qzTypesetWriter::Solid(25, 6));
    writer.Add({9, 0, {}});
    writer.Add({kLedgeId, 1 | qzTypesetWriter::kFullTile, {}});
    writer.Add(qzTypesetWriter::Solid(kPassId, 7));
    return writer.Write();
}

// Sees every record offered and refuses it, so that the same record is offered again next time.
class Witness : public entity_test::BoxEntity {
public:
    using BoxEntity::BoxEntity;
    bool CanBeHit(const AttackRecord& record) override {
        offered.push_back(record);
        return false;
    }
    std::vector<AttackRecord> offered;
};

class FlierWorld : public EnemyWorld {
protected:
    void SetUp() override {
        EnemyWorld::SetUp();
        for (const auto& [name, frames] :
             std::vector<std::pair<const char*, uint32_t>>{{"orc.anm", 47},
                                                           {"pincer.anm", 16},
                                                           {"scarecrow.anm", 111},
                                                           {"water_particle.anm", 4},
                                                           {"air_bubbles.anm", 4}})
            Register(name, BoxedSheet(frames));
        Orc::SetWingTicks(Orc::kWingTicksCharge);
    }
    void TearDown() override {
        Orc::SetWingTicks(Orc::kWingTicksCharge);
        EnemyWorld::TearDown();
    }
    // The room with the extra tile types.
    void MakeFlierRoom(const Tiles& tiles = FloorRow()) {
        MakeRoom(tiles);
        room->m_types = FlierTypeset();
        room->collision.Bind(room->m_layer.data(), uint32_t(room->m_layer.size()), room->m_types.data(),
                             uint32_t(room->m_types.size()), "room.lyr");
    }
    // An enemy of class T from a record of type at (x, y) px, byte 3 and the script id as given.
    template <class T>
    T& SpawnTyped(uint16_t type, int16_t x, int16_t y, bool flip = false, uint8_t byte3 = 0,
                  uint8_t scriptId = 0, EntityEnvironment* environment = nullptr) {
        LevelObjectRecord r{};
        r.type = type;
        r.params[0] = scriptId;
        r.params[3] = byte3;
        r.params[6] = flip ? 0x10 : 0;
        r.x = x, r.y = y;
        auto* e = new T(environment ? environment : &env, room.get(), r, nullptr);
        room->lists[kEntityList_Enemies].Append(e);
        return *e;
    }
    // The witness stands at (x, y) px as the player.
    Witness& PlaceWitness(int32_t x, int32_t y) {
        witness.layer = room.get();
        witness.Place(x, y);
        env.heroine = &witness;
        env.player = witness.position;
        env.hasPlayer = true;
        return witness;
    }
    // Count of entities of class T on a list.
    template <class T> static int CountOf(const EntityList2D& list) {
        int n = 0;
        for (Entity2D* e = list.head; e; e = e->next)
            if (dynamic_cast<T*>(e)) ++n;
        return n;
    }
    // The state is entered anew at the next update, with a timer long enough to stay.
    static void Put(EnemyBase& enemy, uint8_t state, uint16_t timer = 1000) {
        enemy.state = state;
        enemy.forceEnter = 1;
        enemy.framesInState = 0;
        enemy.ai->stateTimer = timer;
        enemy.ai->queue.Clear();
    }

    Witness witness{nullptr, nullptr};
};

} // namespace flier_world
} // namespace enemy_test
