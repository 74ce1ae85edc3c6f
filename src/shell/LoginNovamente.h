#pragma once
// The login again: the server has dropped the session (a restart, the idle limit), and the
// window in use waits with its request refused. The password of the session's company and user
// is asked over that window (the PasswordPrompt plugged into the context) and LOGIN sent with it.
//
// The clerk may say no (Cancelar, Esc). Then the requests that come without a key or click of
// theirs (a timer's, the refresh of a window's activation) do not ask again: they fail without a
// box. The first request after the clerk's next key press or click asks again.
#include "server/Gateway.h"
#include <QtGlobal>
#include <memory>
#include <optional>

namespace zalt {

class Contexto;
class PasswordPrompt;

class LoginNovamente {
public:
    LoginNovamente(Contexto& ctx, PasswordPrompt& senha);
    ~LoginNovamente();
    LoginNovamente(const LoginNovamente&) = delete;
    LoginNovamente& operator=(const LoginNovamente&) = delete;

    // The gateway's session renewal. Renewed when the server opened a new session for the
    // session's company, establishment, user and server name: the refused request can be sent
    // again. Refused when there is no session to renew (no login yet), when the clerk cancelled,
    // or when the server answered other codes (said in a message box). NotAsked when the clerk
    // said no and has pressed no key and clicked nothing since. The session state keeps the
    // values of the first login. `carrega` sends the LOGIN while the refused request waits.
    Gateway::Renewal renova(const Gateway::Load& carrega);

private:
    class Entradas; // counts the clerk's key presses and clicks

    Contexto& ctx_;
    PasswordPrompt& senha_;
    std::unique_ptr<Entradas> entradas_;
    std::optional<quint64> recusadoApos_; // the count of the clerk's input when they last said no
};

} // namespace zalt
