#include "game/player/HumanStateSound.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/player/PlayerHumanClips.h"
#include "game/world/CollisionLayer.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace human_state_sound_test {

// One tile per surface on row 5, column = type index: 1 one-way (id 5), 2 gravel, 3 leaves, 4 grass,
// 5 quiet class 4, 6 quiet class 8, 7 class 5 with the gravel id.
class HumanStateSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzTypesetWriter types;
        types.Add({5, 6 | qzTypesetWriter::Face(2), {}});
        types.Add(qzTypesetWriter::Solid(kTileId_Gravel, 7));
        types.Add(qzTypesetWriter::Solid(kTileId_Leaves, 7));
        types.Add(qzTypesetWriter::Solid(12, 7));
        types.Add(qzTypesetWriter::Solid(12, 4));
        types.Add(qzTypesetWriter::Solid(12, 8));
        types.Add(qzTypesetWriter::Solid(kTileId_Gravel, 5));
        m_types = types.Write();
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        for (uint8_t type = 1; type <= 7; ++type) block[size_t(5 * 16 + type)] = writer.Word(1, type);
        writer.AddBlock(block);
        m_layer = writer.Write();
        ASSERT_TRUE(layer.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(),
                               uint32_t(m_types.size()), "steps.lyr"));
        PlayerStepCounter = 0;
    }
    std::vector<int32_t> Play(int16_t marker, int column = 0, uint32_t frame = 1) {
        const HumanStateSounds s = ChooseHumanStateSounds(marker, &layer, column * 16 + 8, 5 * 16 + 8, frame);
        return {s.ids, s.ids + s.count};
    }

    std::vector<uint8_t> m_types, m_layer;
    Zd::CollisionLayer layer;
};

using Ids = std::vector<int32_t>;

TEST_F(HumanStateSoundTest, FootstepSurfaceByTileClassAndId) {
    struct Case {
        int column;
        Ids expected; // the first variant with the counter at 0 before the step
    } const cases[] = {
        {1, {kSound_FootstepWood + 1}},
        {2, {kSound_FootstepGravel + 1}},
        {3, {kSound_FootstepLeaves + 1}},
        {4, {kSound_FootstepGrass + 1}},
        {5, {}},
        {6, {}},
        {7, {kSound_FootstepGravel + 1}},
        {0, {}}, // an open tile
    };
    for (const Case& c : cases) {
        PlayerStepCounter = 0;
        EXPECT_EQ(Play(kMarker_Footstep, c.column), c.expected) << "column " << c.column;
        // A silent step leaves the turn where it was.
        EXPECT_EQ(PlayerStepCounter, c.expected.empty() ? 0 : 1) << "column " << c.column;
    }
    // No collision layer, or a point outside it: no sound.
    EXPECT_TRUE(ChooseHumanStateSounds(kMarker_Footstep, nullptr, 24, 88, 0).count == 0);
    EXPECT_EQ(Play(kMarker_Footstep, -3), Ids{});
}

// Footsteps take the three variants in turn; a grunt between them uses the counter and moves it on.
TEST_F(HumanStateSoundTest, FootstepsRotateAndShareTheTurnWithGrunts) {
    Ids played;
    for (int16_t marker : {kMarker_Footstep, kMarker_Footstep, kMarker_Footstep, kMarker_Footstep,
                           kMarker_PainGrunt, kMarker_Footstep, kMarker_PainGrunt, kMarker_PainGrunt})
        for (int32_t id : Play(marker, 4)) played.push_back(id);
    const int32_t g = kSound_FootstepGrass, p = kSound_PainGrunt1;
    // Steps 1, 2, 0, 1; the grunt reads 1 and makes it 2; the step makes it 0; grunts 0 and 1.
    EXPECT_EQ(played, (Ids{g + 1, g + 2, g, g + 1, p + 1, g, p, p + 1}));
}

TEST_F(HumanStateSoundTest, CrouchStepMarkersAndOtherSounds) {
    struct Case {
        int16_t marker;
        uint32_t frame;
        Ids expected;
    } const cases[] = {
        {kMarker_CrouchStep, 3, {kSound_Land1, kSound_GiveItem}},
        {kMarker_CrouchStep, 4, {kSound_GiveItem}},
        {kMarker_CrouchStep, 0, {kSound_Land1, kSound_GiveItem}},
        {kMarker_WhipChainOpen, 0, {}},
        {kMarker_WhipChainClose, 0, {}},
        {0, 0, {}},
        {158, 0, {158}},
        {177, 5, {177}},
    };
    for (const Case& c : cases) EXPECT_EQ(Play(c.marker, 4, c.frame), c.expected) << c.marker;
    EXPECT_EQ(PlayerStepCounter, 0) << "only footsteps and grunts move the turn";
}

} // namespace human_state_sound_test
