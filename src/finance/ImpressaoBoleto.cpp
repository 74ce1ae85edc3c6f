/*
 * Prints bank slips for the ticked rows of a document list. imprimeBoletos checks the request,
 * reads the chosen collection portfolio from the server, then numbers and renders every slip
 * before sending anything, so a numbering or range problem stops the run with nothing marked or
 * printed. It then goes slip by slip: it writes the slip's number on the document (in layout A it
 * also adds a portfolio entry) and sends the job to the spooler. It stops at the first failure
 * with a message giving how many slips printed and which number to use next. The result gives the
 * caller the printed rows, whether to empty the number box and where to put focus.
 */
#include "ImpressaoBoleto.h"

#include "ImprimeBoleto.h"
#include "NossoNumero.h"
#include "printing/RawPrint.h"
#include "server/Gateway.h"
#include "server/LeAtributo.h"
#include "server/ReplyDocument.h"
#include "shell/Contexto.h"

#include <optional>

namespace zalt {

namespace {

// Title of every information box shown through informa.
const QString kZAlt = QStringLiteral("ZAlt");
// The status text the server sends when it accepts a change.
const QString kOK = QStringLiteral("OK");

// The portfolio as sel_carteira_cob describes it: the last row counts.
struct Carteira {
    QString id;      // ID_CRT_COB
    QString idBanco; // ID_PES_BAN
    QString cnab;    // NR_CRT_CNAB
    QString agencia; // CD_AGE_BAN_CNAB
    QString conta;   // NR_CCOR_CNAB
};

// One slip of the run, ready before anything is sent.
struct Boleto {
    // Index into the caller's linhas, used for messages and for the printed-rows list.
    int linha = 0;
    // Points into the caller's linhas, so it stays valid only while that vector lives and is
    // unchanged.
    const DocumentoBoleto* documento = nullptr;
    QString numero;      // the running number this slip takes, as it stands
    QString marcacao;    // NR_BOL_BANC
    // The rendered slip, built in the first loop and sent only in the second.
    PrintJob trabalho;
};

// A ticked row that gets no slip, with the reason shown in the closing summary.
struct Ignorada {
    int linha = 0;
    QString motivo;
};

// Parses the trimmed text as a base-10 64-bit integer. Empty, non-numeric or signed text gives
// nullopt, so " 0042 " gives 42 but "+42" and "-42" give nothing.
std::optional<qint64> inteiro(const QString& texto) {
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok || texto.trimmed().startsWith(u'+') || texto.trimmed().startsWith(u'-')) return std::nullopt;
    return v;
}

void informa(Contexto& ctx, const QString& texto) {
    ctx.boxes.show(texto, kZAlt, MsgIcon::Information);
}

// Writes the slip marking NR_BOL_BANC on the document. Collection documents are keyed by
// establishment, document type and number; every other type is keyed by establishment and
// ID_NR_CTL.
RequestUrl pedidoMarcacao(Contexto& ctx, const DocumentoBoleto& d, const QString& marcacao) {
    const DadosSessao& s = ctx.sessao;
    if (d.tipoDocto == kDoctoCobranca)
        return ctx.pedido(QStringLiteral("comando"), QStringLiteral("altera_docto_cob"))
            .add(QStringLiteral("ID_ETB"), d.idEstabelecimento)
            .add(QStringLiteral("ID_TIP_DOC"), d.idTipoDocumento)
            .add(QStringLiteral("NR_DOC"), d.numeroDocumento)
            .add(QStringLiteral("NR_BOL_BANC"), marcacao)
            .serverName(s.gServerName);
    return ctx.pedido(QStringLiteral("comando"), QStringLiteral("altera_docto_rec"))
        .add(QStringLiteral("ID_ETB"), d.idEstabelecimento)
        .add(QStringLiteral("ID_NR_CTL"), d.idNrCtl)
        .serverName(s.gServerName)
        .add(QStringLiteral("NR_BOL_BANC"), marcacao);
}

// The portfolio entry of layout A, with the company and the user of the login (the server checks
// both against the session).
RequestUrl pedidoCarteira(Contexto& ctx, const DocumentoBoleto& d, const Carteira& c, const QString& marcacao) {
    const DadosSessao& s = ctx.sessao;
    const bool cobranca = d.tipoDocto == kDoctoCobranca;
    RequestUrl url = ctx.pedido(QStringLiteral("comando"),
                                cobranca ? QStringLiteral("insere_car_cob") : QStringLiteral("insere_car_rec"));
    url.add(QStringLiteral("ID_EMP_ZALT"), s.gCodEmpresa).add(QStringLiteral("ID_ETB"), d.idEstabelecimento);
    if (cobranca)
        url.add(QStringLiteral("ID_TIP_DOC"), d.idTipoDocumento).add(QStringLiteral("NR_DOC"), d.numeroDocumento);
    else
        url.add(QStringLiteral("ID_NR_CTL"), d.idNrCtl);
    url.add(QStringLiteral("ID_CRT_COB"), c.id)
        .add(QStringLiteral("NR_BOL_BANC"), marcacao)
        .add(QStringLiteral("ID_PES_USU"), s.gCodUsuario)
        .serverName(s.gServerName);
    return url;
}

// What became of a request that changes the document.
struct Marcacao {
    QString falha;         // empty when the server answered "OK"; otherwise the text to show
    bool recusada = false; // the server answered and refused (the number may be taken)
};

// A gateway failure and an empty status both count as not refused, so the caller may offer the
// same number again. Any other status is the server's own text and counts as a refusal.
Marcacao enviaMarcacao(Contexto& ctx, const RequestUrl& url) {
    ReplyDocument doc;
    if (!ctx.gateway.CarregaXML(url, doc, QString())) return {falhaInternet(QStringLiteral("0009")), false};
    const QString status = doc.status();
    if (status == kOK) return {};
    if (status.isEmpty()) return {QStringLiteral("O servidor não confirmou a marcação do documento."), false};
    return {status, true};
}

// When the reply has no rows but carries a status, that status is shown and nothing is returned.
// With no rows and no status every field stays empty, so the check below rejects it.
std::optional<Carteira> leCarteira(Contexto& ctx, qint64 idCarteira) {
    ReplyDocument doc;
    const RequestUrl url = ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_carteira_cob"))
                               .add(QStringLiteral("ID_EMP_ZALT"), ctx.sessao.gCodEmpresa)
                               .add(QStringLiteral("ID_CRT_COB"), QString::number(idCarteira))
                               .serverName(ctx.sessao.gServerName);
    if (!ctx.gateway.CarregaXML(url, doc, falhaInternet(QStringLiteral("0009")))) return std::nullopt;
    const pugi::xml_node dados = doc.selectSingleNode("xml/rs:data");
    const auto linhas = doc.recordsetRows();
    if (linhas.empty() && !doc.status().isEmpty()) {
        ctx.boxes.show(doc.status(), {}, MsgIcon::Exclamation);
        return std::nullopt;
    }
    Carteira c;
    // Each row overwrites all five fields, so with several rows only the last one counts.
    for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
        c.id = LeTexto(dados, i, QStringLiteral("ID_CRT_COB"));
        c.idBanco = LeTexto(dados, i, QStringLiteral("ID_PES_BAN"));
        c.cnab = LeTexto(dados, i, QStringLiteral("NR_CRT_CNAB"));
        c.agencia = LeTexto(dados, i, QStringLiteral("CD_AGE_BAN_CNAB"));
        c.conta = LeTexto(dados, i, QStringLiteral("NR_CCOR_CNAB"));
    }
    // A usable portfolio needs an id, a numeric bank id, a CNAB number that maps to a layout, an
    // agency and an account. The layout test here is what lets imprimeBoletos dereference
    // layoutDaCarteira without checking it.
    if (c.id.trimmed().isEmpty() || !inteiro(c.idBanco) || !layoutDaCarteira(c.cnab) || c.agencia.trimmed().isEmpty() ||
        c.conta.trimmed().isEmpty()) {
        informa(ctx, QStringLiteral("A carteira de cobrança escolhida não tem banco, número CNAB, agência e conta "
                                    "cadastrados. Nenhum boleto foi impresso.     "));
        return std::nullopt;
    }
    return c;
}

// Lines follow the order in which rows were skipped, each named from linhas through its recorded
// index.
QString descreveIgnoradas(const std::vector<LinhaBoleto>& linhas, const std::vector<Ignorada>& ignoradas) {
    QString texto = QStringLiteral("Documentos sem boleto (continuam selecionados na lista):");
    for (const Ignorada& i : ignoradas)
        texto += QStringLiteral("\n") + nomeDocumento(linhas[i.linha].documento) + QStringLiteral(": ") + i.motivo;
    return texto;
}

} // namespace

// Only these three bank ids are handled. The text must pass inteiro, so " 1016 " is accepted and
// "+1016" is not.
bool bancoAtendido(const QString& idBanco) {
    const std::optional<qint64> id = inteiro(idBanco);
    return id && (*id == 1016 || *id == 1084 || *id == 1095);
}

// The checks run in order: portfolio chosen, number present, number format. Each failure shows a
// box, sets focus and returns before anything reaches the server.
ResultadoBoletos imprimeBoletos(Contexto& ctx, const PedidoBoletos& pedido, const std::vector<LinhaBoleto>& linhas) {
    ResultadoBoletos r;
    if (pedido.idCarteira == 0) {
        informa(ctx, QStringLiteral("Carteira Cobrança é um campo obrigatório!     "));
        r.foco = ResultadoBoletos::Foco::Carteira;
        return r;
    }
    if (pedido.numero.isEmpty()) {
        informa(ctx, QStringLiteral("Nr. Boleto Bancário é um campo obrigatório!     "));
        r.foco = ResultadoBoletos::Foco::Numero;
        return r;
    }
    if (!numeroBoletoValido(pedido.numero)) {
        informa(ctx, QStringLiteral("Nr. Boleto Bancário deve ter de 1 a 13 dígitos, sem vírgula nem outros "
                                    "caracteres.     "));
        r.foco = ResultadoBoletos::Foco::Numero;
        return r;
    }
    // leCarteira shows its own messages, so this return sets no focus.
    const std::optional<Carteira> carteira = leCarteira(ctx, pedido.idCarteira);
    if (!carteira) return r;
    // The value is dereferenced without a test because leCarteira rejected every portfolio whose
    // CNAB number has no layout.
    const LayoutBoleto layout = *layoutDaCarteira(carteira->cnab);

    // Every slip numbered and rendered before anything is sent.
    NumeroBoleto numero(pedido.numero, layout);
    std::vector<Boleto> boletos;
    std::vector<Ignorada> ignoradas;
    for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
        if (!linhas[i].marcada) continue;
        const DocumentoBoleto& d = linhas[i].documento;
        // With incluiNaCarteira the portfolio's bank decides for every row; otherwise each
        // document's own bank decides.
        const QString banco = pedido.incluiNaCarteira ? carteira->idBanco : d.idBanco;
        // A skipped row keeps its tick and uses up no slip number.
        if (!bancoAtendido(banco)) {
            ignoradas.push_back({i, QStringLiteral("banco %1 não atendido pela impressão de boletos")
                                        .arg(banco.trimmed().isEmpty() ? QStringLiteral("não informado") : banco)});
            continue;
        }
        if (d.tipoDocto != kDoctoCobranca && d.tipoDocto != kDoctoReceber) {
            ignoradas.push_back({i, QStringLiteral("tipo de documento \"%1\" desconhecido").arg(d.tipoDocto)});
            continue;
        }
        // Watches this slip's numbering and rendering for out-of-range values; it is read only
        // after the job is built.
        const OutOfRangeWatch faixa; // over this slip's rendering
        Boleto b;
        b.linha = i;
        b.documento = &d;
        // The argument is the count of slips accepted so far, so skipped rows leave no gap. If
        // rows 0, 1 and 2 are ticked and row 1 is skipped, row 2 gets depoisDe(1) as the second
        // slip.
        b.numero = numero.depoisDe(static_cast<qint64>(boletos.size()));
        // In layout A, a failure gives one of two messages: too many digits when the number is
        // longer than 13 characters, otherwise agency and account that do not fit. Neither sets
        // focus.
        if (layout == LayoutBoleto::A) {
            const std::optional<NossoNumeroA> nn = nossoNumeroA(b.numero, carteira->agencia, carteira->conta);
            if (!nn) {
                informa(ctx, b.numero.size() > 13
                                 ? QStringLiteral("O número do boleto passaria de 13 dígitos (%1). Nenhum boleto foi "
                                                  "impresso.     ").arg(b.numero)
                                 : QStringLiteral("A agência (%1) e a conta (%2) da carteira de cobrança não formam, "
                                                  "com os 13 dígitos do boleto, os 23 dígitos do nosso número. Nenhum "
                                                  "boleto foi impresso.     ").arg(carteira->agencia, carteira->conta));
                return r;
            }
            b.marcacao = nn->marcacao;
            b.trabalho = ImprimeBoletoA(d, *nn);
        } else {
            const std::optional<NossoNumeroB> nn = nossoNumeroB(b.numero);
            // Layout B also rejects numbers longer than 7 characters even when nossoNumeroB
            // succeeds, and it sends focus back to the number box.
            if (!nn || b.numero.size() > 7) {
                informa(ctx, QStringLiteral("O número do boleto passaria de 7 dígitos (%1) nesta carteira. Nenhum "
                                            "boleto foi impresso.     ").arg(b.numero));
                r.foco = ResultadoBoletos::Foco::Numero;
                return r;
            }
            b.marcacao = nn->marcacao;
            b.trabalho = ImprimeBoletoB(d, *nn);
        }
        // A failure anywhere in this loop returns before any slip is marked or printed.
        if (faixa.seen()) {
            informa(ctx, QStringLiteral(
                             "O documento %1 tem um valor fora da faixa que o sistema consegue calcular. "
                             "Nenhum boleto foi impresso.     ")
                             .arg(nomeDocumento(d)));
            return r;
        }
        boletos.push_back(std::move(b));
    }

    // Every earlier slip printed, so r.quantidade equals the current slip's index.
    // proximo(r.quantidade) is therefore the current slip's own number, and proximo(r.quantidade +
    // 1) is the number after it.
    auto proximo = [&](int impressos) { return numero.depoisDe(impressos); };
    // Asks for the box to be emptied only when the failing slip's row is not the list's first row.
    auto linhasPassadas = [&](int linha) { r.esvaziaNumero = linha > 0; };

    for (const Boleto& b : boletos) {
        const DocumentoBoleto& d = *b.documento;
        // In layout A the portfolio entry is sent only after the marking is accepted, and its
        // outcome replaces the marking's.
        Marcacao m = enviaMarcacao(ctx, pedidoMarcacao(ctx, d, b.marcacao));
        if (m.falha.isEmpty() && layout == LayoutBoleto::A)
            m = enviaMarcacao(ctx, pedidoCarteira(ctx, d, *carteira, b.marcacao));
        if (m.recusada) {
            // The server refused this number for this document (most often another document of
            // the portfolio holds it): proposing it again would only meet the same refusal, so
            // the box is emptied for the user to type another one.
            r.esvaziaNumero = true;
            r.foco = ResultadoBoletos::Foco::Numero;
            ctx.boxes.show(
                m.falha + QStringLiteral("\n\nO servidor não aceitou o boleto nº %1 do documento %2, que não "
                                         "foi impresso. Boletos impressos: %3. Informe outro número de "
                                         "boleto para os documentos que continuam selecionados.")
                              .arg(b.numero, nomeDocumento(d), QString::number(r.quantidade)),
                {}, MsgIcon::Exclamation);
            return r;
        }
        if (!m.falha.isEmpty()) {
            // Nothing was refused: the server was not reached, so the same number can be used again.
            linhasPassadas(b.linha);
            ctx.boxes.show(
                m.falha + QStringLiteral("\n\nO boleto do documento %1 não foi impresso. Boletos impressos: "
                                         "%2. Próximo número: %3.")
                              .arg(nomeDocumento(d), QString::number(r.quantidade), proximo(r.quantidade)),
                {}, MsgIcon::Exclamation);
            return r;
        }
        // The preparation job goes ahead of each slip's job in the same call.
        const PrintOutcome saida = enviaTrabalhos(ctx.spooler, {trabalhoPreparacaoBoleto(), b.trabalho});
        if (!saida.ok) {
            // The document already carries this slip's number, so the proposed next number skips
            // past it.
            linhasPassadas(b.linha);
            ctx.boxes.show(QStringLiteral("Não foi possível imprimir o boleto nº %1 do documento %2: %3\n\nO documento "
                                          "já está marcado com o número %1 e pode ser impresso novamente com ele. "
                                          "Boletos impressos: %4. Próximo número: %5.")
                               .arg(b.numero, nomeDocumento(d), saida.error, QString::number(r.quantidade),
                                    proximo(r.quantidade + 1)),
                           {}, MsgIcon::Exclamation);
            return r;
        }
        // Only printed rows enter impressas; skipped rows and the row a run stopped on stay out.
        r.impressas.push_back(b.linha);
        ++r.quantidade;
    }
    // After a complete run the box is emptied whenever the list had rows, even if nothing printed.
    r.esvaziaNumero = !linhas.empty();
    // Every ticked row is either skipped, stopped on or printed. So with no skipped rows and
    // nothing printed, no row was ticked at all.
    if (!ignoradas.empty())
        informa(ctx, QStringLiteral("Boletos impressos: %1.\n\n").arg(r.quantidade) + descreveIgnoradas(linhas, ignoradas));
    else if (r.quantidade == 0)
        informa(ctx, QStringLiteral("Selecione um item na Lista!     "));
    return r;
}

} // namespace zalt
