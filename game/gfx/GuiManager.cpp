/*
 * Keeps two separate collections for a screen: widgets in a map by id, which the 2-D frame draws
 * and updates, and overlay records in a sorted vector, which Draw hands to a caller's target. The
 * frame reaches the widgets through one CurrentPasses object that looks up the current manager on
 * each call, so a pass does nothing when there is none. The letterbox bars stand outside both
 * collections and are created when first needed.
 */
#include "game/gfx/GuiManager.h"

#include <algorithm>

#include "engine/app/DisplaySettings.h"
#include "engine/core/qzLog.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/Layer2DState.h"

namespace {

GuiManager* g_current = nullptr;

struct BarSpec {
    int32_t x, y, width, height;
    const char* texture;
    float scaleX;
};
// Places are in widget space, where the logical screen spans x 128 to 384 and y 96 to 288. The
// left bar's box therefore ends at x = 128, and the top one's at -32 + 128 = 96.
const BarSpec kBars[GuiManager::kBarCount] = {
    {0, 0, 128, 300, "black_bar.tex", 1.0f},
    {384, 64, 128, 300, "black_bar.tex", 1.0f},
    {0, -32, 300, 128, "black_bar_horizontal.tex", 2.0f},
    {0, 288, 300, 128, "black_bar_horizontal.tex", 2.0f},
};

// The current manager's passes, for the batch.
class CurrentPasses : public SpriteBatchGui {
public:
    void DrawLayer1(qzRenderContext& context) override {
        if (GuiManager* gui = GuiManager::Current()) gui->DrawLayer1(context);
    }
    void UpdateAll() override {
        if (GuiManager* gui = GuiManager::Current()) gui->UpdateAll();
    }
    // The widgets keep no frame countdown.
    void TickFrameCountdown() override {}
    void DrawLayer0(qzRenderContext& context) override {
        if (GuiManager* gui = GuiManager::Current()) gui->DrawLayer0(context);
    }
    void DrawLetterbox(qzRenderContext& context) override {
        if (GuiManager* gui = GuiManager::Current()) gui->DrawLetterbox(context);
    }
};

} // namespace

GuiManager::~GuiManager() {
    for (auto& [id, element] : m_widgets) delete element;
    m_widgets.clear();
    for (GuiImage*& bar : m_bars) {
        delete bar;
        bar = nullptr;
    }
    // Keeps the passes from reaching a deleted manager; when another manager is current, it stays
    // so.
    if (g_current == this) g_current = nullptr;
}

bool GuiManager::Add(GuiElement* element) {
    if (!element) return false;
    // The key is copied from the element here, so changing its id afterwards does not refile it.
    // After a false return the caller must not touch the element.
    const auto [at, filed] = m_widgets.try_emplace(element->id, element);
    if (filed) return true;
    qzPrintf("GuiManager::Add(ERROR) : id %d is taken; the new element is dropped\n", element->id);
    delete element;
    return false;
}

void GuiManager::Remove(int32_t id) {
    const auto found = m_widgets.find(id);
    if (found == m_widgets.end()) return;
    delete found->second;
    m_widgets.erase(found);
}

GuiElement* GuiManager::Element(int32_t id) const {
    const auto found = m_widgets.find(id);
    return found == m_widgets.end() ? nullptr : found->second;
}

void GuiManager::DrawLayer(qzRenderContext& context, int8_t layer) {
    for (auto& [id, element] : m_widgets)
        if (element->visible && element->layer == layer) element->Draw(context);
}

void GuiManager::DrawLayer1(qzRenderContext& context) {
    DrawLayer(context, 1);
}

void GuiManager::DrawLayer0(qzRenderContext& context) {
    DrawLayer(context, 0);
}

void GuiManager::UpdateAll() {
    // An Update must not remove its own widget from this manager: the erase would invalidate the
    // loop's iterator.
    for (auto& [id, element] : m_widgets)
        if (element->visible) element->Update();
}

bool GuiManager::LetterboxShows() {
    if (DisplaySettings::Get().displayMode == SpriteBatchRenderer::kStretchDisplayMode) return false;
    if (Layer2DState::Get().noBars) return false;
    // States not listed, such as 2 and 5, keep the bars.
    switch (Layer2DState::Get().GameState()) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return false;
    default:
        return true;
    }
}

void GuiManager::MakeBars() {
    m_barsMade = true;
    for (int32_t i = 0; i < kBarCount; ++i) {
        const BarSpec& bar = kBars[i];
        // The bars are not filed in m_widgets, so Element does not find them and the layer passes
        // skip them. The true makes each bar rewrite the batch tint, which a translucent widget
        // may have left changed. A bar is drawn at its texture's size times the scale, not at the
        // width and height given here.
        m_bars[i] = new GuiImage(bar.x, bar.y, bar.width, bar.height, kFirstBarId + i, bar.texture, true,
                                 bar.scaleX, 1.0f);
    }
}

void GuiManager::DrawLetterbox(qzRenderContext& context) {
    if (!LetterboxShows()) return;
    if (!m_barsMade) MakeBars();
    for (GuiImage* bar : m_bars)
        if (bar) bar->Draw(context);
}

SpriteBatchGui& GuiManager::Passes() {
    static CurrentPasses passes;
    return passes;
}

GuiOverlay* GuiManager::AddImage(uint32_t id, const std::string& name, float x, float y, float width,
                                 float height) {
    auto element = std::make_unique<GuiOverlay>();
    element->id = id;
    element->kind = GuiOverlay::kKind_Image;
    element->content = name;
    element->x = x;
    element->y = y;
    element->width = width;
    element->height = height;
    // upper_bound lands after equal ids, which keeps the order added: with 5, 7, 7 filed, another
    // 7 goes last and a 6 goes before the first 7.
    const auto at = std::upper_bound(m_elements.begin(), m_elements.end(), id,
                                     [](uint32_t key, const auto& e) { return key < e->id; });
    return m_elements.insert(at, std::move(element))->get();
}

GuiOverlay* GuiManager::AddText(uint32_t id, const std::string& text, float x, float y, float width,
                                float height, uint32_t font, uint32_t colour) {
    GuiOverlay* element = AddImage(id, text, x, y, width, height);
    element->kind = GuiOverlay::kKind_Text;
    element->font = font;
    element->colour = colour;
    return element;
}

// Among equal ids this gives the one added first, and RemoveOverlay erases that same one.
GuiOverlay* GuiManager::Find(uint32_t id) {
    for (auto& element : m_elements)
        if (element->id == id) return element.get();
    return nullptr;
}

bool GuiManager::RemoveOverlay(uint32_t id) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if ((*it)->id != id) continue;
        m_elements.erase(it);
        return true;
    }
    return false;
}

void GuiManager::Post(uint32_t id) {
    if (callback) callback(owner, id);
}

void GuiManager::Draw(GuiDrawTarget& target) const {
    for (const auto& element : m_elements) {
        if (!element->visible) continue;
        if (element->kind != GuiOverlay::kKind_Text) {
            target.DrawImage(*element);
            continue;
        }
        const std::string_view text = element->content;
        const size_t bytes = element->glyphLimit == GuiOverlay::kNoGlyphLimit
                                 ? text.size()
                                 : GlyphPrefixBytes(text, element->glyphLimit);
        if (bytes > 0) target.DrawText(*element, text.substr(0, bytes));
    }
}

// Stops at the lead byte of the first code point past the limit, so a character is not split. For
// the bytes 61 C3 A9 62 and limit 2, A9 is skipped as a continuation and the result is 3.
size_t GuiManager::GlyphPrefixBytes(std::string_view text, uint32_t limit) {
    uint32_t glyphs = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((uint8_t(text[i]) & 0xC0) == 0x80) continue;
        if (glyphs == limit) return i;
        ++glyphs;
    }
    return text.size();
}

GuiManager* GuiManager::Current() {
    return g_current;
}

// Takes no ownership: the manager replaced here is not deleted.
void GuiManager::SetCurrent(GuiManager* manager) {
    g_current = manager;
}
