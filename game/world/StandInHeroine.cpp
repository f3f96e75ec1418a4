/*
 * Moves a body by the held buttons under gravity and keeps it out of the tiles. UpdateState works
 * in a fixed order: it resolves the tiles at the current position, turns the buttons into a
 * sideways speed, then uses the contacts just found to choose between standing, walking and
 * falling. The animation follows from the state in EnterState.
 */
#include "game/world/StandInHeroine.h"

#include <memory>
#include <new>

#include "game/core/AnimSequenceDesc.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/GameTick.h"
#include "game/world/TileCollision.h"

namespace {
constexpr AnimFrameStep kStandSteps[] = {{60, 0}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kWalkSteps[] = {{8, 1}, {8, 0}, {kAnimStep_Loop, 0}};
// The last argument is the number of steps, the loop step included, and has to follow the array.
constexpr AnimSequenceDesc kStand = MakeAnimSequence("tavinka.anm", 0, kStandSteps, 2);
constexpr AnimSequenceDesc kWalk = MakeAnimSequence("tavinka.anm", 0, kWalkSteps, 3);
} // namespace

StandInHeroine::StandInHeroine(EntityEnvironment* environment, EntityLayer* layer, Fixed x, Fixed y,
                               const char* paletteName)
    : GameEntity(environment, layer) {
    objectType = kObjectType;
    position = previousPosition = FixedVec2{x, y};
    flags |= kFlag_Persistent;
    tileShading = 0;
    health = startHealth = maxHealth = 12;
    if (paletteName) {
        ScenePaletteNode* node = nullptr;
        AcquirePaletteByName(node, paletteName);
        sprite = std::unique_ptr<SpriteGraphicBase>(new (std::nothrow) SpriteGraphic(node));
        if (node) node->Drop();
        paletteNode = node;
    }
    state = kFallState;
}

uint16_t StandInHeroine::HeldButtons() const {
    // An override of 0 means no buttons held; only a negative one reads the tick.
    return heldOverride >= 0 ? uint16_t(heldOverride) : GameTick::Get().held;
}

void StandInHeroine::GetCollisionBox(CollisionBox& out, uint32_t n) {
    out = CollisionBox{};
    out.x = int16_t(FixedToInt(position.x));
    out.y = int16_t(FixedToInt(position.y));
    out.prevX = int16_t(FixedToInt(previousPosition.x));
    out.prevY = int16_t(FixedToInt(previousPosition.y));
    if (n > 1) return;
    out.left = kBodyLeft, out.right = kBodyRight, out.top = kBodyTop, out.bottom = kBodyBottom;
}

uint32_t StandInHeroine::ResolveTiles() {
    // Without a layer no contact is reported, so the body keeps falling.
    if (!tileProbe.layer) return tileContacts = 0;
    TileBody b = BodyBox();
    // The snap needs the fall as it happened, from the previous y to the present one, so it runs
    // before the push-out alters y.
    uint32_t r = SnapTileBodyToFloor(b, tileProbe, 3);
    r |= ResolveTileCollisionIterative(b, tileProbe);
    tileContacts = uint8_t(r);
    if (r & (kContact_Top | kContact_Bottom)) {
        velocity.y = 0;
        // With 4096 units to a pixel, a landing at b.y = 100 is stored as 413695, the last unit
        // before pixel 101.
        position.y = Fixed(uint32_t(FixedFromInt(b.y)) | 0xFFF);
    }
    if (r & (kContact_Left | kContact_Right)) {
        velocity.x = 0;
        position.x = FixedFromInt(b.x);
    }
    return r;
}

void StandInHeroine::EnterState() {
    // Falling shares the standing animation.
    PlayAnimation(state == kState_Walk ? &kWalk : &kStand, false);
}

void StandInHeroine::UpdateState() {
    ResolveTiles();
    const uint16_t held = HeldButtons();
    Fixed vx = 0;
    // Left wins when both buttons are held.
    if (held & kButton_Left)
        vx = -kWalkSpeed;
    else if (held & kButton_Right)
        vx = kWalkSpeed;
    // At rest the last facing is kept.
    if (vx != 0) SetFlipX(vx < 0);
    velocity.x = vx;
    const bool grounded = (tileContacts & kContact_Bottom) != 0;
    if (grounded) {
        // Standing: no fall speed builds up. The landing left the fraction at 0xFFF, so one unit down
        // reaches the floor row and the floor is found again next frame.
        acceleration.y = 0;
        velocity.y = 1;
        state = vx != 0 ? kState_Walk : kState_Idle;
    } else {
        ApplyGravity();
        state = kFallState;
    }
}
