/*
 * Runs a townsperson who stays put and can act as a wall. The constructor picks colours and the
 * starting state from the record, then Behave steps the state machine through the ApplyGravity
 * hook and UpdateAnimation picks the clip and finishes a turn. A blocker goes from
 * kState_StartBlocking, which joins the layer's solid list, to idle, and leaves by
 * kState_StopBlocking once its story rule is met. The three free helpers at the top also serve
 * TownsfolkNpc.
 */
#include "game/script/ScriptedNpc.h"

#include "engine/core/qzLog.h"
#include "game/progress/GameData.h"
#include "game/script/TownsfolkClips.h"
#include "game/script/TownsfolkNpc.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameLayer.h"

namespace {
constexpr int16_t kWallHeight = 500;
constexpr uint8_t kStoryReleased = 12;
constexpr uint8_t kStoryBit7 = 7;
constexpr uint8_t kItemBit17 = 17;
constexpr uint16_t kTypeTesk = 53;
} // namespace

// Only the top of the body box is replaced, so the sides and bottom still follow the npc's own
// shape. Entities with ignoresSolids set pass straight through.
void CollideAsTallSolid(GameEntity& npc, GameEntity& other, uint8_t extraContact) {
    if (other.ignoresSolids) return;
    TileBody wall = npc.BodyBox();
    wall.top = -kWallHeight;
    SolidPushRules rules;
    rules.carryContacts = GameEntity::kContact_Bottom;
    rules.keepsJumpVelocity = 0;
    rules.extraContact = extraContact;
    npc.PushOutOfSolid(other, wall, rules);
}

bool FacesAwayFromHeroine(GameEntity& npc) {
    return npc.environment && npc.environment->GetPlayerPosition() && !npc.IsFacingPlayer();
}

// AddSolid comes first, and a solidMode still at zero afterwards counts as not listed. The box bit
// is added only then, because the destructor reads a nonzero solidMode as being on the list.
bool JoinSolidList(GameEntity& npc) {
    if (!npc.layer) return false;
    npc.layer->AddSolid(&npc, GameLayer::kSolid_Floor);
    if (!npc.solidMode) return false;
    npc.solidMode = uint8_t(npc.solidMode | GameLayer::kSolid_Box);
    return true;
}

ScriptedNpc::ScriptedNpc(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                         uint32_t animationAsset, uint32_t paletteAsset, LevelObjectSpawn* spawn)
    : ScriptedActor(env, layer, record, animationAsset, paletteAsset, spawn) {
    const int32_t altRow = TownsfolkClips::AlternativeRow(record.type);
    // Bytes 4 and 5 form one little-endian number that must equal 1, so byte 5 has to be 0. A
    // release rule of 5 there makes it at least 1280, so such a blocker keeps its normal colours.
    if (altRow >= 0 && (record.params[4] | record.params[5] << 8) == 1) paletteRowOverride = uint8_t(altRow);
    qzPrintf("Creating Scripted NPC  type:%d  Layer:%X\n", int(record.type),
             uint32_t(reinterpret_cast<uintptr_t>(layer)));
    depthBias = kDepthBias;
    SetClip(TownsfolkClips::kIdle);
    blocking = 0;
    // Once story bit 12 is set, a person built from a blocker record never starts blocking.
    if (record.params[3] == kBlockerRule && !GameData::Get().TestList4Bit(kStoryReleased))
        state = kState_StartBlocking;
}

ScriptedNpc::~ScriptedNpc() {
    if (blocking && solidMode && layer) {
        layer->RemoveSolid(this);
        qzPrintf("REMOVING PLATFORM\n");
    }
}

GameEntity* ScriptedNpc::Construct(const EntityConstructArgs& args) {
    const auto animation = uint32_t(args.extra[0]), palette = uint32_t(args.extra[1]);
    if (args.record.type == kTypeTesk && args.record.params[1] != kStandingTesk)
        return new TownsfolkNpc(args.environment, args.layer, args.record, animation, palette, args.spawn);
    return new ScriptedNpc(args.environment, args.layer, args.record, animation, palette, args.spawn);
}

bool ScriptedNpc::TurnsToFace(uint32_t type) {
    return type == 50 || type == 56 || type == 65 || type == 77;
}

void ScriptedNpc::Behave() {
    const GameData& data = GameData::Get();
    switch (state) {
    case kState_Idle:
        if (TurnsToFace(objectType) && FacesAwayFromHeroine(*this)) state = kState_Turn;
        if (blocking) {
            const bool released = data.TestList4Bit(kStoryReleased);
            // This test comes after the facing test and overwrites a turn chosen in the same call;
            // the turn is picked again once the state is back to idle. With byte 5 = 6, story bit
            // 12 set, item bit 17 set and story bit 7 clear, the wall stays.
            if ((record.params[5] == kReleaseOnStory && released) ||
                (record.params[5] == kReleaseOnStoryAnd && released &&
                 (!data.TestList6Bit(kItemBit17) || data.TestList4Bit(kStoryBit7))))
                state = kState_StopBlocking;
        }
        break;
    case kState_StartBlocking:
        blocking = 1;
        JoinSolidList(*this);
        state = kState_Idle;
        break;
    case kState_Pinned:
        state = kState_Idle;
        break;
    case kState_StopBlocking:
        blocking = 0;
        if (layer) layer->RemoveSolid(this);
        state = kState_Idle;
        break;
    default:
        break;
    }
    acceleration.y = gravity;
    DampVelocityX();
}

void ScriptedNpc::UpdateAnimation() {
    if (state != kState_Turn) {
        SetClip(TownsfolkClips::kIdle);
        return;
    }
    SetClip(TownsfolkClips::kTurn);
    // The flip waits for the end of the turn clip, since until then the art still starts from the
    // old facing.
    if (!Ended()) return;
    SetFlipX(!(flags & kFlag_FlipX));
    SetClip(TownsfolkClips::kIdle);
    state = kState_Idle;
}

void ScriptedNpc::CollideAsSolid(GameEntity& other) {
    CollideAsTallSolid(*this, other, kSolidContactMark);
}

void ScriptedNpc::SetClip(uint32_t clip) {
    // The standing type 53 keeps the animation it was built with.
    if (objectType == kTypeTesk) return;
    if (const AnimSequenceDesc* sequence = TownsfolkClips::Clip(objectType, clip))
        PlayAnimation(sequence, false);
}
