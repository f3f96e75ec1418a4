#include "game/player/CrushPuff.h"

#include "game/effects/PopcornExplosion.h"
#include "game/world/GameTick.h"
#include "game/world/Particles2D.h"

namespace {
// The strike area about the cloud, in pixels: left, right, top, bottom.
constexpr int16_t kBolt[4] = {-28, 28, -90, -60};
constexpr int16_t kMegaBolt[4] = {-38, 38, -100, -50};
constexpr Fixed kBurstSpreadX = 4096; // the popcorn drifts sideways up to 1 px per frame, never up or down
} // namespace

CrushPuff::CrushPuff(EntityEnvironment* environment, EntityLayer* layer, bool isMega)
    : PuffCloud(environment, layer, 1), mega(isMega ? 1 : 0) {
    attack = new AttackRecord(AttackRecord::kKind_Lightning, 2, position.x, position.y, kFixedOne, 0, 16, 1,
                              0, 0, 0);
    const int16_t* bolt = mega ? kMegaBolt : kBolt;
    boltBox.left = bolt[0], boltBox.right = bolt[1], boltBox.top = bolt[2], boltBox.bottom = bolt[3];
    const FixedVec2 pixel = FixedToPixel(position);
    boltBox.x = boltBox.prevX = int16_t(pixel.x);
    boltBox.y = boltBox.prevY = int16_t(pixel.y);
    // A level's effect list may be deleted before its enemy list: the burst then clears popcorn.
    new HeldBurst<PopcornExplosion>(&popcorn, environment, layer, boltBox);
    Particles2D& set = *popcorn->particles;
    set.velocityBox[0] = -kBurstSpreadX, set.velocityBox[2] = kBurstSpreadX;
    set.velocityBox[1] = set.velocityBox[3] = 0;
}

CrushPuff::~CrushPuff() {
    if (popcorn) {
        HandOverPopcornBurst(*popcorn);
        popcorn->Release();
    }
}

void CrushPuff::UpdateState() {
    CollideWithTiles();
    ++frameCounter;
    const FixedVec2 pixel = FixedToPixel(position);
    boltBox.x = int16_t(pixel.x), boltBox.y = int16_t(pixel.y);
    Drift();
    if (!striking) {
        if (frameCounter > (mega ? kMegaWaitFrames : kWaitFrames)) {
            striking = 1;
            frameCounter = 0;
        }
    } else {
        if (GameTick::Get().frameCounter % kStrikeEvery == 0) Strike();
        if (popcorn) {
            popcorn->particles->rate = kBurstRate;
            popcorn->SetPosition(position);
        }
        if (frameCounter > (mega ? kMegaStrikeFrames : kStrikeFrames)) Destroy();
    }
    trail.RecordOwner(*this);
}

void CrushPuff::Strike() {
    StrikeFirstIn(boltBox);
}
