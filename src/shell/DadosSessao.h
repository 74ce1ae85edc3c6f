#pragma once
// The session state: written once by a successful login (FrmLogon), read by every window
// that talks to the server. Empty (0 and empty texts) until then; there is no logout.
#include <QString>

namespace zalt {

struct DadosSessao {
    qint32 gCodEmpresa = 0;        // NCOMPANYCODE
    QString gServerName;           // SERVERNAME, sent as "&ServerName=" after login
    qint32 gIdEstabelecimento = 0; // ID_ETB_ZALT
    QString gCodUsuario;           // UserCode
    QString gDataServidor;         // DATA, the server's date as dd/mm/yyyy
};

} // namespace zalt
