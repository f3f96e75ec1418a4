// Registers the heroine double with the entity factory.
#pragma once

namespace HeroineDoubles {
void Install();
}
