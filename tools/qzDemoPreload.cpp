#include "tools/qzDemoPreload.h"

#include "game/core/AssetNameTable.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPreloadTableWriter.h"

namespace demo_preload {

std::vector<uint8_t> Palette() {
    return qzPaletteWriter::WritePal(qzPaletteWriter::TestPalette());
}

std::vector<uint8_t> Table() {
    const int32_t sheet = AssetNameTable::Find(kSheet), palette = AssetNameTable::Find(kPalette);
    if (sheet < 0 || palette < 0) return {};
    qzPreloadTableWriter writer;
    // The whole ".pal" from its colour 0: the gems' rows stay where the sheet's pixels index them.
    writer.AddGroup(
        0, {writer.AddPair(uint32_t(sheet), uint32_t(palette),
                           qzPreloadTableWriter::kFlag_PalFile | qzPreloadTableWriter::kFlag_FromColor0, 0)});
    return writer.Write();
}

} // namespace demo_preload
