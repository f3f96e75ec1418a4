// Every form walks through the door between two rooms side by side and back: she arrives in the
// other room on its floor, facing into it, and walks on the way she is held.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/PlayerElephantForm.h"
#include "game/player/PlayerForms.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/PlayerMermaidForm.h"
#include "game/player/PlayerMonkeyForm.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/OneLayerLevel.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzLayerWriter.h"

namespace form_room_edge_test {

constexpr int32_t kBorder = 256; // room A ends and room B begins here (px)

// Door 1 at the right end of room A leads to door 2 at the left end of room B and back; each centre
// lies within the edge probe of the other room, so the arrival reads the edge when the neighbour is
// listed last. Door 0 is the start marker.
const qzLayerWriter::Rect16 kDoors[] = {
    {176, 192, 191, 207, 1, 0, 0, 0}, {250, 160, 255, 207, 0, 2, 0, 0}, {256, 160, 261, 207, 0, 1, 0, 0}};

struct FormCase {
    const char* name;
    uint8_t form;
    uint32_t type;
};

class FormRoomEdgeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        level_test::ResetForLevel(9);
        PlayerForms::Install();
        // A 512 x 256 px level with a floor from y 208; room A left of the border, room B right of it.
        qzLayerWriter main = level_test::PlayfieldWriter(2, 1);
        const qzLayerWriter::Block floor = level_test::FloorBlock(main);
        main.SetCell(0, 0, main.AddBlock(floor));
        main.SetCell(1, 0, main.AddBlock(floor));
        main.AddRect8({0, 0, 511, 255});
        // With B listed last she reads the edge when she comes back into A, else when she goes into B.
        const qzLayerWriter::Rect8 a{0, 0, kBorder - 1, 255}, b{kBorder, 0, 511, 255};
        roomA = bLast() ? 1 : 2;
        roomB = bLast() ? 2 : 1;
        main.AddRect8(bLast() ? a : b);
        main.AddRect8(bLast() ? b : a);
        for (const auto& d : kDoors) main.AddRect16(d);
        level_test::AddLevel(resources, main.Write());
        // Her sheets give every form its frames' boxes.
        for (const auto& [name, bytes] : demo_heroine::Files()) Add(name, bytes);
        for (const auto& [name, bytes] : demo_forms::Files()) Add(name, bytes);
    }
    void TearDown() override {
        env.reset();
        GameTick::Get().held = GameTick::Get().newlyPressed = 0;
        PlayerFormManager::InstallFactory(nullptr);
        EntityFactory::ClearRegistry();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        PlayerLiveForm = PlayerTargetForm = 0;
    }
    static bool bLast() { return GetParam(); }
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) { resources.Add(name, bytes); }

    bool Build() {
        env = std::make_unique<EnvBase>(&flags, &music);
        env->AddScenes("lab1_");
        return env->BuildRoomsAndRegions();
    }
    void Tick() { level_test::Tick(*env); }
    GameEntity& Her() { return *env->player->form; }
    bool FacingLeft() { return (Her().flags & kEntityFlag_FlipX) != 0; }

    // Holds one direction until a door has switched the room and the fade-in has ended, then walks on.
    void Cross(uint16_t button, int framesAfter) {
        GameTick::Get().held = button;
        const uint8_t before = GameData::Get().Location().room;
        int frames = 0;
        while (GameData::Get().Location().room == before && frames < 400) Tick(), ++frames;
        ASSERT_NE(GameData::Get().Location().room, before) << "no door taken";
        for (frames = 0; env->fadeState == EnvBase::kFade_RoomToBlack && frames < 200; ++frames) Tick();
        // Just placed: the edge she reads and the way she faces before her first step.
        arrivalEdge = env->FindHorizontalRoomEdge(Her().position.x, Her().position.y);
        arrivalFacingLeft = FacingLeft();
        for (frames = 0; env->fadeState != EnvBase::kFade_Idle && frames < 200; ++frames) Tick();
        ASSERT_EQ(env->fadeState, EnvBase::kFade_Idle);
        for (int i = 0; i < framesAfter; ++i) Tick();
    }

    sprite_test::ResourceService resources;
    level_test::SilentMusic music;
    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> env;
    int32_t roomA = 1, roomB = 2;
    uint8_t arrivalEdge = 0;
    bool arrivalFacingLeft = false;
};

TEST_P(FormRoomEdgeTest, EachFormCrossesBothWaysFacingIntoTheRoomItEnters) {
    const FormCase cases[] = {{"human", kForm_Human, PlayerHumanForm::kObjectType},
                              {"monkey", kForm_Monkey, PlayerMonkeyForm::kObjectType},
                              {"elephant", kForm_Elephant, PlayerElephantForm::kObjectType},
                              {"mermaid", kForm_Mermaid, PlayerMermaidForm::kObjectType}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.reset();
        PlayerLiveForm = PlayerTargetForm = c.form;
        ASSERT_TRUE(Build());
        ASSERT_EQ(Her().objectType, c.type);
        for (int i = 0; i < 40 && env->fadeState != EnvBase::kFade_Idle; ++i) Tick();
        // Start her on the floor of room A, well before its door.
        Her().position = Her().previousPosition = FixedVec2{FixedFromInt(200), FixedFromInt(207)};
        for (int i = 0; i < 8; ++i) Tick();
        ASSERT_TRUE(Her().tileContacts & GameEntity::kContact_Bottom);

        const struct {
            const char* way;
            uint16_t button;
            bool left;
        } ways[] = {{"rightwards", kButton_Right, false}, {"leftwards", kButton_Left, true}};
        for (const auto& w : ways) {
            SCOPED_TRACE(w.way);
            ASSERT_NO_FATAL_FAILURE(Cross(w.button, 48));
            const Fixed x = Her().position.x;
            EXPECT_EQ(GameData::Get().Location().room, w.left ? 1 : 2);
            EXPECT_EQ(env->currentRoom, w.left ? roomA : roomB);
            if (w.left)
                EXPECT_LT(x, FixedFromInt(kDoors[1].left)) << "still in the door she came out of";
            else
                EXPECT_GT(x, FixedFromInt(kDoors[2].right + 1)) << "still in the door she came out of";
            EXPECT_TRUE(Her().tileContacts & GameEntity::kContact_Bottom);
            EXPECT_EQ(FixedToInt(Her().position.y), 207); // on the floor's top row
            // Coming back into A she reads edge 1 when B is listed last; going into B, edge 0 when A is.
            EXPECT_EQ(arrivalEdge, bLast() == w.left ? (w.left ? 1 : 0) : 255);
            EXPECT_EQ(arrivalFacingLeft, w.left);
            EXPECT_EQ(FacingLeft(), w.left);
            // She keeps walking the held way.
            const Fixed vx = Her().velocity.x;
            EXPECT_TRUE(w.left ? vx < 0 : vx > 0) << vx;
            Tick();
            EXPECT_TRUE(w.left ? Her().position.x < x : Her().position.x > x);
        }
        GameTick::Get().held = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(RoomOrder, FormRoomEdgeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BListedLast" : "AListedLast"; });

} // namespace form_room_edge_test
