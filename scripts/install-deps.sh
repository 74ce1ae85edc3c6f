#!/usr/bin/env bash
# Installs the Debian packages that one machine's role needs. Idempotent: only the packages that are
# missing are installed.
#   scripts/install-deps.sh [test]        everything: both programs, every test (scripts/test.sh,
#                                         scripts/run.sh); the default
#   scripts/install-deps.sh workstation   build and run the client (cmake -DZALT_SERVER=OFF
#                                         -DBUILD_TESTING=OFF)
#   scripts/install-deps.sh server        build and run the server (cmake -DZALT_CLIENT=OFF
#                                         -DBUILD_TESTING=OFF) and what its deploy/ files use
#   scripts/install-deps.sh server --proxy   also nginx, for the site of deploy/nginx in front of it
#   scripts/install-deps.sh --bench       everything, and the tools of the benchmarks (wrk, xxd)
set -euo pipefail

usage() {
  echo "uso: $0 [workstation | server [--proxy] | test] [--bench]" >&2
  exit 2
}
role=test proxy=false bench=false
for arg in "$@"; do
  case $arg in
    workstation | server | test) role=$arg ;;
    --proxy) proxy=true ;;
    --bench) bench=true ;;
    *) usage ;;
  esac
done
[[ $proxy == false || $role == server ]] || usage

# Both programs: the build tools; Boost (header-only: the server's HTTP layer, Boost.Beast/Asio, and
# the client's whole numbers); OpenSSL (HTTPS in both).
build=(build-essential cmake ninja-build pkg-config libboost1.81-dev libssl-dev ca-certificates)
# The client: Qt and its own texts in Portuguese, HTTP(S) to the server, CUPS's library, the XML
# replies, the font of its PDFs.
client=(qt6-base-dev qt6-translations-l10n libcurl4-openssl-dev libcups2-dev libpugixml-dev fonts-liberation)
# The server: SQLite and libsodium; what its deploy/ files and the README's steps use: fail2ban for
# the filter and jail, with the journal reader of its backend = systemd (python3-systemd) and the
# firewall of its default ban action (iptables), openssl (the certificates).
server=(libsqlite3-dev libsodium-dev fail2ban python3-systemd iptables openssl)
# The tests: their libraries (cpp-httplib: HTTP clients and a TLS listener), a CUPS server, PDF text
# (poppler-utils), a virtual X server (scripts/run.sh and the screenshots too), nginx in front of the
# server, curl for its requests, the systemd unit checked (systemd-analyze), the sqlite3 program
# (copies taken beside the server's own, and checked) and git (the version of a build).
tests=(libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  cups poppler-utils xvfb xauth nginx-light curl systemd sqlite3 git)

packages=("${build[@]}")
case $role in
  workstation) packages+=("${client[@]}") ;;
  server) packages+=("${server[@]}") ;;
  test) packages+=("${client[@]}" "${server[@]}" "${tests[@]}") ;;
esac
if $proxy; then
  packages+=(nginx-light)
fi
if $bench; then
  packages+=(wrk xxd)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "Faltam pacotes: ${missing[*]}" >&2
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root (e.g. sudo $0 $*) to install them." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
