#pragma once
// The LOGIN request and the reading of its reply, shared by the login window and the login
// again.
#include "DadosSessao.h"
#include "server/RequestUrl.h"

namespace zalt {

class Contexto;
class ReplyDocument;

// comando=LOGIN with the company, the user and the password as typed; no server name.
RequestUrl pedidoLogin(const Contexto& ctx, const QString& empresa, const QString& usuario,
                       const QString& senha);

// The text that says why the reply gives no session: "Houve um problema para efetuar o Login."
// for an empty reply or one without a status, else the server's text; a null text for "OK".
QString recusaDoLogin(const ReplyDocument& doc);

// The session row of a reply "OK" (every field read as numeric: fetched under its upper-case
// name, "." turned into ","; the server name as sent; the date as dd/mm/yyyy). Throws
// std::runtime_error when the row cannot be read so.
DadosSessao sessaoDoLogin(const ReplyDocument& doc);

// The server sends its date as month/day/year ("12/25/2009", "1/5/2009"); the session keeps
// it as dd/mm/yyyy ("25/12/2009", "05/01/2009"): day and month padded to two digits, the
// year copied as sent. Throws std::runtime_error when the text has fewer than three parts.
QString dataServidorDDMMAAAA(const QString& mesDiaAno);

} // namespace zalt
