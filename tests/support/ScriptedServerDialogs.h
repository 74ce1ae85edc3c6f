#pragma once
// Fakes of the dialogs around the server's requests, for tests: the wait notice records what
// the gateway asked of it and can press Cancelar; the password prompt of the login again types
// the passwords queued and then cancels, recording what it was asked.
#include "platform/PasswordPrompt.h"
#include "platform/WaitNotice.h"
#include <QElapsedTimer>
#include <QStringList>
#include <deque>
#include <vector>

namespace zalt::test {

class ScriptedWaitNotice : public WaitNotice {
public:
    void started() override;
    void show(std::function<void()> cancel) override;
    void finished() override;

    // Cancelar is pressed this long after the notice shows (0: at once, from the event loop);
    // negative: never.
    void cancelAfterMs(int ms) { cancelAfterMs_ = ms; }

    int startedCount() const { return started_; }
    int shownCount() const { return shown_; }
    int finishedCount() const { return finished_; }
    bool waiting() const { return started_ > finished_; }
    // From the last start to the notice showing; -1 when it did not show.
    qint64 shownAfterMs() const { return shownAfterMs_; }
    // From the last start to its end.
    qint64 waitedMs() const { return waitedMs_; }
    // Presses Cancelar of the notice on screen; false when none shows (or it has none).
    bool pressCancel();
    // Whether the notice shown last came with a Cancel (a read's) or without one (a write's).
    bool cancelOffered() const { return cancelOffered_; }

private:
    int started_ = 0;
    int shown_ = 0;
    int finished_ = 0;
    int cancelAfterMs_ = -1;
    qint64 shownAfterMs_ = -1;
    qint64 waitedMs_ = -1;
    QElapsedTimer clock_;
    std::function<void()> cancel_;
    bool cancelOffered_ = false;
    int generation_ = 0; // a timed press belongs to the wait that scheduled it
};

class ScriptedPasswordPrompt : public PasswordPrompt {
public:
    bool ask(const QString& company, const QString& user,
             const std::function<LoginAttempt(const QString& password)>& attempt) override;

    // The passwords typed at the next prompts, in order; when they run out, the prompt is cancelled.
    void enqueuePassword(const QString& password) { passwords_.push_back(password); }

    struct Asked {
        QString company;
        QString user;
        std::vector<LoginAttempt> attempts; // what each typed password gave
        bool loggedIn = false;
    };
    const std::vector<Asked>& asked() const { return asked_; }
    int count() const { return static_cast<int>(asked_.size()); }

private:
    std::deque<QString> passwords_;
    std::vector<Asked> asked_;
};

} // namespace zalt::test
