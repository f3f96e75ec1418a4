// The frames of some sheets held for a benchmark's run, as the level's preload holds them, so that an
// entity made in the middle of a run finds its textures made instead of making them again.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/resource/qzResourceManager.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"

class qzBenchHeldSheets {
public:
    qzBenchHeldSheets(qzResourceManager& manager, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            qzResourceHandle* handle = manager.Acquire(name);
            if (!handle) continue;
            if (SpriteSheetNode* sheet = SpriteSheetNode::Lookup(handle)) {
                for (uint32_t i = 0; i < sheet->FrameSetCount(); ++i)
                    sets.push_back(TextureSet::Lookup(sheet, i));
                ReleaseSpriteSheetNode(sheet); // the sets keep their sheet
            }
            manager.Release(handle);
        }
    }
    ~qzBenchHeldSheets() { ReleaseTextureSetArray(sets); }
    qzBenchHeldSheets(const qzBenchHeldSheets&) = delete;
    qzBenchHeldSheets& operator=(const qzBenchHeldSheets&) = delete;

    std::vector<TextureSet*> sets;
};
