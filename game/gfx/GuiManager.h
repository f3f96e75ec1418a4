// A screen's set of overlay elements (images and texts placed in 2D), and the one that is current. It
// keeps what the elements show and where; drawing them is left to the screen that owns the manager.
// Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An image stands in widget space: 512 x 384 units, y down, with the 256 x 192 logical screen at
// (128, 96); its quad is its texture's size times its scale (a negative scale: the whole logical
// screen). A text's box is in logical-screen units, doubled before layout and then scaled.
struct GuiElement {
    enum Kind : uint8_t { kKind_Image = 0, kKind_Text = 1 };
    static constexpr uint32_t kNoGlyphLimit = 0xFFFFFFFFu;
    static constexpr float kScreenLeft = 128.0f, kScreenTop = 96.0f;

    // An image's place from the logical screen's top-left corner, y growing upward: what its
    // animated setters take.
    void SetScreenX(float screenX) { x = screenX + kScreenLeft; }
    void SetScreenY(float screenY) { y = kScreenTop - screenY; }

    uint32_t id = 0;
    Kind kind = kKind_Image;
    std::string content; // the image's name or the text
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t font = 0;
    uint32_t colour = 0xffffffff; // 0xRRGGBBAA
    // A text's alignment in its box: 0x02 centred, 0x04 right; 0x10 centred, 0x20 bottom.
    uint32_t flags = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool visible = true;
    bool flipped = false; // an image mirrored left to right
    // A text shows only its first glyphLimit code points (typewriter reveal).
    uint32_t glyphLimit = kNoGlyphLimit;
};

// Where a GUI pass puts the elements it draws.
class GuiDrawTarget {
public:
    virtual ~GuiDrawTarget() = default;
    virtual void DrawImage(const GuiElement& element) = 0;
    // shown: the part of the text the element's glyph limit lets through.
    virtual void DrawText(const GuiElement& element, std::string_view shown) = 0;
};

class GuiManager {
public:
    static constexpr uint32_t kGlyphFont36 = 36;
    // The owner's answer to an element event (a button id).
    using Callback = void (*)(void* owner, uint32_t id);

    GuiManager() = default;
    GuiManager(void* owner, Callback callback) : owner(owner), callback(callback) {}

    GuiElement* AddImage(uint32_t id, const std::string& name, float x, float y, float width, float height);
    GuiElement* AddText(uint32_t id, const std::string& text, float x, float y, float width, float height,
                        uint32_t font, uint32_t colour);
    // None when no element has the id.
    GuiElement* Find(uint32_t id);
    // False when no element has the id.
    bool Remove(uint32_t id);
    // Hands an event id to the owner's callback, when there is one.
    void Post(uint32_t id);
    size_t Count() const { return m_elements.size(); }
    // The GUI pass: every visible element by ascending id (in the order added among equal ids); a
    // text only up to its glyph limit, so that a label typing out shows its first glyphLimit code
    // points.
    void Draw(GuiDrawTarget& target) const;
    // The bytes of text's first limit code points (UTF-8; continuation bytes go with their lead).
    static size_t GlyphPrefixBytes(std::string_view text, uint32_t limit);

    // The current screen's manager; none between screens.
    static GuiManager* Current();
    static void SetCurrent(GuiManager* manager);

    void* owner = nullptr;
    Callback callback = nullptr;

private:
    // By ascending id; stable addresses: callers keep element pointers.
    std::vector<std::unique_ptr<GuiElement>> m_elements;
};
