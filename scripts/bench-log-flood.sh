#!/usr/bin/env bash
# Benchmark of the server's standard error under a flood of ordinary requests: wrk holds
# BENCH_CONNECTIONS keep-alive connections asking for VERSAO_ZALT_EMISSAO (no login needed) for
# BENCH_SECONDS seconds, and a wrong login is sent meanwhile from 127.0.0.2. Prints the requests
# served, the lines the flood added to standard error (the journal's default rate limit is 10,000
# lines per 30 s per service) and whether the wrong login's FALHA line is there with its address.
# Loopback only; everything it starts is stopped at the end.
#
#   scripts/bench-log-flood.sh
#   BENCH_OPTIONS=--access-log scripts/bench-log-flood.sh        # with a line per request
#   BENCH_SERVER=/tmp/zalt-server-old scripts/bench-log-flood.sh # another build, an older commit's
#
# Environment: BUILD_TYPE (RelWithDebInfo), BUILD_DIR (build, or build-<type>), BENCH_SECONDS (5),
# BENCH_CONNECTIONS (8), BENCH_OPTIONS (more options for the server), BENCH_SERVER (the server to
# measure).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/bench-build.sh
SECONDS_=${BENCH_SECONDS:-5}
CONNECTIONS=${BENCH_CONNECTIONS:-8}

scripts/install-deps.sh --bench
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build "$BUILD_DIR" --target zalt-server >/dev/null
SERVER_BIN=${BENCH_SERVER:-$BUILD_DIR/backend/zalt-server}

work=$(mktemp -d /tmp/zalt-bench-log.XXXXXX)
source scripts/lib/demo-server.sh
trap 'stop_demo_server; rm -rf "$work"' EXIT

# shellcheck disable=SC2086 # BENCH_OPTIONS is a list of options
start_demo_server "$SERVER_BIN" 0 "$work/demo.db" "$work/server.log" ${BENCH_OPTIONS:-}
before=$(wc -l <"$work/server.log")

wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_}s" "$url?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009" \
  >"$work/wrk.out" 2>&1 &
wrk_pid=$!
sleep 1
curl -s --interface 127.0.0.2 -o /dev/null "$url?comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=errada"
wait "$wrk_pid"
stop_demo_server # what is still to be written is written as the server stops

requests=$(awk '/requests in/ { print $1 }' "$work/wrk.out")
added=$(($(wc -l <"$work/server.log") - before))
falha=$(grep -c ' FALHA 127\.0\.0\.2 LOGIN EMPRESA="100" USUARIO="admin" ' "$work/server.log" || true)
echo "wrk -t2 -c$CONNECTIONS, ${SECONDS_} s of VERSAO_ZALT_EMISSAO${BENCH_OPTIONS:+ (server: $BENCH_OPTIONS)}:"
printf '  requests served          %s\n' "$requests"
printf '  lines on standard error  %s\n' "$added"
printf '  FALHA line of 127.0.0.2  %s\n' "$([[ $falha -ge 1 ]] && echo there || echo MISSING)"
