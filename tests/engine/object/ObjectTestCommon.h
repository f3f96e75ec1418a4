// Small names many object tests share.
#pragma once

#include <string>
#include <vector>

#include "engine/render/qzTransformStack.h"

using Strings = std::vector<std::string>;

// The transform stack the scene draws with.
inline constexpr int kStack = qzTransformStack::kSceneStack;

// Counts the firings of a future it is the user data of.
struct FireCount {
    int fired = 0;
};

inline void CountFire(void* user) {
    ++static_cast<FireCount*>(user)->fired;
}
