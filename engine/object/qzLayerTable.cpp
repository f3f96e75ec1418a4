/*
 * Holds the engine's layer table and point tester as borrowed pointers, and maps points through a
 * layer.
 */
#include "engine/object/qzLayerTable.h"

namespace {

constinit qzPointTester* g_pointTester = nullptr;

} // namespace

qzLayerTable& qzLayerTable::Get() {
    static qzLayerTable table;
    return table;
}

void qzLayerTable::Set(const qzLayerRecord* records, uint32_t count) {
    // If either argument is empty, both members are cleared, so Find needs to check only m_count.
    m_records = count ? records : nullptr;
    m_count = records ? count : 0;
}

const qzLayerRecord* qzLayerTable::Find(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= m_count) return nullptr;
    return &m_records[index];
}

void qzLayerTransformPoint(const Vec3& p, int32_t index, Vec3* q, Vec3* s) {
    const qzLayerRecord* layer = qzLayerTable::Get().Find(index);
    if (!layer) {
        if (q) *q = p;
        if (s) *s = {1.0f, 1.0f, 1.0f};
        return;
    }
    if (q) {
        // The offset is scaled, base and origin are not: x 10, offset 2, scale 0.5, base 3, origin
        // 1 give 12 * 0.5 + 4 = 10.
        q->x = (p.x + layer->offsetX) * layer->scaleX + layer->baseX + layer->originX;
        q->y = (p.y + layer->offsetY) * layer->scaleY + layer->baseY + layer->originY;
        q->z = p.z;
    }
    if (s) *s = {layer->scaleX, layer->scaleY, 1.0f};
}

void qzSetPointTester(qzPointTester* tester) {
    // Only the pointer is kept, so install null before destroying the tester.
    g_pointTester = tester;
}

qzPointTester* qzGetPointTester() {
    return g_pointTester;
}

bool qzLayerPointTest(qzPointTester* tester, float v, const Vec3& q) {
    if (!tester || tester->disabled) return false;
    return !tester->Test(q.x, q.y, q.z, v, tester->radius, tester->radius);
}
