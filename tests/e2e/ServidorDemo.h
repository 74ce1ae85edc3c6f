#pragma once
// The real zalt-server for end-to-end tests: a subprocess on 127.0.0.1 at a free port, on a
// temporary database filled with the demo data, its date fixed. It goes when the object goes,
// and also when the test program dies (it is sent SIGTERM then).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zalt::test {

class ServidorDemo {
public:
    // Starts the server and waits, for as long as it runs, for the address it announces; `opcoes` go
    // after the usual ones (the certificate of an HTTPS server...).
    explicit ServidorDemo(const QString& data = QStringLiteral("07/01/2009"), const QStringList& opcoes = {});
    ~ServidorDemo();
    ServidorDemo(const ServidorDemo&) = delete;
    ServidorDemo& operator=(const ServidorDemo&) = delete;

    // The endpoint with its "?" ("http://127.0.0.1:PORT/Zuvurazev/ZaltEmissao.asp?", or https);
    // empty when the server ended, or could not be run, before it listened.
    const QString& baseUrl() const { return baseUrl_; }
    // What the server wrote so far (for failure messages).
    QString saida();
    // Runs SQL on the server's database while it runs (to shape data a test needs); the
    // error text, empty when it went through.
    QString executaSql(const QString& sql);

private:
    QTemporaryDir pasta_;
    QProcess processo_;
    QString saida_;
    QString baseUrl_;
};

} // namespace zalt::test
