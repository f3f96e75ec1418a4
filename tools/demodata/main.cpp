// Builds the demo data folder: the start-up paks with a text file, a compressed level-like block and
// stream, a relocatable table, the engine text table, the entity-type database, a demo texture, the
// outline font, the logo banks, the UI panels, the string table, the bitmap font and the effect bank.
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "sys/os/os.h"
#include "tools/demodata/DemoLogo.h"
#include "tools/qzBlobWriter.h"
#include "tools/qzControlsWriter.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoBossRooms.h"
#include "tools/qzDemoBosses.h"
#include "tools/qzDemoChests.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoPanels.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzDemoWidgets.h"
#include "tools/qzDemoDoors.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoEyeballs.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHarbour.h"
#include "tools/qzDemoTownsfolk.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoJugs.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoMenus.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoPreload.h"
#include "tools/qzDemoPlacedArt.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzDemoScripts.h"
#include "tools/qzDemoSecondShipArena.h"
#include "tools/qzDemoShipArena.h"
#include "tools/qzDemoSpells.h"
#include "tools/qzDemoTimedRoom.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoUiBanks.h"
#include "tools/qzDemoWarpRooms.h"
#include "tools/qzDescriptorSetWriter.h"
#include "tools/qzDsFontWriter.h"
#include "tools/qzEffectBankWriter.h"
#include "tools/qzEntityTypeDatabaseWriter.h"
#include "tools/qzGlyphAtlasWriter.h"
#include "tools/qzLzWriter.h"
#include "tools/qzPakWriter.h"
#include "tools/qzSoundProjectWriter.h"
#include "tools/qzSpriteSheetWriter.h"
#include "tools/qzStateTableWriter.h"
#include "tools/qzTextTableWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

// A small tile map: rows of 16-bit tile indices with a repeating pattern, like the level layers.
std::vector<uint8_t> MakeTileMap(uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t tile =
                static_cast<uint16_t>(y > height - 4 ? 1 + (x % 3) : ((x * 7 + y) % 29 == 0 ? 40 : 0));
            bytes.push_back(static_cast<uint8_t>(tile));
            bytes.push_back(static_cast<uint8_t>(tile >> 8));
        }
    }
    return bytes;
}

// The engine's own messages, in the region the engine reads.
std::vector<uint8_t> MakeEngineText() {
    return WriteTextTable(MakeTextTableSource(
        {"SYS_LOADING", "SYS_SAVING", "SYS_CONTROLLER_LOST", "SYS_QUIT_CONFIRM"}, {"English"},
        {{"Loading...", "Saving...", "Controller disconnected", "Quit the game?"}}));
}

// Two named game states and a transform component.
std::vector<uint8_t> MakeEntityTypes() {
    constexpr uint32_t kTestWorld = 0x245ce62fu, kWorld = 0x10548d01u, kTransform = 0x3eed73a2u;
    qzEntityTypeDatabaseSource source;
    source.strings = {"TestWorld", "DemoWorld"};
    // World records: the name, 4 unread bytes, then 64 bytes of state data.
    source.descriptors.push_back(MakeNamedDescriptorRecord(kTestWorld, 0, 80));
    source.descriptors.push_back(MakeNamedDescriptorRecord(kWorld, 1, 80));
    // Position 0, scale 1, rotation identity (w first).
    std::vector<uint8_t> transform = MakeDescriptorRecord(kTransform, 48);
    for (size_t at : {20, 24, 28, 32}) SetRecordU32(transform, at, std::bit_cast<uint32_t>(1.0f));
    source.descriptors.push_back(transform);
    return WriteEntityTypeDatabase(source);
}

// Debian's Inconsolata (fonts-inconsolata), the outline font of the engine's text.
constexpr const char* kOutlineFontPath = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf";

std::vector<uint8_t> ReadWholeFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path, "rb")) {
        uint8_t buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

bool WritePak(const std::string& folder, const char* file, const qzPakWriter& pak) {
    std::string path = folder + "/" + file;
    if (!pak.WriteFile(path.c_str())) {
        std::fprintf(stderr, "qzdemodata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzdemodata OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!sys::CreateDirectories(folder.c_str())) {
        std::fprintf(stderr, "qzdemodata: cannot create %s\n", folder.c_str());
        return 1;
    }

    std::vector<uint8_t> map = MakeTileMap(256, 64);

    qzPakWriter autoload;
    autoload.Add("autoload:readme.txt", std::string("Demo data of the start-up archives.\n"));
    autoload.Add("autoload:tilemap.qzlz", LzCompressBlock(map.data(), map.size()));
    // The boot reads both once the start-up paks are loaded; a pak registers every entry by its full
    // name, so the engine text lives here too.
    std::vector<uint8_t> engineText = MakeEngineText();
    std::vector<uint8_t> entityTypes = MakeEntityTypes();
    autoload.Add("_engine:enginetext.ltb", engineText);
    autoload.Add("autoload:entitytypesdescdef.edb", entityTypes);
    autoload.Add("autoload:default_controls.acts", qzControlsWriter::Defaults().Write());
    autoload.Add("_engine:qzcommon.lua", std::string(DemoCommonScript()));
    autoload.Add("autoload:gamestates.gsb", BuildDemoStateTable());
    // The texture the effect banks and menu scenes name.
    std::vector<uint8_t> demoTexture = qzTextureWriter::TestTexture(QZ_DXT1, 64, 64);
    autoload.Add("autoload:demo.tex", demoTexture);
    // The engine logo the logo state shows, and its glow.
    const std::vector<uint8_t> logo = MakeDemoLogoBank(), logoGlow = MakeDemoLogoGlowBank();
    autoload.Add("_engine:qzlogo_dark.anb", logo);
    autoload.Add("_engine:qzlogo_dark-glow.anb", logoGlow);
    // Start-up paks register every entry by its full name: the font is found as "_fonts:inconsolata.otf".
    std::vector<uint8_t> outlineFont = ReadWholeFile(kOutlineFontPath);
    if (outlineFont.empty()) {
        std::fprintf(stderr, "qzdemodata: cannot read the outline font %s (install fonts-inconsolata)\n",
                     kOutlineFontPath);
        return 1;
    }
    autoload.Add("_fonts:inconsolata.otf", outlineFont);
    // The UI kit's panel and slider pictures, found by their full names like everything here.
    const std::vector<uint8_t> panel = MakeDemoPanelBank(), sliderTrack = MakeDemoSliderTrackBank(),
                               sliderThumb = MakeDemoSliderThumbBank();
    autoload.Add("global:messagebox.anb", panel);
    autoload.Add("global:slider_background.anb", sliderTrack);
    autoload.Add("global:slider_arrow.anb", sliderThumb);

    // A table of three names, stored as offsets that the loader turns into pointers.
    qzBlobWriter blob;
    qzBlobWriter::Label table = blob.NewLabel();
    qzBlobWriter::Label names[3] = {blob.NewLabel(), blob.NewLabel(), blob.NewLabel()};
    blob.AppendCountAndOffset(3, table);
    blob.Bind(table);
    blob.AppendOffsetTable({names[0], names[1], names[2]});
    const char* texts[3] = {"cave", "town", "field"};
    for (int i = 0; i < 3; ++i) {
        blob.Bind(names[i]);
        blob.AppendText(texts[i]);
    }
    std::vector<uint8_t> nameTable = blob.Finish();

    qzPakWriter global;
    global.Add("global:tilemap.zlzq", LzCompressStream(map.data(), map.size(), 8192));
    global.Add("global:names.bin", nameTable);
    // The game's string table, with the town's conversations, and the text boxes' bitmap font.
    std::vector<uint8_t> strings = demo_town::StringTable();
    std::vector<uint8_t> bitmapFont = WriteDsFont(MakeTestDsFont());
    global.Add("global:tavinkatext.loctext", strings);
    global.Add("global:arial12b3.dsfont", bitmapFont);
    // A small effect bank: one effect of each particle emitter kind 0 to 3.
    std::vector<uint8_t> effects = WriteEffectBank(MakeDemoEffectBank());
    global.Add("global:fx_demo.pfb", effects);
    // The bank the main state loads on entering: the title's two effects.
    const std::vector<uint8_t> titleEffects = WriteEffectBank(demo_menus::TitleEffectBank());
    global.Add("global:fx_title_screen.pfb", titleEffects);
    // The widgets' three glyph atlases, drawn from the outline font on the grids the game expects.
    bool atlasesMade = true;
    for (const GuiFontRegistry::StandardFont& font : GuiFontRegistry::kStandardFonts) {
        std::string error;
        std::vector<uint8_t> atlas = WriteGlyphAtlas(outlineFont, font.layout, &error);
        if (atlas.empty()) {
            std::fprintf(stderr, "qzdemodata: glyph atlas %s: %s\n", font.atlasName, error.c_str());
            atlasesMade = false;
        }
        global.Add(std::string("global:") + font.atlasName, atlas);
    }
    // The test level's layers, tile set, palettes and tile types, under the names the levels ask for
    // ("global:" entries answer to their short names too).
    for (const auto& [name, bytes] : demo_level::Files()) global.Add("global:" + name, bytes);
    // The town (the start of area 16) with its signs' script layers.
    for (const auto& [name, bytes] : demo_town::Files()) global.Add("global:" + name, bytes);
    // The boss rooms, a scene of their own.
    for (const auto& [name, bytes] : demo_boss_rooms::Files()) global.Add("global:" + name, bytes);
    for (const auto& [name, bytes] : demo_ship_arena::Files()) global.Add("global:" + name, bytes);
    for (const auto& [name, bytes] : demo_second_ship_arena::Files()) global.Add("global:" + name, bytes);
    for (const auto& [name, bytes] : demo_warp_rooms::Files()) global.Add("global:" + name, bytes);
    for (const auto& [name, bytes] : demo_timed_room::Files()) global.Add("global:" + name, bytes);
    // The conversations' box, markers, buttons and portraits.
    // Adds a maker's files to the global pak; false when one came out empty.
    const auto addGlobal = [&global](const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
        bool made = true;
        for (const auto& [name, bytes] : files) {
            made = made && !bytes.empty();
            global.Add("global:" + name, bytes);
        }
        return made;
    };
    const bool dialogueMade = addGlobal(demo_dialogue::Files());
    // The widgets' letterbox bars and the achievement banner's frame.
    const bool widgetsMade = addGlobal(demo_widgets::Files());
    // The subscreen's backdrop and map, and the pause menu's bank.
    const bool panelsMade = addGlobal(demo_panels::Files(outlineFont));
    // The ending page's font, drawn from the outline font.
    const bool textsMade = addGlobal(demo_texts::Files(outlineFont));
    // The launcher pad's sheet; its colours are in the master palette below.
    const std::vector<uint8_t> launcher = demo_launcher::MakeSheet();
    global.Add("global:launcher.anm", launcher);
    // The heroine's two costumes and the palettes they are drawn with.
    const bool heroineMade = addGlobal(demo_heroine::Files());
    // The effects' sheets, the enemy palette the bones use and the afterimages' white palette.
    const bool effectsMade = addGlobal(demo_effects::Files());
    // The spells' sheets; their colours are in the master palette.
    const bool spellsMade = addGlobal(demo_spells::Files());
    // The pickups' sheets; their colours are in the master palette.
    const bool pickupsMade = addGlobal(demo_pickups::Files());
    // The animal forms' sheets; drawn with inks their palette rows hold.
    const bool formsMade = addGlobal(demo_forms::Files());
    // The scripted objects' relic, the bubble's stand-in sheet and the relic's palette.
    // The mer-girl's sheet is the enemies' (its first frame the sleeper the script bubble shows).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> scriptObjects = demo_script_objects::Files();
    std::erase_if(scriptObjects,
                  [](const auto& file) { return demo_enemies::FindSheet(file.first) != nullptr; });
    const bool scriptObjectsMade = addGlobal(scriptObjects);
    // The one-of-a-kind items' sheets and the two palettes they are drawn with.
    const bool itemsMade = addGlobal(demo_items::Files()) && addGlobal(demo_items::Palettes());
    // The jugs' sheet; its colours are in the master palette.
    const bool jugsMade = addGlobal(demo_jugs::Files());
    // The chests' sheets; their colours are in the master palette.
    const bool chestsMade = addGlobal(demo_chests::Files());
    // The doors' and the lab eyeballs' sheets; the doorway's and the hint eye's colours are in the second
    // global palette the scripted objects' maker writes.
    const bool doorsMade = addGlobal(demo_doors::Files()) && addGlobal(demo_eyeballs::Files());
    // The blocks' and the golem's sheets; their colours are in the master, enemy, second global and
    // uncommon palettes.
    const bool blocksMade = addGlobal(demo_blocks::Files());
    // The harbour's lift, button, blade and mine; drawn with inks their palette rows hold.
    const bool harbourMade = addGlobal(demo_harbour::Files());
    // The square's people and creatures and the npc palettes they are drawn in.
    const bool townsfolkMade = addGlobal(demo_townsfolk::Files());
    // The enemies' sheets; their colours are in the enemy palette and the master palette's rows.
    const bool enemiesMade = addGlobal(demo_enemies::Files()) && addGlobal(demo_bosses::Files());
    // The HUD's sheets and the carousel's palette; the HUD's inks are in the master palettes.
    const bool hudMade = addGlobal(demo_hud::Files());
    // The story objects' and markers' sheets no other maker draws.
    const bool placedArtMade = addGlobal(demo_placed_art::Files());
    // The menu screens' banks.
    const bool menusMade = addGlobal(demo_menus::Files(outlineFont));
    // The palette file the preload table pairs with the small gem's sheet.
    global.Add(std::string("global:") + demo_preload::kPalette, demo_preload::Palette());
    const std::vector<uint8_t> preloadTable = demo_preload::Table();

    if (nameTable.empty() || engineText.empty() || entityTypes.empty() || demoTexture.empty() ||
        logo.empty() ||
        logoGlow.empty() || strings.empty() || bitmapFont.empty() || effects.empty() || panel.empty() ||
        sliderTrack.empty() || sliderThumb.empty() || !heroineMade || !effectsMade || !spellsMade ||
        !formsMade || !pickupsMade || !scriptObjectsMade || !itemsMade || !jugsMade || !chestsMade ||
        !doorsMade || !blocksMade || !harbourMade || !townsfolkMade || !enemiesMade || !hudMade || !menusMade || !placedArtMade ||
        !dialogueMade || !widgetsMade || !panelsMade || !textsMade || launcher.empty() || titleEffects.empty() || !atlasesMade ||
        !WritePak(folder, "autoload.pak", autoload) || !WritePak(folder, "global.pak", global))
        return 1;
    // The preload table is a loose file beside the paks.
    if (preloadTable.empty() || !sys::WriteWholeFile((folder + "/" + demo_preload::kFileName).c_str(),
                                                     preloadTable.data(), preloadTable.size()))
        return 1;
    // The sound project: a short tone for every cue (music loops it).
    std::vector<uint8_t> soundProject = WriteSoundProject(MakeCueProject(4800));
    if (!sys::WriteWholeFile((folder + "/sound.fev").c_str(), soundProject.data(), soundProject.size()))
        return 1;
    return 0;
}
