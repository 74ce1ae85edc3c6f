// zalt-capturas: pictures of the client for the documentation. Against a running zalt-server
// with demo data: the login window filled in, the main window after the login, the billing-order
// window, the NF reprint window, the duplicata search after a search (and its customer search),
// the bank-slip search after a search, the label list with a reason chosen and its print and
// delete dialogs, and (logged in as the cheque user) the cheque window filled in.
//   zalt-capturas --url http://127.0.0.1:PORT/Zuvurazev/ZaltEmissao.asp? --saida docs/screenshots
//                 [--empresa 100 --usuario admin --senha zalt-admin]
//                 [--usuario-cheque cheques --senha-cheque zalt-cheques]
// Windows are grabbed with QWidget::grab(); a virtual X server has no window manager, so the
// main window's title bar (its caption) is drawn above the picture by this tool.
#include "app/Janelas.h"
#include "emission/FrmOFT.h"
#include "finance/FrmPesqCliente.h"
#include "finance/FrmPesqDupli.h"
#include "finance/PesquisaClientes.h"
#include "finance/frmCheque.h"
#include "finance/frmPesqBoleto.h"
#include "labels/frmExcluirEtiqueta.h"
#include "labels/frmImprimirEtiqueta.h"
#include "labels/frmPesqEtiquetas.h"
#include "shell/CaixaData.h"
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
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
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

// Runs `acao` on the modal window of type T once it is shown (and active, or after a second),
// within ten seconds of the call; a window the action left open is closed, so no exec() hangs.
template <typename T> class AoAbrir {
public:
    explicit AoAbrir(std::function<void(T&)> acao) : acao_(std::move(acao)) {
        relogio_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { verifica(); });
        timer_.start();
    }
    bool executou() const { return executou_; }

private:
    void verifica() {
        auto* janela = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!janela || !janela->isVisible()) {
            if (relogio_.elapsed() > 10000) timer_.stop();
            return;
        }
        if (!janela->isActiveWindow() && relogio_.elapsed() < 1000) {
            janela->activateWindow();
            return;
        }
        timer_.stop();
        executou_ = true;
        QPointer<T> aberta(janela);
        QApplication::processEvents();
        acao_(*janela);
        if (aberta && aberta->isVisible()) aberta->reject();
    }

    std::function<void(T&)> acao_;
    QTimer timer_;
    QElapsedTimer relogio_;
    bool executou_ = false;
};

// Chooses the entry of the combo whose text starts with `texto`, as a user's pick does.
bool escolhe(QComboBox* combo, const QString& texto) {
    const int i = combo->findText(texto, Qt::MatchStartsWith);
    if (i < 0) {
        std::fprintf(stderr, "Não há \"%s\" na lista %s.\n", qUtf8Printable(texto),
                     qUtf8Printable(combo->objectName()));
        return false;
    }
    combo->setCurrentIndex(i);
    emit combo->activated(i);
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
    opcoes.addOption({"usuario-cheque", "Usuário com o direito de emitir cheques.", "usuario", "cheques"});
    opcoes.addOption({"senha-cheque", "Senha do usuário dos cheques.", "senha", "zalt-cheques"});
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

    // Logs in through the login window of the main window; its picture when `arquivo` is given.
    const auto entra = [&](MDIMenu& menu, const QString& usuario, const QString& senha, const QString& arquivo) {
        bool capturado = arquivo.isEmpty();
        QTimer espera;
        espera.setInterval(20);
        QObject::connect(&espera, &QTimer::timeout, [&] {
            auto* logon = qobject_cast<FrmLogon*>(QApplication::activeModalWidget());
            if (!logon || !logon->isVisible()) return;
            espera.stop();
            logon->txtEmpresa()->setText(opcoes.value("empresa"));
            logon->txtUsuario()->setText(usuario);
            logon->txtSenha()->setText(senha);
            logon->txtSenha()->setFocus();
            logon->txtSenha()->deselect();
            QApplication::processEvents();
            if (!arquivo.isEmpty()) capturado = salva(logon->grab().toImage(), saida.filePath(arquivo));
            logon->btnLogin_Click();
            if (logon->isVisible()) logon->done(QDialog::Rejected); // refused: give up
        });
        espera.start();
        if (!menu.iniciar() || encerrado || !capturado) {
            std::fprintf(stderr, "O login de %s não foi concluído.\n", qUtf8Printable(usuario));
            return false;
        }
        if (!esperaAte([&] { return !menu.painel2()->text().isEmpty(); }, 10000)) {
            std::fprintf(stderr, "A janela principal não mostrou a filial.\n");
            return false;
        }
        QApplication::processEvents();
        return true;
    };

    MDIMenu menu(ctx);
    registraJanelas(menu);
    if (!entra(menu, opcoes.value("usuario"), opcoes.value("senha"), QStringLiteral("login.png"))) return 1;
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

    // The modal windows: each picture is taken inside the window's own event loop.
    bool capturou = true;
    const auto captura = [&](QWidget* janela, const char* arquivo) {
        QApplication::processEvents();
        capturou = salva(comTitulo(janela), saida.filePath(QLatin1String(arquivo))) && capturou;
    };
    const auto abre = [&](MDIMenu& m, const char* entrada) {
        auto* acao = m.findChild<QAction*>(QLatin1String(entrada));
        if (!acao || !acao->isEnabled()) {
            std::fprintf(stderr, "A entrada %s do menu não está disponível.\n", entrada);
            return false;
        }
        acao->trigger(); // returns when the window closes
        return true;
    };
    // A date typed as digits, completed as leaving the box does.
    const auto data = [](CaixaData* caixa, const QString& digitos) {
        caixa->setFocus();
        caixa->setText(digitos);
        caixa->completa();
    };

    // Duplicatas: the customer search with its results, then the documents of that customer.
    AoAbrir<FrmPesqDupli> duplicata([&](FrmPesqDupli& frm) {
        AoAbrir<FrmPesqCliente> pesquisa([&](FrmPesqCliente& cli) {
            cli.txtNmCli()->setText(QStringLiteral("aurora"));
            cli.cmdPesquisar()->click();
            const auto achados = cli.sprDados()->findItems(QStringLiteral("Ferragens Aurora Ltda."), Qt::MatchExactly);
            if (!achados.isEmpty()) cli.sprDados()->selectRow(achados.front()->row());
            cli.sprDados()->setFocus();
            captura(&cli, "duplicata-cliente.png");
            cli.cmdSelecionar()->click();
        });
        frm.cmdPesqCli()->click();
        capturou = pesquisa.executou() && capturou;
        // Back in the window once it is active again (its activation reloads the combos).
        frm.activateWindow();
        esperaAte([&] { return frm.isActiveWindow(); }, 2000);
        frm.cboTpDocto()->setCurrentIndex(frm.cboTpDocto()->findText(QStringLiteral("DUPLICATA")));
        data(frm.txtDtVncAte(), QStringLiteral("311299"));
        frm.cmdPesquisar()->click();
        if (frm.sprDados()->rowCount() > 1) {
            frm.marca(0, true);
            frm.marca(1, true);
        }
        frm.sprDados()->setFocus();
        captura(&frm, "duplicatas.png");
        frm.cmdVoltar()->click();
    });
    if (!abre(menu, "mnuDuplicata") || !duplicata.executou()) return 1;

    // Bank slips: the portfolio of layout A, issued since 2000, due until 2099.
    AoAbrir<frmPesqBoleto> boleto([&](frmPesqBoleto& frm) {
        frm.cmdLimpar()->click(); // the customer chosen in the duplicata window: every customer
        data(frm.txtDtEmsDe(), QStringLiteral("01012000"));
        data(frm.txtDtVncAte(), QStringLiteral("31122099"));
        escolhe(frm.cboCartCob(), QStringLiteral("COBRANÇA SIMPLES - CARTEIRA 57"));
        frm.cmdPesquisar()->click();
        if (frm.sprDados()->rowCount() > 0) frm.marca(0, true);
        frm.txtNr_Bol_Banc()->setText(QStringLiteral("123"));
        frm.sprDados()->setFocus();
        captura(&frm, "boletos.png");
        frm.cmdVoltar()->click();
    });
    if (!abre(menu, "mnuBoleto") || !boleto.executou()) return 1;

    // Labels: a reason and a stock chosen, then the print and delete dialogs, closed unused.
    AoAbrir<frmPesqEtiquetas> etiquetas([&](frmPesqEtiquetas& frm) {
        escolhe(frm.cboMotivo(), QStringLiteral("MALA DIRETA DE NATAL"));
        escolhe(frm.cboTp_Form(), QStringLiteral("PIMACO 6280 - LASER"));
        frm.sprDados()->setFocus();
        captura(&frm, "etiquetas.png");
        AoAbrir<frmImprimirEtiqueta> impressao([&](frmImprimirEtiqueta& d) {
            captura(&d, "etiquetas-imprimir.png");
            d.cmdCancelar()->click();
        });
        frm.cmdImprimir()->click();
        capturou = impressao.executou() && capturou;
        escolhe(frm.cboMotivo(), QStringLiteral("MALA DIRETA DE NATAL")); // back from a dialog it is chosen anew
        AoAbrir<frmExcluirEtiqueta> exclusao([&](frmExcluirEtiqueta& d) {
            d.txtDe()->setText(QStringLiteral("1"));
            d.txtAte()->setText(QStringLiteral("5"));
            captura(&d, "etiquetas-excluir.png");
            d.cmdCancelar()->click();
        });
        frm.cmdExcluir()->click();
        capturou = exclusao.executou() && capturou;
        frm.cmdVoltar()->click();
    });
    if (!abre(menu, "mnuImprClientes") || !etiquetas.executou()) return 1;

    // Cheques: another main window, logged in as the user who may issue them.
    Contexto ctxCheque(settings, transport, boxes, beeper, clock, spooler);
    ctxCheque.encerraPrograma = [&](int) { encerrado = true; };
    MDIMenu menuCheque(ctxCheque);
    registraJanelas(menuCheque);
    if (!entra(menuCheque, opcoes.value("usuario-cheque"), opcoes.value("senha-cheque"), {})) return 1;
    AoAbrir<frmCheque> cheque([&](frmCheque& frm) {
        escolhe(frm.cboBancoAgConta(), QStringLiteral("BANCO SANTANDER"));
        frm.txtNumeroCheque()->setText(QStringLiteral("850001"));
        frm.txtSerie()->setText(QStringLiteral("A"));
        frm.txtValor()->setText(QStringLiteral("1.234,56"));
        frm.txtFavorecido()->setText(QStringLiteral("Papelaria Central Ltda"));
        frm.txtObservacao()->setPlainText(QStringLiteral("Resmas de papel"));
        frm.txtObservacao()->setFocus();
        captura(&frm, "cheque.png");
        frm.cmdCancelar()->click();
    });
    if (!abre(menuCheque, "mnuChequeImpressao") || !cheque.executou()) return 1;

    return capturou && boxes.mostradas == 0 ? 0 : 1;
}
