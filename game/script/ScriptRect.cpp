#include "game/script/ScriptRect.h"

#include "game/core/LayerFile.h"

bool ScriptRect::Read(const LayerFile& file, uint32_t index, ScriptRect* out) {
    LayerRect rect;
    if (!file.Rect16(index, &rect)) return false;
    // The file's words come back as pixels, right and bottom one past the last.
    out->left = uint16_t(rect.left >> 12);
    out->top = uint16_t(rect.top >> 12);
    out->right = uint16_t((rect.right >> 12) - 1);
    out->bottom = uint16_t((rect.bottom >> 12) - 1);
    return true;
}
