#pragma once
// The print run of the bank-slip window: one slip for every ticked document of a served bank,
// numbered on from the number typed, each marked on the server before it prints.
//
// Everything the run needs is checked before the first request that changes anything or the
// first job: the portfolio and the slip number chosen, the number of 1 to 13 digits, the
// portfolio's bank, CNAB number, agency and account, every slip's number form (layout A's 23
// digits, layout B's 7). Every slip is rendered before its marking is sent. For each slip, in
// order: the marking request (altera_docto_cob / altera_docto_rec) and, in layout A, the
// portfolio entry (insere_car_cob / insere_car_rec), each through the gateway and each answered
// "OK" by the server; then the set-up job and the slip job. A refused or failed request or a job
// the printer refused stops the run with one message; the rows not printed keep their ticks. A
// number the server refused is never proposed as the next one: the number box is emptied for
// another; when the server was not reached, the message names the number to use next.
// A ticked row of a bank the printout does not serve, or of another document type, gets neither
// request nor job, keeps its tick, and is named in the message at the end.
#include "DocumentoBoleto.h"

#include <QString>
#include <vector>

namespace zalt {

class Contexto;

// The banks whose slip form the printout fills.
bool bancoAtendido(const QString& idBanco);

struct LinhaBoleto {
    DocumentoBoleto documento;
    bool marcada = false; // the row's tick
};

struct PedidoBoletos {
    qint64 idCarteira = 0;     // item datum of the portfolio combo; 0: the placeholder
    QString numero;            // the slip-number box as it stands
    bool incluiNaCarteira = false; // chkInc_Carteira: every row takes the portfolio's bank
};

struct ResultadoBoletos {
    enum class Foco { Nenhum, Carteira, Numero };
    Foco foco = Foco::Nenhum;       // the control a refusal sends the user back to
    std::vector<int> impressas;     // rows whose slip printed: their ticks are cleared
    bool esvaziaNumero = false;     // the slip-number box is emptied
    int quantidade = 0;             // slips printed
};

ResultadoBoletos imprimeBoletos(Contexto& ctx, const PedidoBoletos& pedido, const std::vector<LinhaBoleto>& linhas);

} // namespace zalt
