#include "game/world/RoomRectList.h"

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/HashNodeCache.h"

void RoomRectList::LoadFrom(const LayerFile& file, bool doors) {
    m_rects.clear();
    const uint32_t count = doors ? file.Rect16Count() : file.Rect8Count();
    m_rects.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (doors)
            file.Rect16(i, &m_rects[i]);
        else
            file.Rect8(i, &m_rects[i]);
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
    if (ok) LoadFrom(file, doors);
    if (handle) manager->Release(handle);
    return ok;
}
