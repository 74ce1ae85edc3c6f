#!/usr/bin/env bash
# Benchmark of the server's once-a-minute write of the sessions' last uses beside the other writes.
#
# zalt-server --demo makes a database (then stops); zalt-bench-sessions seed stores BENCH_SESSIONS
# sessions in it (250 for each of as many added users); the server starts again on it, and right
# after, zalt-bench-sessions run uses every session once (so that the minute's write, 60 s after the
# start, has each one's last use to write) and then sends a small write (MANUTENCAO_OFT, logged in as
# 100/admin) every 10 ms for BENCH_WRITE_SECONDS, past the minute's write: how long the writes took
# (p50, p99, the slowest and when, how many over 100 ms), and how much the "-wal" grew meanwhile.
# Loopback only; everything it starts is stopped at the end.
#
#   scripts/bench-sessions.sh
#   BENCH_SERVER=/path/to/older/build/backend/zalt-server scripts/bench-sessions.sh   # another build
#
# Environment: BUILD_TYPE (RelWithDebInfo), BUILD_DIR (build, or build-<type>), BENCH_SESSIONS
# (100000), BENCH_WRITE_SECONDS (75), BENCH_SERVER (another zalt-server to measure).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/bench-build.sh
SESSIONS=${BENCH_SESSIONS:-100000}
WRITE_SECONDS=${BENCH_WRITE_SECONDS:-75}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build "$BUILD_DIR" --target zalt-server zalt-bench-sessions >/dev/null
SERVER_BIN=${BENCH_SERVER:-$BUILD_DIR/backend/zalt-server}
BENCH_BIN=$BUILD_DIR/tests/backend/zalt-bench-sessions

work=$(mktemp -d /tmp/zalt-bench-sessions.XXXXXX)
source scripts/lib/demo-server.sh
trap 'stop_demo_server; rm -rf "$work"' EXIT
db=$work/zalt.db

start_demo_server "$SERVER_BIN" 0 "$db" "$work/demo.log"
stop_demo_server
"$BENCH_BIN" seed --db "$db" --sessions "$SESSIONS" --tokens "$work/tokens"

start_demo_server "$SERVER_BIN" 0 "$db" "$work/server.log"
started=$(date +%s.%N)
cookie=$(curl -s -D - -o /dev/null "$url?comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=zalt-admin" |
  sed -n 's/^Set-Cookie: ZALTSESSAO=\([0-9a-f]*\).*/\1/ip' | head -1)
[[ -n $cookie ]] || { echo "the admin's login failed" >&2; exit 1; }
order=$(curl -s -H "Cookie: ZALTSESSAO=$cookie" "$url?comando=sel_ordem_fatu&ID_ETB_ZALT=100&ServerName=ZALTSQL01" |
  sed -n 's/.*ID_ORD_FAT="\([0-9]*\)".*/\1/p' | head -1)
[[ -n $order ]] || { echo "no open order for MANUTENCAO_OFT" >&2; exit 1; }
write="comando=MANUTENCAO_OFT&ID_ETB_ZALT=100&ID_ORD_FAT=$order&DC_OBS=BENCH&QT_ESP=3,000&PESO_BRU=12,500"
write+="&PESO_LIQ=11,250&ServerName=ZALTSQL01"
port=${url#http://127.0.0.1:}
port=${port%%/*}
wal_before=$(stat -c %s "$db-wal")
"$BENCH_BIN" run --port "$port" --tokens "$work/tokens" --cookie "$cookie" \
  --write "$write" --seconds "$WRITE_SECONDS" >"$work/run.out" 2>&1 || { cat "$work/run.out" >&2; exit 1; }
wal_after=$(stat -c %s "$db-wal")
read -r _ used ended used_s < <(grep '^USED' "$work/run.out")
read -r _ writes p50 p99 slowest over at < <(grep '^WRITES' "$work/run.out")
writes_from=$(awk -v s="$started" -v n="$(date +%s.%N)" -v w="$WRITE_SECONDS" 'BEGIN { printf "%.0f", n - s - w }')
stop_demo_server

echo "$("$SERVER_BIN" --version), $SESSIONS sessions stored"
echo "  every session used once: $used requests in $used_s s ($ended refused as ended)"
echo "  a write every 10 ms for $WRITE_SECONDS s, from $writes_from s after the start (the minute's write at 60 s):"
printf '    %s writes: p50 %s ms, p99 %s ms, slowest %s ms (at %s s), over 100 ms: %s\n' \
  "$writes" "$p50" "$p99" "$slowest" "$((writes_from + at))" "$over"
echo "  the -wal grew $(((wal_after - wal_before) / 1024)) KiB meanwhile ($((wal_after / 1024)) KiB)"
