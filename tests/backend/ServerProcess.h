#pragma once
// zalt-server as a child process on a database of the test: started on a free port of 127.0.0.1
// (unless the options say otherwise) with the fixture's date, its standard error read by a thread
// (so it never blocks on a full pipe). Its waits have no clock: they last while the process runs
// (CTest's time-out bounds a test), and end at once when it ends.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zalt::backend::test {

class ServerProcess {
public:
    // `options` follow the usual ones; `launcher`, when given, is a command that runs the server
    // (as another user, in another environment). An empty `db` passes no --db: the default path.
    explicit ServerProcess(const std::filesystem::path& db, const std::vector<std::string>& options = {},
                           const std::vector<std::string>& launcher = {});
    ~ServerProcess(); // kills the process if it still runs
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port from the start-up line; 0 when the server ended before it listened.
    int waitForPort();
    void killHard(); // SIGKILL, and waits for the process
    void stop();     // SIGTERM, and waits for the process and the end of its errors
    void signal(int number); // while it runs
    // The exit status once the process has ended by itself (128 + the signal that ended it), its
    // errors read to the end; none when it listens instead (it runs on), or was waited for already.
    std::optional<int> waitForExit();
    std::string errors();
    // Whether its standard error has ended: the process is gone (it may not have been waited for yet).
    bool ended();
    pid_t pid() const { return pid_; }

private:
    void readErrors();
    int portLocked() const; // the port of the start-up line read so far, or 0

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_; // more text read, or its end
    std::string text_;
    bool ended_ = false;
};

} // namespace zalt::backend::test
