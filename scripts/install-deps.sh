#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need.
# Idempotent: only the packages that are missing are installed.
#   scripts/install-deps.sh          build, tests and programs
#   scripts/install-deps.sh --bench  also the tools of the benchmarks (wrk, xxd)
set -euo pipefail

# libboost1.81-dev: the server's HTTP layer (Boost.Beast/Asio, header-only). libcpp-httplib-dev: HTTP
# clients and a TLS listener in the tests only. fail2ban, nginx-light, curl, openssl: the tests of the
# files in deploy/ (fail2ban-regex on the filter, nginx in front of the server).
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libpugixml-dev libcurl4-openssl-dev libcups2-dev
  libboost1.81-dev libcpp-httplib-dev libsqlite3-dev libsodium-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  cups fonts-liberation poppler-utils xvfb xauth ca-certificates
  # the tests of the deploy/ files and of the installed server: fail2ban-regex, nginx in front of the
  # server, its requests (curl), a throw-away certificate (openssl), the systemd unit checked
  # (systemd-analyze)
  fail2ban nginx-light curl openssl systemd
  sqlite3 # the database's copy while the server runs (README: "Backup and restore"), and its test
)
if [[ "${1:-}" == "--bench" ]]; then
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
  echo "Run this script as root (e.g. sudo $0) to install them." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
