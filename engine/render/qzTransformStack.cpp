/*
 * Keeps three fixed-size stacks of already composed transforms, shared by the whole process. Push
 * combines a local transform with the top entry and stores the result, so the top alone holds the
 * full parent chain and nothing walks down the stack. The two Compose functions do a similar
 * combination against the scene stack but return a matrix and push nothing. Each Push needs one
 * Pop, including pushes refused because the stack was full.
 */
#include "engine/render/qzTransformStack.h"

#include "engine/core/qzLog.h"

namespace {

struct Stack {
    qzTransform entries[qzTransformStack::kDepth];
    // Index of the top entry, not a count: -1 is empty and 31 is full.
    int8_t depth = -1;
    // Pushes refused for want of room, still owed a pop.
    int32_t overflow = 0;
};

Stack g_stacks[qzTransformStack::kStackCount];

Vec3 Times(const Vec3& a, const Vec3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Does not check the index; callers pass one that ValidStack accepted or the constant kSceneStack.
// The pointer refers to the stack's own storage, so a later Pop and Push can change what it shows.
const qzTransform* TopOf(int stack) {
    const Stack& s = g_stacks[stack];
    return s.depth >= 0 ? &s.entries[s.depth] : nullptr;
}

} // namespace

void qzTransform::ToMatrix(Matrix4& out) const {
    rotation.ToMatrix(out);
    // Scaling comes before the position is written, so the translation column stays unscaled.
    Matrix4::Scale(out, out, scale.x, scale.y, scale.z);
    out.m[0][3] = position.x;
    out.m[1][3] = position.y;
    out.m[2][3] = position.z;
}

bool qzTransformStack::ValidStack(int stack, const char* caller) {
    if (stack >= 0 && stack < kStackCount) return true;
    qzPrintf("qzTransformStack::%s: no stack %d\n", caller, stack);
    return false;
}

void qzTransformStack::Push(const Vec3& position, const Quat& rotation, const Vec3& scale, uint32_t flags,
                            int stack) {
    if (!ValidStack(stack, "Push")) return;
    Stack& s = g_stacks[stack];
    if (s.depth + 1 >= kDepth) {
        // Logs only the first refusal of a run; the message can appear again once Pop has brought
        // overflow back to 0.
        if (s.overflow++ == 0)
            qzPrintf("qzTransformStack::Push: stack %d is full (%d entries)\n", stack, kDepth);
        return;
    }
    qzTransform entry{position, rotation, scale};
    // Read before depth goes up, so this is the entry below the new one. The order matters: a
    // local position (1, 0, 0) under a parent with scale 2, a quarter turn taking x to y and
    // position (5, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (5, 2, 0).
    if (const qzTransform* parent = TopOf(stack)) {
        // The "not" flags count only within their group: without kInheritScale, kPositionNotScaled
        // and kScaleNotInherited change nothing.
        if (flags & kInheritScale) {
            if (!(flags & kScaleNotInherited)) entry.scale = Times(parent->scale, entry.scale);
            if (!(flags & kPositionNotScaled)) entry.position = Times(entry.position, parent->scale);
        }
        if (flags & kInheritRotate) {
            if (!(flags & kRotationNotInherited))
                entry.rotation = Quat::Multiply(parent->rotation, entry.rotation);
            if (!(flags & kPositionNotRotated)) entry.position = parent->rotation.Rotate(entry.position);
        }
        if (flags & kInheritTranslate) entry.position = entry.position + parent->position;
    }
    ++s.depth;
    s.entries[s.depth] = entry;
}

void qzTransformStack::Pop(int stack) {
    if (!ValidStack(stack, "Pop")) return;
    Stack& s = g_stacks[stack];
    // Refused pushes are the innermost ones, so their pops come first and must leave the stored
    // entries alone.
    if (s.overflow > 0) {
        --s.overflow;
    } else if (s.depth >= 0) {
        --s.depth;
    } else {
        qzPrintf("qzTransformStack::Pop: stack %d is empty\n", stack);
    }
}

// Refused pushes are not included, and -1 stands for an invalid stack as well as an empty one.
int qzTransformStack::Depth(int stack) {
    return ValidStack(stack, "Depth") ? g_stacks[stack].depth : -1;
}

void qzTransformStack::Top(int stack, Vec3* position, Quat* rotation, Vec3* scale) {
    const qzTransform* top = ValidStack(stack, "Top") ? TopOf(stack) : nullptr;
    // Scale is spelled out because a default Vec3 is zero, which would collapse whatever is drawn
    // with it.
    const qzTransform entry = top ? *top : qzTransform{{}, {}, {1.0f, 1.0f, 1.0f}};
    if (position) *position = entry.position;
    if (rotation) *rotation = entry.rotation;
    if (scale) *scale = entry.scale;
}

void qzTransformStack::TopMatrix(int stack, Matrix4* out) {
    const qzTransform* top = ValidStack(stack, "TopMatrix") ? TopOf(stack) : nullptr;
    if (top) {
        top->ToMatrix(*out);
    } else {
        out->SetIdentity();
    }
}

void qzTransformStack::ComposeMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale,
                                     Matrix4* out) {
    qzTransform world{position, rotation, scale};
    if (const qzTransform* parent = TopOf(kSceneStack)) {
        world.scale = Times(parent->scale, scale);
        // The parent's scale and rotation leave the offset alone: a local (1, 0, 0) under a parent
        // at (10, 0, 0) with scale 2 lands at (11, 0, 0), where Push with all three inherit flags
        // and no rotation gives (12, 0, 0).
        world.position = parent->position + position;
        world.rotation = Quat::Multiply(parent->rotation, rotation);
    }
    // Push stores rotation products without normalising them, so rounding error can build up
    // through nested parents; it is removed here before the matrix is built.
    world.rotation = world.rotation.Normalised();
    world.ToMatrix(*out);
}

void qzTransformStack::ComposeMatrixFlags(const Vec3& position, const Quat& rotation, const Vec3& scale,
                                          Vec3* outPosition, Quat* outRotation, Vec3* outScale,
                                          uint32_t flags, Matrix4* out) {
    qzTransform world{position, rotation, scale};
    if (const qzTransform* parent = TopOf(kSceneStack)) {
        if ((flags & kInheritScale) && !(flags & kScaleNotInherited))
            world.scale = Times(parent->scale, scale);
        if (flags & kInheritRotate) {
            if (!(flags & kRotationNotInherited)) world.rotation = Quat::Multiply(parent->rotation, rotation);
            // Rotation comes before the parent's position is added, so the child turns about the
            // parent's origin and not the world's.
            if (!(flags & kPositionNotRotated)) world.position = parent->rotation.Rotate(world.position);
        }
        if (flags & kInheritTranslate) world.position = world.position + parent->position;
    }
    world.rotation = world.rotation.Normalised();
    world.ToMatrix(*out);
    // Written after all inputs have been read, so an output may be the same variable as the
    // matching input.
    if (outPosition) *outPosition = world.position;
    if (outRotation) *outRotation = world.rotation;
    if (outScale) *outScale = world.scale;
}

void qzTransformStack::Reset() {
    for (Stack& s : g_stacks) s = Stack{};
}
