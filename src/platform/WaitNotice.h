#pragma once
// What the clerk sees while a request waits for the server: the program's windows hold still
// (they take no input, so nothing is clicked twice or out of order), and after about a second
// without an answer a small notice over the window in use says "Aguardando o servidor..." with
// a "Cancelar" button.
#include <functional>

namespace zalt {

class WaitNotice {
public:
    virtual ~WaitNotice() = default;
    // A request starts waiting: from now until finished(), input to the windows is held off.
    virtual void started() = 0;
    // Still no answer: the notice shows. `cancel` ends the wait (the request fails); it is
    // called on the UI thread, at most until finished().
    virtual void show(std::function<void()> cancel) = 0;
    // The wait is over (answered, failed or cancelled): the notice goes, the windows take input.
    virtual void finished() = 0;
};

} // namespace zalt
