/*
 * Runs the zalt-test-sql helper as a child process on the test's database. SqlProcess feeds it SQL
 * through a pipe on its standard input and reads one answer line per script from another pipe on
 * its standard output. OutsideCounter instead shares a file of eight bytes, mapped by both
 * processes, into which the child stores the number of each commit once it returns, so the test
 * can follow its progress while it runs.
 */
#include "SqlProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace zalt::backend::test {

namespace {

// Starts zalt-test-sql with the arguments, its standard input and output on the descriptors given
// (or left as the test's when -1). The test's own descriptors are opened close-on-exec.
pid_t spawnSql(std::vector<std::string> args, int in = -1, int out = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    // The program path becomes argv[0], as the child's argument parsing expects.
    args.insert(args.begin(), ZALT_TEST_SQL_EXE);
    std::vector<char*> argv;
    // argv points into the strings of args, which live until spawnSql returns.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, ZALT_TEST_SQL_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("posix_spawn zalt-test-sql");
    return pid;
}

} // namespace

SqlProcess::SqlProcess(const std::filesystem::path& db) {
    int toChild[2];
    int fromChild[2];
    // Both pipes are close-on-exec; dup2 in the spawn actions gives the child its standard input
    // and output without that flag, so it keeps only those two ends.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = spawnSql({db.string()}, toChild[0], fromChild[1]);
    // The parent closes the child's ends, so the child sees end of input once in_ is closed.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

SqlProcess::~SqlProcess() {
    // Closing the input first ends the child's read loop, so waitpid does not block forever.
    close(in_);
    waitpid(pid_, nullptr, 0);
    close(out_);
}

std::string SqlProcess::run(const std::string& sql) {
    const std::string line = sql + "\n";
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("write to zalt-test-sql");
    std::string answer;
    char c = 0;
    // Reads one byte at a time up to the newline; if the child has exited, the partial answer read
    // so far is returned.
    while (read(out_, &c, 1) == 1 && c != '\n')
        answer += c;
    return answer;
}

OutsideCounter::OutsideCounter(const std::filesystem::path& db, const std::filesystem::path& sharedFile,
                               std::int64_t last) {
    // The file is truncated and sized to one 64-bit integer, so it starts at zero and returned()
    // reads 0 before any commit.
    const int fd = open(sharedFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(std::int64_t)) != 0) throw std::runtime_error("shared file");
    void* shared = mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (shared == MAP_FAILED) throw std::runtime_error("mmap");
    returned_ = static_cast<std::int64_t*>(shared);
    // The child is started only after the mapping exists, so returned_ is valid for the child's
    // whole life.
    pid_ = spawnSql({db.string(), "--count", sharedFile.string(), std::to_string(last)});
}

OutsideCounter::~OutsideCounter() {
    if (pid_ > 0) {
        // A child still running is killed outright rather than waited for.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    munmap(returned_, sizeof(std::int64_t));
}

std::int64_t OutsideCounter::returned() const {
    // The acquire load pairs with the child's release store after each commit.
    return __atomic_load_n(returned_, __ATOMIC_ACQUIRE);
}

int OutsideCounter::wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Resetting pid_ stops the destructor from killing or waiting for a child already reaped.
    pid_ = -1;
    // Gives -1 when the child did not exit normally, for example if a signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace zalt::backend::test
