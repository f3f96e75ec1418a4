// What the townsfolk and antagonist tests share: records, a save with chosen flags, and actors with a
// body box and a sprite that steps their clips without a sheet.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "game/progress/GameData.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/ScriptedActor.h"
#include "tests/support/StubSprite.h"

namespace townsfolk_test {

struct Bit {
    uint8_t list;
    uint8_t index;
};

// A fresh save with just these flags set (list 4 story, list 6 item bits, lists 0-2 and 5).
inline void SaveWith(std::initializer_list<Bit> bits) {
    GameData::Get().MakeFresh();
    for (const Bit& b : bits) GameData::Get().SetFlag(b.list, b.index, true);
}

// A record of type at (x, y) px; bytes 1-5 as given, script object id 9.
inline LevelObjectRecord Record(uint16_t type, int16_t x, int16_t y,
                                std::initializer_list<uint8_t> bytes = {}) {
    LevelObjectRecord r;
    std::memset(&r, 0, sizeof r);
    r.params[0] = 9;
    uint8_t i = 1;
    for (uint8_t b : bytes) r.params[i++] = b;
    r.type = type, r.x = x, r.y = y;
    return r;
}

// An actor whose body box is x -8..8, y -32..0 around its position and whose clips step.
template <class T> class Boxed : public T {
public:
    template <class... Args> explicit Boxed(Args&&... args) : T(std::forward<Args>(args)...) {
        this->sprite = std::make_unique<entity_test::StubSprite>(128);
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        T::GetCollisionBox(out, n);
        if (n != 0) return;
        out.left = box.left, out.right = box.right, out.top = box.top, out.bottom = box.bottom;
    }
    TileBody box{0, 0, 0, 0, -8, 8, -32, 0};
};

// Updates until the state is no longer s (at most limit updates); the updates taken.
inline int UpdatesWhile(Entity2D& e, uint8_t s, int limit = 1000) {
    int n = 0;
    while (e.state == s && n < limit) e.Update(), ++n;
    return n;
}

// The frames of a clip's steps, in order.
inline std::vector<int16_t> Frames(const AnimSequenceDesc& clip) {
    std::vector<int16_t> out;
    for (uint32_t i = 0; i < clip.stepCount; ++i)
        if (clip.steps[i].code >= 0) out.push_back(clip.steps[i].value);
    return out;
}

// The clip's last step: end or loop.
inline int16_t Tail(const AnimSequenceDesc& clip) {
    return clip.stepCount ? clip.steps[clip.stepCount - 1].code : 0;
}

inline std::vector<int16_t> FrameRun(int16_t first, int16_t last) {
    std::vector<int16_t> out;
    for (int16_t f = first; first <= last ? f <= last : f >= last; f = int16_t(first <= last ? f + 1 : f - 1))
        out.push_back(f);
    return out;
}

} // namespace townsfolk_test
