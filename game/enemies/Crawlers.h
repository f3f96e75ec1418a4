// Registers the skeleton, the slime and the biter fish with the entity factory.
#pragma once

namespace Crawlers {
void Install();
}
