#include "game/platforms/TrackPlatform.h"

#include <algorithm>
#include <limits>

#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"

TrackPlatform::TrackPlatform(EntityEnvironment* environment, EntityLayer* layer,
                             const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : PathFollower(environment, layer, record, spawn),
      travelSpeed(TravelSpeedOf(uint16_t(record.params[4] | record.params[5] << 8))) {
    objectType = record.type;
    tileContacts = 0;
    tileProbe.layer = layer ? layer->GetCollisionLayer() : nullptr;
    tileProbe.filter.mode = TileFilter::kClassMask;
    tileProbe.filter.value = kTileClasses;
    acceleration.y = 0;
    SetHealth(1);
    depthBias = kDepthBias;
    // The trace runs at 1 px per frame, whatever the record says.
    speed = kFixedOne;
    if (layer) layer->AddSolid(this, kSolidFloor);
    BuildPath();
    homeX = position.x;
    homeY = position.y;
    // The first ride sets off with the trace's velocity, so its first stretch crawls at 1 px a frame;
    // every later ride leaves at the travel speed that the return home stores.
    Stop();
    // Stopped, it must not take the trace's step on its first frame.
    velocity = FixedVec2{};
}

GameEntity* TrackPlatform::Construct(const EntityConstructArgs& args) {
    return new TrackPlatform(args.environment, args.layer, args.record, args.spawn);
}

Fixed TrackPlatform::TravelSpeedOf(uint16_t pixels) {
    return pixels == 0 ? kFixedOne : FixedFromInt(pixels);
}

Fixed TrackPlatform::ReturnSpeed() const {
    return Fixed(std::min<int64_t>(int64_t(travelSpeed) * kReturnFactor, std::numeric_limits<Fixed>::max()));
}

void TrackPlatform::StopAtHome() {
    speed = travelSpeed;
    forward = 1;
    HeadForPoint(0, 1);
    Stop();
}

void TrackPlatform::UpdateState() {
    switch (trackPhase) {
    case kPhase_Home:
        if (IsWatchedFlagVisible()) {
            speed = travelSpeed;
            trackPhase = kPhase_Out;
            velocity = savedVelocity;
            mode = savedMode;
        }
        break;
    case kPhase_Out:
        if (arrived && currentPoint == LastIndex()) {
            speed = ReturnSpeed();
            trackPhase = kPhase_Back;
            // Back the way it came, whatever the path's mode would do at its end.
            forward = 0;
            HeadForPoint(LastIndex(), LastIndex() - 1);
        }
        break;
    default:
        if (arrived && currentPoint == 0) {
            trackPhase = kPhase_Home;
            RaiseSecondFlag();
            StopAtHome();
            position = FixedVec2{homeX, homeY};
        }
        break;
    }
    FollowPath();
}
