// The options screen as the pause menu opens it: the in-game options, shown and hidden with its slides,
// run and drawn as its own screen, done once the player leaves it. Engine thread only.
#pragma once

#include <memory>

#include "game/ui/PauseMenu.h"

class OptionsMenu;

namespace ui {

class PauseOptions : public EmbeddedOptions {
public:
    // Takes the screen; none gives an options menu that is done at once.
    explicit PauseOptions(std::unique_ptr<OptionsMenu> screen);
    ~PauseOptions() override;

    // The pause menu's maker: a fresh in-game options screen.
    static EmbeddedOptions* Make(PauseMenu& owner);

    void Open() override;
    void Close() override;
    void Update() override;
    void Draw() override;
    bool Done() const override;

    OptionsMenu* Screen() const { return m_screen.get(); }

private:
    std::unique_ptr<OptionsMenu> m_screen;
};

} // namespace ui
