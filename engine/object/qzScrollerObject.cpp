/*
 * Finds its target by name on the first update, then shifts that entity's x on each update. The
 * pointer is kept without a later check, so the target must outlive the scroller's updates.
 */
#include "engine/object/qzScrollerObject.h"

#include <cstring>

#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzSceneRoot.h"

void qzScrollerObject::ApplyDescriptor(const void* record) {
    qzWorldObject::ApplyDescriptor(record);
    qzScrollerObjectRecord r;
    std::memcpy(&r, record, sizeof r);
    minimumX = r.minimumX;
    maximumX = r.maximumX;
    speed = r.speed;
    std::memcpy(movedName, r.movedName, sizeof r.movedName);
    // A name that fills all 32 bytes of the record has no terminator of its own.
    movedName[sizeof r.movedName] = '\0';
}

void qzScrollerObject::Update(float step) {
    if (!m_searched) {
        // Searched once, from the top of the tree the scroller lives in.
        m_searched = true;
        qzGameObject* top = this;
        while (top->GetParent()) top = top->GetParent();
        if (GetSceneRoot() && GetSceneRoot()->RootEntity()) top = GetSceneRoot()->RootEntity();
        if (movedName[0]) m_target = FindEntityByName(top, movedName);
    }
    if (m_target) {
        Vec3 p;
        m_target->GetPosition(&p);
        p.x += speed * step;
        // The wrap lands on the limit itself and drops the overshoot: with limits 0 and 10, an x
        // of 10.3 becomes 0, not 0.3.
        if (p.x > maximumX)
            p.x = minimumX;
        else if (p.x < minimumX)
            p.x = maximumX;
        m_target->SetPosition(p);
    }
    qzWorldObject::Update(step);
}
