// Registers the spider, the archers, the grimlets and the vine pot with the entity factory.
#pragma once

namespace Lurkers {
void Install();
}
