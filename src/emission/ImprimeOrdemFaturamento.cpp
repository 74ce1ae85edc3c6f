#include "emission/ImprimeOrdemFaturamento.h"
#include "emission/RespostaStatus.h"

#include "printing/Decimal.h"
#include "printing/RawPrint.h"
#include "printing/TextPrimitives.h"
#include "server/Gateway.h"
#include "server/LeAtributo.h"
#include "server/RequestUrl.h"
#include "shell/Contexto.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace zalt {

namespace {

using Inteiro = boost::multiprecision::cpp_int;

// An exact decimal as the reply writes it: a whole number of units of 10^-casas. Sums,
// differences and products keep every digit, so a value is rounded once, when it is printed.
class Exato {
public:
    Exato() = default;

    // The number at the start of a text, with a decimal point ("12.5", " -3", ".5", "7kg" ->
    // 7); a text that does not start with a number reads as 0.
    static Exato doInicio(const QString& texto) {
        qsizetype i = 0;
        while (i < texto.size() && (texto[i] == u' ' || texto[i] == u'\t'))
            ++i;
        bool negativo = false;
        if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+')) negativo = texto[i++] == u'-';
        std::string digitos;
        const auto leDigitos = [&] {
            qsizetype n = 0;
            for (; i < texto.size() && texto[i] >= u'0' && texto[i] <= u'9'; ++i, ++n)
                digitos += static_cast<char>(texto[i].unicode());
            return static_cast<int>(n);
        };
        leDigitos();
        int casas = 0;
        if (i < texto.size() && texto[i] == u'.') {
            ++i;
            casas = leDigitos();
        }
        if (digitos.empty()) return {};
        // Leading zeros dropped: the text reader would take "0..." for an octal number.
        digitos.erase(0, std::min(digitos.find_first_not_of('0'), digitos.size() - 1));
        const Inteiro unidades(digitos);
        return Exato(negativo ? Inteiro(-unidades) : unidades, casas);
    }

    Exato operator+(const Exato& o) const {
        const int casas = std::max(casas_, o.casas_);
        return Exato(emCasas(casas) + o.emCasas(casas), casas);
    }
    Exato operator-(const Exato& o) const {
        const int casas = std::max(casas_, o.casas_);
        return Exato(emCasas(casas) - o.emCasas(casas), casas);
    }
    Exato operator*(const Exato& o) const { return Exato(unidades_ * o.unidades_, casas_ + o.casas_); }

    // The value under a mask of the printout, rounded once, half away from zero, to the mask's
    // decimals from every digit the reply wrote. A value beyond the range of amounts (more than
    // 27 whole digits) is out of range: its text is not printed (see OutOfRangeWatch).
    QString comMascara(const QString& mascara) const {
        const qsizetype ponto = mascara.indexOf(u'.');
        const int decimais = ponto < 0 ? 0 : static_cast<int>(mascara.size() - ponto - 1);
        Inteiro m = abs(unidades_);
        if (casas_ > decimais) {
            const Inteiro passo = pow(Inteiro(10), static_cast<unsigned>(casas_ - decimais));
            const Inteiro resto = m % passo;
            m /= passo;
            if (2 * resto >= passo) ++m;
        } else {
            m *= pow(Inteiro(10), static_cast<unsigned>(decimais - casas_));
        }
        QString texto = QString::fromStdString(m.str()).rightJustified(decimais + 1, u'0');
        if (decimais > 0) texto.insert(texto.size() - decimais, u'.');
        if (unidades_ < 0 && m != 0) texto.prepend(u'-');
        const std::optional<Decimal> arredondado = Decimal::parsePoint(texto);
        return arredondado ? formatMask(*arredondado, mascara) : texto;
    }

private:
    Exato(Inteiro unidades, int casas) : unidades_(std::move(unidades)), casas_(casas) {}
    Inteiro emCasas(int casas) const { return unidades_ * pow(Inteiro(10), static_cast<unsigned>(casas - casas_)); }

    Inteiro unidades_ = 0;
    int casas_ = 0;
};

const QString kMascaraQuantidade = QStringLiteral("##,###0.000");
const QString kMascaraValor = QStringLiteral("##,###0.00");
const QString kMascaraUnitarioCtrl = QStringLiteral("##,###0.000");

// A text field cut or filled to its width (left-aligned); control characters of the data
// never reach the printer.
QString campoTexto(const QString& valor, int largura) {
    QString texto = semControle(valor);
    return FormataCampo(texto, largura, false);
}

// A formatted number filled on the left to its width; a wider number is kept whole.
QString campoNumero(const QString& formatado, int largura) {
    return formatado.size() >= largura ? formatado : formatado.rightJustified(largura, u' ');
}

QString valor(const Exato& v) {
    return v.comMascara(kMascaraValor);
}

QString entreParenteses(const Exato& v) {
    return u'(' + valor(v) + u')';
}

QString brancos(int n) {
    return QString(n, u' ');
}

QString hifens(int n) {
    return QString(n, u'-');
}

struct ItemOrdem {
    Exato quantidade;
    Exato unitario;
    QString codigo;
    QString descricao;
    Exato desconto;
    Exato ipi;
    Exato icmsRetido;
    Exato descontoIcms;
    Exato frete;
    Exato despesasAcessorias;
    Exato seguro;

    Exato bruto() const { return quantidade * unitario; }
    // Gross value less the discounts plus the taxes and charges, in the order the order's
    // own net value is computed.
    Exato liquido() const {
        return bruto() - desconto + ipi + icmsRetido - descontoIcms + frete + seguro + despesasAcessorias;
    }
};

struct ParcelaOrdem {
    QString vencimento;
    Exato valor;
};

struct SomasOrdem {
    Exato bruto;
    Exato desconto;
    Exato ipi;
    Exato icmsRetido;
    Exato descontoIcms;
    Exato frete;
    Exato despesasAcessorias;
    Exato seguro;

    void soma(const ItemOrdem& item) {
        bruto = bruto + item.bruto();
        desconto = desconto + item.desconto;
        ipi = ipi + item.ipi;
        icmsRetido = icmsRetido + item.icmsRetido;
        descontoIcms = descontoIcms + item.descontoIcms;
        frete = frete + item.frete;
        despesasAcessorias = despesasAcessorias + item.despesasAcessorias;
        seguro = seguro + item.seguro;
    }
    Exato liquido() const {
        return bruto - desconto + ipi + icmsRetido - descontoIcms + frete + despesasAcessorias + seguro;
    }
};

struct OrdemImpressao {
    QString razao;
    QString data;
    QString vendedor;
    QString controle;
    std::vector<ItemOrdem> itens;
    std::vector<ParcelaOrdem> parcelas;
    SomasOrdem somas;
};

Exato numeroDe(const pugi::xml_node& no, const char* nome) {
    return Exato::doInicio(attr(no, nome));
}

OrdemImpressao leOrdem(const ReplyDocument& doc) {
    OrdemImpressao ordem;
    const pugi::xml_node principal = doc.selectSingleNode("PRINCIPAL");
    ordem.razao = LeTexto(principal, 0, QStringLiteral("RAZAO"));
    ordem.data = LeTexto(principal, 0, QStringLiteral("DT_EMS_NF"));
    ordem.vendedor = LeTexto(principal, 0, QStringLiteral("VENDEDOR"));
    ordem.controle = LeTexto(principal, 0, QStringLiteral("NR_CTRL_INT"));

    for (const pugi::xml_node& no : doc.selectNodes("//ITEM")) {
        ItemOrdem item;
        item.quantidade = numeroDe(no, "QTDE");
        item.unitario = numeroDe(no, "UNITARIO");
        item.codigo = attr(no, "CD_PRO");
        item.descricao = attr(no, "DESCRICAO");
        item.desconto = numeroDe(no, "VL_DSC");
        item.ipi = numeroDe(no, "VL_IPI");
        item.icmsRetido = numeroDe(no, "VL_ICMS_RTD");
        item.descontoIcms = numeroDe(no, "VL_DSC_ICMS");
        item.frete = numeroDe(no, "VL_FRT");
        item.despesasAcessorias = numeroDe(no, "VL_DSP_ACS");
        item.seguro = numeroDe(no, "VL_SEG");
        ordem.somas.soma(item);
        ordem.itens.push_back(std::move(item));
    }
    for (const pugi::xml_node& no : doc.selectNodes("//PARCELA"))
        ordem.parcelas.push_back({attr(no, "DT_PRL"), numeroDe(no, "VL_PRL")});
    return ordem;
}

// The one job of a printout: every line at column 1 with one line end.
class Folha {
public:
    void linha(QString texto) { trabalho_.EnviaLinhaImpressora(1, texto, 1); }
    std::vector<PrintJob> trabalhos() {
        std::vector<PrintJob> jobs;
        jobs.push_back(trabalho_.take());
        return jobs;
    }

private:
    TrabalhoImpressao trabalho_; // no document name
};

QString linhaItem(const ItemOrdem& item, const QString& unitario, const QString& valorFinal,
                  int larguraValor) {
    return campoNumero(item.quantidade.comMascara(kMascaraQuantidade), 8) + u' ' +
           campoTexto(item.codigo, 7) + u' ' + campoTexto(item.descricao, 36) + u' ' +
           campoNumero(unitario, 10) + u' ' + campoNumero(valorFinal, larguraValor);
}

void escreveParcelas(Folha& folha, const std::vector<ParcelaOrdem>& parcelas) {
    for (const ParcelaOrdem& p : parcelas)
        folha.linha(brancos(28) + campoTexto(p.vencimento, 10) + u' ' + campoNumero(valor(p.valor), 12) +
                    u' ');
}

} // namespace

std::vector<PrintJob> ImprimeOrdemFaturamento(const ReplyDocument& doc) {
    const OrdemImpressao ordem = leOrdem(doc);
    Folha folha;

    folha.linha(QString());
    folha.linha(brancos(28) + QStringLiteral("ORDEM DE FATURAMENTO") + brancos(29));
    folha.linha(hifens(77));
    folha.linha(QStringLiteral("Cliente:  ") + campoTexto(ordem.razao, 50) + QStringLiteral(" Data: ") +
                campoTexto(ordem.data, 10));
    folha.linha(QStringLiteral("Vendedor: ") + campoTexto(ordem.vendedor, 67));
    folha.linha(brancos(34) + QStringLiteral("PRODUTOS") + brancos(35));
    folha.linha(hifens(77));
    folha.linha(
        QStringLiteral("  QTDE    CODIGO         DESCRICAO DO PRODUTO          UNITARIO   VLR.BRUTO  "));
    folha.linha(hifens(8) + u' ' + hifens(7) + u' ' + hifens(36) + u' ' + hifens(10) + u' ' + hifens(12));

    for (const ItemOrdem& item : ordem.itens)
        folha.linha(linhaItem(item, valor(item.unitario), valor(item.bruto()), 11));

    const SomasOrdem& s = ordem.somas;
    folha.linha(hifens(77));
    folha.linha(brancos(46) + QStringLiteral("VALOR DE DESCONTO: ") +
                campoNumero(entreParenteses(s.desconto), 12));
    folha.linha(brancos(51) + QStringLiteral("VALOR DE IPI: ") + campoNumero(valor(s.ipi), 11));
    folha.linha(brancos(43) + QStringLiteral("VALOR DE ICMS RETIDO: ") +
                campoNumero(valor(s.icmsRetido), 11));
    folha.linha(brancos(41) + QStringLiteral("VALOR DE DESCONTO ICMS: ") +
                campoNumero(entreParenteses(s.descontoIcms), 12));
    folha.linha(brancos(49) + QStringLiteral("VALOR DE FRETE: ") + campoNumero(valor(s.frete), 11));
    folha.linha(brancos(48) + QStringLiteral("VALOR DE SEGURO: ") + campoNumero(valor(s.seguro), 11));
    folha.linha(brancos(35) + QStringLiteral("VALOR DE DESPESAS ACESSORIAS: ") +
                campoNumero(valor(s.despesasAcessorias), 11));
    folha.linha(brancos(43) + hifens(34));
    folha.linha(brancos(50) + QStringLiteral("VALOR LIQUIDO: ") + campoNumero(valor(s.liquido()), 11));

    if (!ordem.parcelas.empty()) {
        folha.linha(brancos(24) + QStringLiteral("VENCTO PREVISTO") + brancos(6) + QStringLiteral("VALOR") +
                    brancos(27));
        folha.linha(brancos(22) + hifens(19) + u' ' + hifens(13) + brancos(22));
        escreveParcelas(folha, ordem.parcelas);
    }
    return folha.trabalhos();
}

std::vector<PrintJob> ImprimeOrdemFaturamentoCtrl(const ReplyDocument& doc) {
    const OrdemImpressao ordem = leOrdem(doc);
    Folha folha;

    folha.linha(QString());
    folha.linha(ordem.controle == QLatin1String("0") ? QString() : campoTexto(ordem.controle, 40));
    folha.linha(hifens(77));
    folha.linha(campoTexto(ordem.razao, 50) + brancos(17) + campoTexto(ordem.data, 10));
    folha.linha(campoTexto(ordem.vendedor, 67));
    folha.linha(brancos(77));
    folha.linha(hifens(77));

    for (const ItemOrdem& item : ordem.itens)
        folha.linha(
            linhaItem(item, item.unitario.comMascara(kMascaraUnitarioCtrl), valor(item.liquido()), 12));

    folha.linha(hifens(77));
    folha.linha(brancos(65) + campoNumero(valor(ordem.somas.desconto), 12));
    folha.linha(brancos(60) + hifens(17));
    folha.linha(brancos(65) + campoNumero(valor(ordem.somas.liquido()), 12));

    if (!ordem.parcelas.empty()) {
        folha.linha(brancos(77));
        folha.linha(brancos(25) + hifens(16) + u' ' + hifens(13) + brancos(22));
        escreveParcelas(folha, ordem.parcelas);
    }

    folha.linha(brancos(77));
    folha.linha(brancos(77));
    folha.linha(QStringLiteral("OBS:") + QString(73, u'_'));
    for (int i = 0; i < 4; ++i) {
        folha.linha(brancos(77));
        folha.linha(QString(77, u'_'));
    }
    return folha.trabalhos();
}

std::vector<PrintJob> renderizaOrdemFaturamento(int empresa, const ReplyDocument& doc) {
    return empresa == kEmpresaOrdemComControle ? ImprimeOrdemFaturamentoCtrl(doc)
                                               : ImprimeOrdemFaturamento(doc);
}

bool imprimeOrdemFaturamento(Contexto& ctx, const QString& idOrdem, QWidget* /*parent*/) {
    const QString textoFalha =
        QStringLiteral("Houve um problema na transferência dos dados da Ordem de Faturamento nº ") + idOrdem;
    const RequestUrl url = ctx.pedido(QStringLiteral("comando"), QStringLiteral("sel_impr_ordem_fatu"))
                               .add(QStringLiteral("ID_ETB_ZALT"), ctx.sessao.gIdEstabelecimento)
                               .add(QStringLiteral("ID_ORD_FAT"), idOrdem)
                               .serverName(ctx.sessao.gServerName);

    // The request is synchronous: the asking window takes no input until it returns.
    ReplyDocument doc;
    if (!pedeStatusOk(ctx, url, QStringLiteral("0012"), textoFalha + u'.', textoFalha + QStringLiteral(". "),
                      doc))
        return false;

    const PrintOutcome impressao =
        imprimeDocumento(ctx.spooler, [&] { return renderizaOrdemFaturamento(ctx.sessao.gCodEmpresa, doc); });
    doc.clear();
    if (!impressao.ok) {
        ctx.boxes.show(QStringLiteral("Não foi possível imprimir a Ordem de Faturamento nº ") + idOrdem +
                           QStringLiteral(". ") + impressao.error,
                       QStringLiteral("Aviso"), MsgIcon::Exclamation);
        return false;
    }
    return true;
}

} // namespace zalt
