// The squid's arena and the stone dragon head: registers their classes with the entity factory.
#pragma once

namespace SquidFight {
void Install();
}
