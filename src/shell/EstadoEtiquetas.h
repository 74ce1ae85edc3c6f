#pragma once
// The label state: the choices the label list hands to its print and deletion dialogs. It lives
// as long as the session's context and is never cleared when a label window closes. Whose labels
// are meant ("C" customers, "F" suppliers) is Contexto::gTipoCadastro, set by the main window's
// label entries.
#include <QString>
#include <optional>

namespace zalt {

struct EstadoEtiquetas {
    // The label stock chosen for printing: "1" to "4", written by the list's print button.
    QString gTipoFormulario;
    // The print reason in force: the text of the reason entry chosen last ("--------" for the
    // placeholder).
    QString gMotivoImpressao;
    // The sender branch: the item datum of the chosen branch entry, 0 for the placeholder; no
    // value until a branch list was loaded.
    std::optional<qint32> gFilialRemetente;
    // How many labels the list shows for the reason in force.
    int gQtdeEtiquetas = 0;
};

} // namespace zalt
