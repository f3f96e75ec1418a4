// Axis-aligned box kept as centre and half extents.
#pragma once

#include "engine/core/qzMath.h"

struct Aabb {
    Vec3 centre;
    Vec3 half;

    // The box spanned by two opposite corners.
    static Aabb FromPoints(const Vec3& p0, const Vec3& p1);

    // A uniform point inside the box (offsets drawn z, y, x from the thread generator) and the
    // direction from the centre to it; *direction is not written when the point is the centre.
    void RandomPoint(Vec3* point, Vec3* direction) const;

    // A point on the box's shell: a face is chosen with the C runtime's rand among the faces a flat
    // box has, the point lies within margin of that face's plane (per axis) and up to half + margin
    // across it; *normal is the face's unit normal. Faces: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
    void RandomPoints(const Vec3& margin, Vec3* point, Vec3* normal) const;

    // Corners 0..3 are the -z face counter-clockwise from (-x, -y), 4..7 the same on the +z face.
    // Any other index gives the origin.
    Vec3 GetCorner(int index) const;

    // The box bounding this box after the matrix (rotation, scale and translation) is applied.
    Aabb Transform(const Matrix4& matrix) const;
};
