// Registers the clay jugs with the entity factory.
#pragma once

namespace Jugs {
void Install();
}
