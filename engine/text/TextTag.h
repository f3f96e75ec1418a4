// Inline markup of outline-font text: "<name attr=value ...>" opens a tag, "</name>" closes it, and the
// characters between are drawn in another colour, shaken or waved. A tag takes no width and never breaks
// a line; the layout (OutlineLayout.h) parses the tags and owns them, the text component runs Begin at a
// tag's opening and End at its closing while it places the glyphs.
#pragma once

#include <cstddef>
#include <cstdint>

// One attribute a tag accepts: its name and the index SetAttribute receives. Tables end with index -1.
struct TextTagAttribute {
    char name[32];
    int32_t index;
};
static_assert(sizeof(TextTagAttribute) == 36);

// What the tags change while the glyphs are placed. The text component keeps one, sets colour to its
// colour word before placing and reads all of it for every glyph.
struct TextTagEffects {
    uint32_t colour = 0xFFFFFFFFu; // 0xAARRGGBB
    bool jitter = false;
    float jitterX = 0.0f, jitterY = 0.0f; // amplitudes, world units
    bool wave = false;
    float waveAmplitude = 0.0f, waveIncrement = 0.0f, wavePhase = 0.0f;
};

class TextTag {
public:
    enum Id : int32_t { kId_Colour = 1, kId_Shake = 2, kId_Wave = 3 };

    TextTag(int32_t id, const TextTagAttribute* attributes) : id(id), attributes(attributes) {}
    virtual ~TextTag() = default;
    TextTag(const TextTag&) = delete;
    TextTag& operator=(const TextTag&) = delete;

    // value is the attribute's text, zero-terminated. Values that do not read as a number are ignored.
    virtual void SetAttribute(int32_t index, const char* value) = 0;
    // Called once the opening tag's attributes are all set.
    virtual void Finish() {}
    virtual void Begin(TextTagEffects& effects) = 0;
    virtual void End(TextTagEffects& effects) = 0;
    // Width in world units before scaling: tags take none.
    virtual float Width() const { return 0.0f; }

    // The index of the attribute whose whole name is the first length bytes of name, or -1.
    int32_t FindAttribute(const char* name, size_t length) const;

    const int32_t id;
    const char* openStart = nullptr;  // the '<' of the opening tag
    uint32_t openLength = 0;          // code points of the opening tag, '<' to '>'
    const char* closeStart = nullptr; // the '<' of the closing tag; none while unclosed
    uint32_t closeLength = 0;         // code points of the closing tag
    int32_t registryIndex = -1;
    const TextTagAttribute* attributes;
    float timeStep = 0.0f; // seconds, set by the text component before drawing
};

// "font" / "F": c or color = RRGGBB in hexadecimal; the text's own alpha is kept.
class ColourTag final : public TextTag {
public:
    static const TextTagAttribute kAttributes[];

    ColourTag() : TextTag(kId_Colour, kAttributes) {}
    void SetAttribute(int32_t index, const char* value) override;
    void Begin(TextTagEffects& effects) override;
    void End(TextTagEffects& effects) override;

    uint32_t savedColour = 0;
    uint32_t colour = 0xFF000000u; // 0xAARRGGBB
};

// "shake" / "S": offsetx, offsety = jitter amplitudes.
class ShakeTag final : public TextTag {
public:
    static const TextTagAttribute kAttributes[];

    ShakeTag() : TextTag(kId_Shake, kAttributes) {}
    void SetAttribute(int32_t index, const char* value) override;
    void Begin(TextTagEffects& effects) override;
    void End(TextTagEffects& effects) override;

    float amplitudeX = 0.3f, amplitudeY = 0.3f;
};

// "wave" / "W": offsety = amplitude, increment = phase step per glyph, speed = phase per second.
class WaveTag final : public TextTag {
public:
    static const TextTagAttribute kAttributes[];

    WaveTag() : TextTag(kId_Wave, kAttributes) {}
    void SetAttribute(int32_t index, const char* value) override;
    // Advances the phase by speed x the time step, so the wave moves from frame to frame.
    void Begin(TextTagEffects& effects) override;
    void End(TextTagEffects& effects) override;

    float amplitude = 0.35f, phase = 0.0f, increment = 0.3f, speed = 8.0f;
};
