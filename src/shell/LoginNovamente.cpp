#include "LoginNovamente.h"
#include "Contexto.h"
#include "Login.h"
#include "platform/QtPlatform.h"
#include "server/ReplyDocument.h"
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <optional>

namespace zalt {

namespace {

bool mesmosCodigos(const DadosSessao& a, const DadosSessao& b) {
    return a.gCodEmpresa == b.gCodEmpresa && a.gIdEstabelecimento == b.gIdEstabelecimento &&
           a.gCodUsuario == b.gCodUsuario && a.gServerName == b.gServerName;
}

QString codigos(const DadosSessao& s) {
    return QStringLiteral("empresa %1, estabelecimento %2, usuário %3, servidor %4")
        .arg(s.gCodEmpresa)
        .arg(s.gIdEstabelecimento)
        .arg(s.gCodUsuario, s.gServerName);
}

LoginAttempt tenta(Contexto& ctx, const Gateway::Load& carrega, const QString& senha) {
    std::optional<BusyCursor> ocupado(std::in_place);
    ReplyDocument doc;
    carrega(pedidoLogin(ctx, ctx.empresaLogin, ctx.usuarioLogin, senha), doc,
            falhaInternet(QStringLiteral("0001")));
    const QString recusa = recusaDoLogin(doc);
    ocupado.reset();
    if (!recusa.isNull()) {
        ctx.boxes.show(recusa, {}, MsgIcon::Exclamation);
        return LoginAttempt::TryAgain;
    }
    DadosSessao nova;
    try {
        nova = sessaoDoLogin(doc);
    } catch (const std::exception& e) {
        // Unlike the first login, the program goes on: the window's work is not lost.
        ctx.boxes.show(
            QStringLiteral("Aconteceu um erro inesperado no sistema. Por favor avise a RUV\nErro = ") +
                QString::fromUtf8(e.what()),
            QStringLiteral("Aviso"), MsgIcon::Critical);
        return LoginAttempt::GiveUp;
    }
    if (mesmosCodigos(nova, ctx.sessao)) return LoginAttempt::LoggedIn;
    ctx.boxes.show(QStringLiteral("O servidor respondeu ao login com outros códigos (%1) e não com os desta "
                                  "sessão (%2). A sessão continua com os dados do primeiro login: feche o "
                                  "programa e entre novamente.")
                       .arg(codigos(nova), codigos(ctx.sessao)),
                   {}, MsgIcon::Exclamation);
    return LoginAttempt::GiveUp;
}

} // namespace

// Every key press and mouse press the application delivers, counted as it comes (a press that
// goes on to a parent widget counts again: only a change of the count matters).
class LoginNovamente::Entradas : public QObject {
public:
    Entradas() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    quint64 contagem() const { return contagem_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            ++contagem_;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    quint64 contagem_ = 0;
};

LoginNovamente::LoginNovamente(Contexto& ctx, PasswordPrompt& senha)
    : ctx_(ctx), senha_(senha), entradas_(std::make_unique<Entradas>()) {}

LoginNovamente::~LoginNovamente() = default;

Gateway::Renewal LoginNovamente::renova(const Gateway::Load& carrega) {
    if (ctx_.empresaLogin.isEmpty()) return Gateway::Renewal::Refused;
    if (recusadoApos_ == entradas_->contagem()) return Gateway::Renewal::NotAsked;
    const bool entrou = senha_.ask(ctx_.empresaLogin, ctx_.usuarioLogin,
                                   [&](const QString& senha) { return tenta(ctx_, carrega, senha); });
    // The keys and clicks that closed the dialog are behind this count.
    recusadoApos_ = entrou ? std::nullopt : std::optional(entradas_->contagem());
    return entrou ? Gateway::Renewal::Renewed : Gateway::Renewal::Refused;
}

} // namespace zalt
