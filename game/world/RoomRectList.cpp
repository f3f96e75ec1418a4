/*
 * Copies the room or door rectangles of a layer into a list addressed by index. Load acquires the
 * layer by name, opens a view on its data and hands that to LoadFrom, which does the reading. Both
 * clear the list first, so a failed load does not leave the previous layer's rectangles behind.
 */
#include "game/world/RoomRectList.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/HashNodeCache.h"

void RoomRectList::LoadFrom(const LayerFile& file, bool doors, const char* layerName) {
    m_rects.clear();
    const uint32_t count = doors ? file.Rect16Count() : file.Rect8Count();
    m_rects.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        LayerRect& rect = m_rects[i];
        if (doors)
            file.Rect16(i, &rect);
        else
            file.Rect8(i, &rect);
        // Equal edges fail too: right is one past the last pixel, so such a rectangle has no
        // width.
        if (rect.right > rect.left && rect.bottom > rect.top) continue;
        // Its place in the list stays (door targets and rooms are known by index), holding no point.
        qzPrintf("RoomRectList(ERROR) : layer %s: %s rectangle %u runs from (%d, %d) back to (%d, %d); it holds "
                 "no place\n",
                 layerName ? layerName : "(unnamed)", doors ? "door" : "room", i, FixedToInt(rect.left),
                 FixedToInt(rect.top), FixedToInt(rect.right) - 1, FixedToInt(rect.bottom) - 1);
        // One Fixed unit below left, not one pixel, so even a test that includes both edges finds
        // no point.
        rect.right = rect.left - 1;
        rect.bottom = rect.top - 1;
    }
}

bool RoomRectList::Load(const char* layerName, bool doors) {
    m_rects.clear();
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager || !layerName) return false;
    qzResourceHandle* handle = manager->Acquire(layerName);
    uint32_t size = 0;
    const uint8_t* data = LoadedData(handle, &size);
    LayerFile file;
    const bool ok = file.Open(data, size, layerName);
    if (ok) LoadFrom(file, doors, layerName);
    // Released only after LoadFrom, which reads through the data this handle gave.
    if (handle) manager->Release(handle);
    return ok;
}
