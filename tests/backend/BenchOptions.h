#pragma once
// The command line of the benchmark programs: "<program> MODE --key value --key value...".

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace zalt::backend::test {

using BenchOptions = std::map<std::string, std::string>; // by key, without its dashes
using BenchMode = int (*)(BenchOptions&);

// Runs the mode named first with the "--key value" pairs after it, and returns what it returns;
// calls usage() (which does not return) for an unknown mode or an option without "--".
[[nodiscard]] inline int runBenchMode(int argc, char** argv,
                                      std::initializer_list<std::pair<std::string_view, BenchMode>> modes,
                                      void (*usage)()) {
    if (argc < 2) usage();
    BenchOptions options;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0) usage();
        options[key.substr(2)] = argv[i + 1];
    }
    for (const auto& [name, mode] : modes)
        if (name == argv[1]) return mode(options);
    usage();
    return 2;
}

} // namespace zalt::backend::test
