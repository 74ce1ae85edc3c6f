/*
 * Provides the building blocks the text layouts share. LinhaNF builds one line field by field:
 * campo pads or cuts text to a width, while numero and mascara never cut a number. FolhaNF
 * collects those lines, with a CRLF count for each, into one print job. The free helpers format
 * header values (number, CPF/CNPJ, CEP, CFOP, quantities) and read installments. escreveParcelas
 * lays installments out in a grid whose shape and hooks come from a GradeParcelas.
 */
#include "nf_layouts/ModeloNF.h"

#include "printing/TextPrimitives.h"

#include <algorithm>
#include <string>

namespace zalt {

namespace {

// A line is built into the room it reserved, written directly: Qt's own append and resize
// are a call into the library for every field. Null when the room is short or the text is
// shared: the caller then goes through Qt.
char16_t* espacoAoFim(QString& linha, qsizetype n) {
    // The room reserved past the text is written to directly, and size is advanced by n at once.
    // The caller must then fill all n characters.
    QString::DataPointer& d = linha.data_ptr();
    // n+1 is needed because the terminating null is written too. A shared buffer must not be
    // written in place.
    if (d.needsDetach() || d.freeSpaceAtEnd() < n + 1) return nullptr;
    char16_t* const fim = d.data() + d.size;
    d.size += n;
    fim[n] = u'\0';
    return fim;
}

void anexaBrancos(QString& linha, qsizetype n) {
    if (n <= 0) return;
    if (char16_t* const destino = espacoAoFim(linha, n))
        std::fill_n(destino, n, u' ');
    else
        linha.resize(linha.size() + n, u' ');
}

void anexa(QString& linha, QStringView texto) {
    if (char16_t* const destino = espacoAoFim(linha, texto.size()))
        std::copy_n(texto.utf16(), texto.size(), destino);
    else
        linha += texto;
}

void anexa(QString& linha, QLatin1StringView texto) {
    if (char16_t* const destino = espacoAoFim(linha, texto.size()))
        std::transform(texto.begin(), texto.end(), destino, [](char c) { return static_cast<unsigned char>(c); });
    else
        linha += texto;
}

} // namespace

LinhaNF& LinhaNF::brancos(int n) {
    anexaBrancos(texto_, n);
    return *this;
}

LinhaNF& LinhaNF::texto(const QString& t) {
    anexa(texto_, QStringView(t));
    return *this;
}

// FormataCampo's rule, written straight into the line.
template <typename Texto> void encaixa(QString& linha, Texto valor, int largura, Alinha alinha) {
    // A negative width counts as 0, which cuts the value to nothing.
    largura = std::max(largura, 0);
    const qsizetype falta = largura - valor.size();
    // A value as wide as the field or wider is cut to its first largura characters. For example,
    // "ABCDE" at width 3 gives "ABC".
    if (falta <= 0) {
        anexa(linha, valor.left(largura));
        return;
    }
    // For example, "AB" at width 5 gives "   AB" aligned right and "AB   " aligned left.
    if (alinha == Alinha::Direita) anexaBrancos(linha, falta);
    anexa(linha, valor);
    if (alinha == Alinha::Esquerda) anexaBrancos(linha, falta);
}

LinhaNF& LinhaNF::campo(const QString& valor, int largura, Alinha alinha) {
    encaixa(texto_, QStringView(valor), largura, alinha);
    return *this;
}

template <typename Texto> LinhaNF& LinhaNF::poeNumero(Texto valor, int largura, Alinha alinha) {
    // This is how much a number runs past its width. When it fits, the field is treated like
    // campo.
    const int excesso = static_cast<int>(valor.size()) - std::max(largura, 0);
    if (excesso <= 0) {
        encaixa(texto_, valor, largura, alinha);
        return *this;
    }

    // An overlong number is written in full. cedeBrancosAoNumero gets the excess in columns first,
    // and nothing of the value is cut.
    cedeBrancosAoNumero(texto_, excesso);
    anexa(texto_, valor);
    return *this;
}

LinhaNF& LinhaNF::numero(const QString& valor, int largura, Alinha alinha) {
    return poeNumero(QStringView(valor), largura, alinha);
}

LinhaNF& LinhaNF::mascara(const Decimal& valor, const char* m, int largura, Alinha alinha) {
    // buf is the local storage formatMask uses for the formatted value.
    MaskBuffer buf;
    return poeNumero(formatMask(valor, QLatin1StringView(m), buf), largura, alinha);
}

void FolhaNF::linha(const LinhaNF& linha, int crlf) {
    this->linha(linha.str(), crlf);
}

void FolhaNF::linha(const QString& texto, int crlf) {
    // Every line is passed to the job with the fixed first argument 1 and its own CRLF count.
    trabalho_.escreveLinha(1, texto, crlf);
}

void FolhaNF::preenche(int crlf) {
    // A count of zero or less writes nothing.
    if (crlf > 0) vazia(crlf);
}

void escreveCodigosIniciais(FolhaNF& folha) {
    folha.codigos(QStringLiteral("\x1B\x0F\x0F"));
    folha.codigos(QStringLiteral("\x1B\x17"));
    folha.vazia(1);
}

// Builds a job that holds only control codes under the given document name, with no text lines.
PrintJob trabalhoConfiguracao(const QString& codigos, const QString& nomeDocumento) {
    FolhaNF folha(nomeDocumento);
    folha.codigos(codigos);
    return folha.conclui();
}

QString numeroNF(const QString& nf) {
    return formatMask(nf, QStringLiteral("000000"));
}

bool ehEntrada(const DocumentoNF& doc) {
    return doc.cabecalho("Ent_Sai").startsWith(u'E');
}

QString documentoDestinatario(const DocumentoNF& doc) {
    const QString numero = doc.cabecalho("CGC_CPF");
    // Only exactly "F" selects the CPF format; any other value, empty included, formats the number
    // as a CNPJ.
    if (doc.cabecalho("IC_TIP_PES") == QLatin1String("F")) return formatCpf(numero);
    return formatCnpj(numero);
}

QString cep(const QString& digitos) {
    return formatCep(digitos);
}

QString cnpjTransportadora(const QString& digitos) {
    // A value with no digit at all, such as an empty string or blanks, gets
    // formatCnpjTransportadora of an empty string. Otherwise the original text goes to formatCnpj.
    const bool semDigitos = std::none_of(digitos.begin(), digitos.end(), [](QChar c) { return c.isDigit(); });
    return semDigitos ? formatCnpjTransportadora(QString()) : formatCnpj(digitos);
}

QString mascara(const Decimal& valor, const char* m) {
    return formatMask(valor, QLatin1StringView(m));
}

QString cfop(const DocumentoNF& doc) {
    const QString valor = doc.cabecalho("CFOP");
    // A blank CFOP prints as empty. A value that does not parse as a Brazilian number is returned
    // unchanged.
    if (valor.trimmed().isEmpty()) return QString();
    const std::optional<Decimal> numero = Decimal::parseBrazilian(valor);
    return numero ? mascara(*numero, "#,#00") : valor;
}

Decimal quantidadeArredondada(const Decimal& qtde) {
    return qtde.rounded(3);
}

QString textoQuantidade(const Decimal& qtde) {
    return qtde.toShortBrazilian(3);
}

QString formaInvariante(const Decimal& valor) {
    // A non-negative value gets one leading space; a negative value gets none.
    return (valor.isNegative() ? QString() : QStringLiteral(" ")) + valor.toPointString();
}

Parcela parcela(const DocumentoNF& doc, int i) {
    // Short names ("DT_VNC_DOC12"): the strings hold them without allocating.
    const std::string n = std::to_string(i);
    // The field names take the installment number as a suffix; for i = 3 they are NR_DOC3,
    // DT_VNC_DOC3 and VL_PRN_DOC3.
    return {doc.cabecalho(std::string_view("NR_DOC" + n)), doc.cabecalho(std::string_view("DT_VNC_DOC" + n)),
            doc.numero(DocumentoNF::kCabecalho, std::string_view("VL_PRN_DOC" + n))};
}

int quantidadeParcelas(const DocumentoNF& doc) {
    return doc.inteiro(DocumentoNF::kCabecalho, "QTDE_PARC");
}

void escreveParcelas(FolhaNF& folha, const DocumentoNF& doc, const GradeParcelas& grade) {
    const int quantidade = quantidadeParcelas(doc);
    if (quantidade <= 0) {
        grade.semParcelas(folha);
        return;
    }
    if (quantidade > grade.limite) {
        grade.acimaDoLimite(folha);
        return;
    }
    LinhaNF linha;
    linha.texto(grade.recuo);
    int lugar = 0;
    // i is the 1-based installment number, and lugar is its 0-based slot on the current line. A
    // line is flushed with 1 CRLF every porLinha entries, and the next line starts again from the
    // indent.
    for (int i = 1; i <= quantidade; ++i) {
        grade.entrada(linha, parcela(doc, i), i, lugar++);
        if (i % grade.porLinha == 0) {
            folha.linha(linha, 1);
            linha = LinhaNF();
            linha.texto(grade.recuo);
            lugar = 0;
        }
    }
    // What remains is written with crlfFinal's count. When quantity is a multiple of porLinha,
    // that line holds only the indent. When crlfFinal returns no value, the line is dropped.
    if (const std::optional<int> crlf = grade.crlfFinal(quantidade)) folha.linha(linha, *crlf);
}

} // namespace zalt
