#include "support/ScriptedServerDialogs.h"

#include <QCoreApplication>
#include <QTimer>

namespace zalt::test {

void ScriptedWaitNotice::started() {
    ++started_;
    ++generation_;
    shownAfterMs_ = -1;
    waitedMs_ = -1;
    clock_.start();
}

void ScriptedWaitNotice::show(std::function<void()> cancel) {
    ++shown_;
    shownAfterMs_ = clock_.elapsed();
    cancelOffered_ = static_cast<bool>(cancel);
    cancel_ = std::move(cancel);
    if (cancelAfterMs_ < 0 || !QCoreApplication::instance()) return;
    const int generation = generation_;
    QTimer::singleShot(cancelAfterMs_, QCoreApplication::instance(), [this, generation] {
        if (generation == generation_) pressCancel();
    });
}

void ScriptedWaitNotice::finished() {
    ++finished_;
    ++generation_;
    waitedMs_ = clock_.elapsed();
    cancel_ = nullptr;
}

bool ScriptedWaitNotice::pressCancel() {
    if (!cancel_) return false;
    cancel_();
    return true;
}

bool ScriptedPasswordPrompt::ask(const QString& company, const QString& user,
                                 const std::function<LoginAttempt(const QString&)>& attempt) {
    asked_.push_back({company, user, {}, false});
    while (!passwords_.empty()) {
        const QString password = passwords_.front();
        passwords_.pop_front();
        const LoginAttempt result = attempt(password);
        asked_.back().attempts.push_back(result);
        if (result == LoginAttempt::LoggedIn) {
            asked_.back().loggedIn = true;
            return true;
        }
        if (result == LoginAttempt::GiveUp) return false;
    }
    return false; // cancelled
}

} // namespace zalt::test
