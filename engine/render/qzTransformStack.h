// The three global transform stacks through which nested objects compose their world transforms:
// stacks 0 and 1 serve the 2D sprite layers, stack 2 the 3D scene objects (entities, animation
// instances, user-interface nodes, particle emitters, models). Engine thread only; a push and its pop
// happen within one draw or update call.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"

// A position, a rotation (unit quaternion) and a scale per axis.
struct qzTransform {
    Vec3 position;
    Quat rotation;
    Vec3 scale;

    // Row-major, applied to column vectors: scale, then rotation, then the move to position.
    void ToMatrix(Matrix4& out) const;
};
static_assert(sizeof(qzTransform) == 40, "ten floats per entry");

class qzTransformStack {
public:
    static constexpr int kStackCount = 3;
    static constexpr int kDepth = 32;
    static constexpr int kSceneStack = 2;

    // Inherit flags: what a child takes from the top of the stack.
    static constexpr uint32_t kInheritTranslate = 0x1;
    static constexpr uint32_t kInheritRotate = 0x2;
    static constexpr uint32_t kInheritScale = 0x4;
    static constexpr uint32_t kPositionNotScaled = 0x8;
    static constexpr uint32_t kPositionNotRotated = 0x10;
    static constexpr uint32_t kScaleNotInherited = 0x20;
    static constexpr uint32_t kRotationNotInherited = 0x40;

    // Composes the transform with the stack's top by the inherit flags and pushes the result (an empty
    // stack takes it unchanged): scale (0x4), then rotation (0x2), then translation (0x1). A push past
    // kDepth entries is refused with a log line but counted, so that its pop stays balanced.
    static void Push(const Vec3& position, const Quat& rotation, const Vec3& scale, uint32_t flags,
                     int stack);
    // Drops the top entry (or a refused push).
    static void Pop(int stack);
    // The index of the top entry, -1 when the stack is empty.
    static int Depth(int stack);

    // The top entry; (0, 0, 0), identity and (1, 1, 1) when the stack is empty.
    static void Top(int stack, Vec3* position, Quat* rotation, Vec3* scale);
    // The matrix of the top entry; identity when the stack is empty.
    static void TopMatrix(int stack, Matrix4* out);

    // The world matrix of a local transform under the top of stack 2: scales multiplied, positions
    // added (the local one neither rotated nor scaled), rotations multiplied (parent on the left).
    static void ComposeMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale, Matrix4* out);
    // The world matrix of a local transform under the top of stack 2 by the inherit flags (0x8 has no
    // effect here: the position is never scaled). The world position, normalised rotation and scale
    // are written where asked for.
    static void ComposeMatrixFlags(const Vec3& position, const Quat& rotation, const Vec3& scale,
                                   Vec3* outPosition, Quat* outRotation, Vec3* outScale, uint32_t flags,
                                   Matrix4* out);

    // Empties every stack and clears every entry (position 0, identity rotation, scale 0).
    static void Reset();

private:
    static bool ValidStack(int stack, const char* caller);
};
