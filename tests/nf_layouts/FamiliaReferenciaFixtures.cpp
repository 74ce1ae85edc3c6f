#include "nf_layouts/FamiliaReferenciaFixtures.h"

#include "nf_layouts/ImprimeNFLayoutEmp1361.h"
#include "nf_layouts/ImprimeNFLayoutEmp1581.h"
#include "nf_layouts/ImprimeNFLayoutEmp2041.h"
#include "nf_layouts/ImprimeNFLayoutEmp2321.h"
#include "nf_layouts/ImprimeNFLayoutEmp2421.h"
#include "nf_layouts/ImprimeNFLayoutEmp2801.h"
#include "nf_layouts/ImprimeNFLayoutEtb3341.h"
#include "nf_layouts/ImprimeNFLayoutEtb3381.h"
#include "nf_layouts/ImprimeNFLayoutEtb3383.h"

namespace zalt::testing {

const std::vector<LayoutReferencia>& layoutsReferencia() {
    // clang-format off
    static const std::vector<LayoutReferencia> l = {
        {"Emp1361", &ImprimeNFLayoutEmp1361, 1361, 1, 9, false, true, 53, 0, 1, 1},
        {"Emp2041", &ImprimeNFLayoutEmp2041, 2041, 1, 9, false, true, 51, -1, 0, 0},
        {"Etb3341", &ImprimeNFLayoutEtb3341, 2161, 3341, 9, true, false, 45, 0, 0, 2},
        {"Etb3381", &ImprimeNFLayoutEtb3381, 2161, 3381, 9, true, false, 44, 0, 0, 2},
        {"Etb3383", &ImprimeNFLayoutEtb3383, 2161, 3383, 9, false, false, 43, 0, 0, 2},
        {"Emp2321", &ImprimeNFLayoutEmp2321, 2321, 1, 9, false, false, 45, 0, 0, 2},
        {"Emp1581", &ImprimeNFLayoutEmp1581, 1581, 1, 6, false, false, 49, 0, 0, 0},
        {"Emp2801", &ImprimeNFLayoutEmp2801, 2801, 1, 6, false, false, 45, 0, 0, 0},
        {"Emp2421A", &ImprimeNFLayoutEmp2421, 2421, 3621, 0, false, false, 47, 2, 0, 0},
        {"Emp2421B", &ImprimeNFLayoutEmp2421, 2421, 3622, 0, false, false, 52, 1, 0, 0},
    };
    // clang-format on
    return l;
}

CamposNF servico(const QString& codigo, const QString& valor, const QString& iss, const QString& textoLegal) {
    return {{"IC_TP_CAD", "S"},
            {"CD_PRO", codigo},
            {"DESCRICAO", "INSTALAÇÃO E CONFIGURAÇÃO " + codigo},
            {"UNIDADE", "SV"},
            {"QTDE", "1"},
            {"VALOR_UN", valor},
            {"AQ_ISS", "5"},
            {"VL_ISS", iss},
            {"VL_LIQ_IT", valor},
            {"ICMS", "0"},
            {"DC_TXT_LEG_NF", textoLegal}};
}

std::vector<FixtureReferencia> fixturesReferencia(const LayoutReferencia& layout) {
    const int limite = layout.limiteParcelas > 0 ? layout.limiteParcelas : 9;
    const QString longo = QStringLiteral(
        "MERCADORIA DESTINADA A USO E CONSUMO. DEVOLUÇÃO SOMENTE COM AUTORIZAÇÃO PRÉVIA DO "
        "REMETENTE. PAGAMENTO EM CARTEIRA OU BOLETO BANCÁRIO CONFORME CONDIÇÕES ACORDADAS NO "
        "PEDIDO. OBSERVAR O PRAZO DE CONFERÊNCIA DE 48 HORAS APÓS O RECEBIMENTO DA MERCADORIA "
        "NO ENDEREÇO DE ENTREGA. ESTE TEXTO CONTINUA PARA ALÉM DA ÚLTIMA LINHA DO FORMULÁRIO E É CORTADO.");

    std::vector<FixtureReferencia> f;
    // Outgoing, company, three products, three installments.
    f.push_back({"venda-cnpj", NfDocumentBuilder().itens(3).parcelas(3), QStringLiteral("4711")});

    // Incoming, person, one product, no installment, own order 0, no observation.
    f.push_back({"compra-cpf-entrada",
                 NfDocumentBuilder()
                     .cabecalho("Ent_Sai", "E")
                     .cabecalho("IC_TIP_PES", "F")
                     .cabecalho("CGC_CPF", "12345678909")
                     .cabecalho("ID_VND_DIR", "0")
                     .cabecalho("DC_OBS", "")
                     .itens(1),
                 QStringLiteral("815")});

    // Products and services mixed, installments up to the limit, long legal texts.
    NfDocumentBuilder misto;
    misto.cabecalho("DC_OBS", longo)
        .parametro("QT_MAX_IT_NF_SRV", "6")
        .item({{"DC_TXT_LEG_NF", "IPI SUSPENSO CONFORME ART. 43 DO RIPI"}})
        .item(servico("SRV01", "250", "12.5", "ISS RETIDO NA FONTE"))
        .item()
        .item(servico("SRV02", "1200.4", "60.02", "ISS RETIDO NA FONTE"))
        .itens(0)
        .parcelas(limite);
    f.push_back({"misto-limite", misto, QStringLiteral("1234567")});

    // A full item area (two rows over QT_MAX_IT), one installment over the limit.
    f.push_back({"cheia-acima-do-limite",
                 NfDocumentBuilder().parametro("QT_MAX_IT", "6").itens(8).parcelas(limite + 1),
                 QStringLiteral("31")});

    // No item row at all, no installment, no legal text, no observation.
    f.push_back({"vazia", NfDocumentBuilder().cabecalho("DC_OBS", "").cabecalho("QTDE_PARC", "0"),
                 QStringLiteral("45")});
    return f;
}

} // namespace zalt::testing
