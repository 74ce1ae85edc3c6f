/*
 * Turns one row of the bank-slip reply into a DocumentoBoleto and formats its amounts and dates
 * for display and print. leDocumentoBoleto reads each field by name from the rows node. The
 * decimal fields are parsed and rounded to two places once, so later formatting with valorBoleto
 * only shapes the text.
 */
#include "DocumentoBoleto.h"

#include "server/LeAtributo.h"

#include <QDate>
#include <QDateTime>

namespace zalt {

DocumentoBoleto leDocumentoBoleto(const pugi::xml_node& dados, int i) {
    auto texto = [&](const char* campo) { return LeTexto(dados, i, QLatin1String(campo)); };
    // Amounts are the values of two decimals the window shows, read once.
    auto decimal = [&](const char* campo) { return Decimal::fromField(texto(campo)).rounded(2); };

    DocumentoBoleto d;
    d.filial = texto("SG_FIL");
    d.vencimento = texto("DT_VNC_DOC_FMA");
    d.tipoDocumento = texto("DC_TIP_DOC");
    d.numeroDocumento = texto("NR_DOC");
    d.cliente = texto("NM_CLI_ETB");
    d.emissao = texto("DT_EMS_DOC");
    d.endereco = texto("DC_LG_CPL");
    d.valor = decimal("VL_PRN_DOC");
    d.cep = texto("CD_CEP");
    d.municipio = texto("NM_MUN");
    d.uf = texto("SG_UF");
    // Only a PES_JUR of exactly "0" counts as an individual (CPF shape, "F"). Any other value,
    // including an empty one, is treated as a company.
    const bool pessoaFisica = texto("PES_JUR") == QLatin1String("0");
    const QString documento = texto("NR_CGC_CPL");
    d.cnpjCpf = pessoaFisica ? formatCpf(documento) : formatCnpj(documento);
    d.inscricao = texto("CD_ICR_EST");
    d.tipoPessoa = pessoaFisica ? QStringLiteral("F") : QStringLiteral("J");
    d.tipoDocto = texto("TIPO_DOCTO");
    // Only receivables keep ID_NR_CTL and only other types keep DC_REF_REC in icRefRec. referencia
    // always holds DC_REF_REC.
    const bool receber = d.tipoDocto == kDoctoReceber;
    d.idNrCtl = receber ? texto("ID_NR_CTL") : QString();
    d.icRefRec = receber ? QString() : texto("DC_REF_REC");
    d.taxaJuros = decimal("TX_JUR_DIA");
    d.multa = decimal("PC_MULTA");
    d.jurosDia = decimal("JUROS_AO_DIA");
    d.outrasDespesas = texto("VL_OUT_DSP");
    d.referencia = texto("DC_REF_REC");
    d.idEstabelecimento = texto("ID_ETB_ZALT");
    d.idTipoDocumento = texto("ID_TIP_DOC");
    d.agencia = texto("CD_AGE_BAN");
    d.idBanco = texto("ID_PES_BAN");
    d.codigoCliente = texto("CD_EXT");
    d.numeroNF = texto("NR_DOC_NF");
    return d;
}

QString valorBoleto(const Decimal& valor) {
    return formatMask(valor, QStringLiteral("###,##0.00"));
}

QString dataBoleto(const QString& texto) {
    const QString t = texto.trimmed();
    QDate data;
    // Zero-padded day and month match the first pattern; a single-digit day or month only matches
    // the second.
    for (const QString& formato : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")}) {
        data = QDate::fromString(t, formato);
        if (data.isValid()) break;
    }
    // The ISO fallback reads just the first 10 characters.
    if (!data.isValid()) data = QDate::fromString(t.left(10), Qt::ISODate);
    // A longer text counts only if all of it is a valid ISO date-time. A text that merely starts
    // with an ISO date, followed by other words, is returned unchanged.
    if (data.isValid() && t.size() > 10 && !QDateTime::fromString(t, Qt::ISODate).isValid()) data = QDate();
    // Returns the untrimmed original when no date was recognized.
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : texto;
}

QString nomeDocumento(const DocumentoBoleto& d) {
    return QStringLiteral("Nº %1 (%2) - %3").arg(d.numeroDocumento, d.filial, d.cliente);
}

} // namespace zalt
