// A position, scale and rotation that its owner's update pushes on transform stack 2. The physics
// bodies derive from it.
#pragma once

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"

class qzTransformComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzTransformComponent, qzComponent, qzClassId::qzTransformComponent)

public:
    qzTransformComponent() = default;
    // Remembers the owner without attaching to it.
    explicit qzTransformComponent(qzGameObject* owner);

    // Slot 2: position, scale and rotation from a qzTransformComponentRecord.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes them back.
    void FillDescriptor(void* record) override;

    // Slots 15-21.
    virtual Vec3* GetPosition(Vec3* out) const;
    virtual Vec3* GetScale(Vec3* out) const;
    virtual Quat* GetRotation(Quat* out) const;
    virtual void SetPosition(const Vec3& position);
    virtual void SetScale(const Vec3& scale);
    virtual void SetRotation(const Quat& rotation);
    // Adds v to the position.
    virtual void Translate(const Vec3& v);

protected:
    Vec3 m_position;
    Vec3 m_scale = {1.0f, 1.0f, 1.0f};
    Quat m_rotation;
};
