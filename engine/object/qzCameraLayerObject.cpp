#include "engine/object/qzCameraLayerObject.h"

#include <cmath>

#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"

namespace {

// The turn by Euler angles x, then y, then z.
Quat EulerTurn(const Vec3& a) {
    const Quat x = {std::sin(a.x / 2.0f), 0.0f, 0.0f, std::cos(a.x / 2.0f)};
    const Quat y = {0.0f, std::sin(a.y / 2.0f), 0.0f, std::cos(a.y / 2.0f)};
    const Quat z = {0.0f, 0.0f, std::sin(a.z / 2.0f), std::cos(a.z / 2.0f)};
    return Quat::Multiply(z, Quat::Multiply(y, x));
}

} // namespace

const qzCamera* qzCameraLayerObject::CurrentCamera() const {
    return camera ? camera : &qzDefaultCamera::Get();
}

void qzCameraLayerObject::Update(float step) {
    const qzCamera* current = CurrentCamera();
    const float depth = (current->nearDistance + current->farDistance) * 0.5f;
    for (SubObject& sub : subObjects) {
        if (!sub.object) continue;
        if (!(sub.spin == kZeroVector))
            sub.object->SetLocalRotation(
                Quat::Multiply(EulerTurn(sub.spin * step), sub.object->LocalRotation()));
        sub.object->SetPosition(current->eye);
        const float s = sub.scale * depth;
        sub.object->SetLocalScale({s, s, s});
    }
    qzWorldObject::Update(step);
}
