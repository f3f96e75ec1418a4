/*
 * Gives menu screens their frame order, their button operations and the setup and teardown of
 * shared UI state. Update runs a changed sub-state's entry, the sub-state's step, the entities,
 * the delete queue and the scroll pass; Draw puts objects before entities. The destructor undoes
 * what OpenGui and CreateGroup set up, so a group made by another route is not destroyed here.
 */
#include "game/ui/MenuScreen.h"

#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUINode.h"
#include "engine/ui/qzUIRoot.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/Entity2D.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "game/world/AchievementBanner.h"

MenuScreen::MenuScreen() : m_view(std::make_unique<Camera2D>()) {}

MenuScreen::~MenuScreen() {
    if (m_gui) {
        // The current slot must let go of the manager before m_gui deletes it.
        GuiManager::SetCurrent(nullptr);
        AchievementBanner::Instance().Refresh();
        m_gui.reset();
        Layer2DState::Get().menuActive = false;
    }
    // Newest first, so that a name used twice loses both of its groups.
    for (auto name = m_groupNames.rbegin(); name != m_groupNames.rend(); ++name)
        qzUI::DestroyGroup(name->c_str());
    m_view.reset();
    entities.DeleteAll();
    objects.DeleteAll();
}

void MenuScreen::Update() {
    if (subState != previousSubState) {
        OnEnterState();
        // Copied after the call: a sub-state set inside OnEnterState counts as entered and gets no
        // entry of its own.
        previousSubState = subState;
    }
    UpdateState();
    UpdateLayers();
    ProcessDeleteQueue();
    UpdateLate();
    EndFrame();
}

void MenuScreen::UpdateLayers() {
    entities.UpdateAll();
}

void MenuScreen::UpdateLate() {
    Camera2D* view = GetView();
    if (!view) return;
    for (LayerEntity2D* object = objects.head; object; object = object->next) object->UpdateScroll(*view);
}

void MenuScreen::Draw() {
    DrawLayers();
    DrawSprites();
}

void MenuScreen::DrawLayers() {
    for (LayerEntity2D* object = objects.head; object; object = object->next)
        if (object->visible) object->Draw();
}

void MenuScreen::DrawSprites() {
    if (Camera2D* view = GetView()) DrawVisibleEntities(entities, *view);
}

void MenuScreen::EnableAllButtons() {
    // Goes through the virtual SetButtonEnabled, so a screen's override applies here too.
    for (size_t index = 0; index < buttons.size(); ++index) SetButtonEnabled(int32_t(index), true);
}

void MenuScreen::SetButtonEnabled(int32_t index, bool enabled) {
    // The sign is tested before the cast, which would turn -1 into a huge index; null entries are
    // skipped.
    if (index < 0 || size_t(index) >= buttons.size() || !buttons[size_t(index)]) return;
    ApplyButtonEnabled(*buttons[size_t(index)], enabled);
}

MenuProbeFields MenuScreen::Probe() const {
    MenuProbeFields fields;
    // Without the kit, a focused group or a focused button, focusedTag stays -1.
    if (!qzUI::IsInitialised()) return fields;
    const qzUIGroup* group = qzUIRoot::Get().focusedGroup;
    if (const qzUIButton* focus = group ? group->GetFocus() : nullptr) fields.focusedTag = focus->GetTag();
    return fields;
}

void MenuScreen::ApplyButtonEnabled(qzUINode& button, bool enabled) {
    const float alpha = enabled ? kEnabledAlpha : kDisabledAlpha;
    if (enabled)
        button.SetEnabled();
    else
        button.ClearEnabled();
    button.FadeTo(alpha, alpha, kButtonFadeSeconds, nullptr);
}

GuiManager& MenuScreen::OpenGui() {
    // A repeated call keeps the existing manager and makes it current again.
    if (!m_gui) m_gui = std::make_unique<GuiManager>();
    GuiManager::SetCurrent(m_gui.get());
    AchievementBanner::Instance().Refresh();
    Layer2DState::Get().menuActive = true;
    return *m_gui;
}

qzUIGroup* MenuScreen::CreateGroup(const char* name) {
    qzUIGroup* group = qzUI::CreateGroup(name);
    // Only a created group is remembered, so the destructor does not destroy by a name whose
    // creation failed.
    if (group) m_groupNames.emplace_back(name);
    return group;
}
