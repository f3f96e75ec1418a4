// A level for in-process runs of the real heroine: one playfield layer "cave_pf_1.lyr" of solid tiles in
// the scene "lab1_1.scn", silent music, and a save slot placed in a level with health and heart holders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/PlayerGlobals.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelMusic.h"
#include "game/world/PlayerFormManager.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTileTypeGrid.h"
#include "tools/qzTypesetWriter.h"

namespace level_test {

class SilentMusic : public MusicPlayer {
public:
    void PlayCue(int32_t) override {}
    void FadeOut(int32_t) override {}
    uint32_t Clock() const override { return 0; }
};

// A fresh save in a level (state 21) with health and three heart holders; no buttons, the human form.
inline void ResetForLevel(uint8_t health) {
    GameData::Get().MakeFresh();
    GameData::Get().Block()[GameData::kHealthOffset] = health;
    GameData::Get().Block()[GameData::kGemWordOffset + 1] = 3 << 2; // three heart holders
    GameLocation l = GameData::Get().Location();
    l.stateNumber = 21;
    GameData::Get().SetLocation(l);
    GameStateStack::Get().Reset();
    ScreenFade::Get().Reset();
    GameTick::Get().held = GameTick::Get().newlyPressed = 0;
    PlayerLiveForm = PlayerTargetForm = 0;
    PlayerEntryCode = 0;
    PlayerControlByte = 1;
    PlayerSharedHealth = health; // a hurt in an earlier test must not carry over
}

// A layer writer whose tiles are typed by "types.typ".
inline qzLayerWriter PlayfieldWriter(uint16_t blocksWide, uint16_t blocksHigh) {
    qzLayerWriter main(blocksWide, blocksHigh, qzLayerWriter::kFlag_Attribute5Bits);
    main.SetTileTypeAsset(uint16_t(AssetNameTable::Find("types.typ")));
    return main;
}

// A block of the writer with a solid floor from y 208 (tile rows 13-15).
inline qzLayerWriter::Block FloorBlock(qzLayerWriter& writer) {
    qzLayerWriter::Block floor{};
    for (int row = 13; row < 16; ++row)
        for (int c = 0; c < 16; ++c) floor[size_t(row * 16 + c)] = writer.Word(1, 1);
    return floor;
}

// The playfield, a type set whose type 1 is solid, and the scene holding the playfield.
inline void AddLevel(sprite_test::ResourceService& resources, const std::vector<uint8_t>& playfield) {
    resources.Add("cave_pf_1.lyr", playfield);
    qzTypesetWriter types;
    types.Add(qzTypesetWriter::Solid(7, 7));
    resources.Add("types.typ", types.Write());
    qzSceneWriter scene;
    scene.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1.lyr")));
    resources.Add("lab1_1.scn", scene.Write());
}

// A level of one 256 x 256 px room with a floor from y 208 and the start marker at x 64; the typed
// cells of drawn (path tiles in the air) are added to it.
inline void AddOneRoomLevel(sprite_test::ResourceService& resources, const qzTileTypeGrid* drawn = nullptr) {
    qzLayerWriter main = PlayfieldWriter(1, 1);
    qzLayerWriter::Block floor = FloorBlock(main);
    for (int row = 0; drawn && row < 16; ++row)
        for (int c = 0; c < 16; ++c)
            if (const uint8_t type = drawn->At(c, row)) floor[size_t(row * 16 + c)] = main.Word(0, type);
    main.SetCell(0, 0, main.AddBlock(floor));
    main.AddRect8({0, 0, 255, 255});
    main.AddRect8({0, 0, 255, 255});
    main.AddRect16({56, 192, 71, 207, 1, 0, 0, 0});
    AddLevel(resources, main.Write());
}

// One frame of the level with the screens' fades, then the end of the form manager's frame.
inline void Tick(EnvBase& env) {
    ScreenFade::Get().UpdateScreen(0);
    ScreenFade::Get().UpdateScreen(1);
    env.Update();
    env.player->PostUpdate();
}

// The real heroine in one 256 x 256 px room with a floor from y 208 and the start marker at x 64. The
// test adds the sheets it draws with to resources, then starts the level.
struct FloorRoom {
    static constexpr int32_t kFloorY = 207;

    // With drawn, its typed cells are added to the room.
    explicit FloorRoom(const qzTileTypeGrid* drawn = nullptr) { AddOneRoomLevel(resources, drawn); }
    // The level goes first; then the buttons, the form factory, the classes and drops the test
    // installed, the state stack and the fades are as before.
    ~FloorRoom() {
        env.reset();
        GameTick::Get().held = GameTick::Get().newlyPressed = 0;
        PlayerFormManager::InstallFactory(nullptr);
        EntityFactory::ClearRegistry();
        GameEntity::s_createDrop = nullptr;
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
    }
    FloorRoom(const FloorRoom&) = delete;
    FloorRoom& operator=(const FloorRoom&) = delete;
    // The level with its rooms built and its fade-in over; false when the rooms cannot be built.
    bool Start() {
        env = std::make_unique<EnvBase>(&flags, &music);
        env->AddScenes("lab1_");
        if (!env->BuildRoomsAndRegions()) return false;
        for (int i = 0; i < 60 && env->fadeState != EnvBase::kFade_Idle; ++i) Tick();
        return true;
    }
    // She stands on the floor at x px facing right, after 8 frames to settle.
    void Stand(int32_t x) {
        Her().position = Her().previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(kFloorY)};
        Her().SetFlipX(false);
        for (int i = 0; i < 8; ++i) Tick();
    }
    void Tick(uint16_t held = 0, uint16_t pressed = 0) {
        GameTick::Get().held = held;
        GameTick::Get().newlyPressed = pressed;
        level_test::Tick(*env);
    }
    GameEntity& Her() { return *env->player->form; }

    sprite_test::ResourceService resources;
    SilentMusic music;
    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> env;
};

} // namespace level_test
