#pragma once
// A second reading of the NF reply for the tests that render a form again from its page table:
// the reply read afresh, exact numbers and masks, the line writer and field fitter, the shared
// masks, and the first line where two jobs part.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zalt::testing::independente {
// ---- The reply, read afresh -------------------------------------------------------------

using Linha = std::vector<std::pair<QString, QString>>;

struct Resposta {
    std::vector<Linha> filhos; // the children of PRINCIPAL, by index

    explicit Resposta(const QByteArray& xml) {
        QXmlStreamReader r(xml);
        int nivel = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                if (++nivel == 2) {
                    Linha l;
                    for (const QXmlStreamAttribute& a : r.attributes())
                        l.emplace_back(a.name().toString(), a.value().toString());
                    filhos.push_back(std::move(l));
                }
            } else if (r.isEndElement()) {
                --nivel;
            }
        }
    }

    // The field as sent, control characters blanked; no value when absent (name ignoring case).
    std::optional<QString> campo(int linha, const QString& nome) const {
        for (const auto& [n, v] : filhos.at(linha))
            if (n.compare(nome, Qt::CaseInsensitive) == 0) {
                QString t = v;
                for (QChar& c : t)
                    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
                return t;
            }
        return std::nullopt;
    }
    QString txt(int linha, const QString& nome) const { return campo(linha, nome).value_or(QString()); }
    // A field read with the number 0 as default and printed as returned: "." turned into ",",
    // "0" when absent or no number.
    QString comoLido(int linha, const QString& nome) const;
    QString cab(const QString& nome) const { return txt(0, nome); }
    std::vector<int> itens() const {
        std::vector<int> v;
        for (int i = 3; i < static_cast<int>(filhos.size()); ++i)
            v.push_back(i);
        return v;
    }
};

// ---- Exact numbers: units of 10^-12 -------------------------------------------------------

using Num = __int128;
constexpr Num kUm = 1'000'000'000'000LL;

// Digits with an optional sign and one decimal separator; anything else is no number.
inline std::optional<Num> leNumero(QString t, QChar separador) {
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool negativo = false;
    int k = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negativo = t[0] == u'-';
        k = 1;
    }
    Num inteiro = 0, fracao = 0, escala = kUm;
    bool digitos = false, naFracao = false;
    for (; k < t.size(); ++k) {
        const QChar c = t[k];
        if (c == separador && !naFracao) {
            naFracao = true;
        } else if (c.isDigit()) {
            digitos = true;
            if (!naFracao) {
                inteiro = inteiro * 10 + c.digitValue();
            } else if (escala > 1) {
                escala /= 10;
                fracao += escala * c.digitValue();
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digitos) return std::nullopt;
    const Num v = inteiro * kUm + fracao;
    return negativo ? -v : v;
}

// A field read with the number 0 as default: "." turned into ",", then read with "," as the
// decimal separator; absent or unreadable is 0.
inline Num numZero(const Resposta& r, int linha, const QString& nome) {
    QString t = r.txt(linha, nome);
    t.replace(u'.', u',');
    return leNumero(t, u',').value_or(0);
}
// The quantity read as the server sends it, its "." the decimal point; absent is 0.
inline Num numPonto(const Resposta& r, int linha, const QString& nome) {
    return leNumero(r.txt(linha, nome), u'.').value_or(0);
}
inline Num vezes(Num a, Num b) {
    return a * b / kUm;
}

// The platform's mask: "0" digits always written, "#" only when significant, "," grouping
// the integer part by thousands with ".", "." the decimal comma; half away from zero.
inline QString mascara(Num v, const QString& m) {
    const qsizetype ponto = m.indexOf(u'.');
    const QString inteiraM = ponto < 0 ? m : m.left(ponto);
    const int decimais = ponto < 0 ? 0 : static_cast<int>(m.size() - ponto - 1);
    const int minimos = static_cast<int>(inteiraM.count(u'0'));
    const bool agrupa = inteiraM.contains(u',');
    const bool negativo = v < 0;
    if (negativo) v = -v;
    Num passo = kUm;
    for (int i = 0; i < decimais; ++i)
        passo /= 10;
    Num arred = (v + passo / 2) / passo; // in units of the last decimal
    Num potencia = 1;
    for (int i = 0; i < decimais; ++i)
        potencia *= 10;
    Num inteira = arred / potencia;
    Num fracao = arred % potencia;
    QString ints;
    while (inteira > 0) {
        ints.prepend(QChar(u'0' + static_cast<int>(inteira % 10)));
        inteira /= 10;
    }
    while (ints.size() < minimos)
        ints.prepend(u'0');
    if (agrupa)
        for (qsizetype p = ints.size() - 3; p > 0; p -= 3)
            ints.insert(p, u'.');
    QString fr;
    for (int i = 0; i < decimais; ++i) {
        fr.prepend(QChar(u'0' + static_cast<int>(fracao % 10)));
        fracao /= 10;
    }
    QString s = ints + (decimais ? QStringLiteral(",") + fr : QString());
    if (negativo && arred != 0) s.prepend(u'-');
    return s;
}

inline QString Resposta::comoLido(int linha, const QString& nome) const {
    const QString t = campo(linha, nome).value_or(QStringLiteral("0")).replace(u'.', u',');
    return leNumero(t, u',') ? t : QStringLiteral("0");
}

// ---- The line writer and the field formatter ----------------------------------------------

struct L {
    QString s;
    L& b(int n) {
        s += QString(n, u' ');
        return *this;
    }
    L& t(const QString& x) {
        s += x;
        return *this;
    }
    // FormataCampo: padded to w, or cut to w.
    L& f(const QString& x, int w, bool direita = false) {
        if (x.size() >= w) return t(x.left(w));
        return direita ? b(static_cast<int>(w - x.size())).t(x) : t(x).b(static_cast<int>(w - x.size()));
    }
    // A number is never cut: too wide, it takes the blanks before it (one stays after a text)
    // and beyond them prints whole.
    L& n(const QString& x, int w, bool direita = true) {
        if (x.size() <= w) return f(x, w, direita);
        int excesso = static_cast<int>(x.size()) - w;
        qsizetype inicio = s.size();
        while (inicio > 0 && s[inicio - 1] == u' ')
            --inicio;
        qsizetype livres = s.size() - inicio;
        if (inicio > 0 && livres > 0) --livres;
        s.chop(std::min<qsizetype>(excesso, livres));
        return t(x);
    }
};

struct Trabalho {
    QByteArray bytes;
    void escreve(const QString& texto, int lf) {
        bytes += ' ';
        bytes += texto.toLatin1();
        for (int i = 0; i < lf; ++i)
            bytes += "\r\n";
    }
    void escreve(const L& l, int lf) { escreve(l.s, lf); }
};

// ---- Masks shared by the forms -----------------------------------------------------------

inline QString nf6(const QString& nf) {
    return mascara(leNumero(nf, u',').value_or(0), QStringLiteral("000000"));
}
inline QString aplica(const QString& digitos, const QString& m) {
    QString s;
    int k = 0;
    for (const QChar c : m)
        s += c == u'@' ? (k < digitos.size() ? digitos[k++] : u' ') : c;
    return s;
}
inline QString documento(const Resposta& r) {
    const QString cpf = r.cab(QStringLiteral("CGC_CPF"));
    if (r.cab(QStringLiteral("IC_TIP_PES")) == QLatin1String("F"))
        return aplica((QStringLiteral("00000000000") + cpf).right(11), QStringLiteral("@@@.@@@.@@@-@@"));
    return aplica((QStringLiteral("00000000000000") + cpf).right(14), QStringLiteral("@@.@@@.@@@/@@@@-@@"));
}
inline QString cepDe(const QString& v) {
    const QString t = (QStringLiteral("00000000") + v).right(8);
    return t.left(5) + u'-' + t.right(3);
}
inline QString cnpjTrp(const Resposta& r) {
    return aplica((QStringLiteral("00000000000000") + r.cab(QStringLiteral("NR_CGC_CPL_TRP"))).right(14),
                  QStringLiteral("@@.@@@.@@@/@@@@-@@"));
}
inline bool entrada(const Resposta& r) {
    return r.cab(QStringLiteral("Ent_Sai")).left(1) == QLatin1String("E");
}
// CFOP, a text, read by the Brazilian settings ("." between thousands): "6.108" is 6108. An
// empty one prints nothing; one that is no number prints as sent.
inline QString cfop(const Resposta& r) {
    const QString t = r.cab(QStringLiteral("CFOP"));
    if (t.trimmed().isEmpty()) return QString();
    const std::optional<Num> n = leNumero(QString(t).remove(u'.'), u',');
    return n ? mascara(*n, QStringLiteral("#,#00")) : t;
}
inline QString valor(const Resposta& r, const char* campo) {
    return mascara(numZero(r, 1, QLatin1String(campo)), QStringLiteral("###,###0.00"));
}
inline QString totalProdutos(const Resposta& r) {
    return mascara(numZero(r, 1, QStringLiteral("VALOR_TOTAL")) -
                       numZero(r, 1, QStringLiteral("VALOR_TOTAL_DESC")),
                   QStringLiteral("###,###0.00"));
}
inline QString peso(const Resposta& r, const char* campo) {
    return mascara(numZero(r, 0, QLatin1String(campo)), QStringLiteral("#,###,##0.000"));
}
inline QString parcelaValor(const Resposta& r, int i) {
    return mascara(numZero(r, 0, QStringLiteral("VL_PRN_DOC%1").arg(i)), QStringLiteral("####0.00"));
}
inline QString pedaco(const QString& t, int inicio, int n) {
    return inicio > t.size() ? QString() : t.mid(inicio - 1, n);
}

inline int quantidadeParcelas(const Resposta& r) {
    const QString t = r.campo(0, QStringLiteral("QTDE_PARC")).value_or(QStringLiteral("0"));
    return static_cast<int>(leNumero(QString(t).replace(u'.', u','), u',').value_or(0) / kUm);
}
inline int limiteItens(const Resposta& r) {
    return static_cast<int>(numZero(r, 2, QStringLiteral("QT_MAX_IT")) / kUm);
}
// One carrier line: each field after its blanks and in its width (the carrier's CNPJ in its
// mask), then the line's last blanks.
struct CampoTrp {
    int antes;
    const char* campo;
    int largura;
};
inline void linhaTrp(Trabalho& j, const Resposta& r, std::initializer_list<CampoTrp> campos, int fim,
                     int lf) {
    L l;
    for (const CampoTrp& c : campos)
        l.b(c.antes).f(QLatin1String(c.campo) == QLatin1String("NR_CGC_CPL_TRP") ? cnpjTrp(r)
                                                                                 : r.cab(c.campo),
                       c.largura);
    j.escreve(l.b(fim), lf);
}

// ---- The comparison -------------------------------------------------------------------------

// The first line where two jobs part, with both versions, for the failure message.
inline std::string diferenca(const QByteArray& esperado, const QByteArray& obtido) {
    const QList<QByteArray> e = esperado.split('\n');
    const QList<QByteArray> o = obtido.split('\n');
    for (qsizetype k = 0; k < std::max(e.size(), o.size()); ++k) {
        const QByteArray le = k < e.size() ? e[k] : QByteArray("<none>");
        const QByteArray lo = k < o.size() ? o[k] : QByteArray("<none>");
        if (le != lo)
            return "line " + std::to_string(k + 1) + "\n  form:   [" + le.toStdString() + "]\n  layout: [" +
                   lo.toStdString() + "]";
    }
    return {};
}

} // namespace zalt::testing::independente
