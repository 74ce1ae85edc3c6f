/*
 * Builds the sel_gera_nf reply that the layout tests read. The constructor fills the header,
 * totals and parameter rows with fixed sample values, and every setter passes through define,
 * which replaces a field where it stands or appends it. item picks a sample product by its
 * position; itens adds items and then recomputes the totals from every ITEM child. parcelas splits
 * whatever VALOR_TOT_NF holds at that moment, so calling it after itens splits the real total. xml
 * writes the three rows and then the children in insertion order, and documento loads that text.
 */
#include "nf_layouts/NfDocumentBuilder.h"

#include "printing/Decimal.h"

#include <QDate>
#include <QFile>
#include <algorithm>

namespace zalt::testing {

namespace {

// Numbers are held in point notation and read with Decimal::fromField; classe also gives GF_AGRUP,
// so "C" yields 3.
struct Produto {
    const char* codigo;
    const char* descricao;
    const char* unidade;
    const char* qtde;
    const char* valorUn;
    const char* peso;
    const char* ipi;
    const char* classe;
    const char* ncm;
    const char* textoLegal;
};

// Item n uses entry (n-1) modulo the table size, so item 9 repeats item 1.
const Produto kProdutos[] = {
    {"000123", "PARAFUSO SEXTAVADO M8 X 30 ZINCADO", "CX", "12", "18.9", "1.2", "5", "A", "7318.15.00",
     "IPI CONFORME DECRETO 7.212/2010"},
    {"004512", "ARRUELA LISA 5/16 AÇO CARBONO", "KG", "2.5", "24.5", "1", "5", "A", "7318.22.00",
     "IPI CONFORME DECRETO 7.212/2010"},
    {"010077", "TINTA ESMALTE SINTÉTICO AZUL 3,6 L", "GL", "4", "89.9", "3.9", "0", "B", "3208.90.10", ""},
    {"020301", "CABO FLEXÍVEL 2,5 MM2 PRETO ROLO 100 M", "RL", "3", "215", "2.85", "0", "C", "8544.49.00",
     ""},
    {"031150", "LUVA DE VAQUETA CA 12345 TAMANHO 9", "PR", "24", "12.75", "0.15", "0", "D", "4203.29.00",
     "PRODUTO COM CERTIFICADO DE APROVAÇÃO"},
    {"045002", "FITA ISOLANTE 19 MM X 20 M", "PC", "50", "4.6", "0.05", "10", "C", "3919.10.00", ""},
    {"052210", "DISCO DE CORTE 7 POL INOX", "PC", "10", "9.35", "0.2", "5", "E", "6804.22.11", ""},
    {"060018", "MANGUEIRA PVC CRISTAL 3/4 POL", "M", "15.75", "6.4", "0.32", "0", "F", "3917.32.90", ""},
};

// Escapes the four markup characters and writes each character below 0x20 as a hex reference, so a
// tab becomes "&#x9;".
QString escapa(const QString& valor) {
    QString s;
    for (const QChar c : valor) {
        switch (c.unicode()) {
        case '&':
            s += QLatin1String("&amp;");
            break;
        case '<':
            s += QLatin1String("&lt;");
            break;
        case '>':
            s += QLatin1String("&gt;");
            break;
        case '"':
            s += QLatin1String("&quot;");
            break;
        default:
            if (c.unicode() < 0x20)
                s += QStringLiteral("&#x%1;").arg(c.unicode(), 0, 16);
            else
                s += c;
        }
    }
    return s;
}

// A null value writes no attribute, which is how semCampo drops a field; an empty but non-null
// value is still written as an attribute with no text.
void escreveLinha(QString& xml, const QString& nome, const CamposNF& campos) {
    xml += u'<' + nome;
    for (const auto& [campo, valor] : campos)
        if (!valor.isNull()) xml += u' ' + campo + QLatin1String("=\"") + escapa(valor) + u'"';
    xml += QLatin1String("/>");
}

QString texto(const Decimal& d) {
    return d.toPointString();
}

// Only the first field with that name counts; an absent field gives a default Decimal.
Decimal numero(const CamposNF& campos, const QString& campo) {
    for (const auto& [c, v] : campos)
        if (c == campo) return Decimal::fromField(v);
    return {};
}

} // namespace

NfDocumentBuilder::NfDocumentBuilder() {
    cabecalho_ = {
        {"Ent_Sai", "S"},
        {"NatOper", "VENDA DE MERCADORIA"},
        {"CFOP", "5102"},
        {"RAZAO", "COMERCIAL ANDRADE & FILHOS LTDA"},
        {"IC_TIP_PES", "J"},
        {"CGC_CPF", "04252011000110"},
        {"DT_EMS_NF", "14/03/2024"},
        {"ENDERECO", "RUA DAS ACÁCIAS, 1250"},
        {"COMPLEMENTO", "GALPÃO 3"},
        {"BAIRRO", "JARDIM SÃO PAULO"},
        {"CEP", "13086530"},
        {"MUNICIPIO", "CAMPINAS"},
        {"FONEFAX", "(19) 3245-8890"},
        {"UF", "SP"},
        {"INSC_EST", "244.198.337.110"},
        {"QTDE_PARC", "0"},
        {"DC_CND_PAG", "30/60/90 DIAS"},
        {"ENDERECO_COB", "AV. JOSÉ DE SOUZA CAMPOS, 900"},
        {"COMPLEMENTO_COB", "SALA 41"},
        {"BAIRRO_COB", "CAMBUÍ"},
        {"CEP_COB", "13025320"},
        {"MUNICIPIO_COB", "CAMPINAS"},
        {"UF_COB", "SP"},
        {"ENDERECO_ETG", "ROD. ANHANGUERA KM 104"},
        {"COMPLEMENTO_ETG", "DOCA 2"},
        {"BAIRRO_ETG", "DISTRITO INDUSTRIAL"},
        {"CEP_ETG", "13065900"},
        {"MUNICIPIO_ETG", "CAMPINAS"},
        {"UF_ETG", "SP"},
        {"DC_TRP", "TRANSPORTES RODOVIÁRIOS BANDEIRANTES LTDA"},
        {"IC_RESP_FRT", "1"},
        {"CD_PLC_VEI_TRP", "FKT-3D21"},
        {"UF_PLACA_TRP", "SP"},
        {"NR_CGC_CPL_TRP", "02345678000195"},
        {"DC_LG_TRP", "RUA GUATAPARÁ, 455"},
        {"NM_MUN_TRP", "SÃO PAULO"},
        {"SG_UF_TRP", "SP"},
        {"CD_ICR_EST_TRP", "112.457.896.118"},
        {"QT_ESP", "4"},
        {"PESO_BRU", "52.3"},
        {"PESO_LIQ", "49.8"},
        {"ID_VND_DIR", "58231"},
        {"NR_PED_CLI", "PC-2024/0117"},
        {"VENDEDOR", "MARCOS TADEU"},
        {"DC_OBS", "ENTREGAR NO PERÍODO DA MANHÃ."},
        {"ID_EMP_ZALT", "100"},
    };
    totais_ = {
        {"VALOR_BASE_ICMS", "0"}, {"VALOR_ICMS", "0"},   {"VALOR_BAS_ICMS_RTD", "0"},
        {"VALOR_ICMS_RTD", "0"},  {"VALOR_TOTAL", "0"},  {"VALOR_TOTAL_DESC", "0"},
        {"VALOR_FRETE", "0"},     {"VALOR_SEGURO", "0"}, {"VALOR_DES_ASC", "0"},
        {"VALOR_TOT_IPI", "0"},   {"VALOR_TOT_NF", "0"}, {"VL_IMPOSTO_CREDITAR", "0"},
    };
    parametros_ = {{"QT_MAX_IT", "20"}, {"QT_MAX_IT_NF_SRV", "0"}};
}

// Replacing keeps the field's original position, and new fields go at the end, so the attribute
// order is the order of first definition and no name is ever duplicated.
void NfDocumentBuilder::define(CamposNF& campos, const QString& campo, const QString& valor) {
    for (auto& [c, v] : campos)
        if (c == campo) {
            v = valor;
            return;
        }
    campos.emplace_back(campo, valor);
}

NfDocumentBuilder& NfDocumentBuilder::cabecalho(const QString& campo, const QString& valor) {
    define(cabecalho_, campo, valor);
    return *this;
}

NfDocumentBuilder& NfDocumentBuilder::total(const QString& campo, const QString& valor) {
    define(totais_, campo, valor);
    return *this;
}

NfDocumentBuilder& NfDocumentBuilder::parametro(const QString& campo, const QString& valor) {
    define(parametros_, campo, valor);
    return *this;
}

// The null value stays in the list, but escreveLinha skips it.
NfDocumentBuilder& NfDocumentBuilder::semCampo(const QString& campo) {
    return cabecalho(campo, QString());
}

// Example for item 1: 18.9 × 12 gives VL_LIQ_IT 226.80, and 5% of that gives VL_IPI 11.34. POS_NF
// is padded to two digits, so item 3 is "03".
CamposNF NfDocumentBuilder::itemExemplo(int n) {
    const Produto& p = kProdutos[(n - 1) % std::size(kProdutos)];
    const Decimal qtde = Decimal::fromField(QLatin1String(p.qtde));
    const Decimal valorUn = Decimal::fromField(QLatin1String(p.valorUn));
    const Decimal valor = (valorUn * qtde).rounded(2);
    const Decimal aqIpi = Decimal::fromField(QLatin1String(p.ipi));
    const Decimal vlIpi = (valor * aqIpi).dividedBy(Decimal::fromInt(100)).value_or(Decimal()).rounded(2);
    return {
        {"IC_TP_CAD", "P"},
        {"CD_PRO", QLatin1String(p.codigo)},
        {"DESCRICAO", QString::fromUtf8(p.descricao)},
        {"POS_NF", QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))},
        {"CL_FISCAL", QLatin1String(p.classe)},
        {"CFOP_ITEM", "5102"},
        {"GF_AGRUP", QString::number(QLatin1String(p.classe).at(0).unicode() - 'A' + 1)},
        {"ID_CLA_FIS", QLatin1String(p.ncm)},
        {"IC_ORI_PRO", "0"},
        {"SIT_TRI", "00"},
        {"UNIDADE", QLatin1String(p.unidade)},
        {"QTDE", QLatin1String(p.qtde)},
        {"VALOR_UN", QLatin1String(p.valorUn)},
        {"VL_DSC", "0"},
        {"ICMS", "18"},
        {"IPI", QLatin1String(p.ipi)},
        {"AQ_IPI", QLatin1String(p.ipi)},
        {"VL_IPI", texto(vlIpi)},
        {"PESO", QLatin1String(p.peso)},
        {"AQ_ISS", "0"},
        {"VL_ISS", "0"},
        {"VL_LIQ_IT", texto(valor)},
        {"DC_TXT_LEG_NF", QString::fromUtf8(p.textoLegal)},
    };
}

// The number comes from every child so far, raw ones included, so a filhoBruto before this call
// shifts the product picked.
NfDocumentBuilder& NfDocumentBuilder::item(const CamposNF& alterados) {
    CamposNF campos = itemExemplo(static_cast<int>(itens_.size()) + 1);
    for (const auto& [c, v] : alterados)
        define(campos, c, v);
    itens_.push_back({QStringLiteral("ITEM"), campos, {}});
    return *this;
}

// QTDE is replaced only after itemExemplo has computed VL_LIQ_IT and VL_IPI, so those keep their
// sample values. itens is never called, so the totals stay at their defaults.
NfDocumentBuilder NfDocumentBuilder::comItensForaDaFaixa() {
    const QString enorme = QStringLiteral("99999999999999999999999999.99");
    NfDocumentBuilder b;
    b.item({{"QTDE", enorme}, {"PESO", enorme}}).item({{"QTDE", enorme}, {"PESO", enorme}});
    return b;
}

// Totals cover every ITEM child, including items added earlier with altered QTDE or VALOR_UN; raw
// children have an empty name and are skipped.
NfDocumentBuilder& NfDocumentBuilder::itens(int n) {
    for (int k = 0; k < n; ++k)
        item();
    // Example with two items: products 226.80 + 61.25 = 288.05, IPI 11.34 + 3.06 = 14.40, so
    // VALOR_TOT_NF is 288.05 + 14.40 + 85 = 387.45. With no items, only the freight of 85 remains.
    Decimal produtos, icms, ipi;
    for (const Filho& f : itens_) {
        if (f.nome != QLatin1String("ITEM")) continue;
        const Decimal valor = (numero(f.campos, "VALOR_UN") * numero(f.campos, "QTDE")).rounded(2);
        produtos = produtos + valor;
        // ICMS is rounded per item before summing, so the total can differ from rounding the sum
        // once.
        icms = icms + (valor * numero(f.campos, "ICMS"))
                          .dividedBy(Decimal::fromInt(100))
                          .value_or(Decimal())
                          .rounded(2);
        // IPI is read back from VL_IPI rather than recomputed, so an item given another VL_IPI
        // changes the total.
        ipi = ipi + numero(f.campos, "VL_IPI");
    }
    const Decimal frete = Decimal::fromInt(85);
    total("VALOR_BASE_ICMS", texto(produtos));
    total("VALOR_ICMS", texto(icms));
    total("VALOR_TOTAL", texto(produtos));
    total("VALOR_FRETE", texto(frete));
    total("VALOR_TOT_IPI", texto(ipi));
    total("VALOR_TOT_NF", texto(produtos + ipi + frete));
    total("VL_IMPOSTO_CREDITAR", texto(produtos));
    return *this;
}

NfDocumentBuilder& NfDocumentBuilder::parcelas(int k) {
    cabecalho("QTDE_PARC", QString::number(k));
    Decimal totalNf;
    for (const auto& [c, v] : totais_)
        if (c == QLatin1String("VALOR_TOT_NF")) totalNf = Decimal::fromField(v);
    // A zero total is replaced by 1200, so installments built before itens, or with no items,
    // still have values.
    if (totalNf.isZero()) totalNf = Decimal::fromInt(1200);
    // std::max keeps the divisor at least 1 when k is zero; in that case only QTDE_PARC "0" is
    // written and the loop adds nothing.
    const Decimal parte =
        totalNf.dividedBy(Decimal::fromInt(std::max(k, 1))).value_or(Decimal()).truncated(2);
    const QDate emissao(2024, 3, 14);
    for (int i = 1; i <= k; ++i) {
        const QString n = QString::number(i);
        cabecalho("NR_DOC" + n, QStringLiteral("004711/%1").arg(i));
        cabecalho("DT_VNC_DOC" + n, emissao.addDays(30 * i).toString(QStringLiteral("dd/MM/yyyy")));
        // Every installment but the last gets the truncated share, and the last takes the
        // remainder so the parts add up to the total exactly: 387.45 over 2 gives 193.72 and
        // 193.73.
        cabecalho("VL_PRN_DOC" + n, texto(i < k ? parte : totalNf - parte * (k - 1)));
    }
    return *this;
}

// The text goes in without escaping, among the items, in call order.
NfDocumentBuilder& NfDocumentBuilder::filhoBruto(const QString& xml) {
    itens_.push_back({{}, {}, xml});
    return *this;
}

QByteArray NfDocumentBuilder::xml() const {
    // No whitespace is written between elements, so the child index equals the row index: 0
    // header, 1 totals, 2 parameters, 3 onward the items, as Resposta::itens expects.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                 "<PRINCIPAL COMANDO=\"sel_gera_nf\" STATUS=\"OK\">");
    escreveLinha(xml, QStringLiteral("CABECALHO"), cabecalho_);
    escreveLinha(xml, QStringLiteral("TOTAIS"), totais_);
    escreveLinha(xml, QStringLiteral("PARAMETROS"), parametros_);
    for (const Filho& f : itens_) {
        if (!f.bruto.isEmpty())
            xml += f.bruto;
        else
            escreveLinha(xml, f.nome, f.campos);
    }
    xml += QLatin1String("</PRINCIPAL>");
    return xml.toUtf8();
}

ReplyDocument NfDocumentBuilder::documento() const {
    ReplyDocument doc;
    // The result of load is not checked.
    doc.load(xml());
    return doc;
}

QString caminhoFonte(const QString& relativo) {
    // ZALT_NF_SOURCE_DIR must be defined by the build for this to compile.
    return QStringLiteral(ZALT_NF_SOURCE_DIR) + u'/' + relativo;
}

ReplyDocument carregaFixture(const QString& nome) {
    QFile f(caminhoFonte(QStringLiteral("tests/fixtures/nf/") + nome));
    ReplyDocument doc;
    // A file that cannot be opened yields a document that was never loaded.
    if (f.open(QIODevice::ReadOnly)) doc.load(f.readAll());
    return doc;
}

} // namespace zalt::testing
