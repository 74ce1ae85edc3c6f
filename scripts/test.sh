#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with CTest.
#   scripts/test.sh [ctest options]             build/ (RelWithDebInfo): every program, every test
#   scripts/test.sh --sanitize [ctest options]  the test programs under sanitizers, each build in a
#       folder of its own: every test under AddressSanitizer and UndefinedBehaviorSanitizer
#       (build-asan/), then the server's tests under ThreadSanitizer (build-tsan/). Any report fails
#       its test. Tests that measure memory or time skip themselves there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

if [[ "${1:-}" != "--sanitize" ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --parallel "$jobs"
  ctest --test-dir build --output-on-failure --parallel "$jobs" "$@"
  exit 0
fi
shift

# sanitized_tests <folder> <target> <-fsanitize=...> [ctest options]: builds <target> (test
# programs only) with light optimisation and line tables, which compile fast and keep the reports'
# stacks readable, then runs the tests built.
sanitized_tests() {
  local folder="$1" target="$2" sanitize="$3"
  shift 3
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
  cmake --build "$folder" --parallel "$jobs" --target "$target"
  ctest --test-dir "$folder" --output-on-failure --parallel "$jobs" "$@"
}

# A report fails the program that makes it, so its test fails: AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer (-fno-sanitize-recover) stop it at once, ThreadSanitizer makes it
# exit with an error at its end. ThreadSanitizer leaves aside only the reports it cannot judge, in
# the tests' client library built without it (tests/tsan-suppressions.txt).
export UBSAN_OPTIONS="print_stacktrace=1"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan-suppressions.txt"

sanitized_tests build-asan zalt_tests "-fsanitize=address,undefined -fno-sanitize-recover=undefined" "$@"
sanitized_tests build-tsan zalt_server_tests "-fsanitize=thread" -L zalt_server_tests "$@"
