// Registers the floor button, the track platform and the level's position marker with the entity
// factory.
#pragma once

namespace Platforms {
void Install();
}
