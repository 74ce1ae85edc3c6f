#include "Janelas.h"
#include "emission/FrmOFT.h"
#include "emission/FrmReImprimeNF.h"
#include "finance/FrmPesqDupli.h"
#include "finance/frmCheque.h"
#include "finance/frmPesqBoleto.h"
#include "labels/frmPesqEtiquetas.h"
#include "shell/MDIMenu.h"

namespace zalt {

// One line per window, for instance:
//   menu.registraJanela(Janela::FrmPesqDupli, [](MDIMenu& m) { FrmPesqDupli(m.contexto(), &m).exec(); });
// A menu entry stays greyed out until its window is registered here. The access check of
// the protected entries runs before the opener is called.
void registraJanelas(MDIMenu& menu) {
    menu.registraJanela(Janela::FrmOFT, [](MDIMenu& m) { FrmOFT::abre(m); });
    menu.registraJanela(Janela::FrmReImprimeNF_Reimpressao,
                        [](MDIMenu& m) { FrmReImprimeNF::abre(m, FrmReImprimeNF::Modo::Reimpressao); });
    menu.registraJanela(Janela::FrmReImprimeNF_Cancelamento,
                        [](MDIMenu& m) { FrmReImprimeNF::abre(m, FrmReImprimeNF::Modo::Cancelamento); });
    menu.registraJanela(Janela::FrmPesqDupli, [](MDIMenu& m) { FrmPesqDupli(m.contexto(), &m).exec(); });
    menu.registraJanela(Janela::frmCheque, [](MDIMenu& m) { frmCheque(m.contexto(), &m).exec(); });
    menu.registraJanela(Janela::frmPesqBoleto, [](MDIMenu& m) { frmPesqBoleto(m.contexto(), &m).exec(); });
    menu.registraJanela(Janela::frmPesqEtiquetas, [](MDIMenu& m) { frmPesqEtiquetas(m.contexto(), &m).exec(); });
}

} // namespace zalt
