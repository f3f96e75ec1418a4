// Registers the path-travelling blades with the entity factory.
#pragma once

namespace PathHazards {
void Install();
}
