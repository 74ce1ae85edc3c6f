#include "Janelas.h"
#include "shell/MDIMenu.h"

namespace zalt {

// One line per window, for instance:
//   menu.registraJanela(Janela::FrmPesqDupli, [](MDIMenu& m) { FrmPesqDupli(m.contexto(), &m).exec(); });
// A menu entry stays greyed out until its window is registered here. The access check of
// the protected entries runs before the opener is called.
void registraJanelas(MDIMenu& menu) {}

} // namespace zalt
