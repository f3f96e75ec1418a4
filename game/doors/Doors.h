// Registers the door class with the entity factory.
#pragma once

namespace Doors {
void Install();
}
