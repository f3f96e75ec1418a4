// The host's script globals: argument rules and what they write into the post pass, the depth fog, the
// sound system and the random generator.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/qzRandom.h"
#include "engine/render/qzPostEffectPass.h"
#include "engine/render/qzPostEffects.h"
#include "engine/sound/qzSoundSystem.h"
#include "tests/engine/script/ScriptTestSupport.h"

namespace {

using script_test::s_now;
using script_test::ScriptFixture;

// Runs script calls against the live engine objects and compares the state they leave with an
// expected copy. Snapshot gathers the post-pass parameters, depth fog and master volume; the
// table-driven test edits one snapshot into the expectation and takes a second after the call. The
// other tests replay the engine's random draws from the same seed and follow the sensitivity value
// between C++ and the Lua state. The engine objects outlive a test, so the first test puts them
// back at its end.
struct Effects {
    PostParameters post;
    qzDepthFogSettings fog;
    float volume;
};

Effects Snapshot() {
    return {qzPostEffectPass::Get().parameters, qzPostEffects::Settings(), GetSoundSystem()->masterVolume};
}

void ExpectSameFog(const qzDepthFogSettings& a, const qzDepthFogSettings& b, const std::string& code) {
    EXPECT_EQ(a.on, b.on) << code;
    EXPECT_EQ(a.start, b.start) << code;
    EXPECT_EQ(a.end, b.end) << code;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.color[i], b.color[i]) << code;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(a.params[i], b.params[i]) << code;
}

TEST_F(ScriptFixture, GlobalsWriteThePostPassDepthFogAndVolume) {
    Start();
    // Each case starts from the defaults; the expectation edits a copy of them.
    struct Case {
        const char* code;
        // An empty function means the call must be ignored and leave the defaults in place.
        std::function<void(Effects&)> expect;
    };
    // The smallest gap kept between the focus distances. Sums are written as repeated additions
    // because the results are compared exactly as floats.
    const float n = 0.01f;
    const Case cases[] = {
        {"setDoF(0, 0, 0)",
         [n](Effects& e) {
             e.post.focusNear = n;
             e.post.focusMiddle = n + n;
             e.post.focusFar = n + n + n;
         }},
        {"setDoF(1, '7', 3)",
         [n](Effects& e) {
             e.post.focusNear = 1.0f;
             e.post.focusMiddle = 7.0f;
             // The far value 3 lies below the middle 7, so it is raised to 7 + n; the string '7'
             // counts as a number.
             e.post.focusFar = 7.0f + n;
         }},
        {"setDoF(true)", [](Effects& e) { e.post.flags |= qzPostEffectPass::kEffect_DepthOfField; }},
        {"setDoF(1)", [](Effects&) {}},
        {"setDoF(1, 'x', 3)", [](Effects&) {}},
        {"setDoF(1, 2)", [](Effects&) {}},
        {"setBloom(true)", [](Effects& e) { e.post.bloomIntensity = 0.0f; }},
        {"setBloom('0.25')", [](Effects& e) { e.post.bloomIntensity = 0.25f; }},
        {"setBloom(2, 3)", [](Effects&) {}},
        {"setDepthFog(10, 20, 1, 0, 0)",
         [](Effects& e) {
             // The script gives three colour parts and the fourth is filled with 1. The first two
             // params equal 10 * 10 and 20 * 20 - 10 * 10.
             e.fog = {10.0f, 20.0f, {1.0f, 0.0f, 0.0f, 1.0f}, 1, {100.0f, 300.0f, 0.0f, 0.0f}};
         }},
        {"setDepthFog(10, 20, 1, 0)", [](Effects&) {}},
        {"setDepthFog('a', {}, nil, false, 'x')",
         [](Effects& e) {
             // With five arguments present, those that are not numbers count as 0 and the fog
             // still turns on; four arguments change nothing.
             e.fog = {0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 1.0f}, 1, {0.0f, 0.0f, 0.0f, 0.0f}};
         }},
        {"volume(2)", [](Effects& e) { e.volume = 1.0f; }},
        {"volume(-1)", [](Effects& e) { e.volume = 0.0f; }},
        {"volume('0.25')", [](Effects& e) { e.volume = 0.25f; }},
        {"volume('x')", [](Effects&) {}},
        {"volume()", [](Effects&) {}},
    };
    for (const Case& c : cases) {
        qzPostEffectPass::Get().parameters = PostParameters{};
        qzPostEffects::ResetDepthFog();
        // 0.5 differs from every volume expected below, so an ignored call cannot be mistaken for
        // one clamped to 0 or 1.
        GetSoundSystem()->masterVolume = 0.5f;
        Effects expected = Snapshot();
        c.expect(expected);
        // The count "0" requires that the call returns nothing; a script error would come back as
        // "error: ..." and fail here too.
        EXPECT_EQ(Run(std::string("return select('#', ") + c.code + ")"), "0") << c.code;
        const Effects got = Snapshot();
        EXPECT_EQ(got.post.flags, expected.post.flags) << c.code;
        EXPECT_EQ(got.post.focusNear, expected.post.focusNear) << c.code;
        EXPECT_EQ(got.post.focusMiddle, expected.post.focusMiddle) << c.code;
        EXPECT_EQ(got.post.focusFar, expected.post.focusFar) << c.code;
        EXPECT_EQ(got.post.bloomIntensity, expected.post.bloomIntensity) << c.code;
        ExpectSameFog(got.fog, expected.fog, c.code);
        EXPECT_EQ(got.volume, expected.volume) << c.code;
    }
    qzPostEffectPass::Get().parameters = PostParameters{};
    qzPostEffects::ResetDepthFog();
    GetSoundSystem()->masterVolume = 1.0f;
}

TEST_F(ScriptFixture, RandDrawsLikeTheEngineGenerator) {
    Start();
    // Holding the clock still lets both seedings start the same sequence, so the script's draws
    // can be compared with the engine's.
    s_now = 12345;
    SeedThreadRandom();
    const double unit = static_cast<float>(NextThreadRandom() / 2147483647.0);
    const double scaled = RandomFloat(7.0f);
    const double ranged = RandomFloatRange(-3.5f, 9.25f);
    SeedThreadRandom();
    // Emptying the stack puts the three results at indexes 1 to 3. Lua evaluates the calls left to
    // right, matching the order of the draws above.
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(L, "return rand(), rand(7), rand(-3.5, '9.25')"), 0);
    EXPECT_EQ(lua_tonumber(L, 1), unit);
    EXPECT_EQ(lua_tonumber(L, 2), scaled);
    EXPECT_EQ(lua_tonumber(L, 3), ranged);
    lua_settop(L, 0);
    EXPECT_EQ(Run("return rand(5, 5), select('#', rand(1, 2, 3)), select('#', rand('x')), rand() <= 1"),
              "5,0,0,true");
}

TEST_F(ScriptFixture, SensitivityIsTheStatesOwnGlobal) {
    // Set before a state exists, this value must not reach the one Start opens.
    SetScriptSensitivity(3.0);
    Start();
    EXPECT_EQ(Run("return sensitivity"), "nil");
    EXPECT_EQ(GetScriptSensitivity(), 0.0f);
    SetScriptSensitivity(1.0);
    EXPECT_EQ(Run("return sensitivity"), "1");
    Run("sensitivity = '0.5'");
    EXPECT_EQ(GetScriptSensitivity(), 0.5f);
    Run("sensitivity = {}");
    EXPECT_EQ(GetScriptSensitivity(), 0.0f);
    ClearScriptGlobal("sensitivity");
    EXPECT_EQ(Run("return sensitivity"), "nil");
    // With no state open, a value that is set can still be read back; the final clear keeps it
    // from later tests.
    qzScript::Close();
    SetScriptSensitivity(2.0);
    EXPECT_EQ(GetScriptSensitivity(), 2.0f);
    ClearScriptGlobals();
}

} // namespace
