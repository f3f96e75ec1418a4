// The loaded level: a 2D scene owning the level's layers (built from its scene files), the room and
// door rectangles of each playfield, the camera, the activation rectangles, the player and the fade
// state machine that carries room switches and level exits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/core/ActivationRect.h"
#include "game/core/LevelByteTable.h"
#include "game/core/RoomFlagTable.h"
#include "game/gfx/GuiBatchTarget.h"
#include "game/gfx/GuiManager.h"
#include "game/world/AchievementPopup.h"
#include "game/world/CountdownTimer.h"
#include "game/world/DialogueManager.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/GameLayer.h"
#include "game/world/LevelCamera.h"
#include "game/world/LevelMusic.h"
#include "game/world/LevelOverlays.h"
#include "game/world/LevelScreens.h"
#include "game/world/LevelSpawnList.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/RoomRectList.h"

namespace Zd {
class CollisionLayer;
}
struct ScenePaletteNode;

// What the level reads of the world that runs it.
struct LevelWorldFlags {
    uint8_t pauseMode = 0;
    uint8_t frozen = 0;
};

class EnvBase : public EntityEnvironment, public PlayerFormHost {
public:
    enum FadeState : uint8_t {
        kFade_Idle = 0,
        kFade_InFromBlack = 1,
        kFade_RoomToBlack = 2,
        kFade_LevelExit = 3,
        kFade_InFromWhite = 4,
        kFade_RoomToWhite = 5,
    };
    enum LayerKind : int32_t {
        kKind_Unknown = -1,
        kKind_Playfield = 0,
        kKind_Mask = 1,
        kKind_Midground = 2,
        kKind_NearBackground = 3,
        kKind_Background = 4,
        kKind_Fog = 5,
        kKind_Billboard = 6,
    };
    enum DoorKind : uint16_t { kDoor_Room = 0, kDoor_Marker = 1, kDoor_SpawnZone = 2, kDoor_EndOfGame = 36 };
    static constexpr uint32_t kSceneSearchLimit = 743;
    // The scripted-input mark of the level's first tick with a heroine.
    static constexpr const char* kLevelMark = "level";
    // Level objects built as the level loads rather than spawned.
    static constexpr uint32_t kType_Boss = 8;
    static constexpr uint32_t kType_Prop = 129;
    static constexpr int32_t kPlayerStateDoorWalk = 45;
    static constexpr int32_t kEdgeProbe = 3; // px

    static constexpr uint32_t kObjectAssetSlots = 4;
    static constexpr int32_t kPauseIconX = 128, kPauseIconY = 80; // px
    static constexpr const char* kHudPalette = "hud_pal.scn";
    static constexpr const char* kWhitePalette = "white.scn";
    static constexpr const char* kPauseSheet = "pause.an4";

    // music: the player the level's music drives (none: the game's).
    explicit EnvBase(LevelWorldFlags* world, MusicPlayer* music = nullptr);
    ~EnvBase() override;

    // The files a level-object type needs, up to kObjectAssetSlots (the rest none); 0 for a type
    // outside 1..227 or one that needs none.
    static uint32_t ObjectAssetNames(uint32_t type, const char* (&names)[kObjectAssetSlots]);
    // Reads each file of a type once (acquire, read, release), so that it is at hand when the type
    // spawns.
    void PreloadObjectAssets(uint32_t type);
    void PreloadCommonAssets();
    // At game start: a palette node for every palette scene, kept for the program's life. Returns the
    // number made.
    static uint32_t PreloadScenePalettes();

    // The kind of a layer file by its name (first match wins); -1, logged, for none.
    static int32_t GetLayerKind(const char* name);
    // The level's first scene asset for a door kind (kind - 5 indexes the table); 0 past it.
    static uint16_t DoorKindToSceneIndex(int32_t index);

    // Builds the layers of the scene files "<prefix>0.scn", "<prefix>1.scn", ... Returns the layer count.
    uint32_t AddScenes(const char* prefix);
    // Loads the level whose first scene file is asset index; false for an index that is no scene.
    bool LoadLevelByAssetIndex(uint32_t index);
    // Rooms, doors, collision, player, camera and rectangles; false (logged) for a level without a
    // playfield, which then has none of them.
    bool BuildRoomsAndRegions();
    // Sizes a playfield's spawn grid from its room 0 (none or one that holds no place: the map), in
    // 256-pixel cells and never past the map's own blocks.
    static void InitSpawnGrid(SpatialGrid2D& grid, const LayerRect* room0, const LayerFile& file);
    void CreatePlayer();
    void SpawnLayerObjects();

    void Update() override;
    void UpdateRegions() override;
    void UpdateLayers() override;
    void UpdateCamera() override;
    void UpdateActivation() override;
    void DespawnOutside() override;
    void ApplyCameraShake() override;
    void UpdateLate() override { UpdateRoomsAndDoors(); }
    void Draw() override;
    void DrawLayers() override;
    void DrawSprites() override;
    void EndDraw() override;

    // Music, tint and haze.
    void SetAreaMusic(uint8_t number) override { music.SetAreaMusic(number); }
    void PlayJingle(uint8_t number) override { music.PlayJingle(number); }
    void UpdateMusic() { music.UpdateMusic(); }
    void UpdateTint() { screenEffects.UpdateTint(); }
    void DrawTint() { screenEffects.DrawTint(); }
    void DrawHaze();

    // Layers: the ripple of every layer whose kind's bit is in kindMask, the others' stopped; then the
    // fading layers take the water line y + 1 px.
    void SetWaterEffect(uint8_t amount, Fixed y, Fixed height, uint32_t kindMask);
    // Every fading layer takes value as its fade line and its saved alpha back, unless value is 1.0.
    void SetLayerAlpha(Fixed value);

    // The banner popup, made on the first text.
    void ShowBanner(const char* text);
    // A GUI event: the shop's buttons answer the open shop; every id goes on to the dialogue.
    void OnGuiEvent(uint32_t id);
    static void GuiEventCallback(void* owner, uint32_t id);

    // Rooms and doors.
    void UpdateRoomsAndDoors();
    // Scales and fades the layers around the current playfield; animated over the layers' tweens.
    void LayOutPlayfields(bool animate);
    void UpdatePlayfieldChange();
    int32_t PlayfieldLayerAlpha(int32_t position) const;
    // 1.0 times 0.9 n times (n > 0) or divided by 0.9 -n times (n < 0).
    static Fixed PlayfieldScale(int32_t n);
    void CheckDoors();
    // Both do nothing while a room switch or a level exit runs: a script may ask again every frame.
    // UseDoor is false when the door is not taken (past its list, a kind that leads nowhere, or a door
    // that is no room door); a transition under way counts as taken.
    bool UseDoor(uint32_t door, bool white, bool fromScriptTable);
    void SwitchRoom(uint32_t door, bool white);
    bool TransitionRunning() const {
        return fadeState == kFade_RoomToBlack || fadeState == kFade_RoomToWhite ||
               fadeState == kFade_LevelExit;
    }
    void RestartAtCheckpoint() override;
    int32_t FindRoomAt(Fixed x, Fixed y) const;
    void SelectRoomAt(bool usePlayer);
    // Where no door leads on, the player can walk out of the current room: the room she is in then
    // bounds the camera (in none, the current one stays). Also after a playfield change.
    void FollowPlayerIntoRoom();
    uint8_t FindHorizontalRoomEdge(Fixed x, Fixed y) const;
    uint8_t FindVerticalRoomEdge(Fixed x, Fixed y) const;
    // The edge a point just outside a room lies beyond, probing by (dx, dy) either way.
    uint8_t FindRoomEdge(Fixed x, Fixed y, Fixed dx, Fixed dy) const;
    void StartRoomFadeOut();
    void StartFadeInFromBlack();
    void StartFadeInFromWhite();

    // Playfields.
    int32_t GetPlayfieldIndex(const EntityLayer* layer) const;
    GameLayer* GetCurrentPlayfield() const override;
    EntityLayer* GetNextPlayfield(EntityLayer* layer) override;
    EntityLayer* GetPreviousPlayfield(EntityLayer* layer) override;
    // A player entity moved to layer: the next layout moves the playfields forward or back.
    void NotePlayfieldChange(EntityLayer* layer);
    void OnPlayfieldChanged(EntityLayer* layer) override { NotePlayfieldChange(layer); }

    // What entities read of the level.
    const FixedVec2* GetPlayerPosition() const override { return player ? &playerPoint : nullptr; }
    GameEntity* GetPlayerEntity() override { return playerEntity; }
    const Camera2D* GetCamera() const override { return camera.get(); }
    RoomFlagTable* GetRoomFlagTable() override { return &roomFlags; }
    RegionGroup2D* GetRegionGroup() override { return &regionGroup; }
    bool AddPendingSpawn(EntityLayer* layer, const LevelObjectRecord& record) override;
    uint8_t PlayerMaxHealth() const override;
    uint8_t PlayerMaxMagic() const override;
    GameLayer* LayerAt(uint32_t n) const { return static_cast<GameLayer*>(layers.GetAt(n)); }
    // A layer appended without a kind (only the scenes record one) has none.
    int32_t LayerKind(uint32_t n) const {
        return n < layerKinds.size() ? layerKinds[n] : int32_t(kKind_Unknown);
    }
    void SaveLocation(Fixed x, Fixed y);
    const RoomRectList* Rooms(uint32_t playfield) const {
        return playfield < m_rooms.size() ? &m_rooms[playfield] : nullptr;
    }
    const RoomRectList* Doors(uint32_t playfield) const {
        return playfield < m_doors.size() ? &m_doors[playfield] : nullptr;
    }
    FixedVec2 PlayerPosition() const;

    // What the form manager asks of its level.
    EntityEnvironment* Environment() override { return this; }
    LevelOverlays* Overlays() override { return &screenEffects; }
    void SetFrozen(bool frozen) override {
        if (world) world->frozen = frozen ? 1 : 0;
    }
    bool Frozen() const override { return world && world->frozen; }
    void SelectRoomAtPlayer() override { SelectRoomAt(true); }
    bool PlayfieldChanging() const override { return requestedPlayfieldChange != 0; }
    FixedVec2 CameraPosition() const override;
    uint8_t RoomEdgeAt(const FixedVec2& point) const override {
        return FindHorizontalRoomEdge(point.x, point.y);
    }
    // Below room 0 of the current playfield (the whole level); never while a room switch or a level
    // exit runs.
    bool IsBelowLevel(const FixedVec2& point) const override;

    LevelWorldFlags* world;
    LevelByteTable levelBytes;
    RoomFlagTable roomFlags;
    GameEntity* playerEntity = nullptr; // the current form's entity (the manager's)
    uint8_t doorLatch = 0;
    // The elephant's spree of broken bash blocks: the game frame of its first break and the breaks
    // since (0: none running). The level keeps it, so it starts afresh with every level.
    uint32_t spreeStart = 0;
    uint8_t spreeCount = 0;
    uint8_t npcTypeFlag = 0;
    // Set by the heroine when she confirms in her scripted wait, one per script object id.
    uint8_t confirmBytes[256] = {};
    FixedVec2 spawnPoint;
    uint8_t fadeState = kFade_InFromBlack;
    LevelMusic music;
    LevelOverlays screenEffects; // the tint and the haze, with the haze flags
    uint8_t appliedPlayfieldChange = 255, requestedPlayfieldChange = 0;
    uint8_t currentPlayfield = 0;
    std::vector<uint8_t> playfieldList; // layer numbers
    std::vector<uint8_t> depthList;
    std::vector<int32_t> layerKinds; // by layer number
    std::vector<std::string> layerNames;
    uint8_t rearVisibility = 3, frontVisibility = 1, playfieldsAhead = 5;
    uint8_t fogMoved = 0; // the fog has been placed for the running playfield change
    GameLayer* fogLayer = nullptr;
    ObjectList2D layers;
    std::unique_ptr<LevelCamera> camera;
    int32_t currentRoom = -1;
    std::unique_ptr<Zd::CollisionLayer> collision;
    std::unique_ptr<PlayerFormManager> player;
    FixedVec2 playerPoint; // the followed position, synced from the player each frame
    LayerPlayerInfo playerInfo;
    ActivationRect nearRect, farRect, outerRect;
    RegionGroup2D regionGroup;
    std::unique_ptr<LevelSpawnList> spawnList;
    std::vector<std::unique_ptr<LevelSpawnGrid>> grids; // one per playfield, owning its spawns
    std::unique_ptr<DialogueManager> dialogue;
    EntityList2D overlays;
    TopHud topHud;
    Letterbox letterbox;
    Subscreen* subscreen = nullptr; // the world's, when it has one
    GuiManager gui;
    GuiBatchTarget guiTarget; // draws gui's texts at the end of Draw
    std::unique_ptr<AchievementPopup> banner;
    std::unique_ptr<CountdownTimer> countdown;
    ChallengeBytes challenge; // the countdown's
    std::unique_ptr<Shop> shop;
    std::unique_ptr<GameEntity> pauseIcon;    // hidden unless shown by the pause
    ScenePaletteNode* hudPalette = nullptr;   // one reference
    ScenePaletteNode* whitePalette = nullptr; // one reference
    qzResourceHandleSlot hudPaletteScene;
    uint32_t preloadReads = 0;     // files read by the preloads
    uint32_t levelObjectCount = 0; // object records seen by SpawnLayerObjects
    uint32_t drawCount = 0;        // frames drawn

private:
    bool m_built = false;
    std::vector<RoomRectList> m_rooms;
    std::vector<RoomRectList> m_doors;
    std::vector<std::unique_ptr<qzResourceHandleSlot>> m_scenes;
    void DoorRectPoint(const LayerRect& rect, Fixed& x, Fixed& y) const;
    // The side of a door she enters it from, which the transition walk faces away from.
    void NoteDoorSide(const LayerRect& door);
    // The transition walk keeps the way she faces (script switches and restarts).
    void KeepFacingThroughTransition();
    bool PlayerCanEnterUpDoor() const;
    void StartDoorWalkIn(uint32_t door);
    void SyncPlayerInfo();
    void UpdatePlayerInTransition();
    void PlaceSpawn(GameLayer* layer, int32_t playfield, const LevelObjectRecord& record);
};

// The world of the level that holds an entity is frozen; false outside a level.
inline bool IsWorldFrozen(const EntityEnvironment* environment) {
    const auto* level = dynamic_cast<const EnvBase*>(environment);
    return level && level->Frozen();
}
