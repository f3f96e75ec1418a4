// A platform on a path (type 177) that waits at home until its watched room-flag entry is seen, rides
// its path out to the last point at its travel speed (the very first stretch of its first ride at the
// trace's 1 px a frame), comes back ten times as fast, and raises its second entry when it is home again.
#pragma once

#include <cstdint>

#include "game/world/LevelObjectSpawn.h"
#include "game/world/PathFollower.h"

struct EntityConstructArgs;

class TrackPlatform : public PathFollower {
public:
    static constexpr uint16_t kType = 177;
    static constexpr uint16_t kDepthBias = 2;
    static constexpr uint32_t kTileClasses = 192;
    static constexpr uint8_t kSolidFloor = 2;
    static constexpr int32_t kReturnFactor = 10;
    enum Phase : uint8_t { kPhase_Home = 0, kPhase_Out = 1, kPhase_Back = 2 };

    TrackPlatform(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                  LevelObjectSpawn* spawn);

    // The phase step, then the path step.
    void UpdateState() override;

    // Whole pixels per frame from the record; 0 gives 1 px.
    static Fixed TravelSpeedOf(uint16_t pixels);
    // The return speed: kReturnFactor times the travel speed, held within range of a Fixed.
    Fixed ReturnSpeed() const;

    static GameEntity* Construct(const EntityConstructArgs& args);

    Fixed homeX = 0, homeY = 0;
    uint8_t trackPhase = kPhase_Home;
    Fixed travelSpeed = kFixedOne;

private:
    // Heads from point 0 to point 1 at the travel speed and stops there, keeping that velocity and the
    // path's mode for the next ride.
    void StopAtHome();
};
