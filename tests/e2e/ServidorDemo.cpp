#include "ServidorDemo.h"

#include <QRegularExpression>
#include <csignal>
#include <sqlite3.h>
#include <sys/prctl.h>

namespace zalt::test {

ServidorDemo::ServidorDemo(const QString& data, const QStringList& opcoes) {
    processo_.setProgram(QStringLiteral(ZALT_SERVER_EXE));
    processo_.setArguments(QStringList{"--listen", "127.0.0.1", "--port", "0", "--db", pasta_.filePath("demo.db"),
                                       "--demo", "--date", data} +
                           opcoes);
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    // The server goes when the test program goes, even when it crashes.
    processo_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    processo_.start();
    // The server fills its demo database before it listens, which takes long on a busy machine or
    // under a sanitizer: its start-up line is awaited for as long as it runs (CTest's time-out bounds
    // the test), and a server that ends first ends the wait at once, its output kept for the failure.
    // "zalt-server escutando em http://127.0.0.1:PORT/Zuvurazev/ZaltEmissao.asp ...", or https.
    const QRegularExpression escutando(QStringLiteral("escutando em (https?://127\\.0\\.0\\.1:\\d+/\\S+)"));
    while (processo_.waitForReadyRead(-1)) {
        saida_ += QString::fromUtf8(processo_.readAll());
        const QRegularExpressionMatch m = escutando.match(saida_);
        if (m.hasMatch()) {
            baseUrl_ = m.captured(1) + QStringLiteral("?");
            return;
        }
    }
    // Not started, or ended: what it wrote to the end.
    processo_.waitForFinished(-1);
    saida_ += QString::fromUtf8(processo_.readAll());
    if (processo_.error() == QProcess::FailedToStart)
        saida_ += QStringLiteral("\n%1 não pôde ser executado: %2")
                      .arg(processo_.program(), processo_.errorString());
}

ServidorDemo::~ServidorDemo() {
    processo_.terminate();
    if (!processo_.waitForFinished(5000)) {
        processo_.kill();
        processo_.waitForFinished(5000);
    }
}

QString ServidorDemo::saida() {
    saida_ += QString::fromUtf8(processo_.readAll());
    return saida_;
}

QString ServidorDemo::executaSql(const QString& sql) {
    sqlite3* banco = nullptr;
    QString erro;
    if (sqlite3_open_v2(pasta_.filePath("demo.db").toUtf8().constData(), &banco, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        erro = QString::fromUtf8(sqlite3_errmsg(banco));
    } else {
        sqlite3_busy_timeout(banco, 10000);
        char* mensagem = nullptr;
        if (sqlite3_exec(banco, sql.toUtf8().constData(), nullptr, nullptr, &mensagem) != SQLITE_OK)
            erro = QString::fromUtf8(mensagem ? mensagem : "erro desconhecido");
        sqlite3_free(mensagem);
    }
    sqlite3_close(banco);
    return erro;
}

} // namespace zalt::test
