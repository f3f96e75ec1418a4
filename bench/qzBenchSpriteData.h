// Sprite benchmarks' setup: the render device published (the fake one keeping no record of its calls,
// or with a window the real one), and the demo data's files held in a resource manager of their own for
// the run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench/qzBenchReleaseLists.h"
#include "engine/core/qzServices.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTextureCache.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/text/qzFont.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "sys/gpu/FakeDevice.h"

class qzBenchSpriteData {
public:
    using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

    // With a window (made for OpenGL) the real device draws into it instead of the fake one.
    explicit qzBenchSpriteData(Files given, SDL_Window* window = nullptr) : files(std::move(given)) {
        qzRenderConfig config;
        if (window) {
            config.window = window;
        } else {
            control.recordCalls = false; // the record is no work of ours
            sys::gpu::InstallFakeDrivers(&control);
            config.word480p = true;
        }
        ok = device.Create(config);
        device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        InitSpriteGraphics();
        for (auto& [name, bytes] : files) {
            qzResourceHandle* handle = resources.Acquire(name.c_str(), bytes.data(), uint32_t(bytes.size()));
            if (!handle) ok = false;
            handles.push_back(handle);
        }
    }
    ~qzBenchSpriteData() {
        // The process-wide texture cache outlives this data and holds the files of the textures still
        // uploading: they finish while the device and this manager live, so it keeps none of them.
        qzTextureCache::Instance().FinishUploads();
        ClearSpriteGraphics();
        TextureSetKeepAlive::ReleaseAll();
        GfxReleaseList::Get().Clear();
        ScenePaletteNode::ClearCache();
        SpriteSheetNode::ReleaseSpriteIndexBuffer();
        // The textures released into the cache are this device's: a later benchmark's device would
        // find them under their names and draw whatever its own objects of the same names hold.
        qzTextureCache::Instance().ReleaseIdle();
        qzBenchRunReleaseLists();
        // Frames ended here without a GPU worker left their done messages in its queue; the lists they
        // stand for have just run.
        if (!qzGpuWorker::IsRunning())
            while (qzMessage* message = qzGpuWorker::Queue().TryPop()) delete message;
        // Fonts are listed process-wide but hold their files through this manager: a font left listed
        // would be freed by a later benchmark through a manager long gone.
        qzFont::ReleaseAll();
        for (qzResourceHandle* handle : handles)
            if (handle) resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        device.Unpublish();
        device.Release();
        sys::gpu::InstallFakeDrivers(nullptr);
    }
    qzBenchSpriteData(const qzBenchSpriteData&) = delete;
    qzBenchSpriteData& operator=(const qzBenchSpriteData&) = delete;

    sys::gpu::FakeControl control;
    qzRenderDevice device;
    bool ok = false;
    qzResourceManager resources;
    Files files;
    std::vector<qzResourceHandle*> handles;
};
