// A level's tile layer: its tiles, the entities living on it in eight lists of fixed roles, the solid
// entities others collide with, the parallax scale and offsets against the camera, wobble, scale and
// alpha tweens, a water ripple and an optional collision view.
#pragma once

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

#include "game/gfx/EntityList2D.h"
#include "game/gfx/TileLayerEntity.h"
#include "game/world/EntityLayer.h"
#include "game/world/SolidNeighbours.h"
#include "game/world/SpawnZone.h"

class Camera2D;
class Entity2D;
class GameEntity;
struct ScenePaletteNode;
class EntityEnvironment;
struct LevelObjectRecord;
namespace Zd {
class CollisionLayer;
}

// What the layers need of the player; owned by the level and shared by its layers.
struct LayerPlayerInfo {
    GameEntity* player = nullptr;
    const FixedVec2* position = nullptr; // the player's position, also without a player entity
    uint8_t transforming = 0;
};

struct WaterRipple {
    uint8_t amount = 0;
    uint16_t rateX = 0;
    uint16_t rateY = 0;
    TileLayerWave wave; // shift, phases and the y bounds the tile layer displaces
};

class GameLayer : public TileLayerEntity, public EntityLayer {
public:
    enum List : uint32_t {
        kList_Enemies = 0,
        kList_Effects,
        kList_Pickups,
        kList_Background,
        kList_Scripted,
        kList_Npcs,
        kList_Projectiles,
        kList_ItemGet,
        kListCount
    };
    enum SolidMode : uint8_t { kSolid_Box = 1, kSolid_Floor = 2 };

    static constexpr Fixed kDefaultFadeThreshold = 10000 * kFixedOne;
    static constexpr uint16_t kRippleRateX = 532;
    static constexpr uint16_t kRippleRateY = 851;

    GameLayer(const char* layerName, ScenePaletteNode* palette, bool withCollision);
    ~GameLayer() override;

    void Update();
    void DrawEntities(Camera2D& camera);
    void Draw() override;
    void UpdateScroll(const Camera2D& camera) override { UpdateCamera(camera); }
    void UpdateCamera(const Camera2D& camera);
    void AttachCamera(const Camera2D& camera);
    void LayerToScreen(FixedVec2& out, const FixedVec2& point) const;
    void ScreenToLayer(FixedVec2& out, const FixedVec2& point) const;

    // What entities read of their layer.
    const Zd::CollisionLayer* GetCollisionLayer() const override { return collision.get(); }
    FixedVec2 GetParallaxScale() const override { return parallaxScale; }
    FixedVec2 GetScrollOffset() const override;
    int32_t GetLayerDepth() const override { return GetPriority(); }
    uint32_t GetTintColour() const override { return colour; }
    const char* GetName() const override { return name.c_str(); }
    EntityList2D* GetObjectList() override { return &lists[kList_Pickups]; }
    // role 1..8 as the factory numbers the lists; none otherwise.
    EntityList2D* GetList(uint32_t role) override {
        return role >= 1 && role <= kListCount ? &lists[role - 1] : nullptr;
    }
    void AppendEffect(Entity2D* entity) override { lists[kList_Effects].Append(entity); }

    void AddSolid(GameEntity* entity, uint8_t mode) override;
    void RemoveSolid(GameEntity* entity) override;
    // Lowest on screen (greatest y) first.
    void SortSolidsByY();

    // Hands the record to the spawn zone of key, made with words on first use.
    void AddObjectToZone(EntityEnvironment* environment, uint32_t key, const uint64_t words[3],
                         const LevelObjectRecord& record);
    SpawnZone* FindZone(uint32_t key) const;

    void SetWaterEffect(uint8_t amount, Fixed lower, Fixed height, uint32_t flags);
    void SetBlend(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    void SetDrawModes(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    // The ripple stays made but moves nothing.
    void StopWaterEffect();
    void StartAlphaTween(Fixed target, Fixed step);
    int32_t GetPriority() const;

    // Starts a one-shot wobble of the offset from base - amplitude back to base.
    void StartWobble(const FixedVec2& amplitude, uint16_t speed);
    // Starts the sine-eased tween of the parallax scale to target.
    void StartScaleTween(Fixed target, uint16_t speed);

    std::string name;
    int32_t scriptLayer = -1;
    FixedVec2 wobbleOffset, wobbleBase, wobbleAmplitude;
    uint16_t wobblePhase = 0, wobbleSpeed = 0;
    uint8_t wobbleActive = 0;
    Fixed scale = kFixedOne;
    Fixed targetScale = kFixedOne, scaleDelta = 0;
    uint16_t scalePhase = 0, scaleSpeed = 0;
    uint8_t followScaleX = 0, followScaleY = 0, scaleTweenActive = 0;
    FixedVec2 parallaxExtent, scaleOffset;
    uint8_t scaleOffsetsActive = 0;
    FixedVec2 cameraOffset, cameraAnchor, centreOffset;
    uint8_t cameraAttached = 0;
    uint8_t distanceFade = 0;
    Fixed fadeThreshold = kDefaultFadeThreshold;
    Fixed fadeTarget = 31;
    uint8_t alphaTweenActive = 0, alphaTweenReady = 1;
    Fixed alphaValue = 31 * kFixedOne, alphaTarget = 31 * kFixedOne, alphaStep = 0;
    uint8_t playfieldOrMidground = 0;
    std::unique_ptr<Zd::CollisionLayer> collision;
    uint8_t active = 1;
    EntityList2D lists[kListCount];
    std::unique_ptr<WaterRipple> ripple;
    SpawnZoneList zones;
    GameEntity* solidHead = nullptr;
    GameEntity* solidTail = nullptr;
    uint16_t solidCount = 0;
    const LayerPlayerInfo* playerInfo = nullptr;

private:
    SolidNeighbours neighbours; // the entities the solids push, filed anew each tick
    std::vector<GameEntity*> sortedSolids;
    void UnlinkSolid(GameEntity* entity);
};
