#pragma once

namespace zalt {

class MDIMenu;

// Plugs the windows of the other parts of the program into the main window's menus.
void registraJanelas(MDIMenu& menu);

} // namespace zalt
