#pragma once
// zalt-server as a child process on a database of the test: started on a free port of 127.0.0.1
// with the fixture's date, its standard error read by a thread (so it never blocks on a full pipe).

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace zalt::backend::test {

class ServerProcess {
public:
    explicit ServerProcess(const std::filesystem::path& db);
    ~ServerProcess(); // kills the process if it still runs
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port from the start-up line; 0 when the server did not start within the time.
    int waitForPort(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void killHard(); // SIGKILL, and waits for the process
    void stop();     // SIGTERM, and waits for the process
    std::string errors();

private:
    void readErrors();

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string text_;
    bool ended_ = false;
};

} // namespace zalt::backend::test
