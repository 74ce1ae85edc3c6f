#pragma once
// Test kit of the billing-order window: the fake context logged in, an unshown main window
// to hold it, replies of the order commands, and the answering of the alert dialogs.
#include "emission/FrmOFT.h"
#include "shell/ContextoTeste.h"
#include "shell/MDIMenu.h"
#include "support/ReplyBuilders.h"
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

namespace zalt::test {

// One sel_ordem_fatu row with every field; numbers with a decimal point as the server sends.
Fields ordemFaturamento(const QString& id, const QString& qtEsp = QStringLiteral("12.5"),
                        const QString& pesoBru = QStringLiteral("1234.5"),
                        const QString& pesoLiq = QStringLiteral("1000"));
// The replies of the order checks: OBSERVACAO in the first child.
QByteArray observacao(const QString& texto);
// A status document without rows ("OK" or the server's text).
QByteArray status(const QString& texto);
// The generation reply: NF number in the first child, series in the second.
QByteArray geracaoNF(const QString& nf, const QString& serie);

struct JanelaOFT {
    explicit JanelaOFT(qint32 empresa = 100, qint32 estabelecimento = 100, Rede rede = Rede::NaHora);
    ~JanelaOFT();

    // Opens the window with these orders listed, then forgets the load's request.
    FrmOFT* abre(const std::vector<Fields>& ordens);
    void lista(const std::vector<Fields>& ordens); // the list the next reloads give
    // Requests sent since the window opened, as full URLs.
    QStringList urls() const { return t.transport.urls(); }
    QString url(const QString& depoisDaBase) const { return kBaseUrlTeste + depoisDaBase; }
    int recargas() const { return t.transport.countOf(QStringLiteral("sel_ordem_fatu")); }
    QStringList coluna(int c) const;

    ContextoTeste t;
    std::unique_ptr<MDIMenu> menu;
    FrmOFT* frm = nullptr;
};

// Answers every alert dialog that opens while it lives, in order: 'S' clicks cmdOk, 'N'
// cmdCancelar, 'V' cmdVoltar. Records each dialog's look as it was shown.
class RespondeAlertas {
public:
    struct Visto {
        QString legenda;  // Label1
        QString mensagem; // txtMensagem
        QString botoes;   // visible buttons: "OC" (cmdOk, cmdCancelar), "V" (cmdVoltar)
    };
    explicit RespondeAlertas(QString respostas);
    ~RespondeAlertas();
    const std::vector<Visto>& vistos() const { return vistos_; }

private:
    void verifica();
    QString respostas_;
    std::vector<Visto> vistos_;
    QTimer timer_;
};

} // namespace zalt::test
