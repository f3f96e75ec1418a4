// A screen's widgets, owned by id, and the one manager that is current: the 2-D frame runs the current
// manager's passes (layer 1 below the sprites, the update, layer 0 above them, the letterbox bars after
// the fade). The manager also keeps overlay records (images and texts placed in 2D) that the text boxes
// and conversations fill and draw through a GuiDrawTarget of their own.
// Engine thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/gfx/GuiElement.h"
#include "game/gfx/SpriteBatchRenderer.h"

class GuiImage;

// An overlay image stands in widget space: 512 x 384 units, y down, with the 256 x 192 logical screen at
// (128, 96); its quad is its texture's size times its scale (a negative scale: the whole logical
// screen). A text's box is in logical-screen units, doubled before layout and then scaled.
struct GuiOverlay {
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
    virtual void DrawImage(const GuiOverlay& element) = 0;
    // shown: the part of the text the element's glyph limit lets through.
    virtual void DrawText(const GuiOverlay& element, std::string_view shown) = 0;
};

class GuiManager {
public:
    // The letterbox bars: left, right, top, bottom.
    static constexpr int32_t kBarCount = 4;
    static constexpr int32_t kFirstBarId = 10001;

    static constexpr uint32_t kGlyphFont36 = 36;
    // The owner's answer to an element event (a button id).
    using Callback = void (*)(void* owner, uint32_t id);

    GuiManager() = default;
    GuiManager(void* owner, Callback callback) : owner(owner), callback(callback) {}
    // Deletes every widget in id order, then the bars.
    ~GuiManager();
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    // ---- widgets ----
    // Files element under its id and owns it. An id already filed keeps its widget: the new one is
    // logged and deleted, and false returned.
    bool Add(GuiElement* element);
    // Deletes the widget of that id; an unknown id does nothing.
    void Remove(int32_t id);
    // None for an unknown id.
    GuiElement* Element(int32_t id) const;
    size_t ElementCount() const { return m_widgets.size(); }

    // The passes, run on the current manager by the 2-D frame. Layer 1 and layer 0 draw the visible
    // widgets of their layer by ascending id; the update updates every visible widget.
    void DrawLayer1(qzRenderContext& context);
    void UpdateAll();
    void DrawLayer0(qzRenderContext& context);
    // The four bars, except in the "Stretch" display mode, in the menu states (1, 3, 4, 6 to 10) and
    // while the 2-D layer says no bars. The bars are made on the first pass that draws them.
    void DrawLetterbox(qzRenderContext& context);
    static bool LetterboxShows();
    // A bar (0 left, 1 right, 2 top, 3 bottom), none before the first letterbox pass.
    GuiImage* Bar(int32_t index) const { return index >= 0 && index < kBarCount ? m_bars[index] : nullptr; }

    // What the batch calls: the current manager's passes. The host world installs it.
    static SpriteBatchGui& Passes();

    GuiOverlay* AddImage(uint32_t id, const std::string& name, float x, float y, float width, float height);
    GuiOverlay* AddText(uint32_t id, const std::string& text, float x, float y, float width, float height,
                        uint32_t font, uint32_t colour);
    // None when no element has the id.
    GuiOverlay* Find(uint32_t id);
    // False when no element has the id.
    bool RemoveOverlay(uint32_t id);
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
    void DrawLayer(qzRenderContext& context, int8_t layer);
    void MakeBars();

    // Signed ids in ascending order.
    std::map<int32_t, GuiElement*> m_widgets;
    GuiImage* m_bars[kBarCount] = {};
    bool m_barsMade = false;

    // By ascending id; stable addresses: callers keep element pointers.
    std::vector<std::unique_ptr<GuiOverlay>> m_elements;
};
