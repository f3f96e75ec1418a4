// Where a batch of particles starts inside or on a box, an ellipsoid or a cylinder around a centre,
// and the unit direction it leaves in. The direction is left as the caller set it when the point is
// the centre itself. Random numbers come from the per-thread generator (the box shell's face choice
// from the C runtime's).
#pragma once

#include "engine/core/qzMath.h"

struct qzPropertyRecord;

// Volume: a random direction scaled by the radii, at a uniform distance along it (denser towards
// the centre).
void SpawnEllipsoid(const Vec3& centre, const Vec3& radii, Vec3* point, Vec3* direction);
// Shell: the radii grown by up to the thickness; a zero radius gives a ring in the other two axes.
void SpawnEllipsoidShell(const Vec3& centre, const Vec3& radii, const Vec3& thickness, Vec3* point,
                         Vec3* direction);
// Volume of a cylinder along Y of the given height.
void SpawnCylinder(const Vec3& centre, float radiusX, float radiusZ, float height, Vec3* point,
                   Vec3* direction);
// A tube between the radii and the radii plus thickness, lengthened by thickness.y at both ends.
void SpawnCylinderShell(const Vec3& centre, float radiusX, float radiusZ, float height, const Vec3& thickness,
                        Vec3* point, Vec3* direction);

// The spawn shape record (type 1 box, 2 ellipsoid, 3 cylinder) sampled at t with the factor, in its
// volume or shell form by its surface flag. Another type gives the centre and leaves the direction.
void SpawnFromShape(const qzPropertyRecord* shape, float t, float factor, const Vec3& centre, Vec3* point,
                    Vec3* direction);
