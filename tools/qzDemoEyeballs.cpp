#include "tools/qzDemoEyeballs.h"

#include <cmath>

#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_eyeballs {

namespace {

// The eyes hang centred on their place in a wall; the ridden eye rests on its origin's row.
const std::vector<SheetInfo> kSheets = {
    {"eyeball.anm", 4, 0, 1, 16, 16, -8, -8},
    {"eyeball_switch.anm", 2, 0, 1, 16, 16, -8, -8},
    {"eyeball_platform.anm", 4, 1, 2, 32, 16, -16, -16},
};

bool IsPlatform(const SheetInfo& sheet) {
    return std::string(sheet.name) == "eyeball_platform.anm";
}
bool IsSwitch(const SheetInfo& sheet) {
    return std::string(sheet.name) == "eyeball_switch.anm";
}

struct IrisInks {
    uint8_t dark, body, light;
};

// An eye as an ellipse of half-axes (rx, ry) around (cx, cy): a dark rim, the white, an iris of radius
// ir shifted by the gaze, a dark pupil and a glint.
void DrawEye(qzPixelCanvas& c, double cx, double cy, double rx, double ry, double ir, int32_t gx, int32_t gy,
             const IrisInks& iris) {
    auto inside = [&](int32_t x, int32_t y) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    const double ix = cx + gx, iy = cy + gy;
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
            if (!inside(x, y)) continue;
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (rim) {
                c.Put(x, y, kEdge);
                continue;
            }
            const double d = std::hypot(x + 0.5 - ix, y + 0.5 - iy);
            uint8_t ink = kWhite;
            if (d <= ir * 0.45)
                ink = kEdge;
            else if (d <= ir)
                ink = (x + 0.5 - ix) + (y + 0.5 - iy) < 0 ? iris.light : d > ir - 1 ? iris.dark : iris.body;
            c.Put(x, y, ink);
        }
    c.Put(int32_t(ix - ir * 0.4), int32_t(iy - ir * 0.4), kWhite);
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

std::pair<int32_t, int32_t> Gaze(const SheetInfo& sheet, uint32_t frame) {
    if (IsSwitch(sheet)) return {frame == kSwitchRight ? 3 : -3, 0};
    const int32_t reach = IsPlatform(sheet) ? 4 : 3;
    switch (frame) {
    case kLookUp:
        return {0, -reach / 2 - 1};
    case kLookRight:
        return {reach, 0};
    case kLookDown:
        return {0, reach / 2 + 1};
    default:
        return {-reach, 0};
    }
}

Box FrameBox(const SheetInfo& sheet, uint32_t box) {
    // The ridden eye's body is the deck she stands on; the hanging eyes are struck anywhere on them.
    if (IsPlatform(sheet)) return box == 0 ? Box{-14, 13, -14, -1} : Box{-16, 15, -16, 0};
    return box == 0 ? Box{-6, 5, -6, 5} : Box{-8, 7, -8, 7};
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    qzPixelCanvas c(sheet.width, sheet.height);
    const auto [gx, gy] = Gaze(sheet, frame);
    if (IsPlatform(sheet)) {
        // A wide eye on a gold shell: the shell's lip under it is the deck's edge.
        for (int32_t x = 1; x < c.w - 1; ++x) {
            c.Put(x, c.h - 1, kGoldDark);
            c.Put(x, c.h - 2, x < c.w / 3 ? kGoldLight : kGold);
        }
        c.Put(0, c.h - 2, kGoldDark), c.Put(c.w - 1, c.h - 2, kGoldDark);
        DrawEye(c, c.w / 2.0, (c.h - 2) / 2.0, 14, 6.5, 5, gx, gy, {kGreenDark, kGreen, kGreenLight});
    } else if (IsSwitch(sheet)) {
        // A violet eye under a gold lid that never closes.
        DrawEye(c, 8, 9, 7.5, 6, 4, gx, gy, {kVioletDark, kViolet, kVioletLight});
        for (int32_t x = 2; x < 14; ++x) c.Put(x, 2 + (x < 5 || x > 10 ? 1 : 0), kGold);
        c.Put(3, 2, kGoldLight), c.Put(12, 2, kGoldDark);
    } else {
        DrawEye(c, 8, 8, 7.5, 7.5, 4, gx, gy, {kGreenDark, kGreen, kGreenLight});
    }
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        qzSpriteFrameSet set;
        qzSpriteTexture texture;
        texture.shape = sheet.shape, texture.size = sheet.size;
        texture.x = sheet.left, texture.y = sheet.top;
        texture.pixels = FramePixels(sheet, frame);
        set.textures = {texture};
        set.bounds[0] = sheet.left, set.bounds[1] = int16_t(sheet.left + int32_t(sheet.width));
        set.bounds[2] = sheet.top, set.bounds[3] = int16_t(sheet.top + int32_t(sheet.height));
        for (uint32_t b = 0; b < 2; ++b) SetFrameBox(set, b, FrameBox(sheet, b));
        writer.Add(set);
    }
    return writer.Write();
}

void AddHintEyeColors(std::vector<uint16_t>& colors) {
    if (colors.size() < qzPaletteWriter::kColorCount) return;
    auto set = [&colors](uint8_t ink, uint8_t r, uint8_t g, uint8_t b) {
        colors[kRow * 16 + ink] = qzPaletteWriter::Color15(r, g, b);
    };
    set(kEdge, 40, 16, 24), set(kWhite, 248, 240, 232);
    // The hint eye's iris is red wherever the others' is green.
    set(kGreenDark, 136, 16, 24), set(kGreen, 216, 40, 48), set(kGreenLight, 255, 144, 136);
    set(kVioletDark, 88, 32, 136), set(kViolet, 152, 80, 216), set(kVioletLight, 216, 176, 255);
    set(kGoldDark, 168, 112, 16), set(kGold, 240, 192, 40), set(kGoldLight, 255, 240, 160);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_eyeballs
