// A plain heroine for tests and benchmarks that need someone in a level but not her real forms: a
// game entity that falls, lands on the tiles and walks with the held left and right buttons.
// TestHeroineForms builds it for every form through the form manager's factory hook, as the program's
// forms are built; it draws nothing.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "game/world/TileCollision.h"

namespace test_heroine_detail {
inline constexpr AnimFrameStep kStandSteps[] = {{60, 0}, {kAnimStep_Loop, 0}};
inline constexpr AnimFrameStep kWalkSteps[] = {{8, 1}, {8, 0}, {kAnimStep_Loop, 0}};
// Clips without a sheet: their frame counts drive the death hold and the ended test.
inline constexpr AnimSequenceDesc kStand = MakeAnimSequence("", 0, kStandSteps, 2);
inline constexpr AnimSequenceDesc kWalk = MakeAnimSequence("", 0, kWalkSteps, 3);
} // namespace test_heroine_detail

class TestHeroine : public GameEntity {
public:
    static constexpr uint32_t kObjectType = 7;
    static constexpr Fixed kWalkSpeed = 6144; // 1.5 px per frame
    // The body box about the feet, in pixels.
    static constexpr int16_t kBodyLeft = -6, kBodyRight = 5, kBodyTop = -30, kBodyBottom = 0;
    static constexpr int16_t kFallState = 5;

    TestHeroine(EntityEnvironment* environment, EntityLayer* layer, Fixed x, Fixed y)
        : GameEntity(environment, layer) {
        objectType = kObjectType;
        position = previousPosition = FixedVec2{x, y};
        flags |= kFlag_Persistent;
        tileShading = 0;
        health = startHealth = maxHealth = 12;
        state = kFallState;
    }

    void EnterState() override {
        PlayAnimation(state == kState_Walk ? &test_heroine_detail::kWalk : &test_heroine_detail::kStand,
                      false);
    }

    void UpdateState() override {
        ResolveTiles();
        const uint16_t held = HeldButtons();
        Fixed vx = 0;
        if (held & kButton_Left)
            vx = -kWalkSpeed;
        else if (held & kButton_Right)
            vx = kWalkSpeed;
        if (vx != 0) SetFlipX(vx < 0);
        velocity.x = vx;
        if (tileContacts & kContact_Bottom) {
            // Standing: no fall speed builds up. The landing left the fraction at 0xFFF, so one unit
            // down reaches the floor row and the floor is found again next frame.
            acceleration.y = 0;
            velocity.y = 1;
            state = vx != 0 ? kState_Walk : kState_Idle;
        } else {
            ApplyGravity();
            state = kFallState;
        }
    }

    // Boxes 0 and 1 are the body; with no sheet the base fills in only the positions.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        GameEntity::GetCollisionBox(out, n);
        if (n <= 1)
            out.left = kBodyLeft, out.right = kBodyRight, out.top = kBodyTop, out.bottom = kBodyBottom;
    }

    // Tile collision as the player forms resolve it: floor snap, then the iterative push-out.
    uint32_t ResolveTiles() {
        if (!tileProbe.layer) return tileContacts = 0;
        TileBody b = BodyBox();
        uint32_t r = SnapTileBodyToFloor(b, tileProbe, 3);
        r |= ResolveTileCollisionIterative(b, tileProbe);
        tileContacts = uint8_t(r);
        if (r & (kContact_Top | kContact_Bottom)) {
            velocity.y = 0;
            position.y = Fixed(uint32_t(FixedFromInt(b.y)) | 0xFFF);
        }
        if (r & (kContact_Left | kContact_Right)) {
            velocity.x = 0;
            position.x = FixedFromInt(b.x);
        }
        return r;
    }

    // Read each frame; the tick's held mask unless a test sets it.
    uint16_t HeldButtons() const { return heldOverride >= 0 ? uint16_t(heldOverride) : GameTick::Get().held; }
    int32_t heldOverride = -1;
};

// The heroine as a form: it hands pits and deaths to the manager and holds still through the walks,
// fades and poses it has none of.
class TestHeroineForm : public TestHeroine {
public:
    using TestHeroine::TestHeroine;
    void EnterState() override {
        TestHeroine::EnterState();
        if ((state == PlayerFormManager::kStatePit || state == PlayerFormManager::kStateDead) &&
            PlayerFormManager::Live())
            PlayerFormManager::Live()->StartDeath(state == PlayerFormManager::kStatePit);
    }
    void Update() override {
        if (Holding()) {
            // A state set from outside is still entered once.
            EnterIfChanged();
            return;
        }
        heldOverride = controlEnabled ? -1 : 0;
        TestHeroine::Update();
    }
    uint8_t controlEnabled = 1;
    uint8_t costume = 0;

private:
    bool Holding() const {
        return state == PlayerFormManager::kStateRoomTransition || state == 45 || state == 80 ||
               state == PlayerFormManager::kStatePit || state == PlayerFormManager::kStateDead ||
               state == PlayerFormManager::kStateScriptedHold;
    }
};

// Builds TestHeroineForm for every form; the object type still names the form.
class TestHeroineForms : public PlayerFormFactory {
public:
    GameEntity* Create(PlayerFormManager& manager, uint8_t form) override {
        auto* e =
            new TestHeroineForm(manager.host->Environment(), manager.layer, manager.storedX, manager.storedY);
        e->objectType = kObjectType_Human + (form & 3);
        e->health = e->startHealth = PlayerSharedHealth;
        e->maxHealth = manager.maxHealth;
        e->costume = manager.costume;
        return e;
    }
    void EnterStartState(PlayerFormManager& manager, GameEntity& form) override {
        (void)manager;
        form.state = TestHeroine::kFallState;
    }
    bool IsControlEnabled(const GameEntity& form) const override {
        const uint8_t n = FormOf(form);
        if (n != kForm_Human && n != kForm_Mermaid) return true;
        return static_cast<const TestHeroineForm&>(form).controlEnabled != 0;
    }
    void SetControlEnabled(GameEntity& form, bool enabled) override {
        auto& f = static_cast<TestHeroineForm&>(form);
        const uint8_t n = FormOf(form);
        if (n == kForm_Human && f.controlEnabled) {
            f.velocity = FixedVec2{};
            f.acceleration = FixedVec2{};
        }
        if (n == kForm_Human || n == kForm_Mermaid) f.controlEnabled = enabled ? 1 : 0;
    }
    uint8_t Costume(const GameEntity& form) const override {
        return static_cast<const TestHeroineForm&>(form).costume;
    }
    bool SetCostume(GameEntity& form, uint8_t costume) override {
        static_cast<TestHeroineForm&>(form).costume = costume;
        return true;
    }

private:
    static uint8_t FormOf(const GameEntity& entity) {
        return uint8_t((entity.objectType - kObjectType_Human) & 3);
    }
};

// Installs the test heroine's forms for its lifetime unless the test installed forms of its own first;
// none again after.
struct TestHeroineScope {
    TestHeroineScope() {
        if (typeid(PlayerFormManager::Factory()) == typeid(PlayerFormFactory))
            PlayerFormManager::InstallFactory(&forms);
    }
    ~TestHeroineScope() {
        if (&PlayerFormManager::Factory() == &forms) PlayerFormManager::InstallFactory(nullptr);
    }
    TestHeroineScope(const TestHeroineScope&) = delete;
    TestHeroineScope& operator=(const TestHeroineScope&) = delete;
    TestHeroineForms forms;
};
