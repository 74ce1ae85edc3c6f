#pragma once
// The login again: when the server has dropped the session, a small dialog over the window in
// use asks the password of the session's company and user (shown, not editable) and tries it.
#include <QString>
#include <functional>

namespace zalt {

// What one try of a password gave.
enum class LoginAttempt {
    LoggedIn, // a new session: the dialog closes
    TryAgain, // refused (the attempt has said why): the dialog stays for another password
    GiveUp,   // no new session can be had this way (the attempt has said why): the dialog closes
};

class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // Shows the dialog and calls `attempt` with each password confirmed, until it gives LoggedIn
    // or GiveUp or the clerk cancels. True when an attempt gave LoggedIn.
    virtual bool ask(const QString& company, const QString& user,
                     const std::function<LoginAttempt(const QString& password)>& attempt) = 0;
};

} // namespace zalt
