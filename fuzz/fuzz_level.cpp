// Loads a level from arbitrary scene and layer bytes (the first byte picks whether the scene is the
// fuzzed bytes or a well-formed scene naming two playfields over the fuzzed layer, and where the input
// splits): the level is built or refused, then runs 60 ticks with the heroine in the form the first byte
// also picks, pressing attack and jump on the way. Nothing may be read outside the bytes,
// nothing may hang, and every resource taken must be given back.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/effects/Effects.h"
#include "game/enemies/PathHazards.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/level/LevelObjects.h"
#include "game/level/Pickups.h"
#include "game/level/ZLauncher.h"
#include "game/player/PlayerForms.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTypesetWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Records of the effects' and the level objects' factory classes build their entities too.
    static const bool installed = (Effects::Install(), PlayerForms::Install(), LevelObjects::Install(),
                                   PathHazards::Install(), true);
    (void)installed;
    if (size < 4 || size > (1u << 20)) return 0;
    const uint8_t pick = data[0], room = data[1], playfield = data[2];
    std::vector<uint8_t> rest(data + 3, data + size);
    const size_t split = rest.size() * data[3] / 256;
    std::vector<uint8_t> scene(rest.begin(), rest.begin() + std::ptrdiff_t(split));
    std::vector<uint8_t> layer(rest.begin() + std::ptrdiff_t(split), rest.end());
    if (pick & 1) {
        qzSceneWriter writer;
        writer.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1.lyr")));
        writer.AddLayer(uint16_t(AssetNameTable::Find("cave_pf_1_s1.lyr")));
        writer.AddLayer(uint16_t(AssetNameTable::Find("cave_bg1.lyr")), int32_t(pick) << 12,
                        -int32_t(room) << 10);
        scene = writer.Write();
    }
    qzTypesetWriter types;
    types.Add(qzTypesetWriter::Solid(7, 7));
    std::vector<uint8_t> typeset = types.Write();
    if (scene.empty()) scene.push_back(0);
    if (layer.empty()) layer.push_back(0);

    GameData::Get().MakeFresh();
    GameLocation location = GameData::Get().Location();
    location.room = room;
    location.playfield = playfield;
    if (pick & 2) location.x = location.y = int32_t(uint32_t(room) << 14);
    GameData::Get().SetLocation(location);
    GameStateStack::Get().Reset();
    ScreenFade::Get().Reset();
    PlayerLiveForm = PlayerTargetForm = uint8_t((pick >> 3) & 3);

    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    std::vector<qzResourceHandle*> held;
    held.push_back(
        manager.Acquire((pick & 4) ? "lab1_1.scn" : "lab1_0.scn", scene.data(), uint32_t(scene.size())));
    for (const char* name : {"cave_pf_1.lyr", "cave_pf_1_s1.lyr", "cave_bg1.lyr"})
        held.push_back(manager.Acquire(name, layer.data(), uint32_t(layer.size())));
    held.push_back(manager.Acquire("types.typ", typeset.data(), uint32_t(typeset.size())));
    {
        LevelWorldFlags flags;
        EnvBase env(&flags);
        env.AddScenes("lab1_");
        env.BuildRoomsAndRegions();
        // A pickup of a type the input picks at her feet, whatever the fuzzed records hold.
        if (GameLayer* playfield = env.GetCurrentPlayfield()) {
            LevelObjectRecord record{};
            record.type = uint16_t(141 + room % 17);
            const auto asset =
                uint16_t(AssetNameTable::Find(record.type >= 156 ? "health_pickup.anm" : "gem_med.anm"));
            record.params[12] = uint8_t(asset);
            record.params[13] = uint8_t(asset >> 8);
            const FixedVec2 at = env.PlayerPosition();
            record.x = int16_t(FixedToInt(at.x) + int8_t(pick));
            record.y = int16_t(FixedToInt(at.y) - 24);
            EntityFactory::CreateAtOnce(record, &env, playfield, kEntityList_Pickups);
        }
        for (int tick = 0; tick < 60; ++tick) {
            GameTick::Get().held = uint16_t((pick & 0x80) ? kButton_Right : kButton_Left);
            GameTick::Get().newlyPressed = uint16_t(tick == 30   ? kButton_Up
                                                    : tick == 20 ? kButton_Attack
                                                    : tick == 40 ? kButton_Jump
                                                                 : 0);
            ScreenFade::Get().UpdateScreen(0);
            ScreenFade::Get().UpdateScreen(1);
            env.Update();
        }
    }
    GameTick::Get().held = GameTick::Get().newlyPressed = 0;
    PlayerLiveForm = PlayerTargetForm = 0;
    GameStateStack::Get().Reset();
    ScenePaletteNode::ClearCache();
    for (qzResourceHandle* handle : held)
        if (handle) manager.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    if (manager.HandleCount() != 0) std::abort();
    return 0;
}
