// Registers the pickup classes with the entity factory and the maker of enemy drops.
#pragma once

namespace Pickups {
void Install();
}
