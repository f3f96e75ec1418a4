// The owner of one tree of entities: a game object that holds a root entity, updates the tree once per
// frame from its world and then deletes every entity of the tree whose destruction was requested in
// that frame. It sits in its world's list of scene roots (qzWorld::AddSceneRoot) and answers with the
// plain game-object class id. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/object/qzGameObject.h"

class qzEntity;

class qzSceneRoot : public qzGameObject {
    QZ_OBJECT_CLASS_SHARED_ID(qzSceneRoot)

public:
    // Creates the root entity through the factory (no parent, no record).
    qzSceneRoot();
    // Deletes the owned components, then the root entity (OnRemove first), leaves its world's list and
    // runs the game object's destruction.
    ~qzSceneRoot() override;

    // Slot 11: stack 2 emptied and the identity pushed; the scene root's own components and children;
    // the root entity's tree; the purge of the destroyed entities below the root entity; pop.
    void Update(float step) override;

    // Slots 18-21: kept free.
    virtual void Reserved18();
    virtual bool Reserved19();
    virtual void Reserved20(uint32_t value);
    virtual void Reserved21(uint32_t value);

    // The root of the entity tree; null only when it could not be made.
    qzEntity* RootEntity() const { return m_rootEntity; }
    // True while the scene root sits in a world's list.
    bool IsInWorld() const { return m_worldLink.owner != nullptr; }

    // The player table that script triggers look for players in: four entities and whether each is
    // active. Empty until its owner fills it; the entities must outlive their place in it.
    static constexpr uint32_t kPlayerCount = 4;
    qzEntity* GetPlayer(uint32_t index) const { return index < kPlayerCount ? m_players[index] : nullptr; }
    bool IsPlayerActive(uint32_t index) const { return index < kPlayerCount && m_playerActive[index]; }
    void SetPlayer(uint32_t index, qzEntity* player, bool active) {
        if (index >= kPlayerCount) return;
        m_players[index] = player;
        m_playerActive[index] = active ? 1 : 0;
    }

private:
    friend class qzWorld;

    qzListLink<qzSceneRoot> m_worldLink;
    qzEntity* m_rootEntity = nullptr;
    qzEntity* m_players[kPlayerCount] = {};
    uint8_t m_playerActive[kPlayerCount] = {};
};
