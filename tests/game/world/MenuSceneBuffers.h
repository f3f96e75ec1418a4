// The dynamic buffers a menu scene's tile layers upload through: each fixture points the engine's
// services here and sets the list it owns while it runs.
#pragma once

#include "engine/render/qzDynamicBufferList.h"

namespace menu_scene_test {

inline qzDynamicBufferList* g_buffers = nullptr;
inline qzDynamicBufferList* TestBuffers() {
    return g_buffers;
}

} // namespace menu_scene_test
