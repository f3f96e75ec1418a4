// The handheld game's screen brightness fades: per screen a level from -16 (black) through 0 (normal)
// to +16 (white) that moves over a number of game ticks, drawn over screen 0 as one full-view quad at
// the end of the sprite batch. Game code starts a fade by writing the fields (or through Start).
#pragma once

#include <cstdint>

class qzRenderContext;
class qzVertexBuffer;
class SpriteBatchRenderer;

class ScreenFade {
public:
    static constexpr int kScreenCount = 2; // 0 the main screen, 1 the second screen
    static constexpr int32_t kBlack = -16;
    static constexpr int32_t kWhite = 16;
    static constexpr uint16_t kStandardFrames = 30;

    enum Mode : int32_t {
        kMode_Idle = -1,
        kMode_ToBlack = 0,
        kMode_FromBlack = 1,
        kMode_ToBlack2 = 2,
        kMode_FromBlack2 = 3,
        kMode_ToWhite = 4,
        kMode_FromWhite = 5,
    };

    // The program-wide record.
    static ScreenFade& Get();

    ScreenFade() = default;
    // The quad is left alone: the GPU may still read it (ReleaseQuad queues it).
    ~ScreenFade() = default;
    ScreenFade(const ScreenFade&) = delete;
    ScreenFade& operator=(const ScreenFade&) = delete;

    // Both screens idle at brightness 0 (the main game state's initialisation).
    void Reset();
    // Starts a fade: mode, remaining = total = frames, and the starting brightness. Out-of-range
    // screens log a panic line and start nothing.
    void Start(int screen, int32_t mode, uint16_t frames, int32_t startBrightness);
    // Starts the same fade on both screens.
    void StartBoth(int32_t mode, uint16_t frames, int32_t startBrightness);
    bool IsRunning(int screen) const;

    // Once per game tick. Nothing advances while the game window lacks the input focus or the game is
    // suspended. A fade of n frames takes n + 1 updates; the last one sets its end level and idles.
    void Update();
    // One screen's step, without the focus and suspend checks.
    void UpdateScreen(int screen);

    // The quad colour for a brightness, 0xAARRGGBB: black below 0, white above, alpha |b| * 255 / 16
    // (truncated, 16 gives 255); 0 for brightness 0 (nothing drawn).
    static uint32_t QuadColor(int32_t brightness);

    // Called by the sprite batch after GUI layer 0: draws screen 0's level as a quad centred on and
    // covering the whole view with the batch's shader pair, blend block and current colour (reset to white
    // afterwards). Screen 1 is never drawn.
    void Draw(SpriteBatchRenderer& batch, qzRenderContext& context);

    int32_t brightness[kScreenCount] = {0, 0};
    int32_t mode[kScreenCount] = {kMode_Idle, kMode_Idle};
    qzVertexBuffer* quad = nullptr;            // created on the first draw
    float quadWidth = 0.0f, quadHeight = 0.0f; // its extent in screen pixels
    uint16_t remaining[kScreenCount] = {0, 0};
    uint16_t total[kScreenCount] = {0, 0};

    // Queues the quad's release into the update-side frame's release list; the next draw makes a new one.
    void ReleaseQuad();

private:
    bool CreateQuad();
};
