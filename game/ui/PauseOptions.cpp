/*
 * Lets the pause menu drive an options screen it knows nothing about: open and close become the
 * screen's slides, and update and draw pass straight through.
 */
#include "game/ui/PauseOptions.h"

#include <new>

#include "game/ui/OptionsMenu.h"

namespace ui {

PauseOptions::PauseOptions(std::unique_ptr<OptionsMenu> screen) : m_screen(std::move(screen)) {}

PauseOptions::~PauseOptions() = default;

EmbeddedOptions* PauseOptions::Make(PauseMenu&) {
    std::unique_ptr<OptionsMenu> screen(new (std::nothrow) OptionsMenu(true));
    // Either allocation failing gives null, so the caller has to test the result.
    if (!screen) return nullptr;
    return new (std::nothrow) PauseOptions(std::move(screen));
}

void PauseOptions::Open() {
    if (m_screen) m_screen->SlideIn();
}

void PauseOptions::Close() {
    if (m_screen) m_screen->SlideOut();
}

void PauseOptions::Update() {
    if (m_screen) m_screen->Update();
}

void PauseOptions::Draw() {
    if (m_screen) m_screen->Draw();
}

bool PauseOptions::Done() const {
    return !m_screen || m_screen->Closed();
}

} // namespace ui
