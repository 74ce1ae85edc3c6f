#include "DupliTeste.h"

#include "shell/CaixaData.h"

#include <QComboBox>

namespace zalt::test {


Fields documentoDupli(const Fields& novos) {
    return comCampos({{"SG_FIL", "SP MATRIZ"},
                  {"DT_VNC_DOC_FMA", "15/02/2010"},
                  {"DT_EMS_DOC", "16/12/2009"},
                  {"NR_DOC", "3001/1"},
                  {"NM_CLI_ETB", "Ferragens Aurora Ltda."},
                  {"DC_LG_CPL", "Rua das Palmeiras, 410"},
                  {"VL_PRN_DOC", "1234.5"},
                  {"CD_CEP", "13010-000"},
                  {"NM_MUN", "Campinas"},
                  {"SG_UF", "SP"},
                  {"CD_ICR_EST", "244.555.666.777"},
                  {"TIPO_DOCTO", "DOCTO_RECEBER"},
                  {"ID_TIP_DOC", "1"},
                  {"NR_DOC_NF", "3001"},
                  {"EG_COB", "Rua das Palmeiras, 410"},
                  {"MUN_COB", "Campinas"},
                  {"ES_COB", "SP"},
                  {"CD_CEP_COB", "13010-000"},
                  {"PES_JUR", "1"},
                  {"NR_CGC_CPL", "12345678000190"},
                  {"ID_NR_CTL", "77"},
                  {"ID_ETB_ZALT", "100"}},
                 novos);
}

QByteArray filiaisDupli() {
    return recordset({{{"ID_ETB_ZALT", "100"}, {"SG_FIL", "SP MATRIZ"}},
                      {{"ID_ETB_ZALT", "5281"}, {"SG_FIL", "CAMPINAS"}},
                      {{"ID_ETB_ZALT", "5282"}, {"SG_FIL", "SANTOS"}}});
}

QByteArray emitenteDupli(const Fields& novos) {
    return recordset({comCampos({{"ID_ETB_ZALT", "100"},
                             {"NM_FIL", "Matriz São Paulo"},
                             {"DC_RAZ_SOC_ETB", "Comercial Ribeiro & Filhos Ltda."},
                             {"DC_LG", "Rua Vergueiro"},
                             {"NR_LG", "2045"},
                             {"NM_BRR", "Vila Mariana"},
                             {"NM_MUN", "São Paulo"},
                             {"SG_UF", "SP"},
                             {"NM_UF", "São Paulo"},
                             {"CD_CEP", "04101-000"},
                             {"CD_ICR_EST", "110.042.490.114"},
                             {"TELEFONE", "(11) 3555-1234"},
                             {"FAX", "(11) 3555-1235"},
                             {"EMAIL", "fiscal.100@ribeirofilhos.com.br"},
                             {"PES_JUR", "1"},
                             {"NR_CGC_CPL", "10482736000105"}},
                            novos)});
}

JanelaDupli::JanelaDupli() {
    t.logado(100, 100, QStringLiteral("10001"), QStringLiteral("ZALTSQL01"));
    t.transport.reply(QStringLiteral("sel_filiais"), filiaisDupli());
    janela = std::make_unique<FrmPesqDupli>(t.ctx);
    janela->show();
}

void JanelaDupli::pesquisa(const QString& tipo, const std::vector<Fields>& linhas) {
    janela->cboTpDocto()->setCurrentIndex(janela->cboTpDocto()->findText(tipo));
    if (janela->txtDtVncAte()->text().isEmpty()) janela->txtDtVncAte()->setText(QStringLiteral("31/12/2010"));
    t.transport.enqueueReply(QStringLiteral("sel_duplicata"), recordset(linhas));
    janela->cmdPesquisar_Click();
}

} // namespace zalt::test
