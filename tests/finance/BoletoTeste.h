#pragma once
// Documents of the bank-slip search for tests: sel_boleto rows as the server sends them, the
// same rows read the way the search window reads them, and the replies a window opens with.
#include "finance/DocumentoBoleto.h"
#include "support/ReplyBuilders.h"
#include "support/ScriptedTransport.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace zalt::test {

inline std::string s(const QString& t) {
    return t.toStdString();
}

// A status document answering "OK".
QByteArray respostaOk();

// The four marking commands.
const QStringList& comandosMarcacao();

// A sel_boleto row; the keys given replace or add fields of the base row (a collection
// document of company 100 at bank 1084, person J, fine 2.00, interest per day 0.35).
Fields linhaBoleto(const Fields& alteracoes = {});

// What a bank-slip window opens and searches with: one branch (SP MATRIZ), one portfolio (1001,
// "COBRANÇA SIMPLES - CARTEIRA 57") and the documents A-1 and B-2.
void respostasJanelaBoleto(ScriptedTransport& transport);

// Rows read through the same reader as the window.
std::vector<DocumentoBoleto> documentosBoleto(const std::vector<Fields>& linhas);

// sel_carteira_cob reply of a portfolio.
QByteArray respostaCarteira(const QString& id, const QString& banco, const QString& cnab, const QString& agencia,
                            const QString& conta);

// A reference text of n characters whose pieces of 79 tell themselves apart: piece p is its
// number, 77 times the p-th letter and ".".
QString referenciaLonga(int n);

} // namespace zalt::test
