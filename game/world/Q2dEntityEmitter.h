// The 2D entity that owns one particle set: it steps the set at its own position each frame, draws it in
// both passes while visible, and never counts as off screen.
#pragma once

#include <cstdint>
#include <memory>

#include "game/gfx/Entity2D.h"
#include "game/world/Particles2D.h"

class Q2dEntityEmitter : public Entity2D {
public:
    // Half the side of the bounds, in pixels.
    static constexpr int32_t kBoundsPixels = 12288;

    Q2dEntityEmitter(Scene2D* scene, const char* animationName, uint16_t count);
    ~Q2dEntityEmitter() override;

    // Enters a changed state, moves, runs the state; then, while visible, steps the set at the entity's
    // position, and a finished finite set with self-delete on destroys the emitter.
    void Update() override;
    void Draw(const FixedVec2& camera) override;
    // The set's own draw, whatever a derived emitter's Draw does.
    void DrawPass0(const FixedVec2& camera) override { Q2dEntityEmitter::Draw(camera); }
    void DrawPass1(const FixedVec2& camera) override;
    int32_t GetDrawPasses() override { return particles ? particles->GetDrawPasses() : -1; }
    void GetBounds(Rect& out) override;

    // True once a finite set has emitted everything and every particle has ended.
    bool Finished() const;

    std::unique_ptr<Particles2D> particles;
    uint8_t selfDelete = 1;
    uint8_t visible = 1;
};
