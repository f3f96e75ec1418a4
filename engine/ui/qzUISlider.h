// A value in a range shown as a thumb on a nine-slice track: left and right steps move it by its
// step, a pointer press on the track drags it while the left button is held, and a change calls back
// once with the mapped value stored.
#pragma once

#include <cstdint>

#include "engine/ui/qzUIButton.h"

class NineSliceNode;
class qzUIDynamicButton;

class qzUISlider : public qzUIButton {
    QZ_OBJECT_CLASS(qzUISlider, qzUIButton, qzClassId::qzUISlider)

public:
    enum Orientation : int32_t { kHorizontal = 0, kVertical = 1 };

    // At (x, y, z): a track of length units from trackBank and a thumb from thumbBank, the range
    // minimum..maximum stepped by step. An empty range is refused with a log line (nothing is made).
    // False when refused.
    static bool Setup(qzUISlider* slider, float length, const char* trackBank, const char* thumbBank,
                      float minimum, float maximum, float step, float x, float y, float z,
                      int32_t orientation);
    // Slot 11: stretches the track once, drags, steps while selected, follows visibility, reports a
    // changed value, then the button update.
    void Update(float step) override;
    // Slot 19: the button hit test on the track's sprite (no clickable test).
    bool HitTest(const Vec3& point) override;
    // Slot 25: the track's collision size; false without a track.
    bool GetCollisionSize(float* width, float* height) override;

    // A step of this frame's navigation (right or down adds, left or up subtracts, bounded to 0..1),
    // then the thumb placed.
    void StepValue();
    // The thumb at the value along the track, without stepping (after a direct value change).
    void PlaceThumb();
    // While the pointer presses the slider: the value follows the pointer over the track's "9slice" box.
    void Drag();
    // The red, green and blue of the track's and the thumb's sprites; alpha kept.
    void SetColor(uint32_t colour);

    int32_t orientation = kHorizontal;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float value = 1.0f;
    float previousValue = 1.0f;
    float mappedValue = 1.0f;
    float stepSize = 0.0f; // normalised
    qzUICallback onChange = nullptr;
    float length = 0.0f;
    Vec3 trackStart = kZeroVector;
    Vec3 trackEnd = kZeroVector;
    float dragValue = 0.0f;
    NineSliceNode* track = nullptr;
    qzUIDynamicButton* thumb = nullptr;
    uint8_t trackSized = 0;
};
