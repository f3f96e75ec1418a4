// An orbit camera for looking around the scene by hand: the sticks turn it about its orbit centre and
// the zoom axis moves it in and out. Not the game's view camera.
#pragma once

#include "engine/core/qzMath.h"
#include "engine/render/qzCamera.h"

class qzInputMap;

class FreeLookCamera : public qzCamera {
public:
    static constexpr float kNear = 0.1f;
    static constexpr float kFar = 1000.0f;
    static constexpr float kDistance = 3.0f;
    static constexpr float kMinDistance = 0.25f;
    static constexpr float kMaxDistance = 100.0f;
    static constexpr float kZoomRate = 25.0f;

    FreeLookCamera();

    // Reads the current input map when there is one, then places the eye on the orbit.
    void Update(float step) override;

    // The map Update reads; none leaves the camera still.
    void SetInputMap(const qzInputMap* map) { m_input = map; }

    Quat orientation;
    Vec3 orbitCentre = {10.0f, 0.0f, 0.0f};
    float distance = kDistance;

private:
    const qzInputMap* m_input = nullptr;
};
