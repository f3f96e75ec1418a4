/*
 * Draws plain labelled plates for the menu screens in code and packs them, with a few companion
 * files, into pairs of file name and bytes. A table of banks, built once on first use, lists every
 * picture by name, size, fill and label; Files walks it, turns each picture into pixels (plate
 * first, then label) and writes one animation bank per entry. The game over menu's sheet, scene
 * and font are appended after the banks. The sheet stores palette indices and the scene supplies
 * their colours, so those two must agree. The title screen's particle effects are built separately
 * and returned as a source structure, not as one of the files.
 */
#include "tools/qzDemoMenus.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game/ui/ConfigMenu.h"
#include "game/ui/GameOverMenu.h"
#include "engine/particles/qzGroupEmitter.h"
#include "engine/particles/qzPropertyRecord.h"
#include "game/ui/TitleScreen.h"
#include "tools/qzAnimBankWriter.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzDsFontWriter.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_menus {

namespace {

// The focused button's look: the fill halfway to a pale yellow, lighter on every channel and of a hue
// apart from the plates' grey rims, so it shows on any fill.
uint32_t Lit(uint32_t fill) {
    // Each colour channel moves halfway to the glow: grey 0xFF505868 becomes 0xFFA7A484. Where a
    // channel already exceeds the glow the average would darken it, so c + 1 wins: a blue of 200
    // against 160 averages 180 but gives 201. The cap at 255 keeps a full channel from carrying
    // into its neighbour. Alpha is copied unchanged.
    constexpr uint32_t kGlow = 0xFFF0A0u;
    uint32_t lit = fill & 0xFF000000u;
    for (const uint32_t shift : {0u, 8u, 16u}) {
        const uint32_t c = (fill >> shift) & 0xFF, glow = (kGlow >> shift) & 0xFF;
        lit |= std::min(255u, std::max(c + 1, (c + glow) / 2)) << shift;
    }
    return lit;
}

// A button's three looks: up, held down (darker) and selected (lit).
void AddButton(std::vector<MenuPicture>& pictures, const std::string& stem, uint32_t width, uint32_t height,
               uint32_t fill, const char* label = nullptr, uint32_t labelPixels = 0) {
    // The letter after the underscore picks the look, so a new suffix must differ from the others
    // there. Held down halves the three colour channels in one shift; the 0x7F masks drop the bit
    // each channel would pass to the one below. Teal 0xFF1E8C8C becomes 0xFF0F4646.
    for (const char* suffix : {"_up", "_down", "_selected"}) {
        uint32_t look = fill;
        if (suffix[1] == 'd') look = (fill & 0xFF000000u) | ((fill >> 1) & 0x007F7F7Fu);
        if (suffix[1] == 's') look = Lit(fill);
        pictures.push_back({stem + suffix, width, height, look, 1.0f, label, labelPixels});
    }
}

// The order of pictures within a bank matters: Files gives each one the next page number and an
// animation of the same name. Names must therefore stay unique within a bank if they are to be
// told apart.
std::vector<MenuBank> MakeBanks() {
    constexpr uint32_t kNavy = 0xFF1A2440u, kRed = 0xFFA02020u, kBlack = 0xFF000000u, kGold = 0xFFD8B040u,
                       kTeal = 0xFF1E8C8Cu, kGrey = 0xFF505868u;
    std::vector<MenuBank> banks;

    // Backdrops span the 40 x 22.5 units of a 16:9 view.
    constexpr uint32_t kBackW = 320, kBackH = 180;
    // 320 x 180 pixels times 8 is 2560 x 1440, which over 40 x 22.5 units makes 64 to the unit.
    // The same measure turns the 256 x 16 bars at scale 12 into 48 x 3 units.
    constexpr float kBackScale = 8.0f;
    MenuBank title{"title_menu.anb",
                   {{"title_bg", kBackW, kBackH, kNavy, kBackScale},
                    {"tavinka", 96, 160, kTeal},
                    {"title", 256, 96, kGold, 1.0f, "TAVINKA\nGorvo's Gambit", 34},
                    {"legal", 256, 16, kGrey}}};
    title.pictures.push_back({"press_up", 192, 40, kRed, 1.0f, "Press Return", 28});
    title.pictures.push_back({"press_down", 192, 40, 0xFF601010u, 1.0f, "Press Return", 28});
    banks.push_back(title);

    // The bars above and below the view: 48 x 3 units.
    banks.push_back({"blackboxes.anb", {{"horizontal", 256, 16, kBlack, 12.0f}}});

    // The boxes' Yes and No, stretched by the nine-slice node.
    banks.push_back({"yes_button.anb", {{"default", 96, 48, kTeal}, {"selected", 96, 48, 0xFF5ECCCCu}}, true});

    MenuBank files{"fileselect_menu.anb",
                   {{"fileselect_bg", kBackW, kBackH, kNavy, kBackScale},
                    {"fileselect_black_banner", 384, 48, kBlack, 1.0f, "Choose a file", 32},
                    {"fileselect_red_banner", 384, 40, kRed, 1.0f, "File Select", 28}}};
    // The slots hold their label, hung from a point right of and above their middle, inside the plate.
    for (const char* slot : {"file_a", "file_b", "file_c"}) AddButton(files.pictures, slot, 448, 128, kTeal);
    for (const auto& [button, label] :
         {std::pair{"erase", "Erase"}, std::pair{"copy", "Copy"}, std::pair{"options", "Options"},
          std::pair{"quit", "Quit"}, std::pair{"back", "Back"}})
        AddButton(files.pictures, button, 160, 48, kGrey, label, 32);
    banks.push_back(files);

    MenuBank dancer{"dancer_select.anb",
                    {{"dancer_bg", kBackW, kBackH, kNavy, kBackScale},
                     {"dancer_red_banner", 384, 40, kRed, 1.0f, "Choose a Mode", 28},
                     {"magic_box", 256, 96, kGrey, 1.0f, "Magic Mode", 36},
                     {"original_box", 256, 96, kGrey, 1.0f, "Original Mode", 36}}};
    AddButton(dancer.pictures, "dancer", 128, 192, kGold, "Dancer", 30);
    AddButton(dancer.pictures, "tavinka", 128, 192, kTeal, "Tavinka", 30);
    banks.push_back(dancer);

    // The 14 in the height of config_menu is a fixed number of rows, while its text has one line
    // for each entry of ConfigMenu::kRowActions, so the two have to change together. The last
    // field sets the line step to the same kControlsRowPixels that the height is built from.
    MenuBank config{"config_menu.anb",
                    {{"config_bg", kBackW, kBackH, kNavy, kBackScale},
                     {"config_black_banner", 384, 48, kBlack, 1.0f, "Return, then a key", 32},
                     {"config_red_banner", 384, 40, kRed, 1.0f, "Controls", 28},
                     // The action names left of their rows; the device pictures head the two columns
                     // (drawn at half size).
                     {"config_menu", 352, kControlsRowPixels * 14 + 70, kGrey, 1.0f,
                      ControlsRowNames().c_str(), 44, kControlsRowPixels},
                     {"controller", 256, 96, kGrey, 1.0f, "Controller", 44},
                     {"keyboard", 256, 96, kGrey, 1.0f, "Keyboard", 44}}};
    AddButton(config.pictures, "box", kControlsBoxWidth, kControlsBoxHeight, kGrey);
    AddButton(config.pictures, "apply", 160, 40, kGrey, "Apply", 22);
    AddButton(config.pictures, "default", 160, 40, kGrey, "Default", 22);
    AddButton(config.pictures, "back", 160, 40, kGrey);
    banks.push_back(config);

    // The last field of options_text is its line step: 128 pixels are two units at 64 to the unit,
    // and the height of 512 leaves four such rows.
    MenuBank options{"options_menu.anb",
                     {{"options_bg", kBackW, kBackH, kNavy, kBackScale},
                      {"options_black_banner", 384, 48, kBlack, 1.0f, "Picture and sound", 32},
                      {"options_red_banner", 384, 40, kRed, 1.0f, "Options", 28},
                      // The rows' names, two units apart as the rows are, left of their values.
                      {"options_text", 448, 512, kGrey, 1.0f, kOptionsRowNames, 44, 128}}};
    AddButton(options.pictures, "apply", 160, 40, kGrey, "Apply", 22);
    AddButton(options.pictures, "config", 160, 40, kGrey, "Controls", 22);
    AddButton(options.pictures, "back", 160, 40, kGrey, "Back", 22);
    // The values' buttons, lit when focused, as wide and high as the values they show.
    options.pictures.push_back({"rect_button", kValueWidth, kValueHeight, kGrey});
    options.pictures.push_back({"rect_button_selected", kValueWidth, kValueHeight, Lit(kGrey)});
    banks.push_back(options);

    MenuBank gameover{"gameover.anb",
                      {{"gameover_bg", kBackW, kBackH, 0xFF200808u, kBackScale},
                       {"gameover_text", 256, 64, kRed, 1.0f, "GAME OVER", 48}}};
    AddButton(gameover.pictures, "retry", 192, 64, kGrey, "Retry\nfrom last save", 22);
    AddButton(gameover.pictures, "quit", 192, 64, kGrey, "Quit\nto the title", 22);
    banks.push_back(gameover);
    return banks;
}

} // namespace

const std::string& ControlsRowNames() {
    // Built on the first call and kept until the program ends. MakeBanks stores the c_str() of
    // this string in a picture, so the text must neither be a temporary nor change afterwards.
    // Every name, the last included, is followed by a newline.
    static const std::string names = [] {
        std::string text;
        for (const uint8_t action : ConfigMenu::kRowActions)
            text += std::string(ConfigMenu::ActionName(action)) + "\n";
        return text;
    }();
    return names;
}

const std::vector<MenuBank>& Banks() {
    // The first call builds the table and later calls return the same one, so references to it and
    // its pictures stay valid.
    static const std::vector<MenuBank> banks = MakeBanks();
    return banks;
}

std::vector<uint32_t> PlatePixels(const MenuPicture& picture) {
    // The rim is a twelfth of the shorter side but at least one pixel: 4 for a 160 x 48 button, 1
    // for a 256 x 16 bar. It cannot exceed either side of a picture that has any pixels, so the
    // unsigned subtractions in the loop do not wrap.
    const uint32_t rim = std::max(1u, std::min(picture.width, picture.height) / 12);
    // Halving a channel frees its top bit, which the OR then sets, so each colour channel becomes
    // c / 2 + 128. Grey 0xFF505868 gets a rim of 0xFFA8ACB4 and black one of 0xFF808080: even the
    // darkest plate shows an edge.
    const uint32_t light = (picture.fill & 0xFF000000u) | ((picture.fill >> 1) & 0x007F7F7Fu) | 0x00808080u;
    std::vector<uint32_t> pixels(size_t(picture.width) * picture.height, picture.fill);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            if (x < rim || y < rim || x >= picture.width - rim || y >= picture.height - rim)
                pixels[size_t(y) * picture.width + x] = light;
    return pixels;
}

std::vector<uint32_t> PicturePixels(const MenuPicture& picture, const std::vector<uint8_t>& outlineFont) {
    // The plate comes first because the label is inked over its pixels in place. A picture with a
    // null label stays a bare plate, and the font is not touched for it.
    std::vector<uint32_t> pixels = PlatePixels(picture);
    if (picture.label)
        demo_texts::InkLabel(outlineFont, pixels, picture.width, picture.height, picture.label,
                             picture.labelPixels, demo_texts::kLabelInk, picture.linePixels);
    return pixels;
}

std::vector<uint8_t> AreaSheet() {
    qzSpriteSheetWriter writer(false);
    // One frame set per area, retry first and quit second. The fills are palette indices, not
    // colours; AreaScene gives them their colours.
    for (const uint8_t fill : {kRetryFill, kQuitFill}) {
        qzSpriteFrameSet set;
        // Two 64 x 32 halves side by side, a one-pixel rim round the whole plate.
        for (int16_t half = 0; half < 2; ++half) {
            qzSpriteTexture texture;
            // In the Nintendo DS's sprite numbering shape 1 with size 3 is the wide 64 x 32
            // sprite, matching the pixel count below.
            texture.shape = 1, texture.size = 3;
            // The halves together cover 128 x 32 from the top left corner, so they fill the bounds
            // set below exactly when kAreaHalfWidth is 64 and kAreaHalfHeight is 16.
            texture.x = int16_t(-kAreaHalfWidth + 64 * half), texture.y = -kAreaHalfHeight;
            texture.pixels.assign(64 * 32, fill);
            // Top and bottom rows are rim in both halves, but the left column only in the first
            // and the right column only in the second. Otherwise a line would run down the seam in
            // the middle.
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    if (y == 0 || y == 31 || (half == 0 && x == 0) || (half == 1 && x == 63))
                        texture.pixels[size_t(y) * 64 + size_t(x)] = kAreaRim;
            set.textures.push_back(std::move(texture));
        }
        set.bounds[0] = -kAreaHalfWidth, set.bounds[1] = kAreaHalfWidth;
        set.bounds[2] = -kAreaHalfHeight, set.bounds[3] = kAreaHalfHeight;
        // Unlike the bounds, the box ends on the last pixel inside: a half width of 64 gives -64
        // to 63, which is 128 pixels.
        struct {
            int16_t left, right, top, bottom;
        } box{int16_t(-kAreaHalfWidth), int16_t(kAreaHalfWidth - 1), int16_t(-kAreaHalfHeight),
              int16_t(kAreaHalfHeight - 1)};
        SetFrameBox(set, 0, box);
        writer.Add(set);
    }
    return writer.Write();
}

std::vector<uint8_t> AreaScene() {
    // Only the three indices that AreaSheet writes get a colour; a new index there needs an entry
    // here, or it is left at 0. The other palette handed to the writer is all zero.
    std::vector<uint16_t> sprite(qzPaletteWriter::kColorCount, 0);
    sprite[kAreaRim] = qzPaletteWriter::Color15(200, 200, 208);
    sprite[kRetryFill] = qzPaletteWriter::Color15(30, 140, 140);
    sprite[kQuitFill] = qzPaletteWriter::Color15(80, 88, 104);
    return qzSceneWriter(
               qzPaletteWriter::WriteScenePalettes(std::vector<uint16_t>(qzPaletteWriter::kColorCount, 0), sprite))
        .Write();
}

// Effects refer to templates, and the sparkle to other effects, by position, so the order of the
// pushes below is part of the data.
qzEffectBankSource TitleEffectBank() {
    qzEffectBankSource bank;
    bank.groups.push_back({1, "autoload:demo.tex", ""});
    // Small, fading out over their lives; motes pale blue, glints gold.
    const auto particle = [](const char* name, float rise, float size, const uint8_t (&tint)[3]) {
        qzEffectBankTemplate t;
        t.name = name;
        t.groupIndex = 0;
        t.settings.capacity = 300;
        t.settings.acceleration[1] = rise;
        t.tracks.rotationAxes = 7;
        // Sizes range from half of the given size up to the whole: 0.125 to 0.25 for motes, 0.2 to
        // 0.4 for glints. With uniformScale set, only the X tracks are filled in. The curve falls
        // from 1 to 0.4 over the life.
        t.tracks.scaleXMin = 0.5f * size;
        t.tracks.scaleXMax = size;
        t.tracks.uniformScale = 1;
        t.tracks.scaleX.keyCount = 1;
        t.tracks.scaleX.keys[0] = StraightBezierKey(0.0f, 1.0f, 1.0f, 0.4f);
        t.tracks.spinZSpread = 1.0f;
        // The tint has three entries, so channel 3, the alpha, takes fixed limits and must not
        // read it. Colours start between three quarters of the tint and the full tint: a red of
        // 170 gives 127 to 170. Only the alpha curve drops to 0; the colours hold.
        for (int c = 0; c < 4; ++c) {
            t.tracks.colourMin[c] = c == 3 ? 160 : uint8_t(tint[c] * 3 / 4);
            t.tracks.colourMax[c] = c == 3 ? 255 : tint[c];
            t.tracks.colour[c].keyCount = 1;
            t.tracks.colour[c].keys[0] = StraightBezierKey(0.0f, 1.0f, 1.0f, c == 3 ? 0.0f : 1.0f);
        }
        return t;
    };
    bank.templates.push_back(particle("TitleMotes", kMoteRise, 0.25f, {170, 200, 255}));
    bank.templates.push_back(particle("TitleGlints", kGlintFall, 0.4f, {255, 220, 110}));

    // Motes start anywhere on the 40 x 22.5 units of the screen and drift up.
    qzConeStreamDescription motes;
    // The jitter reaches to both sides of the centre, so it is half of the screen's 40 x 22.5.
    motes.jitter[0] = 20.0f, motes.jitter[1] = 11.25f;
    motes.aim.coneAngle = 1.2f;
    motes.rate = 24.0f, motes.rateSpread = 6.0f;
    motes.speed = 0.4f, motes.speedSpread = 0.2f;
    // With both spreads added in full, 30 a second living 6.5 seconds is 195 motes at once, within
    // the template's capacity of 300.
    motes.lifetime = 5.0f, motes.lifetimeSpread = 1.5f;
    // Glints leave one point of the logo in every direction and fall.
    qzPointStreamDescription glints;
    glints.directionMode = 0;
    glints.rate = 18.0f, glints.rateSpread = 4.0f;
    glints.speed = 1.5f, glints.speedSpread = 0.5f;
    glints.lifetime = 0.9f, glints.lifetimeSpread = 0.3f;
    // The number after the name is the template's index, 0 for the motes and 1 for the glints as
    // pushed above; the bolts and the sparkle use no template and pass -1.
    bank.effects.push_back({TitleScreen::kAmbientEffect, 0, DescriptionBytes(motes)});
    bank.effects.push_back({kLogoGlintsEffect, 1, DescriptionBytes(glints)});

    // Two bolts crackle under the logo's foot: they grow from its left end, then hold, their shape
    // rebuilt every few frames. Drawn over everything, as the UI draws no depth.
    const LightningEmitterDesc boltHeader = {4, 0, 0, 1, kLogoBoltPoints, kLogoBolts, 0.0f, 0.0f};
    const auto scalar = [](uint32_t type, qzPropertyBytes curve) {
        return PropComposite(type, {0}, {curve});
    };
    const qzPropertyBytes ends[2] = {
        PropComposite(33, {0}, {PropVector(kLogoBoltStart[0], kLogoBoltStart[1], 0.0f)}),
        PropComposite(34, {0}, {PropVector(kLogoBoltEnd[0], kLogoBoltEnd[1], 0.0f)})};
    const qzPropertyBytes shape =
        PropComposite(39, {0, 0, 0}, {PropScalar(0.1f), PropScalar(0.3f), PropScalar(0.0f)});
    const qzPropertyBytes colour = PropComposite(25, {0, 0}, {PropColour(kLogoBoltColour)});
    // The bolt has two phases. In the first the type 36 value climbs from 0 to 1, which makes the
    // bolt grow from its start; in the second it stays at 1. Ends, width, colour and shape are the
    // same in both, so nothing jumps when the phase changes.
    bank.effects.push_back(
        {kLogoBoltEffect, -1,
         WriteLightningDescription(
             boltHeader, {PropPhase(1, kLogoBoltGrowSeconds, 0.0f), ends[0], ends[1],
                          scalar(36, PropLinear(kProp_ScalarLinear, 1.0f, {{{0.0f, 0.0f}, {1.0f, 1.0f}}})),
                          scalar(37, PropScalar(kLogoBoltWidth)), colour, shape, PropPhase(2, 0.0f, 0.0f),
                          ends[0], ends[1], scalar(36, PropScalar(1.0f)),
                          scalar(37, PropScalar(kLogoBoltWidth)), colour, shape})});

    // The logo's sparkle is one named effect made of the two: the glints at once, the bolts a moment
    // later, both placed from the logo's corner.
    GroupEmitterDesc sparkle = {};
    sparkle.kind = 5;
    sparkle.childrenByIndex = 1;
    sparkle.offset[0] = kLogoSparkleOffset[0], sparkle.offset[1] = kLogoSparkleOffset[1];
    // Every slot is first filled with 0xFFFFFFFF, because a slot left at zero would name effect 0,
    // the ambient motes.
    for (GroupEmitterChildEntry& entry : sparkle.children) entry = {0xFFFFFFFFu, 0, 0.0f, 0.0f};
    // The first field is a position in bank.effects: 1 is the glints and 2 the bolts. Inserting an
    // effect before them means changing these numbers.
    sparkle.children[0] = {1, 0, 0.0f, 0.0f};
    sparkle.children[1] = {2, 0, kLogoBoltDelay, 0.0f};
    bank.effects.push_back({TitleScreen::kSparkleEffect, -1, DescriptionBytes(sparkle)});
    return bank;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    // The empty font is passed on to the inking of every labelled picture; plates, names and sizes
    // do not depend on it.
    return Files({});
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::vector<uint8_t>& outlineFont) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const MenuBank& bank : Banks()) {
        qzAnimBankSource source;
        for (const MenuPicture& picture : bank.pictures) {
            // Taken before the page is pushed, so it is the index this picture's page is about to
            // get, and the one its single-frame animation points to.
            const uint32_t page = uint32_t(source.pages.size());
            qzAnimPageSource drawn = qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, picture.width, picture.height,
                                                                     PicturePixels(picture, outlineFont));
            const float k = picture.scale;
            // Only the page's extents and quads grow, not the pixels. The box below uses the same
            // factor, so it keeps to the drawn size: title_bg has 320 x 180 pixels but a box of
            // 2560 x 1440.
            drawn.left *= k, drawn.right *= k, drawn.top *= k, drawn.bottom *= k;
            for (qzAnimQuad& quad : drawn.quads) quad.x0 *= k, quad.y0 *= k, quad.x1 *= k, quad.y1 *= k;
            source.pages.push_back(std::move(drawn));
            const float w = picture.width * k, h = picture.height * k;
            qzAnimAnimationSource animation = qzAnimBankWriter::Animation(picture.name.c_str(), {page}, 1.0f);
            animation.frames[0].named = {AnimNamedBox("world_collision", 0, 0, w, h)};
            // A third of each side goes in as the slice box: 32 x 16 for the 96 x 48 Yes and No
            // plates. It is appended after world_collision, which the line above sets as the whole
            // list.
            if (bank.nineSlice) animation.frames[0].named.push_back(AnimNamedBox("9slice", 0, 0, w / 3, h / 3));
            source.animations.push_back(animation);
        }
        files.emplace_back(bank.file, qzAnimBankWriter::Write(source));
    }
    // These names come from GameOverMenu's own constants, so the files follow if the menu renames
    // them. The font here is the generated test font, whatever outline font was passed in.
    files.emplace_back(GameOverMenu::kAreaSheet, AreaSheet());
    files.emplace_back(GameOverMenu::kAreaScene, AreaScene());
    files.emplace_back(GameOverMenu::kFontName, WriteDsFont(MakeTestDsFont()));
    return files;
}

} // namespace demo_menus
