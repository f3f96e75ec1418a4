// What the eyeball tests share: a level whose bytes the eyes keep their settings in, a layer that keeps
// a solid list as the level's does, eyes that note the frame they show, and the attacks that hit them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzTestHeroine.h"

namespace eyeball_test {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> lines;
    return lines;
}
inline void Capture(const char* text) {
    Log().emplace_back(text);
}

using SolidLayer = entity_test::SolidCounting<entity_test::TestLayer>;

// Notes every frame it is told to show; box 0 spans 16 x 8 px above its position.
template <class Base> class Shown : public Base {
public:
    using Base::Base;
    void SetFrame(uint32_t n) override {
        frame = int32_t(n);
        Base::SetFrame(n);
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(this->position.x)), out.y = int16_t(FixedToInt(this->position.y));
        out.prevX = int16_t(FixedToInt(this->previousPosition.x));
        out.prevY = int16_t(FixedToInt(this->previousPosition.y));
        if (n == 0) out.left = -8, out.right = 7, out.top = -8, out.bottom = -1;
    }
    int32_t frame = -1;
};

class Host : public PlayerFormHost {
public:
    EntityEnvironment* Environment() override { return env; }
    EntityEnvironment* env = nullptr;
};

inline LevelObjectRecord Record(uint16_t type, std::vector<uint8_t> bytes, int16_t x = 100, int16_t y = 100) {
    LevelObjectRecord record{};
    for (size_t i = 0; i < bytes.size() && i < sizeof(record.params); ++i) record.params[i] = bytes[i];
    record.type = type;
    record.x = x, record.y = y;
    return record;
}

inline AttackRecord Attack(uint32_t kind) {
    return AttackRecord(kind, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

class EyeballLevel : public ::testing::Test {
protected:
    TestHeroineScope testForms; // the levels' heroine
    void SetUp() override {
        GameSrand(777);
        GameData::Get().MakeFresh();
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 12;
        host.env = &env;
        Log().clear();
        qzSetPrintHook(&Capture);
    }
    void TearDown() override {
        qzSetPrintHook(nullptr);
        manager.reset();
        env.ProcessDeleteQueue();
    }

    // Made from record and filed into list of the layer, which owns it.
    template <class T> Shown<T>& Make(const LevelObjectRecord& record, uint32_t list = kEntityList_Enemies) {
        auto* entity = new Shown<T>(&env, &layer, record, nullptr);
        layer.lists[list].Append(entity);
        return *entity;
    }
    // The live form manager, its heroine standing idle on the layer.
    GameEntity& Heroine() {
        manager = std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(40), FixedFromInt(150));
        manager->form->state = 2;
        return *manager->form;
    }
    uint8_t Byte(uint32_t bank, uint32_t index) const { return env.levelBytes.Get(bank, index); }
    bool Logged(const std::string& line) const {
        for (const std::string& l : Log())
            if (l == line) return true;
        return false;
    }

    SolidLayer layer;
    LevelWorldFlags flags;
    EnvBase env{&flags};
    Host host;
    std::unique_ptr<PlayerFormManager> manager;
    effects_test::SoundRecorder sounds;
};

} // namespace eyeball_test
