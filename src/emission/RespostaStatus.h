#pragma once
// A request whose reply is a status document, read the way the emission windows read it.
#include "server/ReplyDocument.h"
#include "server/RequestUrl.h"

namespace zalt {

class Contexto;

// True when the reply was loaded and its status is "OK". Otherwise it says why, with the
// exclamation icon: a failed load (after the gateway's message with codigoFalha) with falhaCarga
// under the title "Aviso"; a reply without status with respostaVazia and no title; a refusal
// with the server's own text and no title.
bool pedeStatusOk(Contexto& ctx, const RequestUrl& url, const QString& codigoFalha, const QString& falhaCarga,
                  const QString& respostaVazia, ReplyDocument& doc);

} // namespace zalt
