// Parallax layers and the point tester of the placed objects.
//
// The engine keeps one layer table: per layer a 32-byte record that maps a point of that layer into
// the world (qzLayerTransformPoint). Layer links (qzLayerLink) point at it. The point tester is an
// installable test of a point with a radius; world objects ask it whether they are still wanted
// (qzWorldObject::SphereTest). Nothing installs either by default: the table is empty and there is no
// tester, so every point maps to itself and no test is made. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"

// One layer: x' = (x + offset x) * scale x + base x + origin x, likewise y; z is kept.
struct qzLayerRecord {
    float originX, originY;
    float baseX, baseY;
    float offsetX, offsetY;
    float scaleX, scaleY;
};
static_assert(sizeof(qzLayerRecord) == 32);

class qzLayerTable {
public:
    // The engine's table.
    static qzLayerTable& Get();

    // Uses count records that the caller keeps alive; null or 0 empties the table.
    void Set(const qzLayerRecord* records, uint32_t count);
    // The record of a layer, or null for a negative index or one beyond the table.
    const qzLayerRecord* Find(int32_t index) const;
    uint32_t GetCount() const { return m_count; }

private:
    const qzLayerRecord* m_records = nullptr;
    uint32_t m_count = 0;
};

// Maps p through layer index of the engine's table into q, with the layer's scale in s (either may be
// null). A negative index, or one the table does not hold, gives q = p and s = (1, 1, 1).
void qzLayerTransformPoint(const Vec3& p, int32_t index, Vec3* q, Vec3* s);

// A test of a point against whatever its installer keeps (say, the visible area).
class qzPointTester {
public:
    virtual ~qzPointTester() = default;
    // Answers whether the point, with the given value and radii, passes.
    virtual bool Test(float x, float y, float z, float value, float radiusX, float radiusY) = 0;

    bool disabled = false;
    float radius = 0.0f;
};

// The engine's tester, null when none is installed.
void qzSetPointTester(qzPointTester* tester);
qzPointTester* qzGetPointTester();

// True when the point fails the tester's test with value v and the tester's radius; false for a null
// or disabled tester.
bool qzLayerPointTest(qzPointTester* tester, float v, const Vec3& q);
