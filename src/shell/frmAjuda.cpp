#include "frmAjuda.h"
#include "Contexto.h"
#include "Controles.h"
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zalt {

namespace {

QLabel* rotuloSimples(QWidget* parent, const QString& nome, const QString& texto) {
    auto* rotulo = new QLabel(parent);
    rotulo->setObjectName(nome);
    rotulo->setTextFormat(Qt::PlainText); // the texts come from the settings
    rotulo->setText(texto);
    return rotulo;
}

} // namespace

QString frmAjuda::caminhoFigura(const Contexto& ctx) {
    return QDir(ctx.settings.picturesFolder).filePath(QStringLiteral("AJUDA.jpg"));
}

frmAjuda::frmAjuda(Contexto& ctx, QWidget* parent) : QDialog(parent) {
    // Like the login window, this window changes no system date setting (see FrmLogon).
    setObjectName(QStringLiteral("frmAjuda"));
    setWindowTitle(QStringLiteral(" "));
    setAccessibleName(QStringLiteral("Ajuda")); // the caption is blank
    setModal(true);

    auto* titulo = new QLabel(QStringLiteral("Ajuda"), this);
    titulo->setObjectName(QStringLiteral("lblAjuda"));
    QFont fonte = titulo->font();
    fonte.setPointSizeF(fonte.pointSizeF() * 1.6);
    fonte.setBold(true);
    titulo->setFont(fonte);

    auto* figura = new QLabel(this);
    figura->setObjectName(QStringLiteral("Picture1"));
    const QPixmap imagem(ctx.settings.picturesFolder.isEmpty() ? QString() : caminhoFigura(ctx));
    if (!imagem.isNull())
        figura->setPixmap(imagem.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        figura->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(64, 64));

    auto* contatos = new QVBoxLayout;
    contatos->addWidget(rotuloSimples(this, QStringLiteral("lblContato"), ctx.settings.supportName));
    contatos->addWidget(rotuloSimples(this, QStringLiteral("lblTelefone"), ctx.settings.supportPhone));
    contatos->addWidget(rotuloSimples(this, QStringLiteral("lblEmail"), ctx.settings.supportEmail));
    contatos->addStretch();

    auto* meio = new QHBoxLayout;
    meio->addWidget(figura);
    meio->addSpacing(12);
    meio->addLayout(contatos);

    cmdVoltar_ =
        criaBotaoFigura(this, QStringLiteral("cmdVoltar"), QStyle::SP_ArrowBack, QStringLiteral("Voltar"));
    connect(cmdVoltar_, &QPushButton::clicked, this, &QDialog::accept);
    escPressiona(this, {cmdVoltar_});
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdVoltar_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(meio);
    layout->addLayout(botoes);
    setMinimumWidth(360);
}

} // namespace zalt
