// The collision queries one component issues in a frame. While the set is disabled it accepts no
// query; an object whose destruction has been requested switches its sets off.
#pragma once

#include "engine/object/qzComponent.h"

class qzCollisionQuerySet : public qzComponent {
    QZ_OBJECT_CLASS(qzCollisionQuerySet, qzComponent, qzClassId::qzCollisionQuerySet)

public:
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled = true;
};
