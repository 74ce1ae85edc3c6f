// zalt-test-sql: another program on a database of the tests, as the business system's other modules
// or an administrator's sqlite3 are.
//
//   zalt-test-sql DB                   runs each line read from standard input as SQL and answers
//                                      "ok" (or "erro: ...") on standard output once it has run
//   zalt-test-sql DB --count FILE N    sets counter.v to 1, 2, ... N, each in a commit of its own;
//                                      once a commit has returned, its number is stored in the
//                                      first 8 bytes of FILE (mapped, shared with the test)

#include "store/Database.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using zalt::backend::Connection;

namespace {

int runLines(Connection& c) {
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            c.executeScript(line);
            std::cout << "ok" << std::endl;
        } catch (const std::exception& e) {
            std::cout << "erro: " << e.what() << std::endl;
        }
    }
    return 0;
}

int countTo(Connection& c, const char* file, std::int64_t last) {
    const int fd = open(file, O_RDWR);
    if (fd < 0) return 2;
    void* shared = mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared == MAP_FAILED) return 2;
    auto* returned = static_cast<std::int64_t*>(shared);
    // No sync to disk: what is tested is what the other connections see, not what survives a crash.
    c.executeScript("PRAGMA synchronous = OFF");
    for (std::int64_t i = 1; i <= last; ++i) {
        c.prepare("UPDATE counter SET v = ?").bind(1, i).execute();
        __atomic_store_n(returned, i, __ATOMIC_RELEASE);
    }
    munmap(shared, sizeof(std::int64_t));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && (argc != 5 || std::string(argv[2]) != "--count")) {
        std::fprintf(stderr, "uso: zalt-test-sql BANCO [--count ARQUIVO N]\n");
        return 2;
    }
    try {
        Connection c(argv[1]);
        if (argc == 2) return runLines(c);
        return countTo(c, argv[3], std::atoll(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
