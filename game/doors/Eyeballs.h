// Registers the lab's eyeball classes with the entity factory.
#pragma once

namespace Eyeballs {
void Install();
}
