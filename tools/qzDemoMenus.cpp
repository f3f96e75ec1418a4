#include "tools/qzDemoMenus.h"

#include <algorithm>
#include <string>
#include <utility>

#include "tools/qzAnimBankWriter.h"

namespace demo_menus {

namespace {

// A button's three looks: up, held down (darker) and selected (lighter).
void AddButton(std::vector<MenuPicture>& pictures, const std::string& stem, uint32_t width, uint32_t height,
               uint32_t fill) {
    for (const char* suffix : {"_up", "_down", "_selected"}) {
        uint32_t look = fill;
        if (suffix[1] == 'd') look = (fill & 0xFF000000u) | ((fill >> 1) & 0x007F7F7Fu);
        if (suffix[1] == 's') look = (fill & 0xFF000000u) | (fill | 0x00404040u);
        pictures.push_back({stem + suffix, width, height, look});
    }
}

std::vector<MenuBank> MakeBanks() {
    constexpr uint32_t kNavy = 0xFF1A2440u, kRed = 0xFFA02020u, kBlack = 0xFF000000u, kGold = 0xFFD8B040u,
                       kTeal = 0xFF1E8C8Cu, kGrey = 0xFF505868u;
    std::vector<MenuBank> banks;

    // Backdrops span the 40 x 22.5 units of a 16:9 view.
    constexpr uint32_t kBackW = 320, kBackH = 180;
    constexpr float kBackScale = 8.0f;
    MenuBank title{"title_menu.anb",
                   {{"title_bg", kBackW, kBackH, kNavy, kBackScale},
                    {"tavinka", 96, 160, kTeal},
                    {"title", 256, 96, kGold},
                    {"legal", 256, 16, kGrey}}};
    title.pictures.push_back({"press_up", 192, 40, kRed});
    title.pictures.push_back({"press_down", 192, 40, 0xFF601010u});
    banks.push_back(title);

    // The bars above and below the view: 48 x 3 units.
    banks.push_back({"blackboxes.anb", {{"horizontal", 256, 16, kBlack, 12.0f}}});

    // The boxes' Yes and No, stretched by the nine-slice node.
    banks.push_back({"yes_button.anb", {{"default", 96, 48, kTeal}, {"selected", 96, 48, 0xFF5ECCCCu}}, true});

    MenuBank files{"fileselect_menu.anb",
                   {{"fileselect_bg", kBackW, kBackH, kNavy, kBackScale},
                    {"fileselect_black_banner", 384, 48, kBlack},
                    {"fileselect_red_banner", 384, 40, kRed}}};
    for (const char* slot : {"file_a", "file_b", "file_c"}) AddButton(files.pictures, slot, 320, 64, kTeal);
    for (const char* button : {"erase", "copy", "options", "quit", "back"})
        AddButton(files.pictures, button, 160, 48, kGrey);
    banks.push_back(files);

    MenuBank dancer{"dancer_select.anb",
                    {{"dancer_bg", kBackW, kBackH, kNavy, kBackScale},
                     {"dancer_red_banner", 384, 40, kRed},
                     {"magic_box", 256, 96, kGrey},
                     {"original_box", 256, 96, kGrey}}};
    AddButton(dancer.pictures, "dancer", 128, 192, kGold);
    AddButton(dancer.pictures, "tavinka", 128, 192, kTeal);
    banks.push_back(dancer);

    MenuBank config{"config_menu.anb",
                    {{"config_bg", kBackW, kBackH, kNavy, kBackScale},
                     {"config_black_banner", 384, 48, kBlack},
                     {"config_red_banner", 384, 40, kRed},
                     {"config_menu", 256, 32, kGrey},
                     {"controller", 128, 64, kGrey},
                     {"keyboard", 128, 64, kGrey}}};
    for (const char* button : {"box", "apply", "default", "back"}) AddButton(config.pictures, button, 160, 40, kGrey);
    banks.push_back(config);

    MenuBank options{"options_menu.anb",
                     {{"options_bg", kBackW, kBackH, kNavy, kBackScale},
                      {"options_black_banner", 384, 48, kBlack},
                      {"options_red_banner", 384, 40, kRed},
                      {"options_text", 256, 192, kGrey}}};
    for (const char* button : {"apply", "config", "back"})
        AddButton(options.pictures, button, 160, 40, kGrey);
    options.pictures.push_back({"rect_button", 160, 40, kGrey});
    banks.push_back(options);

    MenuBank gameover{"gameover.anb", {{"gameover_bg", kBackW, kBackH, 0xFF200808u, kBackScale}, {"gameover_text", 256, 64, kRed}}};
    for (const char* button : {"retry", "quit"}) AddButton(gameover.pictures, button, 192, 48, kGrey);
    banks.push_back(gameover);
    return banks;
}

} // namespace

const std::vector<MenuBank>& Banks() {
    static const std::vector<MenuBank> banks = MakeBanks();
    return banks;
}

std::vector<uint32_t> PlatePixels(const MenuPicture& picture) {
    const uint32_t rim = std::max(1u, std::min(picture.width, picture.height) / 12);
    const uint32_t light = (picture.fill & 0xFF000000u) | ((picture.fill >> 1) & 0x007F7F7Fu) | 0x00808080u;
    std::vector<uint32_t> pixels(size_t(picture.width) * picture.height, picture.fill);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            if (x < rim || y < rim || x >= picture.width - rim || y >= picture.height - rim)
                pixels[size_t(y) * picture.width + x] = light;
    return pixels;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const MenuBank& bank : Banks()) {
        qzAnimBankSource source;
        for (const MenuPicture& picture : bank.pictures) {
            const uint32_t page = uint32_t(source.pages.size());
            qzAnimPageSource drawn =
                qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, picture.width, picture.height, PlatePixels(picture));
            const float k = picture.scale;
            drawn.left *= k, drawn.right *= k, drawn.top *= k, drawn.bottom *= k;
            for (qzAnimQuad& quad : drawn.quads) quad.x0 *= k, quad.y0 *= k, quad.x1 *= k, quad.y1 *= k;
            source.pages.push_back(std::move(drawn));
            const float w = picture.width * k, h = picture.height * k;
            qzAnimAnimationSource animation = qzAnimBankWriter::Animation(picture.name.c_str(), {page}, 1.0f);
            animation.frames[0].named = {AnimNamedBox("world_collision", 0, 0, w, h)};
            if (bank.nineSlice) animation.frames[0].named.push_back(AnimNamedBox("9slice", 0, 0, w / 3, h / 3));
            source.animations.push_back(animation);
        }
        files.emplace_back(bank.file, qzAnimBankWriter::Write(source));
    }
    return files;
}

} // namespace demo_menus
