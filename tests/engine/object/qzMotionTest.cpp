// Motion components: path evaluation over written path records, the path mover's timelines, tweens
// and the follow controller's speed limit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/object/PathSpline.h"
#include "engine/object/qzFollowComponent.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzPathMover.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/object/qzTween.h"
#include "engine/object/qzWorldObject.h"
#include "engine/resource/qzRelocation.h"
#include "tests/support/LogCapture.h"
#include "tools/qzDescriptorSetWriter.h"

namespace {

// A straight segment whose parameter runs evenly along it.
qzPathSegmentSource Line(Vec3 a, Vec3 b) {
    // The four points sit at 0, 1/3, 2/3 and 1 of the way, so a line from x = 0 to x = 10 gets x =
    // 0, 3.33, 6.67 and 10. The even spacing is what lets the tests below expect positions
    // proportional to distance.
    const Vec3 d = b - a;
    qzPathSegmentSource s{};
    for (int p = 0; p < 4; ++p) {
        const Vec3 at = a + d * (float(p) / 3.0f);
        s.points[p][0] = at.x;
        s.points[p][1] = at.y;
        s.points[p][2] = at.z;
    }
    // Evaluation works in distance along the path, so this must match the points; for a straight
    // segment it is simply the distance between the ends.
    s.length = d.Length();
    return s;
}

// A placement file holding one path record, relocated.
struct PathFile {
    // Relocation works in place on the stored bytes, so they have to be written into the member
    // first. Record() and the paths checked from it refer to that buffer, so a PathFile must stay
    // alive, with its bytes not resized, while a path or mover uses it.
    PathFile(const std::vector<qzPathSegmentSource>& segments, float step) {
        qzDescriptorSetSource source;
        source.tableB.push_back(MakePathRecord(segments, step));
        bytes = WriteDescriptorSet(source);
        // gtest's fatal assertions cannot be used in a constructor, so the result is kept for the
        // tests to assert on.
        relocated = RelocateLoadedBlob(bytes.data(), bytes.size());
    }
    const uint8_t* Record() const { return DescriptorSetEntry(bytes.data(), qzDescriptorTable::B, 0); }
    qzPath Check() const { return PathSpline::Check(Record(), bytes); }

    std::vector<uint8_t> bytes;
    bool relocated = false;
};

// Right 10, then up 10.
std::vector<qzPathSegmentSource> Corner() {
    // The total length is 20 and the bend lies at s = 10, which is parameter 0.5.
    return {Line({0, 0, 0}, {10, 0, 0}), Line({10, 0, 0}, {10, 10, 0})};
}

void ExpectPathNear(const Vec3& got, const Vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

TEST(PathSplineTest, EvaluatesAlongTheSegmentsTheLookupNames) {
    // A step of 15 is longer than either segment, so a single lookup entry spans the bend; a step
    // of 1 gives entries much finer than the segments. Both must yield the same points.
    for (float step : {1.0f, 15.0f}) {
        SCOPED_TRACE(step);
        PathFile file(Corner(), step);
        ASSERT_TRUE(file.relocated);
        const qzPath path = file.Check();
        ASSERT_TRUE(path.IsValid());
        ExpectPathNear(PathSpline::Evaluate(path, 0.0f), {0, 0, 0});
        // s = 0.49 * 20 = 9.8, still on the first segment; 0.5 gives s = 10, the point the two
        // segments share.
        ExpectPathNear(PathSpline::Evaluate(path, 0.49f), {9.8f, 0, 0});
        ExpectPathNear(PathSpline::Evaluate(path, 0.5f), {10, 0, 0});
        // With a step of 15 the lookup names segment 0 here: s = 12 lies past its end.
        ExpectPathNear(PathSpline::Evaluate(path, 0.6f), {10, 2, 0});
        // The parameter is capped at 0.99999, so the end is s = 19.9998 and y = 9.9998 rather than
        // 10. Both calls take the same capped value, which is why exact equality holds.
        const Vec3 end = PathSpline::Evaluate(path, 1.0f);
        EXPECT_EQ(end.x, PathSpline::Evaluate(path, 0.99999f).x);
        EXPECT_EQ(end.y, PathSpline::Evaluate(path, 0.99999f).y);
        EXPECT_LT(end.y, 10.0f) << "never past the last segment";
        ExpectPathNear(PathSpline::Evaluate(path, 7.0f), end);
        ExpectPathNear(PathSpline::Evaluate(path, -1.0f), {0, 0, 0});
    }
}

TEST(PathSplineTest, BadRecordsAreRefused) {
    struct Case {
        const char* what;
        std::vector<qzPathSegmentSource> segments;
        float step;
        // Runs on the relocated bytes, just before the check, to break one field of an otherwise
        // good record. Null means that the source values are already bad.
        void (*spoil)(std::vector<uint8_t>& bytes, uint8_t* record);
    };
    const Case cases[] = {
        {"zero step", Corner(), 0.0f, nullptr},
        {"negative segment length",
         {Line({0, 0, 0}, {1, 0, 0})},
         1.0f,
         [](std::vector<uint8_t>&, uint8_t* record) {
             const float bad = -1.0f;
             // A segment's length follows its four points of three floats: 4 * 3 * 4 = 48 bytes
             // in.
             memcpy(qzSlotPointer(record + qzPath::kSegmentsAt) + 48, &bad, 4);
         }},
        {"lookup entry beyond the file", Corner(), 5.0f,
         [](std::vector<uint8_t>&, uint8_t* record) {
             const uint32_t far = 1000000;
             // Overwrites the second 4-byte entry with an index far above the two segments the
             // path has.
             memcpy(qzSlotPointer(record + qzPath::kLookupAt) + 4, &far, 4);
         }},
        {"length longer than the lookup table", Corner(), 5.0f,
         [](std::vector<uint8_t>& bytes, uint8_t* record) {
             // Scaled by the file size so that it is too long for a file of any size: at a step of
             // 5 it calls for about 800 lookup entries per byte of the file.
             const float longer = 4000.0f * float(bytes.size());
             memcpy(record + qzPath::kLengthAt, &longer, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathFile file(c.segments, c.step);
        ASSERT_TRUE(file.relocated);
        if (c.spoil) c.spoil(file.bytes, const_cast<uint8_t*>(file.Record()));
        // Created after the relocation and the spoiling, so that the error line it finds comes
        // from the check.
        LogCapture log;
        EXPECT_FALSE(file.Check().IsValid());
        EXPECT_TRUE(log.Contains("PathSpline::Check(ERROR)"));
        qzPathMover mover;
        // The mover is handed the same bad record: with no valid path, Begin() has to leave it
        // stopped.
        mover.SetPath(file.Record(), file.bytes);
        mover.Begin();
        EXPECT_EQ(mover.GetState(), qzPathMover::kStopped);
    }
    PathFile file(Corner(), 1.0f);
    // The record itself is good here; only the stated extent of the file is cut to 100 bytes, so
    // the refusal comes from the bounds.
    EXPECT_FALSE(PathSpline::Check(file.Record(), {file.bytes.data(), 100}).IsValid())
        << "a record past the end";
}

// ---- path mover ----

struct Sample {
    // Seconds since Begin(), with the state and parameter expected once the update reaching that
    // time has run.
    float time;
    int32_t state;
    float u;
};

struct Timeline {
    const char* what;
    uint32_t endMode;
    // All four are in seconds and go to SetTiming() in this order.
    float forward, backward, pause, ease;
    std::vector<Sample> samples;
};

TEST(qzPathMoverTest, Timelines) {
    using M = qzPathMover;
    // The half-sine ease is 0.5 - 0.5 * cos(pi * t), and cos(pi / 4) equals sqrt(0.5), which gives
    // about 0.146 at t = 0.25. That is 0.5 s into a 2 s run; by symmetry 1.5 s gives 0.854.
    const float kHalfSine = 0.5f - 0.5f * std::sqrt(0.5f); // the half-duration ease at a quarter
    // A state changes in the very update that reaches its end, so at 2 s a ping-pong without a
    // pause is already going backward with the parameter still at 1. With a 1 s pause it waits
    // until 3 s and then runs back, reaching 0.75 half a second later.
    const Timeline timelines[] = {
        {"ping-pong without pause",
         M::kPingPong,
         2,
         2,
         0,
         0,
         {{1.0f, M::kForward, 0.5f},
          {2.0f, M::kBackward, 1.0f},
          {3.0f, M::kBackward, 0.5f},
          {4.0f, M::kForward, 0.0f},
          {4.5f, M::kForward, 0.25f}}},
        {"ping-pong waiting 1 s at each end",
         M::kPingPong,
         2,
         2,
         1,
         0,
         {{2.0f, M::kWaiting, 1.0f},
          {2.5f, M::kWaiting, 1.0f},
          {3.0f, M::kBackward, 1.0f},
          {3.5f, M::kBackward, 0.75f},
          {5.0f, M::kWaiting, 0.0f},
          {6.0f, M::kForward, 0.0f},
          {6.5f, M::kForward, 0.25f}}},
        {"once, linear", M::kOnce, 2, 2, 0, 0, {{0.5f, M::kForward, 0.25f}, {2.0f, M::kStopped, 1.0f}}},
        {"ease of half the duration",
         M::kStop,
         2,
         2,
         0,
         1,
         {{0.5f, M::kForward, kHalfSine}, {1.0f, M::kForward, 0.5f}, {1.5f, M::kForward, 1.0f - kHalfSine}}},
        {"ease with a linear middle", M::kStop, 2, 2, 0, 0.5f, {{1.0f, M::kForward, 0.5f}}},
    };
    for (const Timeline& line : timelines) {
        SCOPED_TRACE(line.what);
        PathFile file({Line({0, 0, 0}, {10, 0, 0})}, 1.0f);
        qzGameObject owner;
        auto* transform = new qzTransformComponent;
        owner.AddComponent(transform);
        auto* mover = new qzPathMover;
        owner.AddComponent(mover);
        ASSERT_TRUE(mover->SetPath(file.Record(), file.bytes));
        mover->SetTiming(line.forward, line.backward, line.pause, line.ease);
        mover->SetEndMode(line.endMode);
        mover->SetRawDelta(true);
        mover->Begin();
        float time = 0.0f;
        for (const Sample& s : line.samples) {
            // Sample times are multiples of the 0.25 s step, which floats hold exactly. The small
            // margin keeps rounding from adding an extra update.
            while (time < s.time - 1e-4f) {
                owner.Update(0.25f);
                time += 0.25f;
            }
            SCOPED_TRACE(s.time);
            EXPECT_EQ(mover->GetState(), s.state);
            EXPECT_NEAR(mover->GetLastParameter(), s.u, 1e-5f);
            Vec3 at;
            transform->GetPosition(&at);
            // Evaluation stops just short of the path's end, so a parameter of 1 puts the owner at
            // x = 9.9999.
            EXPECT_NEAR(at.x, 10.0f * std::min(s.u, 0.99999f), 1e-3f) << "the owner follows the path";
        }
    }
}

TEST(qzPathMoverTest, LoopWithEndsApartJumpsBackToTheStart) {
    PathFile file({Line({0, 0, 0}, {10, 0, 0})}, 1.0f);
    qzGameObject owner;
    auto* transform = new qzTransformComponent;
    owner.AddComponent(transform);
    auto* mover = new qzPathMover;
    owner.AddComponent(mover);
    ASSERT_TRUE(mover->SetPath(file.Record(), file.bytes));
    mover->SetTiming(1, 1, 0, 0);
    mover->SetEndMode(qzPathMover::kLoop);
    mover->SetRawDelta(true);
    mover->Begin();
    for (int i = 0; i < 3; ++i) owner.Update(0.25f);
    Vec3 at;
    EXPECT_NEAR(transform->GetPosition(&at)->x, 7.5f, 1e-4f);
    // The fourth quarter completes the 1 s pass, and the same update wraps to the start: x goes
    // from 7.5 to 0 without stopping at 10, and the next update reaches 2.5 as in a first pass.
    owner.Update(0.25f);
    EXPECT_EQ(transform->GetPosition(&at)->x, 0.0f) << "placed at the start, not moved back along the path";
    EXPECT_EQ(mover->GetState(), qzPathMover::kForward);
    owner.Update(0.25f);
    EXPECT_NEAR(transform->GetPosition(&at)->x, 2.5f, 1e-4f);
}

TEST(qzPathMoverTest, VelocityMotionIsTheDeltaOverTheStepAndNothingForAZeroStep) {
    PathFile file({Line({0, 0, 0}, {10, 0, 0})}, 1.0f);
    qzPathMover mover;
    ASSERT_TRUE(mover.SetPath(file.Record(), file.bytes));
    mover.Begin();
    // From x = 0 to x = 5 in a step of 0.5 s is a velocity of 10.
    EXPECT_NEAR(mover.Sample(0.5f, 0.5f).x, 10.0f, 1e-4f);
    // With a zero step there is nothing to divide by, so the motion is zero, yet the last point
    // still advances to x = 6 and the next delta is measured from there.
    const Vec3 still = mover.Sample(0.6f, 0.0f);
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_NEAR(mover.GetLastPoint().x, 6.0f, 1e-4f);
}

// ---- tween ----

struct TweenOwner {
    // The member initialisers below have already created both components when this body runs.
    TweenOwner() {
        owner.AddComponent(transform);
        owner.AddComponent(tween);
    }
    Vec3 Position() const {
        Vec3 at;
        // Dereferenced into the return value while the local is still alive.
        return *transform->GetPosition(&at);
    }
    qzGameObject owner;
    qzTransformComponent* transform = new qzTransformComponent;
    // The owner drops this component when the tween ends, so the tests then ask the owner by class
    // ID instead of using this pointer.
    qzTween* tween = new qzTween;
};

qzTransform TransformAt(Vec3 position, Vec3 scale = {1, 1, 1}) {
    return {position, kIdentityQuat, scale};
}

TEST(qzTweenTest, HalfSecondTweenEndsExactlyAndIsRemoved) {
    TweenOwner o;
    // 0.1 and 0.3 have no exact float form, so a plain interpolation could miss the end by a
    // rounding error. The exact comparisons after the second update demand the given end values.
    o.tween->Begin(TransformAt({0.1f, 0, 0}, {1, 1, 1}), TransformAt({0.3f, 2, 0}, {3, 3, 3}),
                   qzEasingCurve::kLinear, 0.5f, qzTween::kMovePosition | qzTween::kScale);
    o.owner.Update(0.25f);
    EXPECT_FLOAT_EQ(o.Position().y, 1.0f);
    Vec3 scale;
    EXPECT_FLOAT_EQ(o.transform->GetScale(&scale)->x, 2.0f);
    EXPECT_NE(o.owner.FindComponent(qzTween::kClassId), nullptr);
    o.owner.Update(0.25f);
    EXPECT_EQ(o.Position().x, 0.3f) << "the end values themselves";
    EXPECT_EQ(o.Position().y, 2.0f);
    EXPECT_EQ(o.transform->GetScale(&scale)->z, 3.0f);
    EXPECT_EQ(o.owner.FindComponent(qzTween::kClassId), nullptr);
    // Only the transform remains: the tween was removed within the update that finished it.
    EXPECT_EQ(o.owner.GetComponentCount(), 1u);
}

TEST(qzTweenTest, KeepYAndByVelocity) {
    {
        TweenOwner o;
        o.transform->SetPosition({0, 7, 0});
        // The target's y of 4 must be ignored in favour of the owner's 7, both halfway and after
        // the finish.
        o.tween->Begin(TransformAt({0, 0, 0}), TransformAt({4, 4, 0}), qzEasingCurve::kLinear, 1.0f,
                       qzTween::kMovePosition | qzTween::kKeepY);
        o.owner.Update(0.5f);
        EXPECT_FLOAT_EQ(o.Position().x, 2.0f);
        EXPECT_EQ(o.Position().y, 7.0f);
        // Called at half time, it jumps to the end values and removes the tween at once, still
        // respecting the flags given to Begin().
        qzTween::Finish(&o.owner);
        EXPECT_EQ(o.Position().x, 4.0f);
        EXPECT_EQ(o.Position().y, 7.0f);
        EXPECT_EQ(o.owner.FindComponent(qzTween::kClassId), nullptr);
    }
    {
        // The difference to the target is handed on as a velocity: divided by the step.
        TweenOwner o;
        o.tween->Begin(TransformAt({0, 0, 0}), TransformAt({4, 0, 0}), qzEasingCurve::kLinear, 1.0f,
                       qzTween::kMovePosition | qzTween::kMoveByVelocity);
        // A difference of 4 over a step of 0.25 s is a velocity of 16, which covers the whole
        // distance in this one update although the tween lasts 1 s.
        o.owner.Update(0.25f);
        EXPECT_FLOAT_EQ(o.Position().x, 4.0f);
        o.owner.Update(0.0f);
        EXPECT_FLOAT_EQ(o.Position().x, 4.0f) << "a step of 0 gives no motion";
        EXPECT_TRUE(std::isfinite(o.Position().x));
    }
}

// ---- follow ----

class VelocityRecorder : public qzWorldObject {
public:
    // Stores the velocity without moving the owner, so the distance to the target stays the same
    // and the controller's output can be read directly.
    void SetVelocity(const Vec3& velocity) override {
        last = velocity;
        ++calls;
    }
    Vec3 last;
    int calls = 0;
};

TEST(qzFollowComponentTest, OutputIsLimitedToExactlyTheMaximumSpeed) {
    const struct {
        Vec3 target;
        float maxSpeed;
        float expectSpeed;
    } cases[] = {{{30, 40, 0}, 5.0f, 5.0f}, {{3, 0, 4}, 50.0f, 5.0f}, {{0, 0, 0}, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        VelocityRecorder owner;
        qzWorldObject target;
        target.SetPosition(c.target);
        auto* follow = new qzFollowComponent;
        for (uint32_t axis = 0; axis < 3; ++axis) follow->Controller(axis).p = 1.0f;
        follow->SetTarget(&target);
        follow->SetMaxSpeed(c.maxSpeed);
        owner.AddComponent(follow);
        follow->Update(0.1f);
        EXPECT_FLOAT_EQ(owner.last.Length(), c.expectSpeed);
        if (c.expectSpeed > 0.0f) {
            // Cross-multiplying compares the x to y ratio without dividing by a zero component: 3
            // * 40 = 4 * 30 in the first case.
            EXPECT_FLOAT_EQ(owner.last.x * c.target.y, owner.last.y * c.target.x) << "the direction is kept";
        }
        // Removal returns the component to the caller, who then deletes it. It comes first because
        // detaching still calls SetVelocity() on the owner.
        owner.RemoveComponent(follow);
        EXPECT_EQ(owner.last.Length(), 0.0f) << "detaching hands a zero velocity";
        delete follow;
    }
}

TEST(qzFollowComponentTest, ReaimsAtItsIntervalAndSurvivesAZeroStep) {
    VelocityRecorder owner;
    qzWorldObject target;
    target.SetPosition({10, 0, 0});
    auto* follow = new qzFollowComponent;
    follow->Controller(0).p = 1.0f;
    // The derivative term divides by the step, so it is what could turn the zero step below into
    // an infinite or NaN velocity.
    follow->Controller(0).d = 1.0f;
    follow->Controller(0).i = 1.0f;
    follow->SetTarget(&target);
    follow->SetMaxSpeed(1000.0f);
    follow->SetReaimInterval(1.0f);
    owner.AddComponent(follow);
    // The first update aims at once, even with no time passed.
    follow->Update(0.0f);
    EXPECT_TRUE(std::isfinite(owner.last.x));
    EXPECT_EQ(follow->GetGoal().x, 10.0f);
    target.SetPosition({20, 0, 0});
    // Half of the 1 s interval has gone, so the goal stays at 10 although the target has moved;
    // the next half second completes the interval and picks up 20.
    follow->Update(0.5f);
    EXPECT_EQ(follow->GetGoal().x, 10.0f) << "not yet";
    follow->Update(0.5f);
    EXPECT_EQ(follow->GetGoal().x, 20.0f);
    owner.RemoveComponent(follow);
    delete follow;
}

} // namespace
