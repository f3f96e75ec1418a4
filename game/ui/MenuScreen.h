// The base of every menu screen a menu engine builds: a 2D scene with its own view, entity and object
// lists, a sub-state machine run by OnEnterState and UpdateState, and the button operations through
// which the engine and the screens talk about buttons. It also carries what every screen does when it
// is built and torn down: its own GUI manager made current, the 2-D layer's menu-active flag, and its
// UI groups destroyed by name. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/EntityList2D.h"
#include "game/gfx/LayerEntity2D.h"
#include "game/gfx/Scene2D.h"

class Camera2D;
class GuiManager;
class qzUIGroup;
class qzUINode;

// What a scripted run's probe reports of a screen beyond its sub-state; -1 where the screen has none.
struct MenuProbeFields {
    int32_t mode = -1;
    int32_t choice = -1;
    int32_t focusedTag = -1; // the tag of the focused button of the focused group
    int32_t capture = -1;    // a key capture: 0 off, 1 waiting for a key
    int32_t particles = -1;  // live particles of the screen's effects
};

class MenuScreen : public Scene2D {
public:
    // The alphas an enabled and a disabled button fade to, and how long the fade takes.
    static constexpr float kEnabledAlpha = 1.0f;
    static constexpr float kDisabledAlpha = 0.2f;
    static constexpr float kButtonFadeSeconds = 0.1f;

    // subState 1, previousSubState 0, not completed; the view is made here and owned.
    MenuScreen();
    // No current GUI manager afterwards (the one current before the screen is not brought back), the
    // banner refreshed, the manager deleted, menu-active clear, the groups destroyed, the view deleted
    // and the lists emptied.
    ~MenuScreen() override;

    // Slot 1: enters a changed sub-state, runs UpdateState, then the entities, the purge, the view pass
    // and the frame count.
    void Update() override;
    // Slot 3: every entity's update.
    void UpdateLayers() override;
    // Slot 11: the view handed to every object of the object list.
    void UpdateLate() override;
    // Slot 13: the objects, then the entities.
    void Draw() override;
    // Slot 14: the visible objects.
    void DrawLayers() override;
    // Slot 15: the visible entities through the view.
    void DrawSprites() override;

    // Slot 19: a new sub-state's entry, at the start of the frame after it was set.
    virtual void OnEnterState() {}
    // Slot 20: the screen's frame.
    virtual void UpdateState() {}
    // Slots 21 and 22.
    virtual Camera2D* GetView() { return m_view.get(); }
    virtual std::unique_ptr<Camera2D>* GetViewAddress() { return &m_view; }
    // Slots 23-26. The base enables and disables the buttons listed in buttons: enabling sets the
    // node's enabled flag and fades it to full alpha, disabling clears it and fades to 0.2; an index
    // outside the list does nothing.
    virtual void EnableAllButtons();
    virtual void SetButtonEnabled(int32_t index, bool enabled);
    virtual void ShowMessageBox(const char* text) { (void)text; }
    virtual void SetButtonLabel(int32_t index, const char* text) {
        (void)index;
        (void)text;
    }

    // The probe's fields; the base knows only the focus.
    virtual MenuProbeFields Probe() const;

    // Applies the enable or disable rule to one node.
    static void ApplyButtonEnabled(qzUINode& button, bool enabled);

    // The screen's GUI manager, none before OpenGui.
    GuiManager* Gui() const { return m_gui.get(); }
    const std::vector<std::string>& GroupNames() const { return m_groupNames; }

    int8_t subState = 1;
    int8_t previousSubState = 0;
    int8_t completed = 0;
    // Whether the screen ever raises completed; the engine waits for it only then.
    bool raisesCompleted = false;
    // Written by the menu engine: on from the end of the transition-in until a transition-out.
    uint8_t inputEnabled = 0;
    EntityList2D entities;
    ObjectList2D objects;
    // The buttons that SetButtonEnabled and EnableAllButtons act on, by index.
    std::vector<qzUINode*> buttons;

protected:
    // The construction steps every screen takes before its widgets: its own GUI manager, made current,
    // the banner refreshed into it, and the 2-D layer's menu-active flag set.
    GuiManager& OpenGui();
    // A UI group the destructor destroys by name; none before the UI kit is initialised.
    qzUIGroup* CreateGroup(const char* name);

private:
    std::unique_ptr<Camera2D> m_view;
    std::unique_ptr<GuiManager> m_gui;
    std::vector<std::string> m_groupNames;
};
