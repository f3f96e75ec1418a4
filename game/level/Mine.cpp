/*
 * Runs a mine from idle to blast without leaving the idle state: the exploding flag alone tells
 * the two apart. CheckTrigger and TakeHit both lead to Explode, and from then on UpdateState
 * strikes, feeds the popcorn burst and counts down to Destroy. The burst and the attack record are
 * made once in the constructor and reused.
 */
#include "game/level/Mine.h"

#include "game/core/GameSoundPlayer.h"
#include "game/effects/PopcornExplosion.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/Particles2D.h"

namespace {

// Four pictures of 6 ticks each give a 24-tick cycle; the count of 5 passed below includes the
// loop step.
constexpr AnimFrameStep kMineSteps[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kMineClip = MakeAnimSequence("mine.anm", Mine::kPaletteRow, kMineSteps, 5);

constexpr uint32_t kHerBox = 1, kTriggerBox = 2;
constexpr Fixed kBurstSpreadX = 4096; // the popcorn drifts sideways up to 1 px per frame, never up or down

} // namespace

Mine::Mine(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    objectType = record.type;
    SetFlipX(record.FlipX());
    position = previousPosition = record.Position();
    depthBias = kDepthBias;
    SetHealth(kHealth);
    maxHealth = kHealth;
    state = kState_Idle;
    PlayAnimation(&kMineClip, true);

    blastBox.left = kBlastLeft, blastBox.right = kBlastRight;
    blastBox.top = kBlastTop, blastBox.bottom = kBlastBottom;
    // The result of new is not kept here: the burst gets the address of the member and fills it
    // in, which the next line relies on.
    new HeldBurst<PopcornExplosion>(&burst, environment, layer, blastBox);
    Particles2D& set = *burst->particles;
    // Entries 0 and 2 bound the sideways speed, entries 1 and 3 the vertical one.
    set.velocityBox[0] = -kBurstSpreadX, set.velocityBox[2] = kBurstSpreadX;
    set.velocityBox[1] = set.velocityBox[3] = 0;

    blastAttack =
        std::make_unique<AttackRecord>(AttackRecord::kKind_EnemyContact, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1);
}

Mine::~Mine() {
    if (burst) {
        // The hand-over needs the burst, so it comes before Release.
        HandOverPopcornBurst(*burst);
        burst->Release();
    }
}

GameEntity* Mine::Construct(const EntityConstructArgs& args) {
    return new Mine(args.environment, args.layer, args.record, args.spawn);
}

const AnimSequenceDesc& Mine::Sequence() {
    return kMineClip;
}

void Mine::EnterState() {
    if (state != kState_Idle) return;
    // The blast box is placed only here, so it stays right only while the mine keeps still.
    velocity = FixedVec2{};
    // Whole pixels, truncated toward zero.
    blastBox.x = int16_t(position.x / kFixedOne);
    blastBox.y = int16_t(position.y / kFixedOne);
}

void Mine::UpdateState() {
    CheckTrigger();
    UpdateAnimation();
    if (state != kState_Idle) return;
    if (exploding) {
        // The beat is the global frame counter, not the blast's age, so 32 updates in a row hold
        // five or six strikes, depending on when the blast began.
        if (GameTick::Get().frameCounter % kStrikeEvery == 0) StrikeInBlast();
        if (burst) {
            burst->particles->rate = kBurstRate;
            burst->SetPosition(position);
        }
        // Tested after the strike, so the update that reads 31 still blasts before the mine goes.
        if (framesInState > kBlastFrames) {
            Destroy();
            return;
        }
    }
    const Camera2D* camera = environment ? environment->GetCamera() : nullptr;
    // Widened to 64 bits so the sum cannot wrap. With the camera at 100 px (409600) a mine at 80
    // px (327680) stays, and one unit further left goes.
    if (camera && int64_t(position.x) + kBehindCamera < camera->position.x) Destroy();
}

void Mine::CheckTrigger() {
    GameEntity* her = environment ? environment->GetPlayerEntity() : nullptr;
    if (exploding || !her || her->layer != layer) return;
    CollisionBox box;
    her->GetCollisionBox(box, kHerBox);
    if (OverlapsCollisionBox(kTriggerBox, box)) Explode();
}

void Mine::UpdateAnimation() {
    playing = 1;
    PlayAnimation(&kMineClip, false);
}

void Mine::StrikeInBlast() {
    GameEntity* her = environment ? environment->GetPlayerEntity() : nullptr;
    if (!her) return;
    CollisionBox box;
    her->GetCollisionBox(box, kHerBox);
    if (!BoxesOverlap(box, blastBox)) return;
    PlaySoundEffect(kSoundStrike);
    loopSound.Start(kSoundStrike, 127, FixedVec2{});
    // The source, hit point and knock are written afresh for each strike because the record is
    // shared by them all.
    blastAttack->source = blastAttack->hitPoint = position;
    // Away the way the mine faces, whichever side she is on.
    blastAttack->knockDirection = FixedVec2{SignByFacing(kFixedOne), 0};
    blastAttack->knockStrength = kKnockStrength;
    DeliverAttack(*her, *blastAttack, false);
}

void Mine::TakeHit(AttackRecord& record) {
    (void)record;
    // The guard keeps health from dropping below zero. Five hits take it from 5 to 0, and the
    // fifth goes on to Explode; later hits find exploding set and change nothing.
    if (health > 0) {
        PlaySoundEffect(kSoundHit);
        --health;
        blendFrames = kFlashFrames;
        if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = 1;
    }
    if (health == 0) Explode();
}

void Mine::Explode() {
    if (exploding) return;
    exploding = 1;
    // Restarts the state's frame count so that it measures the blast's age instead of the time
    // spent idle.
    framesInState = 0;
}
