// What an animated entity draws with: a sprite sheet, the texture set of the current frame and a
// palette (a scene palette or a private palette node). Draw turns an entity's draw call into a
// texture-set draw in the sprite batch.
#pragma once

#include <cstdint>

struct FixedMat22;
struct FixedVec2;
struct PaletteNode;
struct ScenePaletteNode;
struct SpriteSheetNode;
struct TextureSet;

// The sprite-graphic interface, in slot order.
class SpriteGraphicBase {
public:
    virtual ~SpriteGraphicBase() = default;
    // Row 0..15 of the palette, flip bit 0 X and bit 1 Y, alpha 0..31; greater depths are drawn first.
    virtual void Draw(const FixedMat22& matrix, const FixedVec2& position, uint32_t paletteRow,
                      uint32_t flipFlags, int32_t depth, uint32_t alpha) = 0;
    virtual uint32_t Reserved() { return 0; }
    // Binds the sheet of that name; with the preload flag and a palette, prepares its textures behind a
    // running fade. False when the sheet cannot be had.
    virtual bool Load(const char* sheetName, bool preload, uint32_t paletteRow) = 0;
    virtual bool LoadDefault(const char* sheetName) = 0;
    virtual uint32_t GetFrameCount() const = 0;
    virtual void Unload() = 0;
    virtual void SetFrame(uint32_t frameIndex) = 0;
    // The frame-set record of the current frame (see the sprite sheet format), none without a sheet.
    virtual const uint8_t* GetFrameData() const = 0;
};

class SpriteGraphic : public SpriteGraphicBase {
public:
    static constexpr uint32_t kKind = 2;
    static constexpr uint32_t kWhite = 0xFFFFFF;

    // Takes one reference on the scene palette (none allowed).
    explicit SpriteGraphic(ScenePaletteNode* scenePalette = nullptr);
    // Releases the texture set, the sheet node, the palette node and the scene palette.
    ~SpriteGraphic() override;
    SpriteGraphic(const SpriteGraphic&) = delete;
    SpriteGraphic& operator=(const SpriteGraphic&) = delete;

    // Nothing without a texture set or without a palette; a palette row outside 0..15 logs a panic
    // line and draws nothing. Layer key = -4096 * depth.
    void Draw(const FixedMat22& matrix, const FixedVec2& position, uint32_t paletteRow, uint32_t flipFlags,
              int32_t depth, uint32_t alpha) override;
    bool Load(const char* sheetName, bool preload, uint32_t paletteRow) override;
    // Load with the preload flag and palette row 0.
    bool LoadDefault(const char* sheetName) override { return Load(sheetName, true, 0); }
    // The sheet's number of frame sets, 0 without a sheet.
    uint32_t GetFrameCount() const override;
    // Drops the sheet node and the texture set.
    void Unload() override;
    // Stores the index and makes the texture set of (sheet, index) current. An index outside the
    // sheet's frame sets logs a panic line and leaves no set current (nothing is drawn).
    void SetFrame(uint32_t frameIndex) override;
    const uint8_t* GetFrameData() const override;

    // The palette slots (SetSpritePalette): the scene palette takes a reference on node (the old one
    // loses one, never below 1); the private palette node is released and cleared.
    void SetScenePalette(ScenePaletteNode* node);
    // Takes over the caller's reference on node (the previous private node is released).
    void SetPaletteNode(PaletteNode* node);
    // The 16 colours of row (0..15) of the bound palette, none without a palette.
    const uint16_t* PaletteRow(uint32_t row) const;

    uint32_t kind = kKind;
    uint16_t frameIndex = 0;
    ScenePaletteNode* scenePalette = nullptr;
    PaletteNode* paletteNode = nullptr;
    SpriteSheetNode* sheet = nullptr;
    TextureSet* textureSet = nullptr;
    uint32_t color = kWhite; // 0xRRGGBB
    uint32_t reserved = 0;
    uint8_t additive = 0;
};

// The layer key of a sprite drawn at depth: greater depths get smaller keys and are drawn first.
constexpr int32_t SpriteLayerKey(int32_t depth) {
    return static_cast<int32_t>(static_cast<int64_t>(depth) * -4096);
}
