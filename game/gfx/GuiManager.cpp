#include "game/gfx/GuiManager.h"

#include <algorithm>

namespace {
GuiManager* g_current = nullptr;
} // namespace

GuiElement* GuiManager::AddImage(uint32_t id, const std::string& name, float x, float y, float width,
                                 float height) {
    auto element = std::make_unique<GuiElement>();
    element->id = id;
    element->kind = GuiElement::kKind_Image;
    element->content = name;
    element->x = x;
    element->y = y;
    element->width = width;
    element->height = height;
    const auto at = std::upper_bound(m_elements.begin(), m_elements.end(), id,
                                     [](uint32_t key, const auto& e) { return key < e->id; });
    return m_elements.insert(at, std::move(element))->get();
}

GuiElement* GuiManager::AddText(uint32_t id, const std::string& text, float x, float y, float width,
                                float height, uint32_t font, uint32_t colour) {
    GuiElement* element = AddImage(id, text, x, y, width, height);
    element->kind = GuiElement::kKind_Text;
    element->font = font;
    element->colour = colour;
    return element;
}

GuiElement* GuiManager::Find(uint32_t id) {
    for (auto& element : m_elements)
        if (element->id == id) return element.get();
    return nullptr;
}

bool GuiManager::Remove(uint32_t id) {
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
        if (element->kind != GuiElement::kKind_Text) {
            target.DrawImage(*element);
            continue;
        }
        const std::string_view text = element->content;
        const size_t bytes = element->glyphLimit == GuiElement::kNoGlyphLimit
                                 ? text.size()
                                 : GlyphPrefixBytes(text, element->glyphLimit);
        if (bytes > 0) target.DrawText(*element, text.substr(0, bytes));
    }
}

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

void GuiManager::SetCurrent(GuiManager* manager) {
    g_current = manager;
}
