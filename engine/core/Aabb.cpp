/*
 * Box arithmetic on centre and half extents: building from corners, random points inside or on the
 * shell, corner lookup and re-bounding after a matrix. The random functions work on an offset from
 * the centre and add the centre last.
 */
#include "engine/core/Aabb.h"

#include <algorithm>

#include "engine/core/qzRandom.h"
#include "sys/os/os.h"

// Corners at 2 and 6 on an axis give centre 4 and half 2. p0 must hold the smaller coordinates, or
// half comes out negative.
Aabb Aabb::FromPoints(const Vec3& p0, const Vec3& p1) {
    Aabb box;
    box.centre = (p0 + p1) * 0.5f;
    box.half = (p1 - p0) * 0.5f;
    return box;
}

void Aabb::RandomPoint(Vec3* point, Vec3* direction) const {
    Vec3 offset;
    offset.z = RandomFloatRange(-half.z, half.z);
    offset.y = RandomFloatRange(-half.y, half.y);
    offset.x = RandomFloatRange(-half.x, half.x);
    *point = centre + offset;
    const float length = offset.Length();
    if (length > 0.0f) *direction = offset * (1.0f / length);
}

void Aabb::RandomPoints(const Vec3& margin, Vec3* point, Vec3* normal) const {
    const float u = RandomFloatRange(-1.0f, 1.0f);
    const float v = RandomFloatRange(-1.0f, 1.0f);

    // A flat box has no faces across its flat axis.
    int face;
    if (half.x == 0.0f) {
        // Gives 2..5, the Y and Z faces.
        face = sys::CrtRand() % 4 + 2;
    } else if (half.y != 0.0f && half.z != 0.0f) {
        face = sys::CrtRand() % 6;
    } else if (half.y != 0.0f) {
        // Gives 0..3, the X and Y faces, as z is flat here.
        face = sys::CrtRand() % 4;
    } else if (sys::CrtRand() % 2 == 0) {
        // Without the Y faces the numbers 0, 1, 4 and 5 have a gap, so one draw picks the axis and
        // a second the side.
        face = sys::CrtRand() % 2 + 4;
    } else {
        face = sys::CrtRand() % 2;
    }

    // Face 5 gives axis 2 and sign -1, with 0 and 1 as the axes across it.
    const int axis = face / 2;
    const float sign = (face & 1) ? -1.0f : 1.0f;
    const int first = axis == 0 ? 1 : 0;
    const int second = axis == 2 ? 1 : 2;

    Vec3 offset;
    // With half 10 and margin 1, a positive face lands between 9 and 11 from the centre.
    offset[axis] = sign * (half[axis] + RandomFloatRange(-margin[axis], margin[axis]));
    offset[first] = (half[first] + margin[first]) * u;
    offset[second] = (half[second] + margin[second]) * v;
    *point = centre + offset;

    Vec3 n;
    n[axis] = sign;
    *normal = n;
}

Vec3 Aabb::GetCorner(int index) const {
    static const float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    if (index < 0 || index >= 8) return Vec3{};
    return {centre.x + kSigns[index][0] * half.x, centre.y + kSigns[index][1] * half.y,
            centre.z + kSigns[index][2] * half.z};
}

Aabb Aabb::Transform(const Matrix4& matrix) const {
    // Each output axis takes the smaller and larger contribution of every input axis.
    const Vec3 inMin = centre - half;
    const Vec3 inMax = centre + half;
    Vec3 outMin, outMax;
    for (int i = 0; i < 3; ++i) {
        float lo = matrix.m[i][3];
        float hi = lo;
        for (int j = 0; j < 3; ++j) {
            // A negative element swaps the ends: -2 over the range 1..3 gives -2 and -6, so min
            // and max sort each pair before it is summed.
            const float e = matrix.m[i][j] * inMin[j];
            const float f = matrix.m[i][j] * inMax[j];
            lo += std::min(e, f);
            hi += std::max(e, f);
        }
        outMin[i] = lo;
        outMax[i] = hi;
    }
    return FromPoints(outMin, outMax);
}
