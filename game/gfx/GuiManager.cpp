#include "game/gfx/GuiManager.h"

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
    m_elements.push_back(std::move(element));
    return m_elements.back().get();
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

GuiManager* GuiManager::Current() {
    return g_current;
}

void GuiManager::SetCurrent(GuiManager* manager) {
    g_current = manager;
}
