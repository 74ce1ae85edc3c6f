#pragma once
// zalt-server as a child process on a database of the test: started on a free port of 127.0.0.1
// (unless the options say otherwise) with the fixture's date, its standard error read by a thread
// (so it never blocks on a full pipe).

#include <chrono>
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

    // The port from the start-up line; 0 when the server did not start within the time.
    int waitForPort(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void killHard(); // SIGKILL, and waits for the process
    void stop();     // SIGTERM, and waits for the process
    void signal(int number); // while it runs
    // The exit status once the process has ended by itself (128 + the signal that ended it), or none
    // while it still runs after `limit` (and once it has been waited for).
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(20));
    std::string errors();

private:
    void readErrors();
    bool readToTheEnd();

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string text_;
    bool ended_ = false;
};

} // namespace zalt::backend::test
