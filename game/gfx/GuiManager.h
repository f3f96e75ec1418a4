// A screen's set of overlay elements (images and texts placed in 2D), and the one that is current. It
// keeps what the elements show and where; drawing them is left to the screen that owns the manager.
// Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct GuiElement {
    enum Kind : uint8_t { kKind_Image = 0, kKind_Text = 1 };
    static constexpr uint32_t kNoGlyphLimit = 0xFFFFFFFFu;

    uint32_t id = 0;
    Kind kind = kKind_Image;
    std::string content; // the image's name or the text
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t font = 0;
    uint32_t colour = 0xffffffff;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool visible = true;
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
    // The GUI pass: every visible element in the order added; a text only up to its glyph limit, so
    // that a label typing out shows its first glyphLimit code points.
    void Draw(GuiDrawTarget& target) const;
    // The bytes of text's first limit code points (UTF-8; continuation bytes go with their lead).
    static size_t GlyphPrefixBytes(std::string_view text, uint32_t limit);

    // The current screen's manager; none between screens.
    static GuiManager* Current();
    static void SetCurrent(GuiManager* manager);

    void* owner = nullptr;
    Callback callback = nullptr;

private:
    // Stable addresses: callers keep element pointers.
    std::vector<std::unique_ptr<GuiElement>> m_elements;
};
