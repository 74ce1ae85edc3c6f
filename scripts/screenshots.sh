#!/usr/bin/env bash
# Takes the pictures of docs/screenshots: the login window, the main window after the login, the
# billing-order window, the NF reprint window, the duplicata and bank-slip searches, the label list
# and its dialogs, and the cheque window,
# against zalt-server with its demo data (a temporary database, 127.0.0.1, a free port).
# Runs under a virtual X server (xvfb-run) when there is one, else on Qt's offscreen platform.
#   scripts/screenshots.sh [OUTPUT_DIR]     (default: docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-$root/docs/screenshots}
build=${ZALT_BUILD_DIR:-$root/build}

scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zalt-server zalt-capturas

work=$(mktemp -d)
source scripts/lib/demo-server.sh
cleanup() {
  stop_demo_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'cleanup; exit 143' INT TERM
start_demo_server "$build/backend/zalt-server" 0 "$work/demo.db" "$work/server.log"

capture=("$build/tests/e2e/zalt-capturas" --url "$url?" --saida "$out")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x800x24" "${capture[@]}"
else
  QT_QPA_PLATFORM=offscreen "${capture[@]}"
fi
