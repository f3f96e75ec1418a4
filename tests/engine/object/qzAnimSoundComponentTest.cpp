/*
 * Checks that a sound component on a world object starts and stops cues on that object's emitter
 * as its animation or model moves on. Two fixtures build a similar chain: a Walker carries an
 * emitter, the sound component and a time source, which is a frame animation in one and a model
 * with keyed property groups in the other. A test moves the time source by hand, calls the sound
 * component's Update, then asks the emitter by cue number what is playing. Both fixtures start the
 * shared sound system before building the owner and shut it down after deleting the owner.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzAnimSoundComponent.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzSoundEmitter.h"
#include "engine/object/qzWorldObject.h"
#include "engine/sound/qzSoundSystem.h"
#include "tests/engine/object/ModelTestFixture.h"
#include "tests/engine/render/AnimTestSupport.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

// An owner whose slot-26 query says whether its footsteps are silent.
class Walker : public qzWorldObject {
public:
    bool ReservedQuery() override { return silentSteps; }
    bool silentSteps = false;
};

// SetUp leaves frame 0 current but not yet seen by the sound component, so each test decides which
// frame its first Update sees. TearDown deletes only the walker, not the components attached to
// it.
class qzAnimSoundComponentTest : public anim_test::AnimFixture {
protected:
    static constexpr const char* kBank = "global:sfx.anb";

    void SetUp() override {
        anim_test::AnimFixture::SetUp();
        // After a fatal failure here gtest skips the test body but still runs TearDown, where
        // deleting a walker that is still null does nothing.
        ASSERT_TRUE(GetSoundSystem()->Init(sys::sound::kOutput_Manual));
        auto bytes = WriteSoundProject(MakeCueProject(48000));
        ASSERT_TRUE(GetSoundSystem()->LoadProject(bytes.data(), bytes.size()));
        // Frame 0 plays two cues (the second by its "1" entry), frame 1 stops the first and names a
        // "playSfx2" that is never looked at, frame 2 walks on grass, frame 3 plays an unknown cue.
        qzAnimBankSource source = anim_test::PagesOf({0xFFFFFFFFu}, {});
        // Four frames of 0.1 each, so one Advance(0.1f) in a test moves on by exactly one frame.
        qzAnimAnimationSource run = qzAnimBankWriter::Animation("run", {0, 0, 0, 0}, 0.1f);
        run.frames[0].named = {AnimNamedText("playSfx", "EFFECTS_LAND"),
                               AnimNamedText("playSfx1", "effects_arrow_fire")};
        run.frames[1].named = {AnimNamedText("stopSfx", "EFFECTS_LAND"),
                               AnimNamedText("playSfx2", "EFFECTS_CANNON_BLAST")};
        run.frames[2].named = {AnimNamedText("playSfx", "EFFECTS_FOOTSTEP_GRASS_01")};
        run.frames[3].named = {AnimNamedText("playSfx", "NO_SUCH_CUE"), AnimNamedInteger("playSfx1", 4)};
        source.animations = {run};
        // A fatal assertion inside AddBank would return only from AddBank; the wrapper makes SetUp
        // stop as well. The bank has to be there before PlayByName looks it up below.
        ASSERT_NO_FATAL_FAILURE(AddBank(kBank, source));
        walker = new Walker();
        anim = new qzAnimInstance();
        emitter = new qzSoundEmitter();
        emitter->positional = 0;
        sounds = new qzAnimSoundComponent(walker);
        walker->AddComponent(anim);
        walker->AddComponent(emitter);
        walker->AddComponent(sounds);
        anim->PlayByName(kBank, "run", 1.0f);
    }
    void TearDown() override {
        // The owner goes first, so nothing attached to it has to deal with a sound system that is
        // already shut down.
        delete walker;
        GetSoundSystem()->Shutdown();
        anim_test::AnimFixture::TearDown();
    }
    Walker* walker = nullptr;
    qzAnimInstance* anim = nullptr;
    qzSoundEmitter* emitter = nullptr;
    qzAnimSoundComponent* sounds = nullptr;
};

TEST_F(qzAnimSoundComponentTest, FrameEntriesPlayAndStopCuesOncePerFrame) {
    // The step is zero because the component works from the current frame, not from elapsed time;
    // Advance is what moves the frame.
    sounds->Update(0.0f);
    EXPECT_TRUE(emitter->IsPlaying(125)); // EFFECTS_LAND
    EXPECT_TRUE(emitter->IsPlaying(12));  // EFFECTS_ARROW_FIRE, by its "1" entry and in lower case
    sounds->Update(0.0f);                 // the same frame: nothing again
    EXPECT_EQ(emitter->PlayingCount(), 2);

    // Frame 1: its stop entry ends 125, while 12 from frame 0 plays on, since a change of frame
    // does not stop cues by itself.
    anim->Playback().Advance(0.1f);
    sounds->Update(0.0f);
    EXPECT_FALSE(emitter->IsPlaying(125));
    EXPECT_TRUE(emitter->IsPlaying(12));
    EXPECT_FALSE(emitter->IsPlaying(32)); // "playSfx2" without "playSfx" or "playSfx1" is not looked at

    // Has to be set before the Update that first sees frame 2, because that is when the grass cue,
    // 97, is held back.
    walker->silentSteps = true;
    anim->Playback().Advance(0.1f);
    sounds->Update(0.0f);
    EXPECT_FALSE(emitter->IsPlaying(97));
    // The same animation played again and back on the same frame is no change: nothing new plays.
    walker->silentSteps = false;
    // Restarting gives frame 0 and two advances lead to frame 2 with no Update in between, so the
    // component finds the animation and frame it saw last. The owner is no longer silent, so 97
    // would play if the frame were handled again: a frame whose footstep was held back still
    // counts as done.
    anim->PlayByName(kBank, "run", 1.0f);
    anim->Playback().Advance(0.1f);
    anim->Playback().Advance(0.1f);
    sounds->Update(0.0f);
    EXPECT_FALSE(emitter->IsPlaying(97));

    anim->Playback().Advance(0.1f);
    sounds->Update(0.0f); // unknown names and entries that are not texts are ignored
    // The one left is 12, started on frame 0. A count is used because the unknown name has no cue
    // number to ask about.
    EXPECT_EQ(emitter->PlayingCount(), 1);
}

// The counterpart of the silent case above: with silentSteps left false, frame 2 does start 97, so
// its absence there comes from the owner's answer and not from a missing cue. Frames 0 and 1 are
// skipped without an Update and play nothing.
TEST_F(qzAnimSoundComponentTest, AFootstepPlaysWhileTheOwnerHearsIt) {
    anim->Playback().Advance(0.1f);
    anim->Playback().Advance(0.1f);
    sounds->Update(0.0f);
    EXPECT_TRUE(emitter->IsPlaying(97));
}

// A keyed text property of an "sfx" group: NUL-padded cue names, one per key time.
qzModelPropertySpec TextProperty(const char* name, const std::vector<std::string>& texts,
                                 std::vector<float> times) {
    // Elements lie back to back at a fixed size, so text i starts at byte i * kSfxTextSize. Empty
    // times make a channel without key times, as the single-text groups below use.
    qzModelPropertySpec p;
    p.key = model_test::Hash(name);
    p.type = 11;
    for (const std::string& text : texts) {
        // The zero fill supplies the ending NUL. A text of kSfxTextSize characters or more is cut
        // to the element and leaves no room for one.
        std::vector<uint8_t> element(qzAnimSoundComponent::kSfxTextSize, 0);
        memcpy(element.data(), text.data(), std::min(text.size(), element.size()));
        p.elements.insert(p.elements.end(), element.begin(), element.end());
    }
    p.times = std::move(times);
    return p;
}

// An integer 1 under "once", which limits the play channel in the same group to the model's first
// loop.
qzModelPropertySpec OnceProperty() {
    qzModelPropertySpec p;
    p.key = model_test::Hash("once");
    p.type = 3;
    p.elements = qzModelWriter::Ints({1});
    return p;
}

class ModelSoundTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        ASSERT_TRUE(GetSoundSystem()->Init(sys::sound::kOutput_Manual));
        auto bytes = WriteSoundProject(MakeCueProject(48000));
        ASSERT_TRUE(GetSoundSystem()->LoadProject(bytes.data(), bytes.size()));
    }
    void TearDown() override {
        delete owner;
        GetSoundSystem()->Shutdown();
        ModelFixture::TearDown();
    }
    // An owner with the model, an emitter and the sound component.
    void Make(const qzModelSpec& spec) {
        // The model is registered before qzModel is built, since qzModel finds it by this name.
        AddModel("m:sfx.qz3d", spec);
        owner = new Walker();
        model = new qzModel("m:sfx.qz3d", nullptr, nullptr);
        emitter = new qzSoundEmitter();
        emitter->positional = 0;
        sounds = new qzAnimSoundComponent(owner);
        owner->AddComponent(model);
        owner->AddComponent(emitter);
        owner->AddComponent(sounds);
    }
    void At(float time) {
        // The model is updated before the sounds, so the component sees the keys for the new time
        // and not those of the previous call.
        model->SetTime(time);
        model->Update(0.0f);
        sounds->Update(0.0f);
    }
    Walker* owner = nullptr;
    qzModel* model = nullptr;
    qzSoundEmitter* emitter = nullptr;
    qzAnimSoundComponent* sounds = nullptr;
};

TEST_F(ModelSoundTest, ModelChannelsPlayEachKeyOnceAndOnceChannelsOnlyInTheFirstLoop) {
    qzModelSpec spec = model_test::Triangle();
    spec.hasSkeleton = true;
    spec.skeleton.length = 2.0f;
    // The first group plays at 0 and 1 and has a stop key for EFFECTS_LAND at 1.5. The second is a
    // once group with an unkeyed cue. The third has a valid cue under another group name, so it
    // must stay silent.
    spec.skeleton.propertyGroups = {
        {model_test::Hash("sfx"),
         {TextProperty("play", {"EFFECTS_LAND", "effects_arrow_fire"}, {0, 1}),
          TextProperty("stop", {"", "EFFECTS_LAND"}, {0, 1.5f})}},
        {model_test::Hash("sfx"), {OnceProperty(), TextProperty("play", {"EFFECTS_CANNON_BLAST"}, {})}},
        {model_test::Hash("other"), {TextProperty("play", {"EFFECTS_PLAYER_HAIR_WHIP_NORMAL"}, {})}},
    };
    Make(spec);
    ASSERT_EQ(model->State(), qzModel::LoadState::kLoaded);

    At(0.0f);
    EXPECT_TRUE(emitter->IsPlaying(125)); // EFFECTS_LAND
    EXPECT_TRUE(emitter->IsPlaying(32));  // EFFECTS_CANNON_BLAST
    At(0.5f);                             // the same keys: nothing again
    // The count also shows that the "other" group's cue did not start.
    EXPECT_EQ(emitter->PlayingCount(), 2);
    At(1.0f);
    EXPECT_TRUE(emitter->IsPlaying(12)); // EFFECTS_ARROW_FIRE, in lower case
    At(1.5f);
    EXPECT_FALSE(emitter->IsPlaying(125));
    EXPECT_EQ(emitter->PlayingCount(), 2);

    // The next loop plays the keys again, except the once group's.
    emitter->Stop(32);
    // With 125 already stopped at 1.5, nothing plays now, so whatever is heard next was started by
    // the second loop.
    emitter->Stop(12);
    // The length is 2, so 2.25 is 0.25 into the second loop: the key at 0 plays 125 again, and the
    // key at 1 for cue 12 is not due yet.
    At(2.25f);
    EXPECT_EQ(model->loopCount, 1u);
    EXPECT_TRUE(emitter->IsPlaying(125));
    EXPECT_FALSE(emitter->IsPlaying(32));
    EXPECT_EQ(emitter->PlayingCount(), 1);
}

TEST_F(ModelSoundTest, TextsThatDoNotEndInTheirElementAreIgnored) {
    qzModelSpec spec = model_test::Triangle();
    spec.hasSkeleton = true;
    spec.skeleton.length = 2.0f;
    qzModelPropertySpec play = TextProperty("play", {"EFFECTS_LAND"}, {});
    // EFFECTS_LAND has 12 characters, so filling from byte 12 overwrites every NUL of the padding.
    // The component must drop the text and not read on past the element.
    std::fill(play.elements.begin() + 12, play.elements.end(), uint8_t('X'));
    spec.skeleton.propertyGroups = {{model_test::Hash("sfx"), {play}}};
    Make(spec);
    At(0.0f);
    EXPECT_EQ(emitter->PlayingCount(), 0);
}

} // namespace
