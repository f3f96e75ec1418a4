// The title screen (menu type 3): the title artwork with its ambient and sparkle effects, waiting for
// any key, pad button or a press of its one button, then fading the music out on the way to the file
// select; Escape asks whether to quit the program. It waits for ever: no attract mode. Engine thread
// only.
#pragma once

#include <cstdint>

#include "game/ui/MenuScreen.h"

class qzParticleEmitterBase;
class qzParticleManager;
class qzUIButton;
class qzUIGroup;
class qzUIMessageBox;
struct MenuInputFrame;

class TitleScreen : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 3;
    static constexpr const char* kGroupName = "TitleGroup";
    static constexpr const char* kBoxName = "TITLE_BOX";
    static constexpr const char* kBank = "global:title_menu.anb";
    static constexpr const char* kAmbientEffect = "Ambient_Screen_Effects";
    static constexpr const char* kSparkleEffect = "Full_Logo_Sparkle";
    static constexpr const char* kQuitText = "Quit to desktop?";
    static constexpr uint16_t kInputDelayFrames = 40;
    static constexpr uint16_t kLeaveFrames = 30;
    static constexpr int32_t kMusic = 253;
    static constexpr int32_t kStartSound = 214;
    static constexpr int32_t kMusicFadeFrames = 90;
    static constexpr uint8_t kFileSelectState = 6;
    // Beyond this on either axis the stick holds a start back (the menus' latch).
    static constexpr float kStickGate = 0.333f;
    // The engine actions that press the button.
    static constexpr uint8_t kPressActions[] = {0, 1, 2, 3, 5, 6, 7, 9, 11};

    enum SubState : int8_t { kSub_Idle = 2, kSub_QuitBox = 3, kSub_Starting = 4 };

    TitleScreen();
    ~TitleScreen() override;

    void OnEnterState() override;
    void UpdateState() override;
    void ShowMessageBox(const char* text) override;
    // Leaves for the file select unless the stack is busy or a start runs already.
    void Start();

    // Whether a key of that virtual-key code, held, starts the game: all but Escape, the two system
    // keys, the Alt keys and F1 to F24.
    static bool KeyStarts(uint32_t virtualKey);

    // Where the effects come from: the host world's particle manager (none: no effects).
    using ParticleSource = qzParticleManager* (*)();
    static void SetParticleSource(ParticleSource source);

    // Registers the screen as the menu engine's type 3.
    static void Install();
    // Asks the draw warm-up for what the title and the file select it opens draw: their pictures
    // (animation pages and widget images of 32-bit art in any size, with the device's default sampling
    // or the widgets' own), the file select's framed panels and the sprite batch's text and widgets. The
    // host state asks as it enters, so none of them is compiled on the screen's first sight of it.
    static void RequestDrawWarmup();

    uint16_t counter = 0;
    qzUIGroup* Group() const { return m_group; }
    qzUIButton* PressButton() const { return m_pressButton; }
    qzUIMessageBox* Box() const { return m_box; }
    qzParticleEmitterBase* Ambient() const { return m_ambient; }
    qzParticleEmitterBase* Sparkle() const { return m_sparkle; }
    bool RequestTaken() const { return m_requested; }
    // Particles: the live ones of both effects.
    MenuProbeFields Probe() const override;

private:
    void UpdateIdle(const MenuInputFrame& input);
    void UpdateQuitBox();
    void UpdateStarting();
    qzParticleEmitterBase* AttachEffect(qzParticleManager* particles, const char* name, qzUINode* node,
                                        float x, float y);

    qzParticleEmitterBase* m_ambient = nullptr;
    qzParticleEmitterBase* m_sparkle = nullptr;
    qzUIGroup* m_group = nullptr;
    qzUIButton* m_pressButton = nullptr;
    qzUIMessageBox* m_box = nullptr;
    // After "No" the keys that start must all be up once before a key starts again.
    bool m_waitKeysUp = false;
    bool m_requested = false;
    bool m_quitRequested = false;
};
