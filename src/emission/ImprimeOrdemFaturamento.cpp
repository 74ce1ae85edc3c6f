#include "emission/ImprimeOrdemFaturamento.h"
#include "emission/RespostaStatus.h"

#include "printing/Decimal.h"
#include "printing/RawPrint.h"
#include "printing/TextPrimitives.h"
#include "server/Gateway.h"
#include "server/LeAtributo.h"
#include "server/RequestUrl.h"
#include "shell/Contexto.h"

namespace zalt {

namespace {

const QString kMascaraQuantidade = QStringLiteral("##,###0.000");
const QString kMascaraValor = QStringLiteral("##,###0.00");
const QString kMascaraUnitarioCtrl = QStringLiteral("##,###0.000");

// The number at the start of a text ("12.5", " -3", "7kg" -> 7); a text that does not
// start with a number reads as 0.
Decimal numeroInicial(const QString& texto) {
    qsizetype i = 0;
    while (i < texto.size() && (texto[i] == u' ' || texto[i] == u'\t'))
        ++i;
    const qsizetype inicio = i;
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+')) ++i;
    qsizetype digitos = 0;
    while (i < texto.size() && texto[i].isDigit() && texto[i].unicode() < 128) {
        ++i;
        ++digitos;
    }
    if (i < texto.size() && texto[i] == u'.') {
        qsizetype fim = i + 1;
        qsizetype decimais = 0;
        while (fim < texto.size() && texto[fim].isDigit() && texto[fim].unicode() < 128) {
            ++fim;
            ++decimais;
        }
        if (decimais > 0 || digitos > 0) {
            digitos += decimais;
            i = fim;
        }
    }
    if (digitos == 0) return Decimal();
    return Decimal::parsePoint(texto.mid(inicio, i - inicio)).value_or(Decimal());
}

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

QString valor(const Decimal& v) {
    return formatMask(v, kMascaraValor);
}

QString entreParenteses(const Decimal& v) {
    return u'(' + valor(v) + u')';
}

QString brancos(int n) {
    return QString(n, u' ');
}

QString hifens(int n) {
    return QString(n, u'-');
}

struct ItemOrdem {
    Decimal quantidade;
    Decimal unitario;
    QString codigo;
    QString descricao;
    Decimal desconto;
    Decimal ipi;
    Decimal icmsRetido;
    Decimal descontoIcms;
    Decimal frete;
    Decimal despesasAcessorias;
    Decimal seguro;

    Decimal bruto() const { return quantidade * unitario; }
    // Gross value less the discounts plus the taxes and charges, in the order the order's
    // own net value is computed.
    Decimal liquido() const {
        return bruto() - desconto + ipi + icmsRetido - descontoIcms + frete + seguro + despesasAcessorias;
    }
};

struct ParcelaOrdem {
    QString vencimento;
    Decimal valor;
};

struct SomasOrdem {
    Decimal bruto;
    Decimal desconto;
    Decimal ipi;
    Decimal icmsRetido;
    Decimal descontoIcms;
    Decimal frete;
    Decimal despesasAcessorias;
    Decimal seguro;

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
    Decimal liquido() const {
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

Decimal numeroDe(const pugi::xml_node& no, const char* nome) {
    return numeroInicial(attr(no, nome));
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
    std::vector<RawJob> trabalhos() {
        std::vector<RawJob> jobs;
        jobs.push_back(trabalho_.take());
        return jobs;
    }

private:
    TrabalhoImpressao trabalho_; // no document name
};

QString linhaItem(const ItemOrdem& item, const QString& unitario, const QString& valorFinal,
                  int larguraValor) {
    return campoNumero(formatMask(item.quantidade, kMascaraQuantidade), 8) + u' ' +
           campoTexto(item.codigo, 7) + u' ' + campoTexto(item.descricao, 36) + u' ' +
           campoNumero(unitario, 10) + u' ' + campoNumero(valorFinal, larguraValor);
}

void escreveParcelas(Folha& folha, const std::vector<ParcelaOrdem>& parcelas) {
    for (const ParcelaOrdem& p : parcelas)
        folha.linha(brancos(28) + campoTexto(p.vencimento, 10) + u' ' + campoNumero(valor(p.valor), 12) +
                    u' ');
}

} // namespace

std::vector<RawJob> ImprimeOrdemFaturamento(const ReplyDocument& doc) {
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

std::vector<RawJob> ImprimeOrdemFaturamentoCtrl(const ReplyDocument& doc) {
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
            linhaItem(item, formatMask(item.unitario, kMascaraUnitarioCtrl), valor(item.liquido()), 12));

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

std::vector<RawJob> renderizaOrdemFaturamento(int empresa, const ReplyDocument& doc) {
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

    const std::vector<RawJob> jobs = renderizaOrdemFaturamento(ctx.sessao.gCodEmpresa, doc);
    doc.clear();
    const PrintOutcome impressao = enviaTrabalhos(ctx.spooler, jobs);
    if (!impressao.ok) {
        ctx.boxes.show(QStringLiteral("Não foi possível imprimir a Ordem de Faturamento nº ") + idOrdem +
                           QStringLiteral(". ") + impressao.error,
                       QStringLiteral("Aviso"), MsgIcon::Exclamation);
        return false;
    }
    return true;
}

} // namespace zalt
