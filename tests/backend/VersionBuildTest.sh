#!/usr/bin/env bash
# The version a build prints comes from git at each build: a small project built with the project's own
# cmake/ZaltVersion.cmake in a git repository of its own prints the release and the commit, as
# `git rev-parse --short HEAD` prints it; a build with nothing changed compiles nothing again; an
# uncommitted change is said ("-modificado"); after a new commit, an incremental build (no new
# configure) prints the new commit; a copy of the sources that is not a checkout of its own (here
# inside another one) prints "sem-git"; a checkout git refuses ("dubious ownership", as git's own
# tests make it believe) is said when it configures, with git's safe.directory command.
#   VersionBuildTest.sh CMAKE GENERATOR CXX_COMPILER SOURCE_DIR
# Exit 77 (a skip for CTest) without git.
set -euo pipefail
cmake=$1 generator=$2 cxx=$3 source=$4
command -v git >/dev/null || { echo "SKIP: git ausente"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FALHA: $*" >&2
  exit 1
}

project=$work/projeto
mkdir -p "$project/cmake"
cp "$source"/cmake/{ZaltVersion.cmake,ZaltVersionHeader.cmake,ZaltVersion.h.in} "$project/cmake/"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Versao VERSION 2.5 LANGUAGES CXX)
include(cmake/ZaltVersion.cmake)
zalt_add_version_library()
add_executable(mostra mostra.cpp outro.cpp)
target_link_libraries(mostra PRIVATE zalt_version)
CMAKE
cat >"$project/mostra.cpp" <<'CPP'
#include "ZaltVersion.h"
#include <cstdio>
int outro();
int main() { std::printf("%s\n", zalt::kVersion); return outro(); }
CPP
echo 'int outro() { return 0; }' >"$project/outro.cpp"

in_project() { git -C "$project" -c user.name=Teste -c user.email=teste@exemplo.invalid "$@"; }
in_project init -q
in_project add -A
in_project commit -q -m primeiro

# Configured once; every build after it is incremental.
configure() { "$cmake" -S "$1" -B "$2" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "cmake não configurou $1"; }; }
build() { "$cmake" --build "$1" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "a compilação falhou"; }; }
expect() { # what the built program prints, after a build
  build "$work/build"
  local said
  said=$("$work/build/mostra")
  [[ $said == "$1" ]] || fail "$2: a versão dita é $said, devia ser $1"
}
configure "$project" "$work/build"

expect "2.5-$(in_project rev-parse --short HEAD)" "o primeiro commit"
touch "$work/marca"
expect "2.5-$(in_project rev-parse --short HEAD)" "sem mudança"
compiled=$(find "$work/build" -name '*.o' -newer "$work/marca")
[[ -z $compiled ]] || fail "uma compilação sem mudança compilou de novo: $compiled"

echo 'int outro() { return 0; } // mudado' >"$project/outro.cpp"
expect "2.5-$(in_project rev-parse --short HEAD)-modificado" "uma mudança não registrada"

first=$(in_project rev-parse --short HEAD)
in_project commit -q -am segundo
second=$(in_project rev-parse --short HEAD)
[[ $second != "$first" ]] || fail "o segundo commit não mudou o hash"
expect "2.5-$second" "o commit seguinte, numa compilação incremental"

# The sources copied without their .git, into a folder of the checkout (git would find the checkout's).
mkdir "$project/copia"
cp -r "$project/cmake" "$project"/{CMakeLists.txt,mostra.cpp,outro.cpp} "$project/copia/"
configure "$project/copia" "$work/build-copia"
build "$work/build-copia"
said=$("$work/build-copia/mostra")
[[ $said == "2.5-sem-git" ]] || fail "fora de um checkout, a versão dita é $said, devia ser 2.5-sem-git"

# A checkout of another user's: configuring says what git refuses, and how to allow it.
GIT_TEST_ASSUME_DIFFERENT_OWNER=1 "$cmake" -S "$project" -B "$work/build-recusado" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "cmake não configurou o checkout recusado"; }
said=$(tr -s ' \n' ' ' <"$work/configure.log")
[[ $said == *'dubious ownership'*"git config --global --add safe.directory $project"* ]] ||
  fail "configurar um checkout que o git recusa não o disse: $(cat "$work/configure.log")"
[[ ${#first} -ge 7 ]] || fail "o commit $first tem menos de 7 dígitos"
echo "a versão diz o commit de cada compilação: $first, $first-modificado, $second; fora do git, sem-git; o checkout recusado dito ao configurar"
