// The two full-screen veils over a running level: a colour tint that level objects drive (the fade to
// black of a death or a stage end) and a faint white haze that rises in town and forest levels after
// each playfield change.
#pragma once

#include <cstdint>

class qzVertexBuffer;

class LevelOverlays {
public:
    static constexpr uint32_t kScreenWidth = 256;
    static constexpr uint32_t kScreenHeight = 192;
    // The haze lies 10 px (in 20.12) in front of the playfield's layer.
    static constexpr int32_t kHazeKeyOffset = 40960;

    LevelOverlays() = default;
    // Hands the screen quad to the release list.
    virtual ~LevelOverlays();
    LevelOverlays(const LevelOverlays&) = delete;
    LevelOverlays& operator=(const LevelOverlays&) = delete;

    // Runs the tint from the current alpha to endAlpha (0..31) over frames in colour.
    void StartTint(uint32_t colour, int32_t endAlpha, int32_t frames);
    // Once per frame: steps a running tint.
    void UpdateTint();
    void DrawTint();
    // Only for town and forest levels: the haze rises one step per call, is 0 while the playfield is
    // changing, and is drawn just in front of the playfield layer's key.
    void DrawHaze(bool playfieldChanging, int32_t playfieldLayerKey);

    // Queues the screen quad in colour (0xRRGGBB) at opacity 0..255 under key; made the first time.
    virtual void DrawScreenQuad(uint32_t colour, float opacity, int32_t key);

    uint32_t drawnColour = 0xFFFFFF;
    uint32_t setColour = 0;
    uint8_t alpha = 0;
    int32_t value = 0;
    int32_t step = 0; // 0: not running
    int32_t endValue = 0;
    uint8_t town = 0;
    uint8_t forest = 0;
    uint8_t field = 0;
    uint16_t hazeCounter = 0;

private:
    qzVertexBuffer* m_quad = nullptr;
};
