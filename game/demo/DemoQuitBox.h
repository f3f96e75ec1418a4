// The demo's question on the main game state: a yes/no message box "Quit the demo?" of the UI node
// kit, answered by the keyboard (arrows, Return) or the mouse. "Yes" asks the program to quit, "no"
// closes the box. Without a main game state it owns the UI kit while it runs (Open initialises it at
// the back buffer's size, Update runs the UI root's frame, Close shuts it down); with one, the main
// state owns the kit and runs its frame. Engine thread only.
#pragma once

#include <cstdint>

class qzUIMessageBox;

class DemoQuitBox {
public:
    static constexpr const char* kGroupName = "DemoQuitBox";
    static constexpr const char* kQuestion = "Quit the demo?";
    static constexpr const char* kPanelBank = "global:messagebox.anb";
    static constexpr const char* kFont = "_fonts:inconsolata.otf";
    static constexpr int32_t kButtonFontSize = 50;
    // Space, besides Return, presses the focused button.
    static constexpr uint8_t kButtonAction = 5;

    enum Answer { kNone, kYes, kNo };

    DemoQuitBox() = default;
    ~DemoQuitBox() { Close(); }
    DemoQuitBox(const DemoQuitBox&) = delete;
    DemoQuitBox& operator=(const DemoQuitBox&) = delete;

    // Builds the box and gives it the focus on "No"; false when it is open already or could not be made.
    // A direction held as it opens moves the focus only once pressed again.
    bool Open();
    // The frame: the UI root's update; an answer closes the box (as Close), "yes" also requests the
    // quit.
    void Update(float step);
    // Destroys the box and shuts the UI kit down; nothing when it is not open.
    void Close();

    bool IsOpen() const { return m_box != nullptr; }
    // Whether the box is still asking (open and not answered).
    bool IsAsking() const { return m_box != nullptr && m_answer == kNone; }
    Answer LastAnswer() const { return m_answer; }
    qzUIMessageBox* Box() const { return m_box; }

private:
    qzUIMessageBox* m_box = nullptr;
    Answer m_answer = kNone;
};
