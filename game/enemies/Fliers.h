// Registers the orc, the pincer and the scarecrow with the entity factory.
#pragma once

namespace Fliers {
void Install();
}
