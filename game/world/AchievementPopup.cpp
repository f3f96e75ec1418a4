/*
 * Puts a message and its frame image into a GUI manager and fades both with one countdown. Show
 * creates the pair, Update sets the alpha and takes off a frame, and the first Update at 0 removes
 * them.
 */
#include "game/world/AchievementPopup.h"

#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/gfx/LayoutText.h"

// The manager must still exist here, as the elements are removed through it.
AchievementPopup::~AchievementPopup() {
    RemoveElements();
}

void AchievementPopup::Show(const char* message) {
    if (!gui) return;
    // One missing element is enough to rebuild both, after RemoveElements has freed the popup's
    // own ids.
    if (!text || !image) {
        RemoveElements();
        auto* newText = new GuiText(88, int32_t(baseY) - 92, 248, 48, kTextId, "",
                                    int32_t(GuiFontRegistry::StandardFontId(1)), text_layout::kFlag_CentreX,
                                    0xffffffffu, kScale, kScale);
        auto* newImage =
            new GuiImage(180, int32_t(baseY) - 12, 256, 64, kImageId, kImageName, false, kScale, kScale);
        // Ids another owner holds keep theirs: the popup then shows nothing.
        text = gui->Add(newText) ? newText : nullptr;
        image = gui->Add(newImage) ? newImage : nullptr;
        framesLeft = kFrames;
        SetAlpha(0.0f);
    }
    if (text) text->SetText(message);
}

void AchievementPopup::Update() {
    if (framesLeft == 0) {
        RemoveElements();
        return;
    }
    const uint32_t t = framesLeft;
    // Alpha climbs from 0 at 100 to 19/20 at 81, keeps that value from 80 to 20, then falls from
    // 19/20 to 1/20 at 1.
    if (t >= 81)
        SetAlpha(float(kFrames - t) / 20.0f);
    else if (t <= 19)
        SetAlpha(float(t) / 20.0f);
    --framesLeft;
}

void AchievementPopup::RemoveElements() {
    // The elements belong to the manager; a popup outliving its text forgets them.
    if (gui && text) gui->Remove(kTextId);
    if (gui && image) gui->Remove(kImageId);
    text = nullptr;
    image = nullptr;
}

void AchievementPopup::SetAlpha(float value) {
    alpha = value;
    if (text) text->SetAlpha(value);
    if (image) image->SetAlpha(value);
}
