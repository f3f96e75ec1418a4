// The controls screen's frame: the binding screen with its whole UI tree (30 buttons over two groups,
// the images, every bank resident) updated as the menu engine runs it, then the UI root's update; as a
// share of a 1/60 s frame.
#include <deque>
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIRoot.h"
#include "game/ui/ConfigMenu.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzAnimBankWriter.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class ControlsScreenFrame {
public:
    ControlsScreenFrame() {
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        ok = device.Create(config);
        device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzTransformStack::Reset();
        AddBank("global:config_menu.anb",
                {"config_bg", "config_black_banner", "config_red_banner", "config_menu", "keyboard", "controller",
                 "box_up", "apply_up", "default_up"});
        AddBank("global:fileselect_menu.anb", {"back_up"});
        AddBank("global:blackboxes.anb", {"horizontal"});
        qzUI::Init(1920.0f, 1080.0f, 1920.0f, 1080.0f);
        menu = std::make_unique<ConfigMenu>();
        // Every page resident before timing starts.
        for (int pass = 0; pass < 2; ++pass) {
            Frame();
            qzAnimBank::PumpPageLoads();
        }
    }
    ~ControlsScreenFrame() {
        menu.reset();
        qzUI::Shutdown();
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        qzRenderList::FreeLayerPools();
        for (qzResourceHandle* handle : held) resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        device.Unpublish();
        device.Release();
        sys::gpu::InstallFakeDrivers(nullptr);
    }

    void Frame() {
        menu->Update();
        qzUIRoot::Get().Update(kStep);
    }

    // The buttons of both groups, as the screen built them.
    uint32_t ButtonCount() const {
        uint32_t count = 0;
        for (const char* name : {"ConfigMenu", "PadConfigMenu"})
            if (qzUIGroup* group = qzUI::FindGroup(name))
                for (qzGameObject* child = group->FirstChild(); child; child = child->NextSibling())
                    if (dynamic_cast<qzUIButton*>(child)) ++count;
        return count;
    }

    sys::gpu::FakeControl control;
    qzRenderDevice device;
    bool ok = false;
    qzResourceManager resources;
    std::deque<std::vector<uint8_t>> files;
    std::vector<qzResourceHandle*> held;
    std::unique_ptr<ConfigMenu> menu;

private:
    // One 16 x 16 frame per animation, with its collision box.
    void AddBank(const char* name, std::vector<const char*> animations) {
        qzAnimBankSource source;
        source.pages.push_back(
            qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 16, 16, std::vector<uint32_t>(16 * 16, 0xFF808080u)));
        for (const char* animation : animations) {
            qzAnimAnimationSource clip = qzAnimBankWriter::Animation(animation, {0}, 0.1f);
            clip.frames[0].named = {AnimNamedBox("world_collision", 0, 0, 128, 32)};
            source.animations.push_back(clip);
        }
        files.push_back(qzAnimBankWriter::Write(source));
        held.push_back(resources.Acquire(name, files.back().data(), uint32_t(files.back().size())));
    }
};

void ControlsScreenFrame30(benchmark::State& state) {
    ControlsScreenFrame screen;
    if (!screen.ok || screen.ButtonCount() != 30) {
        state.SkipWithError("the controls screen is not built with its 30 buttons");
        return;
    }
    for (auto _ : state) {
        screen.Frame();
        benchmark::ClobberMemory();
        if (screen.control.lastDevice) screen.control.lastDevice->TakeCalls();
    }
}

} // namespace

BENCHMARK(ControlsScreenFrame30);

QZ_FIGURE_CONST(controlsScreen, "controls-screen-frame-share", "ControlsScreenFrame30", 1.0 / 60, "<0.005",
                "1/60 s frame budget");
