// A rope or cloth of points joined by links, stepped by Verlet integration: each point keeps its
// previous position instead of a velocity, and the links are then pulled back to their rest length a
// few times over.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/qzMath.h"
#include "engine/object/qzWorldObject.h"

class qzRope : public qzWorldObject {
    QZ_OBJECT_CLASS(qzRope, qzWorldObject, qzClassId::qzRope)

public:
    struct Point {
        Vec3 position;
        Vec3 previous;
        Vec3 acceleration;
        float inverseMass = 1.0f; // 0 pins the point
    };
    struct Link {
        uint32_t a = 0, b = 0;
        float restLength = 0.0f;
    };

    // Slot 11: the simulation with the step, then the world object's update.
    void Update(float step) override;
    void Simulate(float step);

    std::vector<Point> points;
    std::vector<Link> links;
    uint32_t iterations = 4;
};
