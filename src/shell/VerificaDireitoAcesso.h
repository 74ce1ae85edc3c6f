#pragma once
#include <QString>

namespace zalt {

class Contexto;

// Asks the server whether the logged-in user holds the right to the transaction
// ("EMI001"...). Shows its own messages; true only when the server answers "OK".
// Every call asks again: nothing is remembered.
bool VerificaDireitoAcesso(Contexto& ctx, const QString& transacao);

} // namespace zalt
