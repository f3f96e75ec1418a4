// One eye of the head-mounted display mode: the view and projection of a source camera, shifted for the
// eye's lens and moved half the interpupillary distance sideways; a perspective source's eyes also turn
// to converge 100 units ahead. Eye 0 is the left eye, eye 1 the right.
#pragma once

#include <cstdint>

#include "engine/render/qzCamera.h"

// What the head-mounted display reports of itself. The lengths share one unit.
struct HmdDescription {
    uint32_t horizontalResolution = 0; // pixels, both eyes
    uint32_t verticalResolution = 0;
    float horizontalScreenSize = 0.0f;
    float verticalScreenSize = 0.0f;
    float eyeToScreenDistance = 0.0f;
    float lensSeparation = 0.0f;
    float interpupillaryDistance = 0.0f;

    // Every field the cameras and the lens warp divide by is above zero.
    bool IsUsable() const;
    // A 1280 x 800 panel of 0.14976 x 0.0936 m: what the cameras use until a display reports itself.
    static HmdDescription BuiltIn();
};

// The description in use.
const HmdDescription& GetHmdDescription();
// Replaces it; an unusable description is refused with a log line and the current one stays.
bool SetHmdDescription(const HmdDescription& description);

class qzStereoEyeCamera : public qzCamera {
public:
    // The distance ahead at which both eyes' views meet.
    static constexpr float kConvergence = 100.0f;

    qzStereoEyeCamera(uint8_t eye, const qzCamera* source);

    // Rebuilds the eye's projection and view from the source camera and the display description.
    void Update(float step) override;

    uint8_t Eye() const { return m_eye; }
    const qzCamera* Source() const { return m_source; }
    float ProjectionShift() const { return m_projectionShift; }
    const Vec3& EyeOffset() const { return m_eyeOffset; }

private:
    float m_projectionShift = 0.0f;
    Vec3 m_eyeOffset;
    uint8_t m_eye = 0;
    const qzCamera* m_source = nullptr;
};
