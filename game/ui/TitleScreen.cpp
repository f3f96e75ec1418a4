/*
 * Builds the title screen's widgets and effects, then runs it as a small state machine over idle,
 * quit box and starting. UpdateState reads the input once a call and hands control to the handler
 * of the current subState. From idle, Escape leads through ShowMessageBox to the quit box, and a
 * start input leads through Start to the starting state; answering "No" leads back to idle. The
 * counter is shared: idle uses it for the input delay and starting for the wait before leaving.
 * The particle source must be set before the screen is constructed, as only the constructor reads
 * it.
 */
#include "game/ui/TitleScreen.h"

#include <cmath>
#include <new>

#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/particles/qzParticleManager.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzSpriteQuadRenderable.h"
#include "engine/render/qzTexture.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/progress/GameData.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/MenuServices.h"
#include "game/ui/MenuWidgets.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

TitleScreen::ParticleSource g_particles = nullptr;

constexpr int32_t kTitleScreenSoundSelect = 94;
constexpr float kEffectDepth = -0.00001f;

bool AnyStartKeyHeld(const MenuInputFrame& input) {
    for (uint32_t key = 0; key < MenuInputFrame::kKeyCount; ++key)
        if (input.keyHeld[key] && TitleScreen::KeyStarts(key)) return true;
    return false;
}

} // namespace

TitleScreen::TitleScreen() {
    subState = kSub_Idle;
    OpenGui();
    if (!Layer2DState::Get().savingDisabled) GameData::Get().ReloadFromSave();
    Menu::PlayMusic(kMusic);

    m_group = CreateGroup(kGroupName);
    // Background and logo are kept because the effects hang on them; without a group both stay
    // null and AttachEffect makes nothing.
    qzUINode* background = nullptr;
    qzUINode* logo = nullptr;
    if (m_group) {
        background = qzUIGroup::AddImage(m_group, 0.0f, kBank, "title_bg", 0.0f);
        qzUIGroup::AddImage(m_group, 6.75f, kBank, "tavinka", 0.0f);
        logo = qzUIGroup::AddImage(m_group, -6.0f, kBank, "title", 4.0f);
        m_pressButton =
            qzUIGroup::AddButton(m_group, 0.0f, kBank, "press_up", -7.0f, nullptr, kPressActions[0]);
        qzUIGroup::AddImage(m_group, 0.0f, kBank, "legal", -8.0f);
        MenuWidgets::AddBars(m_group);
        if (m_pressButton) {
            m_pressButton->boundActions.assign(std::begin(kPressActions), std::end(kPressActions));
            // Every state first gets the released picture, then the pressed state alone gets its
            // own.
            for (qzUIStateEntry& state : m_pressButton->states) state.animation = "press_up";
            m_pressButton->states[kUIState_Pressed].animation = "press_down";
            m_pressButton->SetTag(0);
        }
        m_group->Focus(false);
    }

    qzParticleManager* particles = g_particles ? g_particles() : nullptr;
    if (particles) {
        m_ambient = AttachEffect(particles, kAmbientEffect, background, 0.0f, 0.0f);
        m_sparkle = AttachEffect(particles, kSparkleEffect, logo, 5.5f, -4.0f);
    }
    Menu::ShowCursor(true);
}

TitleScreen::~TitleScreen() {
    if (m_ambient) m_ambient->active = 0;
    // The group goes with the base's list; the box was made here.
    if (m_box) qzUI::DestroyGroup(kBoxName);
}

qzParticleEmitterBase* TitleScreen::AttachEffect(qzParticleManager* particles, const char* name,
                                                 qzUINode* node, float x, float y) {
    // Tested before the spawn, so a missing node leaves no emitter to free.
    if (!node) return nullptr;
    qzParticleEmitterBase* emitter = particles->SpawnEffectByName(name);
    if (!emitter) return nullptr;
    emitter->localPosition = {x, y, kEffectDepth};
    // The emitter is deleted here only when the node refuses it; once attached it is left to the
    // node.
    if (!node->AddComponent(emitter)) {
        delete emitter;
        return nullptr;
    }
    emitter->SetRenderList(qzRenderList::Layer(qzRenderLayer::kBit_UserInterface));
    const float height = qzUIRoot::Get().windowSize[1];
    // Sizes are made for a window 1080 high: a height of 720 scales by about 0.67, one of 2160 by
    // 2.
    qzScaleEmitter(emitter, height / 1080.0f);
    return emitter;
}

void TitleScreen::OnEnterState() {
    // Only a start counts its frames from 0: the box leaves the idle count as it was, so that keys act
    // again at once after "No".
    if (subState == kSub_Starting) counter = 0;
}

void TitleScreen::UpdateState() {
    const MenuInputFrame input = Menu::ReadInput();
    switch (subState) {
    case kSub_Idle:
        UpdateIdle(input);
        break;
    case kSub_QuitBox:
        UpdateQuitBox();
        break;
    case kSub_Starting:
        UpdateStarting();
        break;
    default:
        break;
    }
}

void TitleScreen::UpdateIdle(const MenuInputFrame& input) {
    ++counter;
    qzUIRoot& root = qzUIRoot::Get();
    // With the counter starting at 0, the first 39 calls switch the interface's input off and
    // return; the 40th is the first to act.
    if (counter < kInputDelayFrames) {
        root.inputEnabled = 0;
        return;
    }
    root.inputEnabled = 1;
    // Stands before the stick test, so Escape opens the box even while the stick is pushed over.
    if (input.keyPressed[MenuWidgets::kKeyEscape]) {
        Menu::PlaySound(kTitleScreenSoundSelect);
        ShowMessageBox(kQuitText);
        return;
    }
    // A stick at (0.2, 0.4) stops here, while exactly 0.333 passes. The return also skips the key
    // latch below, so m_waitKeysUp cannot clear while the stick is over.
    if (std::fabs(input.stick[0]) > kStickGate || std::fabs(input.stick[1]) > kStickGate) return;
    const bool keyHeld = AnyStartKeyHeld(input);
    // The key that answered the box may still be down when idle resumes. One frame with no start
    // key held clears the latch; pad buttons and the on-screen button are not held back by it.
    if (m_waitKeysUp && !keyHeld) m_waitKeysUp = false;
    const bool buttonPressed = m_pressButton && (m_pressButton->flags & qzUINode::kFlagPressed);
    if (!(keyHeld && !m_waitKeysUp) && !input.padButtonDown && !buttonPressed) return;
    if (m_pressButton) {
        m_pressButton->visualState = kUIState_Default;
        m_pressButton->Update(0.0f);
        m_pressButton->visualState = kUIState_Selected;
        // All states take the pressed picture, so the button shows it whatever state it is in.
        // UpdateStarting puts the released one back.
        for (qzUIStateEntry& state : m_pressButton->states) state.animation = "press_down";
    }
    Start();
}

void TitleScreen::UpdateQuitBox() {
    if (GameTick::Get().newlyPressed & (kButton_Left | kButton_Right))
        Menu::PlaySound(MenuWidgets::kNavigationSound);
    // The answer arrives through the message box's static result; the left and right buttons above
    // only make a sound here.
    if (qzUIMessageBox::result == qzUIMessageBox::kResult_Pending) return;
    if (qzUIMessageBox::result == qzUIMessageBox::kResult_Yes) {
        // The result stays at Yes and this branch runs again on later frames, so the flag keeps
        // the sound and the quit request to one.
        if (!m_quitRequested) {
            Menu::PlaySound(kTitleScreenSoundSelect);
            Menu::RequestQuit(3);
        }
        m_quitRequested = true;
        return;
    }
    // Whatever is neither pending nor Yes counts as "No". The box is moved away rather than
    // destroyed, and ShowMessageBox uses it again.
    Menu::PlaySound(kTitleScreenSoundSelect);
    subState = kSub_Idle;
    m_waitKeysUp = true;
    MenuWidgets::Untint(m_group);
    if (m_group) m_group->Focus(false);
    if (m_box) {
        m_box->ClearEnabled();
        m_box->MoveBy(MenuWidgets::kBoxOffX, 0.0f, MenuWidgets::kBoxSeconds, MenuWidgets::kBoxEase, nullptr);
    }
}

void TitleScreen::UpdateStarting() {
    ++counter;
    if (m_requested || counter < kLeaveFrames) return;
    // Calls 1 to 29 return above. The equality makes this work happen once, on the 30th, while the
    // request below repeats on 31, 32 and so on until it is taken.
    if (counter == kLeaveFrames) {
        if (m_group) m_group->ClearEnabled();
        GameData::Get().ReloadFromSave();
        if (m_pressButton) {
            for (qzUIStateEntry& state : m_pressButton->states) state.animation = "press_up";
        }
    }
    // Asked again while the stack is busy: a dropped request would hold the title for ever.
    m_requested = Menu::RequestState(kFileSelectState);
}

void TitleScreen::Start() {
    // A refused start changes nothing and makes no sound, so the player can simply press again.
    if (GameStateStack::Get().busy || subState == kSub_Starting) return;
    Menu::PlaySound(kStartSound);
    subState = kSub_Starting;
    // Idle has counted to 40 or more by the time it calls this. Left at that value, the counter
    // would never equal kLeaveFrames in UpdateStarting and the work tied to that frame would be
    // skipped.
    counter = 0;
    // Nothing waits for the fade: it is given 90 frames, while the state request already starts on
    // the 30th.
    Menu::FadeOutMusic(kMusicFadeFrames);
}

void TitleScreen::ShowMessageBox(const char* text) {
    // Its answers carry their words, as every other box's do: two blank buttons leave the player guessing.
    if (!m_box) m_box = MenuWidgets::MakeMessageBox(kBoxName, 1.0f, true);
    subState = kSub_QuitBox;
    // Must be reset before the box is used again, or UpdateQuitBox would read the previous "No"
    // and close it at once.
    qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    qzUIMessageBox::answered = 0;
    MenuWidgets::OpenMessageBox(m_box, text);
    MenuWidgets::Darken(m_group);
}

bool TitleScreen::KeyStarts(uint32_t virtualKey) {
    if (virtualKey >= MenuInputFrame::kKeyCount) return false;
    if (virtualKey == MenuWidgets::kKeyEscape || virtualKey == 91 || virtualKey == 92) return false;
    // Alt is the window's (Alt+Return, Alt+F4): going down first, it must not start the game alone.
    if (virtualKey == 18 || virtualKey == 164 || virtualKey == 165) return false;
    // Codes 111 and 136 start the game; 112 to 135 do not.
    return virtualKey < 112 || virtualKey > 135;
}

MenuProbeFields TitleScreen::Probe() const {
    MenuProbeFields fields = MenuScreen::Probe();
    // Replaces whatever the base filled in with a sum over the effects that exist, so it is 0 when
    // neither was made.
    fields.particles = 0;
    for (const qzParticleEmitterBase* effect : {m_ambient, m_sparkle})
        if (effect) fields.particles += int32_t(effect->LiveCount());
    return fields;
}

void TitleScreen::SetParticleSource(ParticleSource source) {
    g_particles = source;
}

void TitleScreen::RequestDrawWarmup() {
    SpriteBatchRenderer::RequestDrawWarmup();
    constexpr uint8_t kPow2 = qzDrawSampling::kShape_WidthPow2 | qzDrawSampling::kShape_HeightPow2;
    // Counting from 0 up to both flags set takes in neither, either one and both, so art is
    // covered whichever of its sides are powers of two.
    for (uint8_t shape = 0; shape <= kPow2; ++shape) {
        // The menus' art leaves the device's default sampling in place.
        const qzDrawSampling art = qzDrawSampling::InterfaceArt(shape);
        qzDrawWarmup::Request(qzSpriteQuadRenderable::InterfaceDrawCombination(art));
        qzDrawWarmup::Request(NineSliceNode::DrawCombination(art));
        qzDrawWarmup::Request(SpriteBatchRenderer::DrawCombination(art));
    }
}

void TitleScreen::Install() {
    // With nothrow, a failed allocation gives the engine a null screen instead of an exception.
    MenuEngine::RegisterScreen(kScreenType, []() -> MenuScreen* { return new (std::nothrow) TitleScreen(); });
}
