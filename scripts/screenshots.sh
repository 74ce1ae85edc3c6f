#!/usr/bin/env bash
# Takes the pictures of docs/screenshots: the login window and the main window after the login,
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
server_pid=
cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/backend/zalt-server" --listen 127.0.0.1 --port 0 --db "$work/demo.db" --demo >"$work/server.log" 2>&1 &
server_pid=$!
url=
for _ in $(seq 600); do
  url=$(sed -n 's|.*escutando em \(http://127\.0\.0\.1:[0-9]*/[^ ]*\).*|\1|p' "$work/server.log")
  [[ -n $url ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $url ]]; then
  echo "zalt-server não iniciou:" >&2
  cat "$work/server.log" >&2
  exit 1
fi

capture=("$build/tests/e2e/zalt-capturas" --url "$url?" --saida "$out")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x800x24" "${capture[@]}"
else
  QT_QPA_PLATFORM=offscreen "${capture[@]}"
fi
