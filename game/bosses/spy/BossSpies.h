// Registers the spy boss with the entity factory.
#pragma once

namespace BossSpies {
void Install();
}
