/*
 * Checks that contacts are sorted into six sides by their normals and become readable only once a
 * step is complete. OnContact gathers into a set that readers cannot see, and Update publishes it
 * and drops the one before, so a reader needs OnContact, then Update, then GetSide. OnContact also
 * hands each record to an owner callback and a user callback, while AllowsLink asks a separate
 * filter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/qzContactDirection.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzPhysicsComponent.h"
#include "tests/engine/object/BodyTestSupport.h"

namespace {

using Side = qzContactDirection::Side;

qzContactRecord Contact(const Vec3& normal, qzPhysicsComponent* other) {
    qzContactRecord record;
    record.normal = normal;
    record.other = other;
    return record;
}

TEST(qzContactDirection, TheNormalChoosesTheSide) {
    // The side is opposite to the normal: one pointing up means the other body is below. The
    // vertical part is tried first, so (0.6, 0.6, 0) is below and not a side in x. A part of
    // exactly 0.5 is not enough, so (0.5, 0.5, 0.5) gives kSideCount, meaning no side.
    struct Case {
        Vec3 normal;
        Side side;
    } cases[] = {
        {{0.0f, 1.0f, 0.0f}, Side::kBelow},      {{0.6f, 0.6f, 0.0f}, Side::kBelow},
        {{0.0f, -0.9f, 0.0f}, Side::kAbove},     {{1.0f, 0.0f, 0.0f}, Side::kNegativeX},
        {{-1.0f, 0.5f, 0.0f}, Side::kPositiveX}, {{0.0f, 0.0f, 1.0f}, Side::kNegativeZ},
        {{0.0f, 0.0f, -1.0f}, Side::kPositiveZ}, {{0.5f, 0.5f, 0.5f}, Side::kSideCount},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qzContactDirection::SideOfNormal(c.normal), c.side)
            << c.normal.x << " " << c.normal.y << " " << c.normal.z;
}

TEST(qzContactDirection, ReadersSeeTheContactsOfTheLastCompletedStep) {
    qzContactDirection direction;
    BoxBody a(0x1, 0x10), b(0x2, 0x20);
    direction.OnContact(Contact({0.0f, 1.0f, 0.0f}, &a));
    direction.OnContact(Contact({0.0f, 1.0f, 0.0f}, &b));
    direction.OnContact(Contact({0.0f, 0.0f, 0.0f}, &b)); // no side
    EXPECT_EQ(direction.GetSide(Side::kBelow).groups, 0u) << "still being written";
    direction.Update(0.016f);
    // Contacts on one side are merged by OR: groups 0x1 and 0x2 give 0x3, masks 0x10 and 0x20 give
    // 0x30.
    EXPECT_EQ(direction.GetSide(Side::kBelow).groups, 0x3u);
    EXPECT_EQ(direction.GetSide(Side::kBelow).masks, 0x30u);
    for (Side side : {Side::kAbove, Side::kNegativeX, Side::kPositiveX, Side::kNegativeZ, Side::kPositiveZ})
        EXPECT_EQ(direction.GetSide(side).groups, 0u);
    direction.OnContact(Contact({1.0f, 0.0f, 0.0f}, &a));
    direction.Update(0.016f);
    EXPECT_EQ(direction.GetSide(Side::kBelow).groups, 0u) << "the older step was cleared";
    EXPECT_EQ(direction.GetSide(Side::kNegativeX).groups, 0x1u);
    // A step without contacts must publish empty sides instead of leaving the last ones in place.
    direction.Update(0.016f);
    EXPECT_EQ(direction.GetSide(Side::kNegativeX).groups, 0u);
}

TEST(qzContactDirection, EachContactGoesToBothCallbacksAndTheFilterCanVetoLinks) {
    // The callbacks are lambdas without captures, so they can only reach static variables. Those
    // outlive a run of the test, hence the clearing before use.
    static std::vector<const qzContactRecord*> owned, used;
    static void* user = nullptr;
    owned.clear();
    used.clear();
    qzGameObject owner;
    auto* direction =
        static_cast<qzContactDirection*>(qzCreateObject(qzClassId::qzContactDirection, &owner, nullptr));
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->GetOwner(), &owner);
    int token = 0;
    direction->SetOwnerCallback([](qzGameObject* o, const qzContactRecord* r) {
        EXPECT_NE(o, nullptr);
        owned.push_back(r);
    });
    direction->SetUserCallback(
        [](void* u, const qzContactRecord* r) {
            user = u;
            used.push_back(r);
        },
        &token);
    const qzContactRecord record = Contact({0.0f, 1.0f, 0.0f}, nullptr);
    direction->OnContact(record);
    // Addresses are compared, so both callbacks must receive the caller's own record and not a
    // copy.
    EXPECT_EQ(owned, std::vector<const qzContactRecord*>{&record});
    EXPECT_EQ(used, std::vector<const qzContactRecord*>{&record});
    EXPECT_EQ(user, &token);

    EXPECT_TRUE(direction->AllowsLink(record));
    // The record's flag is not 1, so this filter vetoes the link that was allowed while no filter
    // was set.
    direction->SetFilterCallback([](const qzContactRecord* r) { return r->flag == 1; });
    EXPECT_FALSE(direction->AllowsLink(record));
    direction->Clear();
    EXPECT_TRUE(direction->AllowsLink(record));
    direction->OnContact(record);
    // Still one entry: Clear removed the owner callback along with the filter.
    EXPECT_EQ(owned.size(), 1u);
}

} // namespace
