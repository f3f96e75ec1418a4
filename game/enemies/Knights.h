// Registers the knight with the entity factory.
#pragma once

namespace Knights {
void Install();
}
