#include "game/demo/DemoQuitBox.h"

#include <limits>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/render/qzCamera.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/flow/TestWorld.h"

namespace {

// The box is 9 x 4.5 units: six and three times the panel's 1.5 units.
constexpr float kBoxWidth = 6.0f;
constexpr float kBoxHeight = 3.0f;
// Yes on the right at (2.5, -1), No on the left; the question at y = 1.
constexpr float kButtonOffsetX = -2.5f;
constexpr float kButtonOffsetY = 1.0f;

// A hold timer this low never reaches the first step nor the repeat delay, and is back to 0 once the
// direction is let go.
constexpr float kLatchedTimer = -std::numeric_limits<float>::max();

// A direction still held from before the box opened (running, say) is not a choice: it moves the
// focus only once let go and pressed again.
void LatchHeldDirections() {
    qzUIRoot& root = qzUIRoot::Get();
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    const float t = qzUIRoot::kStickThreshold;
    const bool stick[4] = {input.stick[1] > t, input.stick[0] > t, input.stick[1] < -t, input.stick[0] < -t};
    for (int d = 0; d < 4; ++d) {
        const int32_t action = root.navigationActions[d];
        const bool held =
            stick[d] || (action >= 0 && action < int32_t(qzUIInputFrame::kActionCount) &&
                         (input.actionPressed[action] != 0.0f || input.actionHeld[action] != 0.0f));
        root.holdTimers[d] = held ? kLatchedTimer : 0.0f;
    }
}

} // namespace

bool DemoQuitBox::Open() {
    if (m_box) return false;
    if (!qzUI::IsInitialised()) {
        const Vec3 screen = ScreenSize();
        qzUI::Init(1920.0f, 1080.0f, screen.x, screen.y);
    }
    m_box = qzUI::CreateMessageBox(kGroupName);
    if (!m_box) {
        qzPrintf("DemoQuitBox(ERROR) : the message box could not be made\n");
        return false;
    }
    m_box->backgroundBank = kPanelBank;
    m_box->backgroundSize[0] = kBoxWidth;
    m_box->backgroundSize[1] = kBoxHeight;
    m_box->buttonBank = kPanelBank;
    m_box->buttonFont = kFont;
    m_box->buttonFontSize = kButtonFontSize;
    m_box->buttonOffset[0] = kButtonOffsetX;
    m_box->buttonOffset[1] = kButtonOffsetY;
    m_box->buttonAction = kButtonAction;
    m_box->SetMessage(kQuestion, 0xFFFFFFFFu);
    m_box->Build();
    m_box->SetFocus(m_box->noButton);
    LatchHeldDirections();
    m_answer = kNone;
    qzPrintf("DemoQuitBox: asks \"%s\"\n", kQuestion);
    return true;
}

void DemoQuitBox::Update(float step) {
    if (!qzUI::IsInitialised()) return;
    // The main game state runs the UI root's frame itself.
    if (!TestWorld::Current()) qzUIRoot::Get().Update(step);
    if (!IsAsking() || qzUIMessageBox::result == qzUIMessageBox::kResult_Pending) return;
    if (qzUIMessageBox::result == qzUIMessageBox::kResult_Yes) {
        m_answer = kYes;
        qzPrintf("DemoQuitBox: \"yes\": the demo quits\n");
        qzEngineServices::RequestQuit();
    } else {
        m_answer = kNo;
        qzPrintf("DemoQuitBox: \"no\": the box closes\n");
    }
    qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    // Gone for either answer: hiding the group would leave its message and labels drawn. The quit
    // takes its own time.
    Close();
}

void DemoQuitBox::Close() {
    if (!m_box) return;
    if (qzUI::IsInitialised()) qzUI::DestroyGroup(kGroupName);
    // The kit stays while the main game state uses it.
    if (!TestWorld::Current()) qzUI::Shutdown();
    m_box = nullptr;
}
