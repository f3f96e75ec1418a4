#include "game/world/AchievementPopup.h"

#include "game/gfx/GuiManager.h"

AchievementPopup::~AchievementPopup() {
    RemoveElements();
}

void AchievementPopup::Show(const char* message) {
    if (!gui) return;
    if (!text || !image) {
        RemoveElements();
        text = gui->AddText(kTextId, "", 88.0f, baseY - 92.0f, 248.0f, 48.0f, GuiManager::kGlyphFont36,
                            0xffffffff);
        image = gui->AddImage(kImageId, kImageName, 180.0f, baseY - 12.0f, 256.0f, 64.0f);
        for (GuiElement* e : {text, image}) e->scaleX = e->scaleY = kScale;
        framesLeft = kFrames;
        SetAlpha(0.0f);
    }
    text->content = message ? message : "";
}

void AchievementPopup::Update() {
    if (framesLeft == 0) {
        RemoveElements();
        return;
    }
    const uint32_t t = framesLeft;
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
    text = image = nullptr;
}

void AchievementPopup::SetAlpha(float value) {
    alpha = value;
    const uint32_t a = uint32_t(value * 255.0f + 0.5f);
    for (GuiElement* e : {text, image})
        if (e) e->colour = (e->colour & 0xffffff00u) | (a & 0xffu);
}
