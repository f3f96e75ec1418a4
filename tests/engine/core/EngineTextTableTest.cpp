/*
 * Checks that the engine text and the entity-type database hold one reference to their resource,
 * however often they are loaded, and give it back on release.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineTextTable.h"
#include "engine/core/qzEntityTypeDatabase.h"
#include "engine/core/qzResourceManager.h"
#include "engine/core/qzServices.h"

TEST(EngineTextTable, TheStartupTablesHoldOneHandleEach) {
    qzResourceManager resources;
    uint8_t text[8] = {}, types[8] = {};
    qzResourceHandle* textHandle = resources.Acquire(EngineTextTable::kName, text, sizeof text);
    qzResourceHandle* typesHandle = resources.Acquire(qzEntityTypeDatabase::kName, types, sizeof types);
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);

    // Loading the engine text again replaces the handle it holds: still one reference.
    ASSERT_TRUE(LoadEngineText());
    ASSERT_TRUE(LoadEngineText());
    EXPECT_EQ(EngineTextTable::Handle(), textHandle);
    // One reference is the test's own from Acquire, the other the table's; a leak on the second
    // load would make it 3.
    EXPECT_EQ(textHandle->RefCount(), 2);
    // The entity-type database is loaded once.
    ASSERT_TRUE(LoadEntityTypeDatabase());
    ASSERT_TRUE(LoadEntityTypeDatabase());
    EXPECT_EQ(qzEntityTypeDatabase::Handle(), typesHandle);
    EXPECT_EQ(typesHandle->RefCount(), 2);

    ReleaseEngineText();
    ReleaseEntityTypeDatabase();
    EXPECT_EQ(EngineTextTable::Handle(), nullptr);
    EXPECT_EQ(textHandle->RefCount(), 1);
    EXPECT_EQ(typesHandle->RefCount(), 1);
    // The slot points at a local object, so it is cleared before that object goes out of scope.
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    resources.Release(textHandle);
    resources.Release(typesHandle);
}
