#include <gtest/gtest.h>

#include <vector>

#include "engine/object/qzClassIds.h"
#include "engine/object/qzSoundEmitter.h"
#include "engine/sound/qzSoundSystem.h"
#include "engine/ui/qzUINode.h"
#include "engine/ui/qzUISound.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

// Without a test hook, a node's sound plays through a sound emitter made on the node the first time
// and kept for the next.
TEST(qzUISoundTest, TheDefaultHookPlaysThroughOneEmitterOnTheNode) {
    qzSoundSystem* sound = GetSoundSystem();
    ASSERT_TRUE(sound->Init(sys::sound::kOutput_Manual));
    const std::vector<uint8_t> bytes = WriteSoundProject(MakeCueProject(480));
    ASSERT_TRUE(sound->LoadProject(bytes.data(), bytes.size()));
    const qzUISound::PlayFn previous = qzUISound::SetPlayHook(qzUISound::EmitterHook());
    {
        qzUINode node;
        EXPECT_EQ(node.FindComponent(qzClassId::qzSoundEmitter), nullptr);
        qzUISound::Play(&node, 40, 1.0f);
        auto* emitter = static_cast<qzSoundEmitter*>(node.FindComponent(qzClassId::qzSoundEmitter));
        ASSERT_NE(emitter, nullptr);
        EXPECT_TRUE(emitter->IsPlaying(40));
        const uint32_t components = node.GetComponentCount();
        qzUISound::Play(&node, 41, 1.0f);
        EXPECT_EQ(node.GetComponentCount(), components);
        EXPECT_EQ(emitter->PlayingCount(), 2);
        // A null owner is ignored.
        qzUISound::Play(nullptr, 40, 1.0f);
    }
    qzUISound::SetPlayHook(previous);
    sound->Shutdown();
}

} // namespace
