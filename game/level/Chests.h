// Registers the chest with the entity factory.
#pragma once

namespace Chests {
void Install();
}
