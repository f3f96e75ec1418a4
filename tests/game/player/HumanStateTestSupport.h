// A room for the heroine's state tests, built by the writers: a floor, a ladder, a wall of tile 34, a
// pool of water and a wall; and a heroine driven by button words frame by frame.
#pragma once

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/core/Wobble2D.h"
#include "game/gfx/Camera2D.h"
#include "game/player/PlayerHumanForm.h"
#include "game/progress/GameData.h"
#include "game/world/GameTick.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace human_test {

enum Type : uint8_t { kOpen = 0, kSolid, kLadder, kDashStop, kWater, kThin };

inline std::vector<uint8_t> Typeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    writer.Add({40, 3, {}});
    writer.Add(qzTypesetWriter::Solid(34, 7));
    writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
    writer.Add(qzTypesetWriter::Solid(25, 6));
    return writer.Write();
}

// One 256 x 256 px block: floor on row 10 (y 160); a ladder in column 8 rows 3-9 (x 128-143, y 48-159);
// tile 34 in column 14 rows 8-9 (x 224-239) and a wall in column 12 rows 8-9 (x 192-207); water in columns
// 1-4 rows 5-9 (x 16-79, y 80-159); a thin floor in columns 10-11 of row 7 (x 160-191, y 112).
inline std::vector<uint8_t> Layer() {
    qzLayerWriter writer(1, 1);
    qzLayerWriter::Block block{};
    auto put = [&](int column, int row, uint8_t type) {
        block[size_t(row * 16 + column)] = writer.Word(1, type);
    };
    for (int c = 0; c < 16; ++c) put(c, 10, kSolid);
    for (int r = 3; r < 10; ++r) put(8, r, kLadder);
    for (int r = 8; r < 10; ++r) put(14, r, kDashStop), put(12, r, kSolid);
    for (int r = 5; r < 10; ++r)
        for (int c = 1; c < 5; ++c) put(c, r, kWater);
    put(10, 7, kThin), put(11, 7, kThin);
    writer.AddBlock(block);
    return writer.Write();
}

class RoomLayer : public entity_test::TestLayer {
public:
    RoomLayer() {
        m_layer = Layer();
        m_types = Typeset();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "room.lyr");
    }
};

// A form driven by button words frame by frame, its body box -halfWidth..halfWidth x -height..0 around its
// position (no sprite frames).
template <typename Form, int halfWidth, int height> class DrivenForm : public Form {
public:
    using Form::Form;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(this->position.x)), out.y = int16_t(FixedToInt(this->position.y));
        out.prevX = int16_t(FixedToInt(this->previousPosition.x)),
        out.prevY = int16_t(FixedToInt(this->previousPosition.y));
        if (n == 2) {
            AttackBox(out);
            return;
        }
        out.left = -halfWidth, out.right = halfWidth, out.top = -height, out.bottom = 0;
    }
    // Box 2 about the position already set in out; none unless a form's test gives one.
    virtual void AttackBox(CollisionBox& out) { (void)out; }
    void Place(int32_t px, int32_t py) {
        this->position = this->previousPosition = FixedVec2{FixedFromInt(px), FixedFromInt(py)};
    }
    // One frame with these buttons held; the newly pressed ones follow from the last frame.
    void Frame(uint16_t held) {
        this->pressedButtons = uint16_t(held & ~lastHeld);
        this->heldButtons = held;
        lastHeld = held;
        this->Update();
    }
    void Frames(int count, uint16_t held) {
        for (int i = 0; i < count; ++i) Frame(held);
    }
    // Frames with held until the state is reached; the frames taken, -1 when not within limit.
    int FramesUntil(uint8_t wanted, uint16_t held, int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            Frame(held);
            if (this->state == wanted) return i;
        }
        return -1;
    }
    uint16_t lastHeld = 0;
};

// Her body: -6..6 x -32..0 around her position.
using Heroine = DrivenForm<PlayerHumanForm, 6, 32>;

// A host that records what she asked of it.
class RecordingHost : public HumanFormHost {
public:
    uint8_t FindHorizontalRoomEdge(const FixedVec2& at) override {
        (void)at;
        return edge;
    }
    void ShowAreaTitle() override { ++areaTitles; }
    void ResetCameraFollow(Fixed speedGain) override { cameraResets.push_back(speedGain); }
    // The camera takes it when one is given; else the host keeps it to be looked at.
    void InstallCameraShake(Wobble2D* shake) override {
        ++shakes;
        if (camera)
            camera->InstallShake(shake);
        else
            keptShakes.emplace_back(shake);
    }
    void PlayEffectSound(int32_t id) override { sounds.push_back(id); }
    void SetWorldFrozen(bool on) override { frozen = on; }
    bool DoorEnteredFromLeft() const override { return fromLeft; }
    void StartDeath(bool respawn) override { deaths.push_back(respawn); }
    void StartTransformation(uint8_t form) override { transformations.push_back(form); }
    void RequestPlayfieldChange(bool next) override { playfieldChanges.push_back(next); }
    bool UseDoor(int16_t index) override {
        doors.push_back(index);
        return true;
    }
    void SetConfirmByte(uint8_t id) override { confirmed.push_back(id); }
    bool TestList3Bit(uint32_t bit) const override { return bit == 3 && list3; }
    void SetSlotCostume(uint8_t c) override { slotCostume = c; }
    void SendAnalytics(const char* category, const char* action, const char* label) override {
        analytics.push_back(std::string(category) + "/" + action + "/" + label);
    }
    uint8_t MagicDrain() const override { return drain; }
    void SetMagicDrain(uint8_t framesPerPoint) override { drain = framesPerPoint; }
    uint16_t Magic() const override { return magic; }
    void SetMagic(uint16_t points) override { magic = points; }
    void AddMagic(uint16_t points) override { magic = uint16_t(std::min<uint32_t>(100, magic + points)); }
    bool WearsSummerCostume() const override { return summer; }
    uint8_t Potions() const override { return potions; }
    uint8_t Vials() const override { return vials; }
    void UseRecoveryItem(uint8_t kind) override {
        recoveryUses.push_back(kind);
        if (kind == 1 && potions) --potions;
        if (kind == 2 && vials) --vials;
    }
    uint8_t SavedPikeBallLevel() const override { return savedPikeBall; }
    bool InUnderwaterZone() const override { return zone; }
    uint8_t FindVerticalRoomEdge(const FixedVec2& at) override {
        (void)at;
        return verticalEdge;
    }
    void ClearMermaidRunMarker() override { ++markerClears; }

    uint8_t edge = kNoEdge;
    int areaTitles = 0;
    int shakes = 0;
    Camera2D* camera = nullptr; // the level camera the shakes go to
    bool frozen = false;
    bool fromLeft = false;
    bool list3 = false;
    int slotCostume = -1;
    std::vector<int32_t> sounds;
    std::vector<bool> deaths;
    std::vector<uint8_t> transformations;
    std::vector<Fixed> cameraResets;
    std::vector<bool> playfieldChanges;
    std::vector<int16_t> doors;
    std::vector<uint8_t> confirmed;
    std::vector<std::string> analytics;
    uint8_t drain = 0;
    uint16_t magic = 0;
    bool summer = false;
    uint8_t potions = 0, vials = 0;
    std::vector<uint8_t> recoveryUses;
    uint8_t savedPikeBall = 0;
    bool zone = false;
    uint8_t verticalEdge = kNoEdge;
    int markerClears = 0;
    std::vector<std::unique_ptr<Wobble2D>> keptShakes;
};

class HumanStateTest : public ::testing::Test {
protected:
    // Standing on the floor at x, settled into idle.
    std::unique_ptr<Heroine> Make(int32_t x = 100, uint8_t alwaysRun = 0, uint16_t health = 12,
                                  uint64_t itemBits = 0) {
        SetSlotItems(itemBits);
        PlayerHumanSetup setup;
        setup.alwaysRun = alwaysRun;
        setup.health = health;
        setup.position = FixedVec2{FixedFromInt(x), FixedFromInt(159)};
        auto h = std::make_unique<Heroine>(&env, &layer, setup);
        h->readsGameTick = false;
        h->host = &host;
        h->Frames(2, 0);
        return h;
    }
    void SetUp() override {
        PlayerEntryCode = 0;
        GameTick::Get().frameCounter = 1;
        SetSlotItems(0);
    }
    // The current save slot's item bits, as a chest or the shop leaves them.
    static void SetSlotItems(uint64_t bits) {
        GameData& data = GameData::Get();
        uint8_t* p = data.Block() + GameData::kList6Offset + 8 * data.CurrentSlot();
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
    }

    entity_test::TestEnv env;
    RoomLayer layer;
    RecordingHost host;
};

} // namespace human_test
