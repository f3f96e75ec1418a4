/*
 * Moves the points freely first, then corrects the distances between linked ones. The corrections
 * change position but not previous, so they carry into the next step's movement.
 */
#include "engine/object/qzRope.h"

void qzRope::Simulate(float step) {
    for (Point& p : points) {
        const Vec3 next = p.position + (p.position - p.previous) + p.acceleration * (step * step);
        p.previous = p.position;
        p.position = next;
    }
    for (uint32_t k = 0; k < iterations; ++k) {
        for (const Link& link : links) {
            // Links to points that do not exist are ignored.
            if (link.a >= points.size() || link.b >= points.size()) continue;
            Point& i = points[link.a];
            Point& j = points[link.b];
            const float massSum = i.inverseMass + j.inverseMass;
            const Vec3 delta = j.position - i.position;
            const float squared = delta.Dot(delta);
            if (massSum == 0.0f || squared == 0.0f) continue;
            // Two Newton steps towards the length, started from the rest length.
            float d = link.restLength > 0.0f ? link.restLength : 1.0f;
            d = 0.5f * (d + squared / d);
            d = 0.5f * (d + squared / d);
            // Rest length 1 and distance 2 give d = 2.5, then 2.05. With both inverse masses 1 the
            // factor is about -0.256, so each end moves 0.51 inwards and the distance becomes
            // about 0.98.
            const float k = (link.restLength - d) / (d * massSum);
            i.position = i.position - delta * (k * i.inverseMass);
            j.position = j.position + delta * (k * j.inverseMass);
        }
    }
}

void qzRope::Update(float step) {
    Simulate(step);
    qzWorldObject::Update(step);
}
