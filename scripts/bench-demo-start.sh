#!/usr/bin/env bash
# How long zalt-server --demo takes, on a new database, to print its start-up line ("escutando em"):
# for each count in BENCH_STARTS, that many servers started at once, BENCH_ROUNDS times; per round
# the slowest of them, then the median and the slowest round. Each server listens on a free port of
# 127.0.0.1 and is stopped as soon as all of its round have started (or one has ended).
#
#   scripts/bench-demo-start.sh
#   BENCH_SERVER=/path/to/an/older/zalt-server BENCH_STARTS="1 8" BENCH_ROUNDS=5 scripts/bench-demo-start.sh
#
# Environment: BENCH_SERVER (build/backend/zalt-server), BENCH_STARTS ("1 8"), BENCH_ROUNDS (3).
set -euo pipefail
cd "$(dirname "$0")/.."

SERVER=${BENCH_SERVER:-build/backend/zalt-server}
STARTS=${BENCH_STARTS:-1 8}
ROUNDS=${BENCH_ROUNDS:-3}
[[ -x $SERVER ]] || { echo "não há $SERVER: compile o alvo zalt-server" >&2; exit 1; }

dir=$(mktemp -d)
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$dir"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# round N: starts N servers at once; sets slowest to the milliseconds the slowest took.
slowest=0
round() {
  local n=$1 i start left
  slowest=0
  rm -rf "${dir:?}"/*
  start=$(now_ms)
  for ((i = 0; i < n; i++)); do
    "$SERVER" --listen 127.0.0.1 --port 0 --db "$dir/$i.db" --demo --date 07/01/2009 \
      >/dev/null 2>"$dir/$i.err" &
    pids+=($!)
  done
  declare -A done_at=()
  left=$n
  while ((left > 0)); do
    for ((i = 0; i < n; i++)); do
      [[ -n ${done_at[$i]:-} ]] && continue
      if grep -q "escutando em" "$dir/$i.err"; then
        done_at[$i]=$(($(now_ms) - start))
        left=$((left - 1))
      elif ! kill -0 "${pids[$i]}" 2>/dev/null; then
        echo "o servidor $i terminou sem escutar:" >&2
        cat "$dir/$i.err" >&2
        exit 1
      fi
    done
    sleep 0.01
  done
  for ((i = 0; i < n; i++)); do ((done_at[$i] > slowest)) && slowest=${done_at[$i]}; done
  stop_all
}

echo "servidor: $SERVER ($(nproc) núcleos, carga $(cut -d' ' -f1-3 /proc/loadavg))"
for n in $STARTS; do
  times=()
  for ((r = 0; r < ROUNDS; r++)); do
    round "$n"
    times+=("$slowest")
  done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(echo "$sorted" | sed -n "$(((ROUNDS + 1) / 2))p")
  echo "$n ao mesmo tempo: mediana ${median} ms, pior rodada $(echo "$sorted" | tail -1) ms (rodadas: ${times[*]} ms)"
done
