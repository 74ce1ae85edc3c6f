// zalt-capturas: pictures of the client for the documentation. Against a running zalt-server
// with demo data: the login window filled in, the main window after the login, the billing-order
// window and the NF reprint window.
//   zalt-capturas --url http://127.0.0.1:PORT/Zuvurazev/ZaltEmissao.asp? --saida docs/screenshots
//                 [--empresa 100 --usuario admin --senha zalt-admin]
// Windows are grabbed with QWidget::grab(); a virtual X server has no window manager, so the
// main window's title bar (its caption) is drawn above the picture by this tool.
#include "app/Janelas.h"
#include "emission/FrmOFT.h"
#include "platform/CurlTransport.h"
#include "shell/Contexto.h"
#include "shell/FrmLogon.h"
#include "shell/MDIMenu.h"
#include "support/CountingBeeper.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QPainter>
#include <QTimer>
#include <cstdio>

namespace {

using namespace zalt;

// Message boxes written to stderr: a capture run waits for no click.
class MensagensNoTerminal : public MessageBoxes {
public:
    MsgAnswer show(const QString& text, const QString& title, MsgIcon, MsgButtons) override {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(title.isEmpty() ? kProgramTitle : title),
                     qUtf8Printable(text));
        ++mostradas;
        return MsgAnswer::Ok;
    }
    int mostradas = 0;
};

// The picture of a window with a plain title bar carrying its caption.
QImage comTitulo(QWidget* janela) {
    const QPixmap conteudo = janela->grab();
    const int altura = 28;
    QImage imagem(conteudo.width(), conteudo.height() + altura, QImage::Format_RGB32);
    imagem.fill(QColor(0x2f, 0x3b, 0x4c));
    QPainter p(&imagem);
    QFont fonte = janela->font();
    fonte.setBold(true);
    p.setFont(fonte);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, conteudo.width() - 20, altura), Qt::AlignVCenter | Qt::AlignLeft,
               janela->windowTitle());
    p.drawPixmap(0, altura, conteudo);
    return imagem;
}

bool salva(const QImage& imagem, const QString& caminho) {
    if (!imagem.save(caminho)) {
        std::fprintf(stderr, "Não consegui gravar %s\n", qUtf8Printable(caminho));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(caminho));
    return true;
}

bool esperaAte(const std::function<bool()>& condicao, int ms) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser opcoes;
    opcoes.addOption({"url", "URL base do servidor.", "url"});
    opcoes.addOption({"saida", "Pasta das imagens.", "pasta"});
    opcoes.addOption({"empresa", "Empresa do login.", "empresa", "100"});
    opcoes.addOption({"usuario", "Usuário do login.", "usuario", "admin"});
    opcoes.addOption({"senha", "Senha do login.", "senha", "zalt-admin"});
    opcoes.process(app);
    if (!opcoes.isSet("url") || !opcoes.isSet("saida")) {
        std::fprintf(stderr, "Uso: zalt-capturas --url URL --saida PASTA\n");
        return 2;
    }
    const QDir saida(opcoes.value("saida"));
    QDir().mkpath(saida.path());

    Settings settings;
    settings.baseUrl = opcoes.value("url");
    CurlTransport transport(settings.transport);
    MensagensNoTerminal boxes;
    test::CountingBeeper beeper;
    SystemClock clock;
    MemorySpooler spooler;
    Contexto ctx(settings, transport, boxes, beeper, clock, spooler);
    bool encerrado = false;
    ctx.encerraPrograma = [&](int) { encerrado = true; };

    MDIMenu menu(ctx);
    registraJanelas(menu);
    bool loginCapturado = false;
    QTimer espera;
    espera.setInterval(20);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto* logon = qobject_cast<FrmLogon*>(QApplication::activeModalWidget());
        if (!logon || !logon->isVisible()) return;
        espera.stop();
        logon->txtEmpresa()->setText(opcoes.value("empresa"));
        logon->txtUsuario()->setText(opcoes.value("usuario"));
        logon->txtSenha()->setText(opcoes.value("senha"));
        logon->txtSenha()->setFocus();
        logon->txtSenha()->deselect();
        QApplication::processEvents();
        loginCapturado = salva(logon->grab().toImage(), saida.filePath("login.png"));
        logon->btnLogin_Click();
        if (logon->isVisible()) logon->done(QDialog::Rejected); // refused: give up
    });
    espera.start();

    if (!menu.iniciar() || encerrado || !loginCapturado) {
        std::fprintf(stderr, "O login não foi concluído.\n");
        return 1;
    }
    if (!esperaAte([&] { return !menu.painel2()->text().isEmpty(); }, 10000)) {
        std::fprintf(stderr, "A janela principal não mostrou a filial.\n");
        return 1;
    }
    QApplication::processEvents();
    if (!salva(comTitulo(&menu), saida.filePath("principal.png"))) return 1;

    // A menu entry's window, grabbed inside the main window once it shows what it loaded.
    const auto capturaJanela = [&](const char* entrada, const std::function<bool()>& pronta, const QString& arquivo) {
        auto* acao = menu.findChild<QAction*>(QLatin1String(entrada));
        if (!acao) return false;
        acao->trigger();
        if (!esperaAte(pronta, 10000)) {
            std::fprintf(stderr, "A janela de %s não carregou.\n", entrada);
            return false;
        }
        QApplication::processEvents();
        const bool ok = salva(comTitulo(&menu), saida.filePath(arquivo));
        // The windows close only through their own button.
        for (QMdiSubWindow* w : menu.mdiArea()->subWindowList())
            if (auto* fechar = w->findChild<QAbstractButton*>(QStringLiteral("CmdFechar"))) fechar->click();
        QApplication::processEvents();
        return ok && esperaAte([&] { return menu.mdiArea()->subWindowList().isEmpty(); }, 5000);
    };
    const auto ordensCarregadas = [&] {
        auto* frm = menu.findChild<FrmOFT*>();
        return frm && frm->sprDados()->rowCount() > 0;
    };
    const auto janelaAberta = [&] { return menu.mdiArea()->subWindowList().size() == 1; };
    if (!capturaJanela("mOFT", ordensCarregadas, QStringLiteral("ordens.png"))) return 1;
    if (!capturaJanela("mRINF", janelaAberta, QStringLiteral("reimpressao.png"))) return 1;
    return boxes.mostradas == 0 ? 0 : 1;
}
