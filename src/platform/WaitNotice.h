#pragma once
// What the clerk sees while a request waits for the server: the program's windows hold still
// (keys typed meanwhile are kept and come after the wait, clicks and keys that would act on a
// window are dropped), and after about a second without an answer a small notice over the window
// in use says so: "Aguardando o servidor..." with a "Cancelar" button for a read, "Registrando no
// servidor..." without one for a write, which nothing cancels once sent.
#include <functional>

namespace zalt {

class WaitNotice {
public:
    virtual ~WaitNotice() = default;
    // A request starts waiting: from now until finished(), input to the windows is held off.
    virtual void started() = 0;
    // Still no answer: the notice shows. `cancel` ends the wait (the request fails); it is
    // called on the UI thread, at most until finished(). An empty `cancel`: the request is a
    // write, and the notice offers no way to cancel it.
    virtual void show(std::function<void()> cancel) = 0;
    // The wait is over (answered, failed or cancelled). The requests of one action (those made
    // before the event loop takes other work again) are one wait for the user: the notice and
    // the input held last until the last of them ends.
    virtual void finished() = 0;
};

} // namespace zalt
