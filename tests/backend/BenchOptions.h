#pragma once
// The command line of the benchmark programs: "<program> MODE --key value --key value...".

#include <map>
#include <optional>
#include <string>

namespace zalt::backend::test {

// The "--key value" pairs after the mode, by key without its dashes; none when there is no mode or an
// option does not start with "--".
inline std::optional<std::map<std::string, std::string>> benchOptions(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    std::map<std::string, std::string> options;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0) return std::nullopt;
        options[key.substr(2)] = argv[i + 1];
    }
    return options;
}

} // namespace zalt::backend::test
