// The collision queries one component issues in a frame. Queries added during a frame are run by that
// frame's physics step and their results stay readable (GetResults) until the next step frees them;
// ids restart at 0 every frame. While the set is disabled it accepts no query; an object whose
// destruction has been requested switches its sets off. A set built without a query context (no
// physics world exists) is never run, so its results stay empty.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"
#include "engine/physics/qzCollisionQuery.h"
#include "engine/physics/qzPhysicsWorld.h"

class qzCollisionQueryContext;

class qzCollisionQuerySet : public qzComponent, public qzWorldQuerySet, public qzQueryRecordSource {
    QZ_OBJECT_CLASS(qzCollisionQuerySet, qzComponent, qzClassId::qzCollisionQuerySet)

public:
    struct List {
        qzCollisionQuery* head = nullptr;
        qzCollisionQuery* tail = nullptr;
        uint32_t count = 0;
    };

    qzCollisionQuerySet() = default;
    // Joins the tail of the context's world's set list; with no context it joins nothing.
    qzCollisionQuerySet(qzGameObject* owner, qzCollisionQueryContext* context);
    // Both lists go back to the pools; the set leaves its world's list.
    ~qzCollisionQuerySet() override;

    // 0 while disabled; else the new query's id, or -1 when no record is free.
    int32_t AddSphere(const float centre[3], float radius, uint64_t group, uint64_t mask);
    int32_t AddBox(const float centre[3], const float halfExtents[3], uint64_t group, uint64_t mask);
    int32_t AddOrientedBox(const qzCollisionBox& box, uint64_t group, uint64_t mask);
    int32_t AddRay(float length, const float origin[3], const float direction[3], uint64_t group,
                   uint64_t mask);
    // Copies the request's kind, filter, flags, sweep and shape into a pooled record.
    int32_t Add(const qzCollisionQuery& request);

    // Runs the current list, frees the previous one and swaps them.
    void Dispatch() override;
    // Last frame's records in order, at most capacity of them; how many were written.
    uint32_t GetResults(qzCollisionQuery** table, uint32_t capacity) const;
    qzCollisionQuery* FindCurrent(int32_t id) override;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    qzCollisionQueryContext* Context() const { return m_context; }
    const List& Current() const { return *m_current; }
    const List& Previous() const { return *m_previous; }

private:
    static void FreeList(List* list);

    qzCollisionQueryContext* m_context = nullptr;
    bool m_enabled = true;
    List m_listA;
    List m_listB;
    List* m_current = &m_listA;
    List* m_previous = &m_listB;
    int32_t m_nextId = 0;
    qzCollisionQuery* m_dispatching = nullptr;
};
