// Registers the path solids (path platforms, flippers, top spikes) with the entity factory.
#pragma once

namespace PathPlatforms {
void Install();
}
