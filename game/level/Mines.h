// Registers the mines and the skull emitters with the entity factory.
#pragma once

namespace Mines {
void Install();
}
