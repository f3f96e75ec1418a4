// Registers the screens between the title and the first area with the menu engine: the file select
// (type 4), the mode select (type 7) and the magic mode screen (type 8). The title screen registers
// itself (TitleScreen::Install) where the program wants it as type 3.
#pragma once

namespace MenuScreens {

void InstallTitleFlow();

} // namespace MenuScreens
