#pragma once
// The login again: the server has dropped the session (a restart, the idle limit), and the
// window in use waits with its request refused. The password of the session's company and user
// is asked over that window (Contexto::senhaNovamente) and LOGIN sent with it.
#include "server/Gateway.h"

namespace zalt {

class Contexto;

// True when the server opened a new session for the session's company, establishment, user and
// server name: the refused request can be sent again. False when there is no session to renew
// (no login yet, or no dialog plugged in), when the clerk cancelled, or when the server answered
// other codes (said in a message box). The session state keeps the values of the first login.
// `carrega` sends the LOGIN while the refused request waits.
bool loginNovamente(Contexto& ctx, const Gateway::Load& carrega);

} // namespace zalt
