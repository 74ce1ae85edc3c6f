// The header's CFOP on the forms: one masked reading for every layout of the limited and the
// reference-line families, the plain layouts printing it as sent.
#include "nf_layouts/FamiliaReferenciaFixtures.h"
#include "nf_layouts/ImprimeNFLayoutEmp7.h"
#include "nf_layouts/ImprimeNFLayoutPadrao.h"
#include "nf_layouts/LayoutsLimitados.h"
#include "nf_layouts/ModeloNF.h"
#include "nf_layouts/QtPrinters.h"

#include <gtest/gtest.h>

using namespace zalt;
using namespace zalt::testing;

namespace {

const QString kNatureza = QStringLiteral("NATUREZA DE TESTE");

// A document whose CFOP is the given text; a null text leaves the field out.
NfDocumentBuilder comCfop(const QString& valor) {
    NfDocumentBuilder b;
    b.cabecalho("NatOper", kNatureza).itens(2).parcelas(2);
    if (valor.isNull())
        b.semCampo("CFOP");
    else
        b.cabecalho("CFOP", valor);
    return b;
}

struct CasoCfop {
    const char* nome;
    QString valor;    // null: the field is absent
    QString impresso; // what the masked field holds, before it is fitted to its width
};

const std::vector<CasoCfop>& casosCfop() {
    static const std::vector<CasoCfop> casos = {
        {"sem pontos", QStringLiteral("5102"), QStringLiteral("5.102")},
        {"ja mascarado", QStringLiteral("6.108"), QStringLiteral("6.108")},
        {"mascarado 5.102", QStringLiteral("5.102"), QStringLiteral("5.102")},
        {"vazio", QStringLiteral(""), QString()},
        {"ausente", QString(), QString()},
    };
    return casos;
}

TEST(NfCfop, ReadAsAMaskedTextByTheBrazilianSettings) {
    const struct {
        QString valor;
        QString impresso;
    } casos[] = {
        {QStringLiteral("5102"), QStringLiteral("5.102")},
        {QStringLiteral("6.108"), QStringLiteral("6.108")},
        {QStringLiteral("5.102"), QStringLiteral("5.102")},
        {QStringLiteral(" 6102 "), QStringLiteral("6.102")},
        {QStringLiteral("102"), QStringLiteral("102")},
        {QStringLiteral("7"), QStringLiteral("07")},
        {QStringLiteral("5102,0"), QStringLiteral("5.102")},
        {QStringLiteral(""), QString()},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        // No number under the Brazilian settings: printed as sent, never as a made-up code.
        {QStringLiteral("6.10"), QStringLiteral("6.10")},
        {QStringLiteral("51O2"), QStringLiteral("51O2")},
    };
    for (const auto& c : casos) {
        const ReplyDocument reply = comCfop(c.valor).documento();
        EXPECT_EQ(cfop(DocumentoNF::de(reply).value()), c.impresso) << c.valor.toStdString();
    }
}

// The job bytes as text, the jobs one after the other.
QString bytesDe(const std::vector<PrintJob>& jobs) {
    QString t;
    for (const PrintJob& j : jobs)
        t += QString::fromLatin1(j.bytes) + QStringLiteral("\n--job--\n");
    return t;
}

std::vector<PrintJob> imprime(LayoutRawNF layout, const NfDocumentBuilder& b, int empresa,
                              int estabelecimento) {
    const ReplyDocument reply = b.documento();
    return layout(DocumentoNF::de(reply).value(), QStringLiteral("4711"), empresa, estabelecimento);
}

// Renders the layout with each CFOP and compares with its rendering of "5102": the jobs must
// be equal but for the five characters of the CFOP on the nature-of-operation line, which
// hold the expected text fitted to five (an empty CFOP: five blanks).
void confereCfop(const char* nome, LayoutRawNF layout, int empresa, int estabelecimento) {
    SCOPED_TRACE(nome);
    const QString referencia = bytesDe(imprime(layout, comCfop(QStringLiteral("5102")), empresa, estabelecimento));
    const qsizetype natureza = referencia.indexOf(kNatureza);
    ASSERT_GE(natureza, 0);
    const qsizetype fimLinha = referencia.indexOf(QStringLiteral("\r\n"), natureza);
    const qsizetype posicao = referencia.indexOf(QStringLiteral("5.102"), natureza);
    ASSERT_GE(posicao, 0);
    ASSERT_LT(posicao, fimLinha) << "the CFOP stands on the nature-of-operation line";
    for (const CasoCfop& c : casosCfop()) {
        QString esperado = referencia;
        esperado.replace(posicao, 5, c.impresso.leftJustified(5, u' '));
        EXPECT_EQ(bytesDe(imprime(layout, comCfop(c.valor), empresa, estabelecimento)), esperado) << c.nome;
    }
}

TEST(NfCfop, EveryLimitedLayoutMasksItTheSameWay) {
    for (const LayoutLimitado& l : kLayoutsLimitados)
        confereCfop(l.nome, l.imprime, l.empresa, l.estabelecimento);
}

TEST(NfCfop, EveryReferenceLineLayoutMasksItTheSameWay) {
    for (const LayoutReferencia& l : layoutsReferencia())
        confereCfop(l.nome, l.layout, l.empresa, l.estabelecimento);
}

TEST(NfCfop, PlainLayoutsPrintItAsSent) {
    const struct {
        const char* nome;
        LayoutRawNF layout;
        int empresa;
    } layouts[] = {{"Padrao", &ImprimeNFLayoutPadrao, 1}, {"Emp7", &ImprimeNFLayoutEmp7, 7}};
    for (const auto& l : layouts) {
        for (const QString& valor : {QStringLiteral("5102"), QStringLiteral("6.108")}) {
            const QString t = bytesDe(imprime(l.layout, comCfop(valor), l.empresa, 1));
            const qsizetype natureza = t.indexOf(kNatureza);
            ASSERT_GE(natureza, 0) << l.nome;
            const QString linha = t.mid(natureza, t.indexOf(QStringLiteral("\r\n"), natureza) - natureza);
            EXPECT_TRUE(linha.contains(QStringLiteral("   ") + valor)) << l.nome << ": " << linha.toStdString();
            if (valor == QStringLiteral("5102")) {
                EXPECT_FALSE(linha.contains(QStringLiteral("5.102"))) << l.nome;
            }
        }
    }
}

} // namespace
