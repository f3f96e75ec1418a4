// The scripted component: made by the factory from its record, its script run on its own thread, its
// frame update and destruction seen through the context references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/render/qzPostEffectPass.h"
#include "engine/script/qzScriptedComponent.h"
#include "tests/engine/script/ScriptTestSupport.h"
#include "tools/qzDemoScripts.h"

namespace {

using script_test::ScriptFixture;

class ScriptedComponentTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        AddScript("_engine:qzcommon.lua", script_test::kRecorder);
        // The waits come first, so ran is set during creation only if neither of them holds the
        // thread. Its count shows how often the script ran.
        AddScript("scripts:component.lua", "sleep(3) timer(3) ran = (ran or 0) + 1 return 'left'");
        Start();
        TakeCalls();
    }
    // Makes the component through the factory and checks that its script data comes back unchanged
    // from FillDescriptor. The caller deletes the component.
    qzScriptedComponent* Make(const char* scriptName) {
        qzScriptedComponentRecord record = {};
        record.header.classId = qzClassId::qzScriptedComponent;
        // strncpy fills the rest of the field with zeros, so the memcmp below can compare its full
        // length.
        std::strncpy(reinterpret_cast<char*>(record.scriptData), scriptName, sizeof(record.scriptData));
        qzObject* object = qzCreateObject(qzClassId::qzScriptedComponent, nullptr, &record);
        EXPECT_NE(object, nullptr);
        // EXPECT_NE does not end the function, and ASSERT_NE cannot be used in one that returns a
        // value.
        if (!object) return nullptr;
        EXPECT_TRUE(object->IsA(qzClassId::qzScriptedComponent));
        EXPECT_TRUE(object->IsA(qzClassId::qzComponent));
        EXPECT_TRUE(object->IsA(qzClassId::qzObject));
        qzScriptedComponentRecord back = {};
        object->FillDescriptor(&back);
        EXPECT_EQ(std::memcmp(back.scriptData, record.scriptData, sizeof(record.scriptData)), 0);
        return static_cast<qzScriptedComponent*>(object);
    }
};

TEST_F(ScriptedComponentTest, StartUpdateAndDestroyRunInTheThreadsContext) {
    qzScriptedComponent* component = Make("scripts:component.lua");
    ASSERT_NE(component, nullptr);
    ASSERT_NE(component->GetThread(), nullptr);
    const std::string id =
        std::to_string(qzScript::ThreadState(component->GetThread())->context->id.value.integer);
    // The script ran to its end at once: its waits return outside a trigger slot.
    EXPECT_EQ(Run("return ran"), "1");
    // One set and clear pair covers the whole start, whereas SetInstanceScript followed by
    // ResumeThread makes one pair each.
    EXPECT_EQ(TakeCalls(), "create " + id + ";set " + id + ";clear");
    component->Update(1.0f / 60.0f);
    EXPECT_EQ(TakeCalls(), "set " + id + ";update;clear");
    delete component;
    EXPECT_EQ(TakeCalls(), "set " + id + ";cleanup");
    // Neither the update nor the destruction runs the script again.
    EXPECT_EQ(Run("return ran"), "1");
}

TEST_F(ScriptedComponentTest, AMissingScriptStillGetsItsThreadAndUpdates) {
    qzScriptedComponent* component = Make("scripts:nothing.lua");
    ASSERT_NE(component, nullptr);
    ASSERT_NE(component->GetThread(), nullptr);
    // Drops the calls made during creation, which leaves just the three updates to compare.
    TakeCalls();
    for (int frame = 0; frame < 3; ++frame) component->Update(0.5f);
    const std::string id =
        std::to_string(qzScript::ThreadState(component->GetThread())->context->id.value.integer);
    const std::string frame = "set " + id + ";update;clear";
    EXPECT_EQ(TakeCalls(), frame + ";" + frame + ";" + frame);
    // A missing script loads as an empty chunk, so it is not reported as a Lua error.
    EXPECT_EQ(Count("LUA ERROR"), 0);
    delete component;
}

} // namespace

namespace {

// The demo's start-up library and bloom pulse: the pulse's coroutine lives in the component's context.
using DemoScriptTest = script_test::ScriptFixture;

TEST_F(DemoScriptTest, DemoBloomPulseRunsInItsComponentsContext) {
    AddScript("_engine:qzcommon.lua", DemoCommonScript());
    AddScript("autoload:bloompulse.lua", DemoBloomPulseScript());
    Start();
    qzScriptedComponentRecord record = {};
    std::strncpy(reinterpret_cast<char*>(record.scriptData), "autoload:bloompulse.lua",
                 sizeof(record.scriptData));
    auto* component =
        static_cast<qzScriptedComponent*>(qzCreateObject(qzClassId::qzScriptedComponent, nullptr, &record));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(Run("return CoroutineContextCount()"), "1");
    for (int frame = 1; frame <= 3; ++frame) {
        component->Update(1.0f / 60.0f);
        // The phase grows by 0.05 with each update, and the first update already shows one step:
        // about 1.0250, 1.0499 and 1.0747 for frames 1 to 3.
        const float expected = static_cast<float>(1.0 + 0.5 * std::sin(0.05 * frame));
        EXPECT_NEAR(qzPostEffectPass::Get().parameters.bloomIntensity, expected, 1e-6f) << frame;
    }
    // Each update clears the current context again, so none is left between frames.
    EXPECT_EQ(Run("return CurrentCoroutineContextId()"), "nil");
    delete component;
    EXPECT_EQ(Run("return CoroutineContextCount()"), "0");
    EXPECT_EQ(Count("LUA ERROR"), 0);
    // The pass is one shared object, so its parameters are put back for the tests that run after
    // this one.
    qzPostEffectPass::Get().parameters = PostParameters{};
}

} // namespace
