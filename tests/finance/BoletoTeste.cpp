/*
 * Builds the bank-slip test fixtures: a base sel_boleto row that tests adjust per field, the
 * scripted replies a slip window needs to open and search, portfolio and "OK" status replies, the
 * marking command names, and long reference texts. documentosBoleto loads rows into a
 * ReplyDocument and reads each one with leDocumentoBoleto, so tests compare against the same
 * DocumentoBoleto values the window would build.
 */
#include "BoletoTeste.h"

#include "server/ReplyDocument.h"

namespace zalt::test {

Fields linhaBoleto(const Fields& alteracoes) {
    Fields f = {
        {"SG_FIL", "SP MATRIZ"},
        {"DT_VNC_DOC_FMA", "15/02/2009"},
        {"DC_TIP_DOC", "Duplicata"},
        {"NR_DOC", "4689/1"},
        {"NM_CLI_ETB", "Comercial Ribeiro Rodrigues Ltda."},
        {"DT_EMS_DOC", "07/01/2009"},
        {"DC_LG_CPL", "Rua das Palmeiras, 120 - Centro"},
        {"VL_PRN_DOC", "1234.5"},
        {"CD_CEP", "04101-000"},
        {"NM_MUN", "São Paulo"},
        {"SG_UF", "SP"},
        {"NR_CGC_CPL", "12345678000190"},
        {"PES_JUR", "1"},
        {"CD_ICR_EST", "110.042.490.114"},
        {"TIPO_DOCTO", "DOCTO_COBRANCA"},
        {"ID_NR_CTL", "0"},
        {"DC_REF_REC", "Ref. NF 4689 parcela 1"},
        {"TX_JUR_DIA", "0.03"},
        {"PC_MULTA", "2"},
        {"JUROS_AO_DIA", "0.35"},
        {"VL_OUT_DSP", "0"},
        {"ID_ETB_ZALT", "100"},
        {"ID_TIP_DOC", "1"},
        {"CD_AGE_BAN", "1234"},
        {"ID_PES_BAN", "1084"},
        {"CD_EXT", "C-0042"},
        {"NR_DOC_NF", "4689"},
    };
    // The base row goes through comCampos with the caller's changes, so each test states only the
    // fields it cares about.
    return comCampos(std::move(f), alteracoes);
}

void respostasJanelaBoleto(ScriptedTransport& transport) {
    transport.reply(QStringLiteral("sel_filiais"),
                    recordset({{{"ID_ETB_ZALT", "100"}, {"SG_FIL", "SP MATRIZ"}}}));
    transport.reply(QStringLiteral("sel_carteira"),
                    recordset({{{"ID_CRT_COB", "1001"}, {"DC_CRT_COB", "COBRANÇA SIMPLES - CARTEIRA 57"}}}));
    // Both slips share every base field and differ only in NR_DOC, so tests can tell them apart by
    // document number.
    transport.reply(QStringLiteral("sel_boleto"),
                    recordset({linhaBoleto({{"NR_DOC", "A-1"}}), linhaBoleto({{"NR_DOC", "B-2"}})}));
}

std::vector<DocumentoBoleto> documentosBoleto(const std::vector<Fields>& linhas) {
    ReplyDocument doc;
    doc.load(recordset(linhas));
    // Every row is read from the same rs:data node, and index i matches each row's position in the
    // recordset.
    const pugi::xml_node dados = doc.selectSingleNode("xml/rs:data");
    std::vector<DocumentoBoleto> out;
    for (int i = 0; i < static_cast<int>(linhas.size()); ++i)
        out.push_back(leDocumentoBoleto(dados, i));
    return out;
}

QByteArray respostaCarteira(const QString& id, const QString& banco, const QString& cnab, const QString& agencia,
                            const QString& conta) {
    return recordset({{{"ID_CRT_COB", id},
                       {"DC_CRT_COB", "Carteira " + cnab},
                       {"ID_PES_BAN", banco},
                       {"NR_CRT_CNAB", cnab},
                       {"CD_AGE_BAN_CNAB", agencia},
                       {"NR_CCOR_CNAB", conta}}});
}

QByteArray respostaOk() {
    return statusDocument(QStringLiteral("PRINCIPAL"), QStringLiteral("OK"));
}

const QStringList& comandosMarcacao() {
    // The list is static, so the returned reference stays valid after the call returns.
    static const QStringList comandos = {QStringLiteral("altera_docto_cob"), QStringLiteral("altera_docto_rec"),
                                         QStringLiteral("insere_car_cob"), QStringLiteral("insere_car_rec")};
    return comandos;
}

QString referenciaLonga(int n) {
    QString texto;
    // Each pass appends the piece number p+1, then 77 copies of the letter 'a'+p, then a dot. For
    // n = 100, the first piece "1aaa…a." is 79 characters long, the second starts "2bb…", and the
    // loop stops once the text reaches 100 characters; n ≤ 0 returns an empty text.
    for (int p = 0; texto.size() < n; ++p)
        texto += QString::number(p + 1) + QString(77, QChar(u'a' + p)) + QStringLiteral(".");
    // The last piece usually runs past n, so left(n) trims the text to exactly n characters.
    return texto.left(n);
}

} // namespace zalt::test
