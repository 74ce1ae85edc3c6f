#include "nf_layouts/Transcricao.h"

#include "nf_layouts/NfDocumentBuilder.h"
#include "printing/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace zalt::testing {

namespace {

QString escape(unsigned char b) {
    switch (b) {
    case 0x1B:
        return QStringLiteral("<ESC>");
    case 0x0F:
        return QStringLiteral("<SI>");
    case 0x0E:
        return QStringLiteral("<SO>");
    case 0x0C:
        return QStringLiteral("<FF>");
    case 0x0D:
        return QStringLiteral("<CR>");
    case 0x0A:
        return QStringLiteral("<LF>");
    case 0x09:
        return QStringLiteral("<TAB>");
    default:
        return QStringLiteral("<0x") + QString::number(b, 16).rightJustified(2, u'0').toUpper() + u'>';
    }
}

// One line's bytes as text: control bytes and "<" escaped, the rest decoded.
QString legivel(const QByteArray& bytes) {
    QString s;
    QByteArray texto;
    const auto descarrega = [&] {
        s += fromCp1252(texto);
        texto.clear();
    };
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == '<') {
            descarrega();
            s += escape(b);
        } else {
            texto += c;
        }
    }
    descarrega();
    return s;
}

QList<QByteArray> linhasBrutas(const QByteArray& bytes, QByteArray& resto) {
    QList<QByteArray> linhas;
    qsizetype inicio = 0;
    for (qsizetype fim; (fim = bytes.indexOf("\r\n", inicio)) >= 0; inicio = fim + 2)
        linhas.append(bytes.mid(inicio, fim - inicio));
    resto = bytes.mid(inicio);
    return linhas;
}

} // namespace

QString transcreveTrabalho(const PrintJob& job) {
    QString s;
    QByteArray resto;
    for (const QByteArray& linha : linhasBrutas(job.bytes, resto))
        s += legivel(linha) + QLatin1String("|\n");
    if (!resto.isEmpty()) s += legivel(resto) + QLatin1String("|<no CRLF>\n");
    return s;
}

QString transcreve(const std::vector<PrintJob>& jobs) {
    QString s;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const QString nome =
            jobs[i].documentName.isEmpty() ? QStringLiteral("sem nome") : u'"' + jobs[i].documentName + u'"';
        s += QStringLiteral("=== job %1 (%2)\n").arg(i + 1).arg(nome);
        s += transcreveTrabalho(jobs[i]);
    }
    return s;
}

QStringList linhasImpressas(const PrintJob& job) {
    QStringList linhas;
    QByteArray resto;
    for (const QByteArray& linha : linhasBrutas(job.bytes, resto))
        linhas.append(fromCp1252(linha));
    if (!resto.isEmpty()) linhas.append(fromCp1252(resto));
    return linhas;
}

QString comparaComGolden(const QString& nome, const QString& atual) {
    return comparaComArquivoGolden(QStringLiteral("nf_layouts/golden/") + nome, atual);
}

QString comparaComArquivoGolden(const QString& arquivo, const QString& atual) {
    const QString& nome = arquivo;
    const QString caminho = caminhoFonte(QStringLiteral("tests/") + arquivo);
    if (qEnvironmentVariable("ZALT_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write ") + caminho;
        f.write(atual.toUtf8());
        return {};
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("missing golden file ") + caminho;
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(u'\n');
    const QStringList obtido = atual.split(u'\n');
    for (qsizetype i = 0; i < std::max(esperado.size(), obtido.size()); ++i) {
        const QString e = i < esperado.size() ? esperado[i] : QStringLiteral("<end of file>");
        const QString o = i < obtido.size() ? obtido[i] : QStringLiteral("<end of output>");
        if (e != o)
            return QStringLiteral("%1, line %2:\n  golden: %3\n  actual: %4").arg(nome).arg(i + 1).arg(e, o);
    }
    return {};
}

} // namespace zalt::testing
