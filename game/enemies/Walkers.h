// Registers the bat, crab, mummy and naga with the entity factory.
#pragma once

namespace Walkers {
void Install();
}
