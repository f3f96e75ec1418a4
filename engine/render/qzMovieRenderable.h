// The movie picture: three 8-bit planes (Y, U, V) drawn full-screen with the YUV shader pair in the
// movie layer. The player hands it new planes each shown frame; it owns the planes it holds.
//
// A renderable can still be in this frame's draw list when its player lets go of it, so the player
// only marks it dead: its next draw takes it out of every layer and queues its deletion for after the
// frame. One that is in no layer has no draw coming and is queued at once.
#pragma once

#include <cstdint>

#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderable.h"

class qzTexture;

class qzMovieRenderable : public qzRenderable, public qzGpuReleasable {
public:
    static constexpr uint32_t kQuadTriangles = 2;

    qzMovieRenderable() = default;
    // Frees the planes it still holds (the release list runs this after the last frame using them).
    ~qzMovieRenderable() override;

    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // Takes the three planes; the ones held before are queued for release after this frame.
    void SetPlanes(qzTexture* y, qzTexture* u, qzTexture* v, float cropFraction);
    // See the file comment; the object may be gone when this returns.
    void MarkDead();

    qzTexture* Plane(int index) const { return index >= 0 && index < 3 ? m_planes[index] : nullptr; }
    float CropFraction() const { return m_crop; }
    bool IsDead() const { return m_dead != 0; }

private:
    void QueueOwnDeletion();

    qzTexture* m_planes[3] = {};
    float m_crop = 1.0f;
    uint8_t m_dead = 0;
};
