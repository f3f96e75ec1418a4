/*
 * Keeps value as a fraction of the range and maps it into minimum..maximum when it changes. Setup
 * makes the thumb and the track as children; either stays null when its allocation fails, so the
 * other methods test for that. Update runs in a fixed order: Drag sets value from the pointer,
 * StepValue adds a navigation step while the slider is selected and places the thumb, and the
 * comparison with previousValue then reports the outcome before the node update.
 */
#include "engine/ui/qzUISlider.h"

#include <algorithm>
#include <new>

#include "engine/core/qzLog.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzTransformStack.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIRoot.h"

namespace {

void Recolour(qzAnimInstance* sprite, uint32_t colour) {
    // The top byte, alpha, stays the sprite's own: 0x80FFFFFF recoloured with 0xFF102030 becomes
    // 0x80102030.
    if (sprite) sprite->Quad().color = (sprite->Quad().color & 0xFF000000u) | (colour & 0x00FFFFFFu);
}

} // namespace

bool qzUISlider::Setup(qzUISlider* slider, float length, const char* trackBank, const char* thumbBank,
                       float minimum, float maximum, float step, float x, float y, float z,
                       int32_t orientation) {
    if (!slider) return false;
    // stepSize divides by this difference further down, so an empty range is turned away before
    // the slider is changed.
    if (maximum == minimum) {
        qzPrintf("qzUISlider::Setup(ERROR) : the range %g..%g is empty; the slider stays as it is\n",
                 double(minimum), double(maximum));
        return false;
    }
    slider->MakeTransform({x, y, z});
    slider->length = length;
    slider->orientation = orientation;
    slider->minimum = minimum;
    slider->maximum = maximum;
    slider->onChange = nullptr;
    // The thumb's travel is one unit shorter than the half length on both sides: a length of 10
    // gives h = 4, a run from -4 to 4.
    const float h = length * 0.5f - 1.0f;
    if (orientation == kHorizontal) {
        slider->trackStart = {-h, 0.0f, 0.0f};
        slider->trackEnd = {h, 0.0f, 0.0f};
    } else {
        // Value 0 lies at +h and value 1 at -h, so a down step, which raises value, moves the
        // thumb towards smaller y.
        slider->trackStart = {0.0f, h, 0.0f};
        slider->trackEnd = {0.0f, -h, 0.0f};
    }
    // As a fraction of the range: a step of 5 in 0..50 becomes 0.1, ten steps from end to end.
    slider->stepSize = step / (maximum - minimum);
    slider->thumb = new (std::nothrow) qzUIDynamicButton();
    if (slider->thumb) {
        slider->thumb->SetupSized(thumbBank, 1.0f, 1.0f, 0.0f, 0.0f, -0.00001f);
        slider->thumb->SetPosition(0.0f, 0.0f);
        slider->AddChild(slider->thumb);
    }
    slider->track = new (std::nothrow) NineSliceNode();
    if (slider->track) {
        slider->track->Setup(1.0f, 1.0f, trackBank);
        slider->track->ClearEnabled();
        slider->AddChild(slider->track);
    }
    // Setup leaves value alone, so a new slider, whose value is 1, starts with its thumb at
    // trackEnd.
    slider->PlaceThumb();
    slider->Show();
    return true;
}

void qzUISlider::Update(float step) {
    // The stretch divides by the natural size, so it waits for the geometry: a natural width of 64
    // and a length of 320 give an x scale of 5.
    if (track && track->GeometryReady() && !trackSized) {
        if (orientation == kHorizontal && track->naturalWidth > 0.0f)
            track->SetScale(length / track->naturalWidth, 1.0f);
        else if (orientation == kVertical && track->naturalHeight > 0.0f)
            track->SetScale(1.0f, length / track->naturalHeight);
        trackSized = 1;
    }
    Drag();
    if (thumb) {
        if (flags & kFlagSelected) {
            thumb->Select();
            StepValue();
        } else {
            thumb->Deselect();
        }
    }
    const bool shown = flags & kFlagVisible;
    for (qzUINode* part : {static_cast<qzUINode*>(track), static_cast<qzUINode*>(thumb)}) {
        if (!part) continue;
        if (shown)
            part->Show();
        else
            part->Hide();
    }
    // Tested after both Drag and StepValue, so a frame with both reports one change. mappedValue
    // is stored before the call so that onChange can read it: 0.25 in 20..60 maps to 30.
    if (value != previousValue) {
        mappedValue = (maximum - minimum) * value + minimum;
        if (onChange) onChange(this, 0);
        previousValue = value;
    }
    qzUINode::Update(step);
    FinishUpdate();
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    // Letting go of the button ends the drag, because Drag returns early unless trigger is
    // kTriggerPointer.
    if (!input.leftHeld) trigger = 0;
}

void qzUISlider::StepValue() {
    const uint8_t* steps = qzUIRoot::Get().stepFlags;
    const bool forward = orientation == kHorizontal ? steps[kRight] : steps[kDown];
    const bool back = orientation == kHorizontal ? steps[kLeft] : steps[kUp];
    // Forward wins when both flags are set. The bounds cut the last step short: 0.95 plus 0.1
    // stops at 1.
    if (forward)
        value = std::min(value + stepSize, 1.0f);
    else if (back)
        value = std::max(value - stepSize, 0.0f);
    PlaceThumb();
}

void qzUISlider::PlaceThumb() {
    if (!thumb) return;
    const Vec3 at = trackStart + (trackEnd - trackStart) * value;
    thumb->SetPosition(at.x, at.y);
}

void qzUISlider::Drag() {
    if (trigger != kTriggerPointer || !track || !track->sprite) return;
    const uint8_t* entry = track->sprite->FindNamedEntryByName("9slice");
    if (!entry || qzAnimNamedSet::Type(entry) != kAnimNamed_Box) return;
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    PushHitTransform();
    Vec3 world, scale;
    Quat rotation;
    qzTransformStack::Top(qzTransformStack::kSceneStack, &world, &rotation, &scale);
    // Balances PushHitTransform once the transform has been read.
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    const float centre = qzAnimNamedSet::Float(entry, 4) / kPixelsPerUnit + world.x;
    const float half = qzAnimNamedSet::Float(entry, 12) / kPixelsPerUnit * scale.x * 0.5f;
    const float left = centre - half, right = centre + half;
    const float p = input.pointer.x;
    // The two end tests also keep a box of zero width away from the division. Between the ends the
    // fraction is linear: p = 4 in a box from 2 to 10 gives 0.25.
    if (p <= left)
        dragValue = 0.0f;
    else if (p >= right)
        dragValue = 1.0f;
    else
        dragValue = (p - left) / (right - left);
    value = std::clamp(dragValue, 0.0f, 1.0f);
}

bool qzUISlider::HitTest(const Vec3& point) {
    if (!track || !track->sprite || (flags & (kFlagEnabled | kFlagActive)) != (kFlagEnabled | kFlagActive))
        return false;
    return qzUIButtonHitsSprite(this, track->sprite, point);
}

bool qzUISlider::GetCollisionSize(float* width, float* height) {
    return track && track->GetCollisionSize(width, height);
}

void qzUISlider::SetColor(uint32_t colour) {
    if (track) Recolour(track->sprite, colour);
    if (thumb) Recolour(thumb->sprite, colour);
}
