#include "game/framework/DemoQuitBox.h"

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/render/qzCamera.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/framework/TestWorld.h"

namespace {

// The box is 9 x 4.5 units: six and three times the panel's 1.5 units.
constexpr float kBoxWidth = 6.0f;
constexpr float kBoxHeight = 3.0f;
// Yes on the right at (2.5, -1), No on the left; the question at y = 1.
constexpr float kButtonOffsetX = -2.5f;
constexpr float kButtonOffsetY = 1.0f;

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
    // Closed for either answer; the quit takes its own time.
    m_box->ClearEnabled();
    m_box->Hide();
    if (qzUIRoot::Get().focusedGroup == m_box) qzUIRoot::Get().focusedGroup = nullptr;
    qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
}

void DemoQuitBox::Close() {
    if (!m_box) return;
    if (qzUI::IsInitialised()) qzUI::DestroyGroup(kGroupName);
    // The kit stays while the main game state uses it.
    if (!TestWorld::Current()) qzUI::Shutdown();
    m_box = nullptr;
}
