// Pieces every menu screen builds its UI group from: buttons with their up, pressed and selected
// animations, the yes/no box (made hidden, opened over a darkened screen), the black bars.
#pragma once

#include <cstdint>

class qzUIButton;
class qzUIGroup;
class qzUIMessageBox;

namespace MenuWidgets {

constexpr int32_t kNavigationSound = 119;
constexpr uint8_t kPressAction = 5;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kDarkTint = 0xff212121u;
constexpr uint32_t kWhiteTint = 0xFFFFFFFFu;
// The box slides in and out over this many seconds with this easing.
constexpr float kBoxSeconds = 0.01f;
constexpr int32_t kBoxEase = 35;
constexpr float kBoxOffX = -128.0f;

// A button of bank at (x, y) pressed by action 5, showing up in its default and up states, down when
// pressed and selected when focused; no press callback.
qzUIButton* AddButton(qzUIGroup* group, float x, float y, const char* bank, const char* up, const char* down,
                      const char* selected);
// The two "horizontal" bars of "global:blackboxes.anb" at the top and the bottom.
void AddBars(qzUIGroup* group);
// A yes/no box of the name, built with a placeholder message, then disabled and hidden at its off
// place. backgroundFactor scales the background both ways; labelledButtons gives the buttons the
// message font in white.
qzUIMessageBox* MakeMessageBox(const char* name, float backgroundFactor, bool labelledButtons);
// Enables, shows and slides the box in with the message, the navigation focus on its "No" button.
void OpenMessageBox(qzUIMessageBox* box, const char* text);
void Darken(qzUIGroup* group);
void Untint(qzUIGroup* group);

} // namespace MenuWidgets
