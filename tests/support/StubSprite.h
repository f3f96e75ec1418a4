// A sprite without a sheet for entity tests: clips step through its frame count, nothing reaches a
// batch, and each draw is counted with where and how it was asked for (also appended to a sink the
// test gives, for draws of several sprites in order).
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/Fixed.h"
#include "game/gfx/SpriteGraphic.h"

namespace entity_test {

class StubSprite : public SpriteGraphicBase {
public:
    explicit StubSprite(uint32_t frameCount = 0, std::vector<FixedVec2>* sink = nullptr)
        : frameCount(frameCount), sink(sink) {}
    void Draw(const FixedMat22& m, const FixedVec2& at, uint32_t, uint32_t, int32_t, uint32_t) override {
        ++draws;
        position = at;
        matrix = m;
        if (sink) sink->push_back(at);
    }
    bool Load(const char*, bool, uint32_t) override { return true; }
    bool LoadDefault(const char*) override { return true; }
    uint32_t GetFrameCount() const override { return frameCount; }
    void Unload() override {}
    void SetFrame(uint32_t) override {}
    const uint8_t* GetFrameData() const override { return nullptr; }

    uint32_t frameCount;
    std::vector<FixedVec2>* sink;
    int draws = 0;
    FixedVec2 position;
    FixedMat22 matrix;
};

} // namespace entity_test
