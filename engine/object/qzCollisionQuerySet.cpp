/*
 * Holds collision queries in two lists, one being filled while the other keeps the results of the
 * last run. The shape functions pack their arguments into a flat float array, and Add appends a
 * pooled copy to m_current. Dispatch unpacks each record, passes it to the context with this set
 * and the query's id, and then swaps the lists. Each shape function and its case in Dispatch share
 * one layout of the array, so the two must change together.
 */
#include "engine/object/qzCollisionQuerySet.h"

#include "engine/core/qzLog.h"
#include "engine/physics/qzPhysicsWorldSet.h"

qzCollisionQuerySet::qzCollisionQuerySet(qzGameObject* owner, qzCollisionQueryContext* context)
    : m_context(context) {
    m_owner = owner;
    if (context && context->World()) context->World()->QuerySets().PushBack(&m_worldLink, this);
}

qzCollisionQuerySet::~qzCollisionQuerySet() {
    FreeList(&m_listA);
    FreeList(&m_listB);
    // The link names its list, so a world torn down first (which empties its list) is never touched.
    if (auto* list = static_cast<qzIntrusiveList<qzWorldQuerySet>*>(const_cast<void*>(m_worldLink.owner)))
        list->Unlink(&m_worldLink);
}

void qzCollisionQuerySet::FreeList(List* list) {
    for (qzCollisionQuery* record = list->head; record;) {
        // Read before Free, since the record belongs to the pool afterwards.
        qzCollisionQuery* next = record->next;
        qzQueryRecords.Free(record);
        record = next;
    }
    *list = List{};
}

int32_t qzCollisionQuerySet::Add(const qzCollisionQuery& request) {
    qzCollisionQuery* record = qzQueryRecords.Allocate();
    if (!record) {
        qzPrintf("qzCollisionQuerySet::Add(ERROR) all %u query records in use\n",
                 qzQueryRecordPool::kCapacity);
        return -1;
    }
    // Only the request's own fields are copied. The links and hit list stay as the pool supplied
    // them, so a request cannot bring foreign pointers into the list.
    record->kind = request.kind;
    record->group = request.group;
    record->mask = request.mask;
    record->flags = request.flags;
    for (int i = 0; i < 3; ++i) record->sweep[i] = request.sweep[i];
    for (int i = 0; i < 15; ++i) record->shape[i] = request.shape[i];
    record->id = m_nextId++;
    // Appending at the tail keeps the order of issue, so Dispatch and GetResults both walk the
    // queries by rising id.
    if (m_current->tail)
        m_current->tail->next = record;
    else
        m_current->head = record;
    m_current->tail = record;
    ++m_current->count;
    return record->id;
}

int32_t qzCollisionQuerySet::AddSphere(const float centre[3], float radius, uint64_t group, uint64_t mask) {
    if (!m_enabled) return 0;
    qzCollisionQuery request;
    request.kind = qzCollisionQuery::kSphere;
    request.group = group;
    request.mask = mask;
    for (int i = 0; i < 3; ++i) request.shape[i] = centre[i];
    request.shape[3] = radius;
    return Add(request);
}

int32_t qzCollisionQuerySet::AddBox(const float centre[3], const float halfExtents[3], uint64_t group,
                                    uint64_t mask) {
    if (!m_enabled) return 0;
    qzCollisionQuery request;
    request.kind = qzCollisionQuery::kBox;
    request.group = group;
    request.mask = mask;
    // A box is stored as its low and high corners: centre 5 with half extent 2 becomes 3 and 7,
    // from which Dispatch gets back 5 and 2.
    for (int i = 0; i < 3; ++i) {
        request.shape[i] = centre[i] - halfExtents[i];
        request.shape[3 + i] = centre[i] + halfExtents[i];
    }
    return Add(request);
}

int32_t qzCollisionQuerySet::AddOrientedBox(const qzCollisionBox& box, uint64_t group, uint64_t mask) {
    if (!m_enabled) return 0;
    qzCollisionQuery request;
    request.kind = qzCollisionQuery::kOrientedBox;
    request.group = group;
    request.mask = mask;
    // The box matrix has a stride of four floats per row and the record packs three, so row 1,
    // column 2 moves from matrix[6] to shape[11].
    for (int i = 0; i < 3; ++i) {
        request.shape[i] = box.centre[i];
        request.shape[3 + i] = box.halfExtents[i];
        for (int j = 0; j < 3; ++j) request.shape[6 + 3 * i + j] = box.matrix[4 * i + j];
    }
    return Add(request);
}

int32_t qzCollisionQuerySet::AddRay(float length, const float origin[3], const float direction[3],
                                    uint64_t group, uint64_t mask) {
    if (!m_enabled) return 0;
    qzCollisionQuery request;
    request.kind = qzCollisionQuery::kRay;
    request.group = group;
    request.mask = mask;
    // Origin in slots 0 to 2, direction in 3 to 5, length in 6.
    for (int i = 0; i < 3; ++i) {
        request.shape[i] = origin[i];
        request.shape[3 + i] = direction[i];
    }
    request.shape[6] = length;
    return Add(request);
}

void qzCollisionQuerySet::Dispatch() {
    for (qzCollisionQuery* q = m_current->head; q && m_context; q = q->next) {
        // Lets FindCurrent answer at once when it is asked for the running query during the call
        // below.
        m_dispatching = q;
        const float* s = q->shape;
        switch (q->kind) {
        case qzCollisionQuery::kSphere:
            m_context->QuerySphere(s, s[3], q->group, q->mask, this, q->id);
            break;
        case qzCollisionQuery::kBox: {
            float centre[3], half[3];
            for (int i = 0; i < 3; ++i) {
                centre[i] = (s[i] + s[3 + i]) * 0.5f;
                half[i] = (s[3 + i] - s[i]) * 0.5f;
            }
            m_context->QueryBox(centre, half, q->group, q->mask, this, q->id);
            break;
        }
        case qzCollisionQuery::kOrientedBox: {
            qzCollisionBox box;
            for (int i = 0; i < 3; ++i) {
                box.centre[i] = s[i];
                box.halfExtents[i] = s[3 + i];
                for (int j = 0; j < 3; ++j) box.matrix[4 * i + j] = s[6 + 3 * i + j];
            }
            // Bit 0 of the flags turns the test into a sweep along the record's sweep vector.
            if (q->flags & 1)
                m_context->SweepOrientedBox(box, q->sweep, q->group, q->mask, this, q->id);
            else
                m_context->QueryOrientedBox(box, q->group, q->mask, this, q->id);
            break;
        }
        // No shape function here builds a capsule; it comes through Add with its seven floats
        // already laid out.
        case qzCollisionQuery::kCapsule: {
            qzCapsuleSpec capsule{{s[0], s[1], s[2]}, {s[3], s[4], s[5]}, s[6]};
            if (q->flags & 1)
                m_context->SweepCapsule(capsule, q->sweep, q->group, q->mask, this, q->id);
            else
                m_context->QueryCapsule(capsule, q->group, q->mask, this, q->id);
            break;
        }
        case qzCollisionQuery::kRay:
            m_context->QueryRay(s[6], s, s + 3, q->group, q->mask, this, q->id);
            break;
        // A record of another kind is not run, yet it still moves to the previous list and appears
        // in GetResults.
        default:
            break;
        }
    }
    m_dispatching = nullptr;
    // The older results must be freed before the swap. The emptied list then becomes the one to
    // fill, and the records just run become the readable ones.
    FreeList(m_previous);
    List* swap = m_previous;
    m_previous = m_current;
    m_current = swap;
    m_nextId = 0;
}

uint32_t qzCollisionQuerySet::GetResults(qzCollisionQuery** table, uint32_t capacity) const {
    uint32_t written = 0;
    // The table receives pointers to records the set still owns, so they must not be kept past the
    // next Dispatch.
    for (qzCollisionQuery* q = m_previous->head; q && written < capacity; q = q->next) table[written++] = q;
    return written;
}

// Searches only the list being filled or run. Once Dispatch has swapped the lists, an id from that
// run no longer finds its record here.
qzCollisionQuery* qzCollisionQuerySet::FindCurrent(int32_t id) {
    if (m_dispatching && m_dispatching->id == id) return m_dispatching;
    for (qzCollisionQuery* q = m_current->head; q; q = q->next)
        if (q->id == id) return q;
    return nullptr;
}
