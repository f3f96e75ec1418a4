/*
 * Turns a spawn shape and random draws into a start point and a leaving direction. SpawnFromShape
 * samples the sizes a record refers to, then hands over to the volume or shell routine of its
 * type. The ellipsoid and cylinder routines build an offset from the centre and derive both
 * outputs from it.
 */
#include "engine/particles/qzSpawnShapes.h"

#include "engine/core/Aabb.h"
#include "engine/core/qzRandom.h"
#include "engine/particles/qzPropertyRecord.h"

namespace {

float ShapeUnitRandom() {
    return static_cast<float>(NextThreadRandom() / 2147483647.0);
}

void Finish(const Vec3& centre, const Vec3& offset, Vec3* point, Vec3* direction) {
    *point = centre + offset;
    // A zero offset has no direction and would divide by zero, so *direction keeps the caller's
    // value.
    const float length = offset.Length();
    if (length > 0.0f) *direction = offset * (1.0f / length);
}

} // namespace

void SpawnEllipsoid(const Vec3& centre, const Vec3& radii, Vec3* point, Vec3* direction) {
    const Vec3 w = RandomUnitVector();
    const Vec3 e = {radii.x * w.x, radii.y * w.y, radii.z * w.z};
    const float v = ShapeUnitRandom();
    *point = centre + e * v;
    // Measured on e, before the scaling by v: a draw of v = 0 puts the point on the centre and
    // still gives a direction.
    const float length = e.Length();
    if (length > 0.0f) *direction = e * (1.0f / length);
}

void SpawnEllipsoidShell(const Vec3& centre, const Vec3& radii, const Vec3& thickness, Vec3* point,
                         Vec3* direction) {
    Vec3 r;
    r.x = radii.x + thickness.x * ShapeUnitRandom();
    r.y = radii.y + thickness.y * ShapeUnitRandom();
    r.z = radii.z + thickness.z * ShapeUnitRandom();
    Vec3 w;
    // The test is on the grown radii, in the order x, y, z. A flat axis gets its direction drawn
    // in the other two, so points lie on the ring itself instead of filling the disc a flattened
    // sphere would give.
    if (r.x == 0.0f)
        w = RandomUnitVectorYZ();
    else if (r.y == 0.0f)
        w = RandomUnitVectorXZ();
    else if (r.z != 0.0f)
        w = RandomUnitVector();
    else
        w = RandomUnitVectorXY();
    Finish(centre, {r.x * w.x, r.y * w.y, r.z * w.z}, point, direction);
}

void SpawnCylinder(const Vec3& centre, float radiusX, float radiusZ, float height, Vec3* point,
                   Vec3* direction) {
    const float v = ShapeUnitRandom();
    const Vec3 w = RandomUnitVectorXZ();
    Vec3 offset;
    offset.x = v * w.x * radiusX;
    offset.z = v * w.z * radiusZ;
    // The height is drawn apart from v and counts in the direction, which therefore points away
    // from the centre, not straight out from the axis.
    offset.y = RandomFloatRange(-height * 0.5f, height * 0.5f);
    Finish(centre, offset, point, direction);
}

void SpawnCylinderShell(const Vec3& centre, float radiusX, float radiusZ, float height, const Vec3& thickness,
                        Vec3* point, Vec3* direction) {
    const float rx = radiusX + thickness.x * ShapeUnitRandom();
    const float rz = radiusZ + thickness.z * ShapeUnitRandom();
    const Vec3 w = RandomUnitVectorXZ();
    Vec3 offset;
    offset.x = w.x * rx;
    offset.z = w.z * rz;
    // Thickness.y is added whole at each end: height 4 with thickness.y 1 spans -3 to 3.
    const float half = height * 0.5f + thickness.y;
    offset.y = RandomFloatRange(-half, half);
    Finish(centre, offset, point, direction);
}

void SpawnFromShape(const qzPropertyRecord* shape, float t, float factor, const Vec3& centre, Vec3* point,
                    Vec3* direction) {
    *point = centre;
    if (!shape) return;
    const uint32_t type = shape->type;
    // This range test relies on the three shape types having consecutive values.
    if (type < kProp_BoxShape || type > kProp_CylinderShape) return;
    const bool surface = PropertyWord(shape, 4) != 0;
    if (type == kProp_CylinderShape) {
        const float rx = SampleScalar(PropertyReference(shape, 0), t, factor);
        const float rz = SampleScalar(PropertyReference(shape, 1), t, factor);
        const float height = SampleScalar(PropertyReference(shape, 2), t, factor);
        if (surface)
            SpawnCylinderShell(centre, rx, rz, height, SampleVector(PropertyReference(shape, 3), t, factor),
                               point, direction);
        else
            SpawnCylinder(centre, rx, rz, height, point, direction);
        return;
    }
    const Vec3 size = SampleVector(PropertyReference(shape, 0), t, factor);
    const Vec3 thickness = SampleVector(PropertyReference(shape, 1), t, factor);
    if (type == kProp_EllipsoidShape) {
        if (surface)
            SpawnEllipsoidShell(centre, size, thickness, point, direction);
        else
            SpawnEllipsoid(centre, size, point, direction);
        return;
    }
    const Aabb box = {centre, size};
    if (surface)
        box.RandomPoints(thickness, point, direction);
    else
        box.RandomPoint(point, direction);
}
