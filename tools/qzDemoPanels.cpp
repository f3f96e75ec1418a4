#include "tools/qzDemoPanels.h"

#include "engine/render/qzTexture.h"
#include "tools/qzAnimBankWriter.h"
#include "tools/qzTextureWriter.h"

namespace demo_panels {

namespace {

void Fill(std::vector<uint32_t>& pixels, uint32_t width, int32_t left, int32_t top, int32_t w, int32_t h,
          uint32_t colour) {
    const int32_t height = int32_t(pixels.size() / width);
    for (int32_t y = top; y < top + h; ++y)
        for (int32_t x = left; x < left + w; ++x)
            if (x >= 0 && y >= 0 && x < int32_t(width) && y < height) pixels[size_t(y) * width + x] = colour;
}

// A framed plate of w x h: rim, then fill.
std::vector<uint32_t> Plate(uint32_t w, uint32_t h, uint32_t rim, uint32_t fill) {
    std::vector<uint32_t> pixels(size_t(w) * h, rim);
    Fill(pixels, w, 2, 2, int32_t(w) - 4, int32_t(h) - 4, fill);
    return pixels;
}

} // namespace

std::vector<uint32_t> InventoryPixels() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kSteel);
    // The wells under the slots: two rows of six, 27 px apart from (48, 45).
    for (int32_t slot = 0; slot < 12; ++slot) {
        const int32_t x = 48 + 27 * (slot % 6), y = 45 + 27 * (slot / 6);
        Fill(pixels, kWidth, x, y, kWellSize, kWellSize, kWellRim);
        Fill(pixels, kWidth, x + 2, y + 2, kWellSize - 4, kWellSize - 4, kWell);
    }
    // The key-item row's band.
    Fill(pixels, kWidth, 16, 112, 224, 28, kWell);
    return pixels;
}

std::vector<uint32_t> MapPixels() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kSea);
    // Two islands with beaches.
    Fill(pixels, kWidth, 24, 40, 120, 90, kSand);
    Fill(pixels, kWidth, 28, 44, 112, 82, kLand);
    Fill(pixels, kWidth, 160, 100, 72, 60, kSand);
    Fill(pixels, kWidth, 164, 104, 64, 52, kLand);
    return pixels;
}

const std::vector<const char*>& PauseAnimations() {
    static const std::vector<const char*> names = {
        "pause_bg",     "pause_text",    "resume_up",        "resume_down", "resume_selected",
        "options_up",   "options_down",  "options_selected", "main_up",     "main_down",
        "main_selected", "quit_up",      "quit_down",        "quit_selected"};
    return names;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    qzAnimBankSource bank;
    for (const char* name : PauseAnimations()) {
        const std::string n = name;
        std::vector<uint32_t> pixels;
        uint32_t w = 128, h = 32;
        if (n == "pause_bg") {
            w = 192, h = 160;
            pixels = Plate(w, h, kWellRim, 0xE0202838u);
        } else if (n == "pause_text") {
            w = 96, h = 24;
            pixels = Plate(w, h, kSand, kSteel);
        } else {
            const bool down = n.ends_with("_down"), selected = n.ends_with("_selected");
            pixels = Plate(w, h, selected ? kSand : kWellRim, down ? kSteel : selected ? kLand : kWell);
        }
        const uint32_t page = uint32_t(bank.pages.size());
        bank.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, w, h, pixels));
        bank.animations.push_back(qzAnimBankWriter::Animation(name, {page}, 1.0f));
    }
    return {
        {"inventory_metal_bg.tex", qzTextureWriter::WritePicture(QZ_ARGB, kWidth, kHeight, InventoryPixels())},
        {"map01_steam.tex", qzTextureWriter::WritePicture(QZ_ARGB, kWidth, kHeight, MapPixels())},
        {"pause_menu.anb", qzAnimBankWriter::Write(bank)},
    };
}

} // namespace demo_panels
