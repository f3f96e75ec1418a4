// Registers the walking ship with the entity factory.
#pragma once

namespace BossShips {
void Install();
}
