#pragma once
// The layouts of the limited family for the tests and the benchmark: each with a company and
// establishment that the choice sends to it, its installment limit and its set-up job, and
// the three documents its golden transcripts are made from.
#include "nf_layouts/ImprimeNFLayoutEmp1521.h"
#include "nf_layouts/ImprimeNFLayoutEmp3081.h"
#include "nf_layouts/ImprimeNFLayoutEmp3301.h"
#include "nf_layouts/ImprimeNFLayoutEmp3601.h"
#include "nf_layouts/ImprimeNFLayoutEmp3681.h"
#include "nf_layouts/ImprimeNFLayoutEmp3881.h"
#include "nf_layouts/ImprimeNFLayoutEmp4621.h"
#include "nf_layouts/ImprimeNFLayoutEmp821.h"
#include "nf_layouts/ImprimeNFLayoutEtb5282.h"
#include "nf_layouts/ImprimeNFLayoutEtb6001.h"
#include "nf_layouts/LayoutsNF.h"
#include "nf_layouts/NfDocumentBuilder.h"

namespace zalt::testing {

struct LayoutLimitado {
    const char* nome; // golden files: Limitada-<nome>-<fixture>.txt
    LayoutNF layout;
    LayoutRawNF imprime;
    int empresa;
    int estabelecimento;
    int limiteParcelas; // 0: the form has no installments
    const char* configuracao; // the set-up job's bytes; nullptr: one job only
};

inline const LayoutLimitado kLayoutsLimitados[] = {
    {"Emp821", LayoutNF::Emp821, &ImprimeNFLayoutEmp821, 821, 1, 4, " \x0F\x1BM"},
    {"Emp3301", LayoutNF::Emp3301, &ImprimeNFLayoutEmp3301, 3301, 1, 0, " \x0F\x1B\x1BG"},
    {"Emp3081", LayoutNF::Emp3081, &ImprimeNFLayoutEmp3081, 3141, 1, 4, " \x0F\x1BM"},
    {"Emp3681", LayoutNF::Emp3681, &ImprimeNFLayoutEmp3681, 3681, 1, 9, " \x0F\x1BM"},
    {"Emp3601", LayoutNF::Emp3601, &ImprimeNFLayoutEmp3601, 3601, 1, 12, " \x0F\x1BM"},
    {"Etb5282", LayoutNF::Etb5282, &ImprimeNFLayoutEtb5282, 3601, 5282, 12, " \x0F\x1BM"},
    {"Emp3881", LayoutNF::Emp3881, &ImprimeNFLayoutEmp3881, 3881, 1, 3, " \x0F\x1BM"},
    {"Etb6001", LayoutNF::Etb6001, &ImprimeNFLayoutEtb6001, 3881, 6001, 3, " \x0F\x1BM"},
    {"Emp1521", LayoutNF::Emp1521, &ImprimeNFLayoutEmp1521, 1521, 1, 12, " \x1B#3"},
    {"Emp4621-7321", LayoutNF::Emp4621, &ImprimeNFLayoutEmp4621, 4621, 7321, 6, nullptr},
    {"Emp4621", LayoutNF::Emp4621, &ImprimeNFLayoutEmp4621, 541, 7322, 6, nullptr},
};

// Five positions on the form: P (quantity "1.5", legal text A, group 1), S, P ("2.000", an
// empty legal text, group 1), P (no quantity, legal text A, group 2, IPI 12% of 1234.50),
// P (a long legal text, group 1), and a P row at position 6 that must not print; no
// installments; a company recipient and a 200-character observation.
inline NfDocumentBuilder documentoMisto() {
    NfDocumentBuilder b;
    b.parametro("QT_MAX_IT", "5")
        .cabecalho("ID_EMP_ZALT", "3681")
        .cabecalho("DC_OBS", QStringLiteral("OBSERVACAO ").repeated(18) + QStringLiteral("FIM DA OBS"))
        .item({{"QTDE", "1.5"}, {"VALOR_UN", "10"}, {"DC_TXT_LEG_NF", "TEXTO LEGAL A"}, {"GF_AGRUP", "1"},
               {"ID_CLA_FIS", "7318.15.00"}, {"AQ_IPI", "5"}, {"VL_IPI", "0.75"}})
        .item({{"IC_TP_CAD", "S"}, {"DC_TXT_LEG_NF", "SERVICO NAO IMPRESSO"}})
        .item({{"QTDE", "2.000"}, {"VALOR_UN", "3.25"}, {"DC_TXT_LEG_NF", ""}, {"GF_AGRUP", "1"},
               {"ID_CLA_FIS", "7318.22.00"}})
        .item({{"QTDE", QString()}, {"VALOR_UN", "100"}, {"DC_TXT_LEG_NF", "TEXTO LEGAL A"}, {"GF_AGRUP", "2"},
               {"ID_CLA_FIS", "3208.90.10"}, {"AQ_IPI", "12"}, {"VL_IPI", "1234.50"}})
        .item({{"QTDE", "4"}, {"DC_TXT_LEG_NF", QStringLiteral("TEXTO LEGAL B, BEM MAIS LONGO QUE A LINHA, ") +
                                                QStringLiteral("COM DISPOSITIVO LEGAL ").repeated(6)},
               {"GF_AGRUP", "1"}, {"ID_CLA_FIS", "4203.29.00"}})
        .item({{"DC_TXT_LEG_NF", "FORA DO FORMULARIO"}, {"GF_AGRUP", "9"}})
        .total("VALOR_BASE_ICMS", "1234.56")
        .total("VALOR_ICMS", "222.22")
        .total("VALOR_TOTAL", "1300")
        .total("VALOR_TOTAL_DESC", "65.44")
        .total("VALOR_FRETE", "85")
        .total("VALOR_TOT_IPI", "1235.25")
        .total("VALOR_TOT_NF", "2554.81")
        .total("VL_IMPOSTO_CREDITAR", "1000");
    return b;
}

// Every position holds a printed product row; installments up to the limit; an incoming NF
// for a person (CPF), a seven-digit NF number is given by the tests; no observation.
inline NfDocumentBuilder documentoLimite(int parcelas) {
    NfDocumentBuilder b;
    b.parametro("QT_MAX_IT", "3")
        .cabecalho("Ent_Sai", "E")
        .cabecalho("IC_TIP_PES", "F")
        .cabecalho("CGC_CPF", "12345678901")
        .cabecalho("DC_OBS", "")
        .cabecalho("ID_VND_DIR", "")
        .itens(3)
        .parcelas(parcelas);
    return b;
}

// No product row within the form's positions (services, then a product beyond them), one
// installment more than the limit, nothing to list as legal text.
inline NfDocumentBuilder documentoAcima(int parcelas) {
    NfDocumentBuilder b;
    b.parametro("QT_MAX_IT", "3")
        .item({{"IC_TP_CAD", "S"}})
        .item({{"IC_TP_CAD", "S"}})
        .item({{"IC_TP_CAD", "p"}})
        .item({{"DC_TXT_LEG_NF", "NAO LISTADO"}})
        .parcelas(parcelas);
    return b;
}

} // namespace zalt::testing
