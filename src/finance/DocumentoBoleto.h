#pragma once
// One document of the bank-slip search (a row of the sel_boleto reply), as the search window
// shows it and the slip printout reads it. Amounts, fine and interest are read once from the
// reply as exact decimals rounded half away from zero to two places (what the window shows and
// the slip prints); the texts are kept as received.
#include "printing/Decimal.h"

#include <QString>
#include <pugixml.hpp>

namespace zalt {

inline const QString kDoctoCobranca = QStringLiteral("DOCTO_COBRANCA");
inline const QString kDoctoReceber = QStringLiteral("DOCTO_RECEBER");

struct DocumentoBoleto {
    QString filial;          // SG_FIL
    QString vencimento;      // DT_VNC_DOC_FMA
    QString tipoDocumento;   // DC_TIP_DOC
    QString numeroDocumento; // NR_DOC
    QString cliente;         // NM_CLI_ETB
    QString emissao;         // DT_EMS_DOC
    QString endereco;        // DC_LG_CPL
    Decimal valor;           // VL_PRN_DOC
    QString cep;             // CD_CEP
    QString municipio;       // NM_MUN
    QString uf;              // SG_UF
    QString cnpjCpf;         // NR_CGC_CPL shaped as CPF (PES_JUR "0") or CNPJ
    QString inscricao;       // CD_ICR_EST
    QString tipoPessoa;      // "F" when PES_JUR is "0", otherwise "J"
    QString tipoDocto;       // TIPO_DOCTO: DOCTO_COBRANCA or DOCTO_RECEBER
    QString idNrCtl;         // ID_NR_CTL of a receivable; empty otherwise
    QString icRefRec;        // DC_REF_REC of a collection document; empty otherwise
    Decimal taxaJuros;       // TX_JUR_DIA
    Decimal multa;           // PC_MULTA
    Decimal jurosDia;        // JUROS_AO_DIA
    QString outrasDespesas;  // VL_OUT_DSP
    QString referencia;      // DC_REF_REC
    QString idEstabelecimento; // ID_ETB_ZALT
    QString idTipoDocumento; // ID_TIP_DOC
    QString agencia;         // CD_AGE_BAN
    QString idBanco;         // ID_PES_BAN
    QString codigoCliente;   // CD_EXT
    QString numeroNF;        // NR_DOC_NF
};

// Row i of the recordset rows node ("xml/rs:data").
DocumentoBoleto leDocumentoBoleto(const pugi::xml_node& dados, int i);

// "###,##0.00" of an amount, the fine or the interest.
QString valorBoleto(const Decimal& valor);

// A date as dd/mm/yyyy when the text is a date (dd/mm/yyyy, d/m/yyyy or ISO); any other text as
// it stands.
QString dataBoleto(const QString& texto);

// How the user is told which document a message is about: "Nº <NR_DOC> (<filial>) - <cliente>".
QString nomeDocumento(const DocumentoBoleto& d);

} // namespace zalt
