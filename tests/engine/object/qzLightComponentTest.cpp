// Light components and pulsing lights: which property sets become lights (also from a model's frame
// data, read at the model's time), the pulse, the named "light" circle, and which slots each gives
// back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzLightComponent.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzPulsingLight.h"
#include "engine/render/qzLightTable.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/object/ModelTestFixture.h"
#include "tests/engine/render/AnimTestSupport.h"

namespace {

constexpr uint32_t kOn = qzLightTable::kFlag_On;

// Frame data held in maps: frame name, then per set its properties as {kind, values}.
class FakeFrameData : public qzLightFrameData {
public:
    // Kind 0 marks floats and kind 3 integers; the values are held as floats either way.
    struct Property {
        uint32_t kind;
        std::vector<float> values;
    };
    using Set = std::map<std::string, Property>;

    const char* FrameName() const override { return frame.c_str(); }
    // The returned pointer leads straight into the map. A map does not move its entries, so the
    // pointer holds until that set is erased.
    const void* FindSet(const char* name) const override {
        auto found = sets.find(name);
        return found == sets.end() ? nullptr : &found->second;
    }
    bool ReadValue(const void* set, const char* key, uint32_t* kind, float* values,
                   uint32_t count) const override {
        // The set comes in as an untyped pointer, so only one obtained from FindSet may be passed.
        const Set& s = *static_cast<const Set*>(set);
        auto found = s.find(key);
        if (found == s.end()) return false;
        *kind = found->second.kind;
        // Copies no more than both sides have room for. If the property holds fewer values than
        // asked for, the rest of the caller's array keeps what it had and the read still counts as
        // a success.
        for (uint32_t i = 0; i < count && i < found->second.values.size(); ++i)
            values[i] = found->second.values[i];
        return true;
    }

    std::string frame = "walk0";
    std::map<std::string, Set> sets;
};

// Position is (x, 2, 3), with the radius as the fourth value of the shape. The values of group2
// and group3 differ on purpose: 1 should set its bit in the mask and 2 should not.
FakeFrameData::Set ActiveLight(float x, float radius, float speed = 0.0f, float low = 0.0f,
                               float high = 1.0f) {
    return {{"active", {3, {1}}},    {"shape", {0, {x, 2, 3, radius}}},
            {"lighttype", {0, {0}}}, {"pulsespeed", {0, {speed}}},
            {"pulsmin", {0, {low}}}, {"pulsemax", {0, {high}}},
            {"red", {0, {1}}},       {"green", {0, {0.5f}}},
            {"blue", {0, {0.25f}}},  {"group2", {0, {1}}},
            {"group3", {0, {2}}}};
}

// The light table and the transform stack are shared by the whole program, so each test starts
// with both empty; a slot or transform left over would change slot numbers and positions.
class LightTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzLightTable::Clear();
        qzTransformStack::Reset();
    }
    void TearDown() override { qzLightTable::Clear(); }
    static qzLightTable& Table() { return qzLightTable::Get(); }
};

TEST_F(LightTest, PropertySetsUpToTheFirstMissingNumberBecomeLights) {
    FakeFrameData frame;
    frame.sets["light"] = ActiveLight(1, 4);
    frame.sets["light1"] = ActiveLight(5, 6);
    frame.sets["light3"] = ActiveLight(9, 9); // after the missing "light2": not a light
    qzLightComponent lights;
    // Lights 2 and 3 show borrowed slots, so that hiding them can be seen.
    const int32_t spare[2] = {qzLightTable::Allocate(), qzLightTable::Allocate()};
    for (uint32_t i = 0; i < 2; ++i) {
        lights.BorrowSlot(2 + i, spare[i]);
        // Switched on by hand, so that the check for a cleared flag further down cannot pass
        // merely because the slot was never lit.
        Table().flags[spare[i]] |= kOn;
    }
    lights.SetFrameData(&frame);
    lights.Update(0.0f);
    ASSERT_EQ(lights.GetLightCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const int32_t slot = lights.GetSlot(i);
        ASSERT_GE(slot, 0);
        EXPECT_TRUE(Table().flags[slot] & kOn);
        EXPECT_EQ(Table().position[slot].x, i == 0 ? 1.0f : 5.0f);
        EXPECT_EQ(Table().shader[slot].position[3], i == 0 ? 4.0f : 6.0f);
        EXPECT_FLOAT_EQ(Table().shader[slot].color[1], 0.5f);
        EXPECT_EQ(Table().kindMask[slot], 2u) << "only a group value of exactly 1 counts";
    }
    // Only two sets were counted, so the update must also switch off the slots behind them,
    // including borrowed ones.
    for (int32_t slot : spare) EXPECT_FALSE(Table().flags[slot] & kOn);

    // A new frame with one inactive set: recounted, and that light is hidden.
    const int32_t first = lights.GetSlot(0);
    // The name changes together with the sets, as it would when an animation moves to its next
    // frame.
    frame.frame = "walk1";
    frame.sets.erase("light1");
    frame.sets["light"]["active"] = {3, {0}};
    lights.Update(0.0f);
    EXPECT_EQ(lights.GetLightCount(), 1u);
    EXPECT_FALSE(Table().flags[first] & kOn);
    EXPECT_FALSE(Table().flags[lights.GetSlot(1)] & kOn);
}

// A property of integers, one per key time (none: constant).
qzModelPropertySpec IntProperty(const char* name, std::vector<uint32_t> values, std::vector<float> times) {
    // The property is stored under the hash of its name, not the name itself. Values and key times
    // pair up by index, and an empty list of times makes the value constant.
    qzModelPropertySpec p;
    p.key = model_test::Hash(name);
    p.type = 3;
    p.elements = qzModelWriter::Ints(values);
    p.times = std::move(times);
    return p;
}

qzModelPropertyGroupSpec ModelLight(const char* name, float x, float radius, std::vector<uint32_t> active,
                                    std::vector<float> times) {
    using model_test::FloatProperty;
    qzModelPropertyGroupSpec group;
    group.key = model_test::Hash(name);
    // No pulse speed is given, so the light stays at its maximum; with pulsemax at 1 the colours
    // reach the table as written, green as 0.5.
    group.properties = {IntProperty("active", active, times), FloatProperty("shape", {x, 2, 3, radius}, {}),
                        FloatProperty("red", {1}, {}),        FloatProperty("green", {0.5f}, {}),
                        FloatProperty("pulsemax", {1}, {}),   IntProperty("group1", {1}, {})};
    return group;
}

// The base fixture is set up first and torn down last, so the light table is cleared while the
// model support is still in place.
class LightModelTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        qzLightTable::Clear();
        qzTransformStack::Reset();
    }
    void TearDown() override {
        qzLightTable::Clear();
        ModelFixture::TearDown();
    }
};

TEST_F(LightModelTest, AModelsPropertyGroupsAreReadAtTheModelsTime) {
    // "light" always on; "light1" on for the first second of two.
    qzModelSpec spec = model_test::Triangle(
        {ModelLight("light", 1, 4, {1}, {}), ModelLight("light1", 5, 6, {1, 0}, {0, 1})});
    // A length of 2 seconds keeps both times used below, 0.5 and 1.5, inside the animation. The
    // keys of "light1" are 1 at time 0 and 0 at time 1.
    spec.hasSkeleton = true;
    spec.skeleton.length = 2.0f;
    AddModel("m:lamp.qz3d", spec);
    qzModel model("m:lamp.qz3d", nullptr, nullptr);
    ASSERT_EQ(model.State(), qzModel::LoadState::kLoaded);
    qzLightComponent lights;
    // The component keeps a pointer into the model. The model is declared first and is therefore
    // destroyed after the lights.
    lights.SetModelFrameData(&model.FirstGroup().frameData);

    // An update hands the frame data the model's time before it moves on.
    model.SetTime(0.5f);
    model.Update(0.0f);
    lights.Update(0.0f);
    ASSERT_EQ(lights.GetLightCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const int32_t slot = lights.GetSlot(i);
        ASSERT_GE(slot, 0);
        EXPECT_TRUE(qzLightTable::Get().flags[slot] & kOn) << i;
        EXPECT_EQ(qzLightTable::Get().position[slot].x, i == 0 ? 1.0f : 5.0f);
        EXPECT_EQ(qzLightTable::Get().shader[slot].position[3], i == 0 ? 4.0f : 6.0f);
        EXPECT_FLOAT_EQ(qzLightTable::Get().shader[slot].color[1], 0.5f);
        EXPECT_EQ(qzLightTable::Get().kindMask[slot], 1u) << "an integer group flag of 1";
    }

    // Past the second key "light1" reads 0: hidden; "light" stays.
    model.SetTime(1.5f);
    model.Update(0.0f);
    lights.Update(0.0f);
    // The count goes by the sets that exist, not by the ones that are active, so a dark light is
    // still counted and keeps its slot.
    EXPECT_EQ(lights.GetLightCount(), 2u);
    EXPECT_TRUE(qzLightTable::Get().flags[lights.GetSlot(0)] & kOn);
    EXPECT_FALSE(qzLightTable::Get().flags[lights.GetSlot(1)] & kOn);

    // Without frame data the property mode stops: the lights keep their last state.
    lights.SetModelFrameData(nullptr);
    lights.Update(0.0f);
    EXPECT_TRUE(qzLightTable::Get().flags[lights.GetSlot(0)] & kOn);
}

// Sets are counted from "light" upwards, so a lone "light1" gives 0. Being present is enough: the
// sets here are empty, and the count still reaches 4 once the row has no gap.
TEST_F(LightTest, CountStopsAtTheFirstMissingSet) {
    FakeFrameData frame;
    qzLightPropertyReader readers[4];
    EXPECT_EQ(CountLightPropertySets("light", &frame, readers), 0u);
    frame.sets["light1"] = {};
    EXPECT_EQ(CountLightPropertySets("light", &frame, readers), 0u);
    frame.sets["light"] = {};
    frame.sets["light2"] = {};
    frame.sets["light3"] = {};
    EXPECT_EQ(CountLightPropertySets("light", &frame, readers), 4u);
    // Counting also fills the readers, each with the set it found, so the caller need not look the
    // names up again.
    EXPECT_EQ(readers[3].set, frame.FindSet("light3"));
}

// Between 0.2 and 1.0 the middle is 0.6 and the swing 0.4. At one cycle per second, 0.6 + 0.4 *
// sin(2 * pi * t) gives 0.6 at time 0, 1.0 at 0.25 and 0.2 at 0.75.
TEST_F(LightTest, PulseFollowsTheSineBetweenMinimumAndMaximum) {
    const struct {
        float at;
        float intensity;
    } pulse[] = {{0.0f, 0.6f}, {0.25f, 1.0f}, {0.75f, 0.2f}};

    // The component: red is 1, so the slot's red is the intensity.
    for (const auto& p : pulse) {
        SCOPED_TRACE(p.at);
        FakeFrameData frame;
        frame.sets["light"] = ActiveLight(0, 1, 1.0f, 0.2f, 1.0f);
        qzLightComponent lights;
        lights.SetFrameData(&frame);
        // The component is new in each round and starts at time 0. It adds the step before it
        // works out the pulse, so one update of p.at shows the value for that very time, unlike
        // the placed light below.
        lights.Update(p.at);
        EXPECT_NEAR(Table().shader[lights.GetSlot(0)].color[0], p.intensity, 1e-5f);
    }
    // The placed light: each update shows the pulse at the time before its own step.
    qzPulsingLight light;
    light.SetColour(1.0f, 0.5f, 1.0f);
    light.SetPulse(1.0f, 0.2f, 1.0f);
    light.Start();
    const float steps[] = {0.25f, 0.5f, 0.1f}; // the times seen: 0, 0.25, 0.75
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(pulse[i].at);
        light.Update(steps[i]);
        EXPECT_NEAR(light.GetIntensity(), pulse[i].intensity, 1e-5f);
        // Green was set to 0.5, so the slot must hold the colour times the intensity, not the
        // intensity alone.
        EXPECT_NEAR(Table().shader[light.GetSlot()].color[1], 0.5f * pulse[i].intensity, 1e-5f);
    }
}

// Speed 0 must not freeze the sine at its middle, which would be 0.55 here: the light stays at its
// maximum of 0.9. The placed light is never given a pulse and shows its colour unchanged.
TEST_F(LightTest, ZeroPeriodOrSpeedKeepsFullIntensity) {
    FakeFrameData frame;
    frame.sets["light"] = ActiveLight(0, 1, 0.0f, 0.2f, 0.9f);
    qzLightComponent lights;
    lights.SetFrameData(&frame);
    lights.Update(0.3f);
    EXPECT_FLOAT_EQ(Table().shader[lights.GetSlot(0)].color[0], 0.9f);

    qzPulsingLight light;
    light.SetColour(0.5f, 0.5f, 0.5f);
    light.Start();
    light.Update(0.3f);
    EXPECT_FLOAT_EQ(Table().shader[light.GetSlot()].color[0], 0.5f);
}

TEST_F(LightTest, PulsingLightWritesItsSlotAndFreesOnlyItsOwn) {
    qzPulsingLightRecord record{};
    record.object.entity.header.classId = qzClassId::qzPulsingLight;
    qzSetRecordVec3(record.object.entity.position, {3, 4, 5});
    // The radius is taken from the x scale without its sign. The other two scales are 1, so the
    // half extent of 2.5 in z checked below shows that the bounds follow the radius.
    qzSetRecordVec3(record.object.entity.scale, {-2.5f, 1, 1});
    record.object.entity.rotation[0] = 1.0f;
    record.object.layerIndex = -1;
    record.lightGroups[0] = 0;
    // The third group is the one switched on, which is bit 2 of the mask and so the value 4.
    record.lightGroups[2] = 1;
    record.colour[0] = record.colour[1] = record.colour[2] = 1.0f;
    record.maximum = 1.0f;
    std::unique_ptr<qzObject> made(qzCreateObject(qzClassId::qzPulsingLight, nullptr, &record));
    ASSERT_NE(made, nullptr);
    auto* light = static_cast<qzPulsingLight*>(made.get());
    const int32_t slot = light->GetSlot();
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Table().shader[slot].position[3], 2.5f);
    EXPECT_EQ(Table().position[slot].y, 4.0f);
    EXPECT_EQ(Table().bounds[slot].half.z, 2.5f);
    EXPECT_EQ(Table().kindMask[slot], 4u);
    // Start is not called here: a light made by the factory from a record is already lit.
    EXPECT_TRUE(Table().flags[slot] & kOn);
    EXPECT_FALSE(light->IsSphereTestOn());
    made.reset();
    EXPECT_EQ(Table().flags[slot], 0u) << "its own slot is freed";

    const int32_t borrowed = qzLightTable::Allocate();
    {
        // Lives in a scope of its own, so that its destructor has run before the borrowed slot is
        // checked.
        qzPulsingLight lender;
        lender.BorrowSlot(borrowed);
        lender.Start();
        EXPECT_EQ(lender.GetSlot(), borrowed + 1) << "a borrowed slot is replaced by one of its own";
    }
    EXPECT_TRUE(Table().flags[borrowed] & qzLightTable::kFlag_Allocated);
    {
        qzLightComponent lights;
        // The component is destroyed without an update, so only its clean-up is under test: it
        // must tell a lent slot from one it allocated.
        lights.BorrowSlot(0, borrowed);
    }
    EXPECT_TRUE(Table().flags[borrowed] & qzLightTable::kFlag_Allocated) << "a borrowed slot is not freed";
}

// ---- the named "light" entry ----

class NamedLightTest : public anim_test::AnimFixture {
protected:
    static constexpr const char* kBank = "global:lamp.anb";

    void SetUp() override {
        AnimFixture::SetUp();
        qzLightTable::Clear();
    }
    void TearDown() override {
        qzLightTable::Clear();
        AnimFixture::TearDown();
    }
    // Builds a bank with one animation, "lit", of a single frame and hangs the given named entries
    // on that frame. Playing "lit" is then enough to make them current.
    void AddLamp(qzAnimNamedSetSource frameEntries) {
        qzAnimBankSource source =
            anim_test::PagesOf({0xFFFFFFFFu}, {qzAnimBankWriter::Animation("lit", {0}, 0.1f)});
        source.animations[0].frames[0].named = std::move(frameEntries);
        AddBank(kBank, source);
    }
};

TEST_F(NamedLightTest, CircleEntryPlacesOneLightUnderTheStackTop) {
    // A fatal assertion inside a helper only leaves the helper, so the wrapper is needed to end
    // the test if the bank could not be added.
    ASSERT_NO_FATAL_FAILURE(
        AddLamp({AnimNamedCircle("light", 64, -128, 32), AnimNamedFloat("light_green", 0.25f),
                 AnimNamedInteger("light_group1", 0), AnimNamedInteger("light_group3", 1)}));
    qzAnimInstance instance;
    instance.PlayByName(kBank, "lit", 1.0f);
    qzLightComponent lights;
    lights.SetNamedInstance(&instance);
    // The light is placed under whatever is on top of the stack during the update, so the push has
    // to come before it and the pop after. The circle's units are 1/64: (64, -128) becomes (1,
    // -2), and added to (10, 20, 30) gives (11, 18, 30); the radius 32 becomes 0.5.
    qzTransformStack::Push({10, 20, 30}, kIdentityQuat, {1, 1, 1}, 7, qzTransformStack::kSceneStack);
    lights.Update(0.0f);
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    const int32_t slot = lights.GetSlot(0);
    ASSERT_GE(slot, 0);
    qzLightTable& table = qzLightTable::Get();
    EXPECT_EQ(table.position[slot].x, 11.0f);
    EXPECT_EQ(table.position[slot].y, 18.0f);
    EXPECT_EQ(table.position[slot].z, 30.0f);
    EXPECT_EQ(table.shader[slot].position[3], 0.5f);
    // The frame names only green, so red has to fall back to the default colour.
    EXPECT_EQ(table.shader[slot].color[0], qzLightComponent::DefaultLightColour()[0]);
    EXPECT_EQ(table.shader[slot].color[1], 0.25f);
    EXPECT_EQ(table.kindMask[slot], 4u);
    EXPECT_TRUE(table.flags[slot] & kOn);
}

TEST_F(NamedLightTest, NonCircleEntryHidesTheFirstSlot) {
    ASSERT_NO_FATAL_FAILURE(AddLamp({AnimNamedPoint("light", 1, 2)}));
    qzAnimInstance instance;
    instance.PlayByName(kBank, "lit", 1.0f);
    qzLightComponent lights;
    const int32_t slot = qzLightTable::Allocate();
    // Lit beforehand, so that the update has something to hide.
    qzLightTable::Get().flags[slot] |= kOn;
    lights.BorrowSlot(0, slot);
    lights.SetNamedInstance(&instance);
    lights.Update(0.0f);
    EXPECT_FALSE(qzLightTable::Get().flags[slot] & kOn);
    // Hiding only clears the flag; the component holds on to the slot for a later frame that has a
    // circle.
    EXPECT_EQ(lights.GetSlot(0), slot);
}

} // namespace
