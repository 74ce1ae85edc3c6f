#include "ServidorDemo.h"

#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>

namespace zalt::test {

ServidorDemo::ServidorDemo(const QString& data) {
    processo_.setProgram(QStringLiteral(ZALT_SERVER_EXE));
    processo_.setArguments({"--listen", "127.0.0.1", "--port", "0", "--db", pasta_.filePath("demo.db"),
                            "--demo", "--date", data});
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    // The server goes when the test program goes, even when it crashes.
    processo_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    processo_.start();
    if (!processo_.waitForStarted(10000)) return;
    // "zalt-server escutando em http://127.0.0.1:PORT/Zuvurazev/ZaltEmissao.asp ...".
    const QRegularExpression escutando(QStringLiteral("escutando em (http://127\\.0\\.0\\.1:\\d+/\\S+)"));
    while (processo_.state() == QProcess::Running && processo_.waitForReadyRead(60000)) {
        saida_ += QString::fromUtf8(processo_.readAll());
        const QRegularExpressionMatch m = escutando.match(saida_);
        if (m.hasMatch()) {
            baseUrl_ = m.captured(1) + QStringLiteral("?");
            return;
        }
    }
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

} // namespace zalt::test
