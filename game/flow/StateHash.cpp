/*
 * Folds the progress block and, when a level is given, its heroine and entities into one running
 * 64-bit value. Install hooks Log into the scripted input; Log then hashes the current level and
 * prints one line. The result depends on feeding order, so adding, dropping or moving a word
 * changes the hashes and breaks comparison with earlier logs.
 */
#include "game/flow/StateHash.h"

#include <cinttypes>
#include <cstdio>

#include "engine/core/qzLog.h"
#include "engine/input/qzScriptedInput.h"
#include "game/flow/LevelProbe.h"
#include "game/gfx/EntityList2D.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameLayer.h"
#include "game/world/PlayerFormManager.h"

void StateHash::Hasher::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        // Xor comes before the multiply, which wraps modulo 2^64; swapping the two gives different
        // hashes.
        m_value ^= p[i];
        m_value *= 0x100000001b3ull;
    }
}

void StateHash::Hasher::Word(uint32_t value) {
    // Shifts fix the byte order: 0x01020304 is fed as 04 03 02 01.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Bytes(bytes, sizeof bytes);
}

namespace {

void Place(StateHash::Hasher& h, const FixedVec2& p) {
    h.Word(uint32_t(p.x));
    h.Word(uint32_t(p.y));
}

} // namespace

uint64_t StateHash::Of(const EnvBase* env) {
    Hasher h;
    const GameData& data = GameData::Get();
    h.Bytes(data.Block(), GameData::kBlockSize);
    if (!env) return h.Value();
    h.Word(PlayerLiveForm);
    h.Word(data.Health());
    if (const GameEntity* heroine = env->playerEntity) {
        h.Word(uint32_t(heroine->state));
        Place(h, heroine->position);
    }
    for (uint32_t n = 0; n < env->layers.count; ++n) {
        const auto* layer = dynamic_cast<const GameLayer*>(env->layers.GetAt(n));
        if (!layer) continue;
        // The index is fed even for a layer with empty lists, so an entity that changes layer
        // changes the hash though its own words stay the same.
        h.Word(n);
        for (const EntityList2D& list : layer->lists)
            for (const Entity2D* e = list.head; e; e = e->next) {
                // Entities of no game type (the layer's own drawing) still count by where they stand.
                const auto* entity = dynamic_cast<const GameEntity*>(e);
                h.Word(entity ? uint32_t(entity->objectType) : 0xFFFFFFFFu);
                h.Word(entity ? uint32_t(entity->state) : 0u);
                Place(h, e->position);
            }
    }
    return h.Value();
}

std::string StateHash::Line(uint32_t frame, uint64_t hash) {
    // The longest line fits: 17 characters, 10 frame digits, 6 characters, 16 hash digits, newline
    // and terminator make 51.
    char line[64];
    std::snprintf(line, sizeof line, "StateHash: frame %u hash %016" PRIx64 "\n", frame, hash);
    return line;
}

void StateHash::Install() {
    qzScriptedInput::Get().hashHandler = &StateHash::Log;
}

void StateHash::Log(uint32_t frame) {
    qzPrintf("%s", Line(frame, Of(LevelProbe::CurrentLevel())).c_str());
}
