// The duplicata, triplicata and receipt printout: the recorded page calls of one page of each
// compared with the page tables (written here from the form's layout, independently of the unit's
// table), the filled amount in words, the issuer and payee texts, the print run of the window
// (issuer request first, final message by the last ticked row, ticks kept, a cut amount refused,
// one message for a printer failure) and one PDF read back with pdftotext; the real page printer
// on a print folder that cannot take the document.
#include "DupliTeste.h"

#include "finance/ImpressaoDuplicatas.h"
#include "nf_layouts/RecordingCanvas.h"
#include "printing/Decimal.h"
#include "printing/Extenso.h"
#include "support/LimitesDoSistema.h"
#include "support/PastaDeImpressao.h"

#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace zalt;
using namespace zalt::test;
using zalt::testing::RecordingCanvas;

namespace {

// ---- The form, as drawn on paper -------------------------------------------------------------
// Texts at the X and Y of the layout; the printed point is 0.5 cm left and up of it.
struct T {
    double x, y;
    const char* font;
    int size;
    bool bold;
    QString text;
};
QString texto(const T& t) {
    return QStringLiteral("text %1 %2 %3 %4%5 \"%6\"")
        .arg(QString::number(t.x - 0.5, 'f', 2), QString::number(t.y - 0.5, 'f', 2),
             QString::fromLatin1(t.font))
        .arg(t.size)
        .arg(t.bold ? QStringLiteral(" bold") : QString(), t.text);
}
QString linha(double x1, double y1, double x2, double y2, int w) {
    return QStringLiteral("line %1 %2 %3 %4 %5")
        .arg(QString::number(x1, 'f', 2), QString::number(y1, 'f', 2), QString::number(x2, 'f', 2),
             QString::number(y2, 'f', 2))
        .arg(w);
}
QString figura(double x, double y, const QString& arquivo) {
    return QStringLiteral("picture %1 %2 %3")
        .arg(QString::number(x, 'f', 2), QString::number(y, 'f', 2), arquivo);
}

const FigurasDuplicata kFiguras{QStringLiteral("/figuras/LOGODUPL.jpg"),
                                QStringLiteral("/figuras/VERTDUPL.jpg"),
                                QStringLiteral("/figuras/ASSEMITENTE.jpg")};

EmitenteDuplicata emitente() {
    return {"Comercial Ribeiro & Filhos Ltda.",
            "Rua Vergueiro",
            "2045",
            "Vila Mariana",
            "São Paulo",
            "SP",
            "São Paulo",
            "04101-000",
            "110.042.490.114",
            "(11) 3555-1234",
            "(11) 3555-1235",
            "fiscal@ribeiro.com.br",
            "1",
            "10482736000105"};
}

DocumentoDuplicata documento(const QString& tipo) {
    DocumentoDuplicata d;
    d.vencimento = "15/02/2010";
    d.emissao = "16/12/2009";
    d.numero = "3001/1";
    d.cliente = "Aurora & Filhos Comércio Ltda.";
    d.endereco = "Avenida Brasil, 1200";
    d.valor = "1.234,50";
    d.cep = "18035-000";
    d.municipio = "Sorocaba";
    d.uf = "SP";
    d.cnpjCpf = "12.345.678/0001-90";
    d.inscricao = "669.123.456.789";
    d.tipoPessoa = "J";
    d.tipoDocumento = tipo;
    d.referencia = "Aluguel do galpão";
    d.notaFiscal = "3001";
    d.enderecoCobranca = "Rua Boa Vista, 254 - Depto. Financeiro";
    d.municipioCobranca = "São Paulo";
    d.ufCobranca = "SP";
    d.cepCobranca = "01014-001";
    return d;
}

QString palavras(const QString& valor) {
    return Extenso(*Decimal::parseBrazilian(valor), QStringLiteral("REAIS"), QStringLiteral("REAL"));
}

QStringList cabecalho(bool duplicata, const QString& emissao) {
    const QString a = "Arial";
    return {linha(1.1, 0.9, 20.3, 0.9, 15),
            figura(1.6, 1.3, kFiguras.logo),
            texto({11.0, 1.6, "Arial", 9, true, "Comercial Ribeiro & Filhos Ltda."}),
            texto({11.0, 2.0, "Arial", 6, true, "Rua Vergueiro - 2045 - Vila Mariana"}),
            texto({11.0, 2.4, "Arial", 6, true,
                   duplicata ? "CEP: 04101-000 - São Paulo - SP" : "CEP: 04101-000 - Estado de São Paulo"}),
            texto({11.0, 2.8, "Arial", 6, true, "Inscrição CNPJ nº 10.482.736/0001-05"}),
            texto({11.0, 3.2, "Arial", 6, true, "Inscrição Estadual - 110.042.490.114"}),
            texto({11.0, 3.6, "Arial", 6, true,
                   "TEL.:(11) 3555-1234 - FAX.:(11) 3555-1235 - E-MAIL:fiscal@ribeiro.com.br"}),
            texto({11.0, 4.0, "Arial", 8, true, duplicata ? "DATA DE EMISSÃO:" : "DATA DE EMISSAO:"}),
            texto({14.3, 4.0, "Arial", 8, true, emissao})};
}

QStringList paginaDuplicata(const DocumentoDuplicata& d, bool triplicata, bool mesmoEndereco) {
    QString extenso = palavras(d.valor) + u' ' + QStringLiteral(".X").repeated(126);
    QStringList p = cabecalho(true, d.emissao);
    p << linha(1.1, 4.05, 20.3, 4.05, 10) << linha(3.0, 4.3, 3.0, 13.5, 3)
      << figura(3.2, 7.0, kFiguras.assinatura) << figura(1.1, 4.6, kFiguras.vertical);
    const std::vector<T> corpo = {
        {6.0, 5.0, "Arial", 9, true, "Fatura/NF"},
        {6.2, 5.5, "Arial", 9, true, d.notaFiscal},
        {8.8, 4.8, "Arial", 8, true, "Fatura/NF"},
        {8.8, 5.1, "Arial", 8, true, "Valor R$"},
        {8.3, 5.5, "Arial", 9, true, "R$ " + d.valor},
        {11.0, 5.0, "Arial", 8, true, " Duplicata Nº "},
        {11.4, 5.5, "Arial", 9, true, d.numero},
        {14.1, 5.0, "Arial", 8, true, "Vencimento"},
        {14.2, 5.5, "Arial", 9, true, d.vencimento},
        {5.3, 6.2, "Arial", 7, false, "Desconto de"},
        {5.3, 6.5, "Arial", 7, false, "Condições Especiais"},
        {13.0, 6.2, "Arial", 7, false, "Até"},
    };
    for (const T& t : corpo)
        p << texto(t);
    p << linha(4.8, 6.55, 20.3, 6.55, 10);
    const std::vector<T> sacado = {
        {5.4, 7.5, "Arial", 8, true, "Nome do Sacado"},
        {9.0, 7.5, "Arial", 8, true, d.cliente},
        {5.4, 7.9, "Arial", 8, true, "Endereço"},
        {9.0, 7.9, "Arial", 8, true, d.endereco},
        {5.4, 8.3, "Arial", 8, true, "Município"},
        {9.0, 8.3, "Arial", 8, true, d.municipio},
        {13.0, 8.3, "Arial", 8, true, "Estado"},
        {14.3, 8.3, "Arial", 8, true, d.uf},
        {16.5, 8.3, "Arial", 8, true, "CEP"},
        {18.0, 8.3, "Arial", 8, true, d.cep},
        {5.4, 8.7, "Arial", 8, true, "C.N.P.J. (M.F.) Nº"},
        {9.0, 8.7, "Arial", 8, true, d.cnpjCpf},
        {15.0, 8.7, "Arial", 8, true, "I.E. Nº"},
        {16.0, 8.7, "Arial", 8, true, d.inscricao},
        {5.4, 9.5, "Arial", 8, true, "Endereço de Cobrança"},
    };
    for (const T& t : sacado)
        p << texto(t);
    if (mesmoEndereco) {
        p << texto({9.0, 9.5, "Arial", 8, true, "O MESMO"});
    } else {
        for (const T& t : std::vector<T>{{9.0, 9.5, "Arial", 8, true, d.enderecoCobranca},
                                         {5.4, 9.9, "Arial", 8, true, "Município"},
                                         {9.0, 9.9, "Arial", 8, true, d.municipioCobranca},
                                         {13.0, 9.9, "Arial", 8, true, "Estado"},
                                         {14.3, 9.9, "Arial", 8, true, d.ufCobranca},
                                         {16.5, 9.9, "Arial", 8, true, "CEP"},
                                         {18.0, 9.9, "Arial", 8, true, d.cepCobranca}})
            p << texto(t);
    }
    const std::vector<T> valor = {
        {6.0, 11.2, "Arial", 8, true, "VALOR"},
        {6.2, 11.6, "Arial", 8, true, "POR"},
        {5.9, 12.0, "Arial", 8, true, "EXTENSO"},
        {9.0, 11.2, "Courier New", 10, true, extenso.mid(0, 53)},
        {9.0, 11.6, "Courier New", 10, true, extenso.mid(53, 53)},
        {9.0, 12.0, "Courier New", 10, true, extenso.mid(106, 53)},
        {5.4, 12.6, "Arial", 7, true,
         QStringLiteral("Reconheço(cemos) a exatidão desta %1 DE VENDA MERCANTIL na importância acima, que "
                        "pagarei(emos)")
             .arg(triplicata ? "TRIPLICATA" : "DUPLICATA")},
        {5.4, 12.9, "Arial", 7, true,
         "à Comercial Ribeiro & Filhos Ltda., ou à sua ordem na praça e vencimento acima indicado."},
    };
    for (const T& t : valor)
        p << texto(t);
    p << linha(4.8, 13.2, 9.0, 13.2, 2) << texto({6.2, 13.3, "Arial", 10, true, " /          /"})
      << texto({6.2, 13.7, "Arial", 8, true, "DATA DE ACEITE"}) << linha(14.0, 13.2, 19.0, 13.2, 2)
      << texto({15.2, 13.7, "Arial", 8, true, "ASSINATURA DO SACADO"}) << linha(1.1, 13.8, 20.3, 13.8, 10);
    return p;
}

QStringList paginaRecibo(const DocumentoDuplicata& d) {
    const QString extenso = palavras(d.valor) + u' ' + QString(282, u'-');
    const QString ref = d.referencia + QString(300, u' ');
    QStringList p = cabecalho(false, d.emissao);
    p << linha(1.1, 4.05, 20.3, 4.05, 6) << texto({2.0, 5.0, "Arial", 14, true, "Nº " + d.numero})
      << texto({9.8, 5.0, "Arial", 16, true, "RECIBO"})
      << texto({16.0, 5.0, "Arial", 14, true, "R$ " + d.valor}) << linha(1.1, 5.5, 20.3, 5.5, 6);
    const std::vector<T> corpo = {
        {2.0, 6.5, "Arial", 10, true, "Nome do Sacado"},
        {5.0, 6.5, "Arial", 10, true, d.cliente},
        {2.0, 7.2, "Arial", 10, true, "Endereço"},
        {5.0, 7.2, "Arial", 10, true, d.endereco},
        {2.0, 7.9, "Arial", 10, true, "Município"},
        {5.0, 7.9, "Arial", 10, true, d.municipio},
        {10.0, 7.9, "Arial", 10, true, "Estado"},
        {11.5, 7.9, "Arial", 10, true, d.uf},
        {16.5, 7.9, "Arial", 10, true, "CEP"},
        {18.0, 7.9, "Arial", 10, true, d.cep},
        {2.0, 8.6, "Arial", 10, true, "CPF Nº"},
        {5.0, 8.6, "Arial", 10, true, d.cnpjCpf},
        {14.5, 8.6, "Arial", 10, true, "I.E. Nº"},
        {16.0, 8.6, "Arial", 10, true, d.inscricao},
        {2.0, 9.3, "Arial", 10, true, " VALOR "},
        {2.0, 9.7, "Arial", 10, true, "  POR  "},
        {2.0, 10.1, "Arial", 10, true, "EXTENSO"},
        {5.0, 9.3, "Courier New", 11, true, extenso.mid(0, 60)},
        {5.0, 9.7, "Courier New", 11, true, extenso.mid(60, 60)},
        {5.0, 10.1, "Courier New", 11, true, extenso.mid(120, 60)},
        {2.0, 10.8, "Arial", 10, true, "Referente a "},
        {5.0, 10.8, "Courier New", 11, true, ref.mid(0, 60)},
        {5.0, 11.2, "Courier New", 11, true, ref.mid(60, 60)},
        {5.0, 11.6, "Courier New", 11, true, ref.mid(120, 60)},
        {5.0, 12.0, "Courier New", 11, true, ref.mid(180, 60)},
        {5.0, 12.4, "Courier New", 11, true, ref.mid(240, 60)},
    };
    for (const T& t : corpo)
        p << texto(t);
    p << linha(2.8, 13.2, 7.0, 13.2, 2) << texto({4.2, 13.3, "Arial", 10, true, " /          /"})
      << texto({3.7, 13.7, "Arial", 10, true, "DATA RECEBIMENTO"}) << linha(13.0, 13.2, 19.0, 13.2, 3)
      << texto({14.7, 13.7, "Arial", 10, true, "ASSINATURA EMPRESA"}) << linha(1.1, 13.8, 20.3, 13.8, 10);
    return p;
}

void comparaPagina(const QStringList& obtido, const QStringList& esperado) {
    for (qsizetype i = 0; i < std::max(obtido.size(), esperado.size()); ++i)
        EXPECT_EQ(obtido.value(i), esperado.value(i)) << "call " << i;
}

TEST(FinanceImpressaoDuplicatas, PagesFollowTheFormTables) {
    struct Case {
        const char* what;
        QString tipo;
        bool triplicata;
        bool mesmoEndereco;
        QString tipoPessoa;
    } cases[] = {
        {"duplicata charged elsewhere", "1", false, false, "J"},
        {"triplicata charged at its address", "262", true, true, "J"},
        {"receipt of a person", "12", false, true, "F"},
    };
    for (const Case& c : cases) {
        DocumentoDuplicata d = documento(c.tipo);
        d.tipoPessoa = c.tipoPessoa;
        if (c.mesmoEndereco) d.enderecoCobranca = d.endereco;
        RecordingCanvas canvas;
        ASSERT_TRUE(imprimePaginaDuplicata(canvas, emitente(), d, {c.triplicata, 100, kFiguras})) << c.what;
        SCOPED_TRACE(c.what);
        comparaPagina(canvas.chamadas, ehTipoDuplicata(c.tipo)
                                           ? paginaDuplicata(d, c.triplicata, c.mesmoEndereco)
                                           : paginaRecibo(d));
    }
}

TEST(FinanceImpressaoDuplicatas, AmountInWordsIsFilledToTheFormOrRefusedWhenItWouldBeCut) {
    const QString curto = palavras(QStringLiteral("1,00")); // "UM REAL"
    const auto duplicata = extensoPreenchido(QStringLiteral("1,00"), true);
    ASSERT_TRUE(duplicata);
    EXPECT_EQ(duplicata->size(), 159);
    EXPECT_TRUE(duplicata->startsWith(curto + QStringLiteral(" .X.X")));
    EXPECT_TRUE(duplicata->endsWith(curto.size() % 2 == 1 ? QStringLiteral(".X.") : QStringLiteral("X.X")));
    const auto recibo = extensoPreenchido(QStringLiteral("1,00"), false);
    ASSERT_TRUE(recibo);
    EXPECT_EQ(*recibo, curto + u' ' + QString(180 - curto.size() - 1, u'-'));

    const QString longo = QStringLiteral("777.777.777.777.777,77");
    ASSERT_GT(palavras(longo).size(), 180);
    EXPECT_FALSE(extensoPreenchido(longo, true));
    EXPECT_FALSE(extensoPreenchido(longo, false));
    for (const char* naoNumero : {"", "abc", "1.5"})
        EXPECT_FALSE(extensoPreenchido(QString::fromLatin1(naoNumero), true)) << naoNumero;
}

TEST(FinanceImpressaoDuplicatas, IssuerDocumentAndPayeeSentenceByCompany) {
    EmitenteDuplicata e = emitente();
    e.pessoaJuridica = "0";
    e.cgcCpf = "1234567890";
    EXPECT_EQ(documentoEmitente(e), QStringLiteral("CPF nº 012.345.678-90"));
    e.pessoaJuridica = "1";
    e.cgcCpf = "2345678000190";
    EXPECT_EQ(documentoEmitente(e), QStringLiteral("CNPJ nº 02.345.678/0001-90"));

    struct Case {
        qint32 empresa;
        QString frase;
    } cases[] = {
        {1521, "à BELCA MÓVEIS LTDA., ou à sua ordem na praça e vencimento acima indicado."},
        {2801, "à DLK COM. E REPRES. DE PEÇAS HIDRÁULICAS LTDA., ou à sua ordem na praça e vencimento acima "
               "indicado."},
        {7, "à Comercial Ribeiro & Filhos Ltda., ou à sua ordem na praça e vencimento acima indicado."},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        ASSERT_TRUE(imprimePaginaDuplicata(canvas, emitente(), documento("1"), {false, c.empresa, {}}));
        bool achou = false;
        for (const auto& t : canvas.textos)
            if (qAbs(t.y - 12.4) < 1e-9 && qAbs(t.x - 4.9) < 1e-9) {
                EXPECT_EQ(t.texto, c.frase) << c.empresa;
                achou = true;
            }
        EXPECT_TRUE(achou) << c.empresa;
        // Without pictures nothing is painted.
        EXPECT_FALSE(canvas.chamadas.join(u'\n').contains(QStringLiteral("picture")));
    }
}

// ---- The print run of the window ---------------------------------------------------------------

// The window's page printer lives as long as one print run; the recording behind it lives as long as
// the test, so the calls can be looked at afterwards.
class CanvasDoTeste : public PageCanvas {
public:
    explicit CanvasDoTeste(RecordingCanvas& r) : r_(r) {}
    bool text(double x, double y, const QString& t, const PageFont& f) override {
        return r_.text(x, y, t, f);
    }
    bool line(double x1, double y1, double x2, double y2, int w) override {
        return r_.line(x1, y1, x2, y2, w);
    }
    bool picture(double x, double y, const QString& p) override { return r_.picture(x, y, p); }
    bool newPage() override { return r_.newPage(); }
    bool end() override { return r_.end(); }
    QString error() const override { return r_.error(); }

private:
    RecordingCanvas& r_;
};

class FinanceImpressaoJanela : public ::testing::Test {
protected:
    void SetUp() override {
        j.t.transport.reply(QStringLiteral("sel_dados_empresa"), emitenteDupli());
        j.t.ctx.abreImpressoraPagina = [this](const QString& nome, Paper papel) {
            nomes << nome;
            EXPECT_EQ(papel, Paper::A4);
            gravacoes.push_back(std::make_unique<RecordingCanvas>());
            gravacoes.back()->falhaNaChamada(falhaEm);
            canvas = gravacoes.back().get();
            return std::make_unique<CanvasDoTeste>(*canvas);
        };
    }
    FrmPesqDupli& w() { return *j.janela; }
    void marcaTodas() {
        for (int r = 0; r < w().sprDados()->rowCount(); ++r)
            w().marca(r, true);
    }
    int paginas() const {
        return canvas ? static_cast<int>(canvas->chamadas.count(QStringLiteral("newPage"))) : 0;
    }
    JanelaDupli j;
    std::vector<std::unique_ptr<RecordingCanvas>> gravacoes;
    RecordingCanvas* canvas = nullptr; // the last print run's
    QStringList nomes;
    int falhaEm = 0;
};

TEST_F(FinanceImpressaoJanela, IssuerIsAskedFirstThenTheTicksAreLookedAt) {
    j.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli()});
    w().cmdImprimir_Click();
    const QString url = j.t.transport.lastUrl();
    EXPECT_EQ(ScriptedTransport::keysOf(url), (QStringList{"comando", "Id_Etb_Zalt", "ServerName"}));
    EXPECT_EQ(ScriptedTransport::valueOf(url, QStringLiteral("Id_Etb_Zalt")), QStringLiteral("100"));
    ASSERT_EQ(j.t.boxes.count(), 1);
    EXPECT_EQ(j.t.boxes.last().text, QStringLiteral("Selecione um documento.     "));
    EXPECT_EQ(j.t.boxes.last().title, QStringLiteral("ZAlt"));
    EXPECT_EQ(canvas, nullptr);

    // Unreachable: the gateway's message only.
    j.t.boxes.clear();
    j.t.transport.enqueueFailure(QStringLiteral("sel_dados_empresa"));
    w().cmdImprimir_Click();
    ASSERT_EQ(j.t.boxes.count(), 1);
    EXPECT_EQ(j.t.boxes.last().text, falhaInternet(QStringLiteral("0009")));
}

TEST_F(FinanceImpressaoJanela, OnePagePerTickedRowAndTheLastTickedRowDecidesTheMessage) {
    struct Case {
        std::vector<const char*> tipos;
        bool triplicata;
        QString mensagem;
        QStringList cabecalhos; // the heading of each page
    } cases[] = {
        {{"1", "12", "262"},
         false,
         "Duplicata(s)  impressa(s) com sucesso!     ",
         {"DATA DE EMISSÃO:", "DATA DE EMISSAO:", "DATA DE EMISSÃO:"}},
        {{"1", "341"},
         false,
         "Recibo(s) impresso(s) com sucesso!     ",
         {"DATA DE EMISSÃO:", "DATA DE EMISSAO:"}},
        {{"203"}, true, "Triplicata(s)  impressa(s) com sucesso!     ", {"DATA DE EMISSÃO:"}},
    };
    for (const Case& c : cases) {
        std::vector<Fields> linhas;
        for (const char* tipo : c.tipos)
            linhas.push_back(documentoDupli({{"ID_TIP_DOC", tipo}}));
        linhas.push_back(documentoDupli({{"NR_DOC", "NAO-MARCADA"}}));
        j.pesquisa(QStringLiteral("DUPLICATA"), linhas);
        (c.triplicata ? w().optTripl() : w().optDupl())->setChecked(true);
        for (int r = 0; r < static_cast<int>(c.tipos.size()); ++r)
            w().marca(r, true);
        j.t.boxes.clear();
        canvas = nullptr;
        w().cmdImprimir_Click();
        ASSERT_NE(canvas, nullptr);
        ASSERT_EQ(j.t.boxes.count(), 1);
        EXPECT_EQ(j.t.boxes.last().text, c.mensagem);
        EXPECT_EQ(j.t.boxes.last().icon, MsgIcon::Information);
        EXPECT_EQ(paginas(), static_cast<int>(c.tipos.size()));
        EXPECT_EQ(canvas->fins, 1);
        QStringList cabecalhos;
        for (const auto& t : canvas->textos)
            if (t.x == 10.5 && qAbs(t.y - 3.5) < 1e-9) cabecalhos << t.texto;
        EXPECT_EQ(cabecalhos, c.cabecalhos);
        EXPECT_FALSE(canvas->chamadas.join(u'\n').contains(QStringLiteral("NAO-MARCADA")));
        for (int r = 0; r < static_cast<int>(c.tipos.size()); ++r)
            EXPECT_TRUE(w().marcada(r)) << "ticks stay after printing";
        EXPECT_EQ(canvas->chamadas.join(u'\n').contains(QStringLiteral("TRIPLICATA DE VENDA")), c.triplicata);
    }
}

TEST_F(FinanceImpressaoJanela, AnAmountThatWouldBeCutOrIsNoNumberStopsThePrintoutBeforeItBegins) {
    const QString foraDaFaixa =
        QStringLiteral("O valor do documento nº 9999/1 está fora da faixa que o sistema consegue calcular. Nada "
                       "foi impresso.");
    struct Case {
        const char* valor; // as the reply carries it
        QString grade;     // the amount as the grid shows it
        QString mensagem;
    } cases[] = {
        {"777777777777777.77", "777.777.777.777.777,77",
         "O valor do documento nº 9999/1 por extenso não cabe nas linhas do formulário. Nada foi impresso."},
        // Beyond the 18 digits that have words, and beyond the 27 that the arithmetic holds.
        {"1234567890123456789.5", "1.234.567.890.123.456.789,50", foraDaFaixa},
        {"1234567890123456789012345678.9", "fora da faixa", foraDaFaixa},
    };
    for (const Case& c : cases) {
        j.pesquisa(QStringLiteral("DUPLICATA"),
                   {documentoDupli(), documentoDupli({{"NR_DOC", "9999/1"}, {"VL_PRN_DOC", c.valor}})});
        EXPECT_EQ(w().sprDados()->item(1, FrmPesqDupli::ColValor)->text(), c.grade) << c.valor;
        marcaTodas();
        j.t.boxes.clear();
        canvas = nullptr;
        w().cmdImprimir_Click();
        EXPECT_EQ(canvas, nullptr) << c.valor;
        ASSERT_EQ(j.t.boxes.count(), 1);
        EXPECT_EQ(j.t.boxes.last().text, c.mensagem) << c.valor;
    }
    // A cell that is no number (the grid's text edited elsewhere) is named as such.
    w().sprDados()->item(1, FrmPesqDupli::ColValor)->setText(QStringLiteral("abc"));
    j.t.boxes.clear();
    canvas = nullptr;
    w().cmdImprimir_Click();
    EXPECT_EQ(canvas, nullptr);
    EXPECT_EQ(j.t.boxes.last().text,
              QStringLiteral("O valor do documento nº 9999/1 não é um número. Nada foi impresso."));
}

TEST_F(FinanceImpressaoJanela, APrinterFailureIsOneMessageAndNoSuccess) {
    j.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli(), documentoDupli({{"NR_DOC", "3002/1"}})});
    marcaTodas();
    falhaEm = 80; // on the second page
    j.t.boxes.clear();
    w().cmdImprimir_Click();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(j.t.boxes.count(), 1);
    EXPECT_EQ(
        j.t.boxes.last().text,
        QStringLiteral("A impressão foi interrompida no documento nº 3002/1: A impressora não respondeu."));
    EXPECT_EQ(canvas->fins, 1);
    EXPECT_EQ(canvas->tentativas, 80 + 1); // the failed call and the end that releases the device
}

TEST_F(FinanceImpressaoJanela, PdfHoldsTheAmountInWordsAndTheIssuersCnpj) {
    PastaDeImpressao pasta;
    j.t.ctx.abreImpressoraPagina = impressoraPagina(pasta.spooler, j.t.clock);
    j.pesquisa(QStringLiteral("DUPLICATA"), {documentoDupli(), documentoDupli({{"ID_TIP_DOC", "12"}})});
    marcaTodas();
    w().cmdImprimir_Click();
    const QStringList pdfs = pasta.pdfs();
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(pdfs.front().endsWith(QStringLiteral("/20090107-100000-Duplicatas e Recibos.pdf")));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdfs.front(), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(texto.contains(QStringLiteral("UM MIL, DUZENTOS E TRINTA E QUATRO REAIS")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("CNPJ nº 10.482.736/0001-05"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("RECIBO")));
    EXPECT_EQ(texto.count(u'\f'), 2) << "two pages, no blank page after them";
}

// The print folder on a full disk (files of this process stop growing at 4 KiB): one ticked row
// or all of them, the window says the printout was not completed, with the system's reason, never
// that it succeeded; and the folder holds nothing of it.
TEST_F(FinanceImpressaoJanela, AFolderThatCannotTakeTheDocumentIsAFailureAndKeepsNothing) {
    PastaDeImpressao pasta;
    j.t.ctx.abreImpressoraPagina = impressoraPagina(pasta.spooler, j.t.clock);
    std::vector<Fields> linhas;
    for (int n = 0; n < 32; ++n)
        linhas.push_back(documentoDupli({{"NR_DOC", QString::number(3002 + n) + QStringLiteral("/1")}}));
    j.pesquisa(QStringLiteral("DUPLICATA"), linhas);
    for (const int marcadas : {1, 32}) {
        for (int r = 0; r < marcadas; ++r)
            w().marca(r, true);
        j.t.boxes.clear();
        {
            ArquivosAte limite(4096);
            ASSERT_TRUE(limite.ativo());
            w().cmdImprimir_Click();
        }
        ASSERT_EQ(j.t.boxes.count(), 1) << marcadas;
        const QString texto = j.t.boxes.last().text;
        EXPECT_TRUE(texto.startsWith(QStringLiteral("A impressão não foi concluída: ")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(motivoDoSistema(EFBIG))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("sucesso"))) << texto.toStdString();
        EXPECT_EQ(pasta.entradas(), QStringList()) << marcadas;
    }
}

} // namespace
