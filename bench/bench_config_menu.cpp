// The controls screen's frame: the binding screen with its whole UI tree (30 buttons over two groups,
// the images, every bank resident) updated as the menu engine runs it, then the UI root's update; as a
// share of a 1/60 s frame.
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchSpriteData.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/text/qzFont.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIRoot.h"
#include "game/ui/ConfigMenu.h"
#include "tools/qzAnimBankWriter.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// One 16 x 16 frame per animation, with its collision box.
std::vector<uint8_t> Bank(std::vector<const char*> animations) {
    qzAnimBankSource source;
    source.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 16, 16,
                                                           std::vector<uint32_t>(16 * 16, 0xFF808080u)));
    for (const char* animation : animations) {
        qzAnimAnimationSource clip = qzAnimBankWriter::Animation(animation, {0}, 0.1f);
        clip.frames[0].named = {AnimNamedBox("world_collision", 0, 0, 128, 32)};
        source.animations.push_back(clip);
    }
    return qzAnimBankWriter::Write(source);
}

class ControlsScreenFrame {
public:
    ControlsScreenFrame()
        : data({{"global:config_menu.anb",
                 Bank({"config_bg", "config_black_banner", "config_red_banner", "config_menu", "keyboard",
                       "controller", "box_up", "apply_up", "default_up"})},
                {"global:fileselect_menu.anb", Bank({"back_up"})},
                {"global:blackboxes.anb", Bank({"horizontal"})}}) {
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzTransformStack::Reset();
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
        // The labels' fonts hold handles of this frame's resources, which go with it.
        qzFont::ReleaseAll();
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        qzRenderList::FreeLayerPools();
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

    qzBenchSpriteData data;
    std::unique_ptr<ConfigMenu> menu;
};

void ControlsScreenFrame30(benchmark::State& state) {
    ControlsScreenFrame screen;
    if (!screen.data.ok || screen.ButtonCount() != 30) {
        state.SkipWithError("the controls screen is not built with its 30 buttons");
        return;
    }
    for (auto _ : state) {
        screen.Frame();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(ControlsScreenFrame30);

QZ_FIGURE_CONST(controlsScreen, "controls-screen-frame-share", "ControlsScreenFrame30", 1.0 / 60, "<0.00054",
                "1/60 s frame budget");
