/*
 * Keeps one display description for the whole program and builds each eye's matrices from it and a
 * source camera. Update reads both afresh, so a new description or a moved source shows only after
 * the next Update, and an eye updated before its source uses the source's earlier state. The two
 * eyes run the same steps with opposite signs for lens shift, sideways offset and turn.
 */
#include "engine/render/qzStereoEyeCamera.h"

#include <cmath>

#include "engine/core/qzLog.h"

namespace {

HmdDescription g_description = HmdDescription::BuiltIn();

} // namespace

// Lens separation and interpupillary distance are not tested: Update only multiplies them, so zero
// is accepted.
bool HmdDescription::IsUsable() const {
    return horizontalResolution > 0 && verticalResolution > 0 && horizontalScreenSize > 0.0f &&
           verticalScreenSize > 0.0f && eyeToScreenDistance > 0.0f;
}

HmdDescription HmdDescription::BuiltIn() {
    HmdDescription d;
    d.horizontalResolution = 1280;
    d.verticalResolution = 800;
    d.horizontalScreenSize = 0.14976f;
    d.verticalScreenSize = 0.0936f;
    d.eyeToScreenDistance = 0.041f;
    d.lensSeparation = 0.0635f;
    d.interpupillaryDistance = 0.064f;
    return d;
}

const HmdDescription& GetHmdDescription() {
    return g_description;
}

bool SetHmdDescription(const HmdDescription& description) {
    if (!description.IsUsable()) {
        qzPrintf("SetHmdDescription: display description without sizes, keeping the current one\n");
        return false;
    }
    g_description = description;
    return true;
}

qzStereoEyeCamera::qzStereoEyeCamera(uint8_t eye, const qzCamera* source) : m_eye(eye), m_source(source) {}

void qzStereoEyeCamera::Update(float) {
    if (!m_source) return;
    const HmdDescription& hmd = g_description;
    // Each eye has half the panel's width: 1280 * 0.5 / 800 gives 0.8.
    const float aspect = float(hmd.horizontalResolution) * 0.5f / float(hmd.verticalResolution);
    const float halfFov = std::atan(hmd.verticalScreenSize * 0.5f / hmd.eyeToScreenDistance);
    // Distance from the half-screen's centre to the lens centre, scaled so that a half-screen is 2
    // wide as in clip space: (0.03744 - 0.03175) * 4 / 0.14976 is about 0.152.
    const float shift =
        (hmd.horizontalScreenSize * 0.25f - hmd.lensSeparation * 0.5f) * 4.0f / hmd.horizontalScreenSize;
    const float halfSeparation = hmd.interpupillaryDistance * 0.5f;

    const qzCamera& source = *m_source;
    const bool orthographicSource = source.IsOrthographic();
    Matrix4 sourceProjection;
    if (orthographicSource) {
        Matrix4::Orthographic(sourceProjection, 1.0f / source.projection.m[0][0],
                              2.0f / source.projection.m[1][1], source.nearDistance, source.farDistance);
    } else {
        Matrix4::Perspective(sourceProjection, 1.0f / std::tan(halfFov), aspect, source.nearDistance,
                             source.farDistance);
    }

    // The right eye (flag set) sits to the right: its lens centre lies to the left of its half-screen.
    const bool right = m_eye != 0;
    m_projectionShift = right ? -shift : shift;
    m_eyeOffset = {right ? -halfSeparation : halfSeparation, 0.0f, 0.0f};

    Matrix4 move;
    Matrix4::Translation(move, m_projectionShift, 0.0f, 0.0f);
    Matrix4::Multiply(projection, move, sourceProjection);

    Matrix4 turned = source.ViewMatrix();
    if (!orthographicSource) {
        const float angle = std::atan2(halfSeparation, kConvergence);
        Matrix4 turn;
        Matrix4::RotationY(turn, right ? angle : -angle);
        Matrix4::Multiply(turned, turn, source.ViewMatrix());
    }
    Matrix4::Translation(move, m_eyeOffset.x, 0.0f, 0.0f);
    Matrix4::Multiply(view, move, turned);

    // Position and look stay those of the source; the eye's sideways offset is only in the view
    // matrix and m_eyeOffset.
    eye = source.eye;
    look = source.look;
    nearDistance = source.nearDistance;
    farDistance = source.farDistance;
}
