#include "ServerProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zalt::backend::test {

ServerProcess::ServerProcess(const std::filesystem::path& db, const std::vector<std::string>& options,
                             const std::vector<std::string>& launcher) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = launcher;
    args.insert(args.end(),
                {ZALT_SERVER_EXE, "--listen", "127.0.0.1", "--port", "0", "--date", "25/12/2009"});
    if (!db.empty()) args.insert(args.end(), {"--db", db.string()});
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("posix_spawn failed");
    }
    fd_ = fds[0];
    reader_ = std::thread([this] { readErrors(); });
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) killHard();
    reader_.join();
    close(fd_);
}

int ServerProcess::portLocked() const {
    // "escutando em http://HOST:PORT/..." or https; the port follows the last colon of the address.
    const auto at = text_.find("escutando em ");
    const auto end = at == std::string::npos ? at : text_.find("/Zuvurazev", at);
    return end == std::string::npos ? 0 : std::atoi(text_.c_str() + text_.rfind(':', end) + 1);
}

int ServerProcess::waitForPort() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_ || portLocked() > 0; });
    return portLocked();
}

// Both do nothing once the process has been waited for: kill() of pid -1 would reach every process.
void ServerProcess::killHard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServerProcess::signal(int number) {
    if (pid_ > 0) kill(pid_, number);
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // What it wrote last is read once its standard error ends.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
}

std::optional<int> ServerProcess::waitForExit() {
    if (pid_ <= 0) return std::nullopt; // waitpid() of pid -1 would take any child
    {
        // The end of its standard error comes when the process ends; what it wrote last is read by then.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ended_ || portLocked() > 0; });
        if (!ended_) return std::nullopt;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ServerProcess::ended() {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::string ServerProcess::errors() {
    std::lock_guard lock(mutex_);
    return text_;
}

void ServerProcess::readErrors() {
    char buf[4096];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue; // until the end of the stream: the process is gone
        const ssize_t n = read(fd_, buf, sizeof buf);
        std::lock_guard lock(mutex_);
        changed_.notify_all();
        if (n <= 0) {
            ended_ = true;
            return;
        }
        // Keep the start-up line and the end; the request lines are not needed.
        text_.append(buf, static_cast<std::size_t>(n));
        if (text_.size() > 200000) text_.erase(2000, text_.size() - 100000);
    }
}

} // namespace zalt::backend::test
