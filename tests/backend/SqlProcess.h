#pragma once
// Another program on the test's database, as a child process (zalt-test-sql): SQL run line by line
// on its own connection, or a counter committed over and over.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace zalt::backend::test {

// Runs SQL on the child's own connection, one script at a time.
class SqlProcess {
public:
    explicit SqlProcess(const std::filesystem::path& db);
    ~SqlProcess(); // closes its input and waits for it
    SqlProcess(const SqlProcess&) = delete;
    SqlProcess& operator=(const SqlProcess&) = delete;

    // Runs one line of SQL there; "ok" once it has run, or "erro: ..." with SQLite's text.
    std::string run(const std::string& sql);

private:
    pid_t pid_ = -1;
    int in_ = -1;  // the child's standard input
    int out_ = -1; // its standard output
};

// Sets `counter.v` (a table of one row the test makes) to 1, 2, ... last, each in a commit of its
// own, as fast as it can; returned() is the number of the last commit that has returned.
class OutsideCounter {
public:
    OutsideCounter(const std::filesystem::path& db, const std::filesystem::path& sharedFile, std::int64_t last);
    ~OutsideCounter(); // kills the child if it still runs
    OutsideCounter(const OutsideCounter&) = delete;
    OutsideCounter& operator=(const OutsideCounter&) = delete;

    std::int64_t returned() const;
    int wait(); // the exit status once it has counted to the end

private:
    pid_t pid_ = -1;
    std::int64_t* returned_ = nullptr;
};

} // namespace zalt::backend::test
