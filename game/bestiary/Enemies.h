// Registers every enemy class and the enemies' own hazards with the entity factory.
#pragma once

namespace Enemies {
void Install();
}
