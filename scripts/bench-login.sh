#!/usr/bin/env bash
# Benchmark of the login limits (repeated wrong logins wait, per account and per client address).
#
#   1. Guesses an attacker gets checked in 10 minutes against one account (company 100, user admin):
#      zalt-bench-login guesses runs the server in its own process with limits BENCH_SCALE times
#      faster (60: the 15-minute window and ceiling become 15 s, the first wait 1/60 s), so that
#      600/BENCH_SCALE seconds of wrong passwords stand for 10 minutes; from one address, then from
#      each count of BENCH_GUESS_ADDRESSES (50 and 200: 127.0.1.1 to 127.0.1.200), each hammering on a
#      connection of its own.
#   2. An attack on the real limits: zalt-server --demo (passwords at the interactive cost) while wrk
#      sends wrong passwords for 100/admin from 127.0.0.1 on BENCH_CONNECTIONS connections for
#      BENCH_HAMMER seconds: the guesses it got checked and the attempts refused, and the right
#      password from the attacking address right after. Beside it, a real user logs in as
#      100/faturista from another address (127.0.0.2) BENCH_LOGINS times, one after the other: p50,
#      p95 and the slowest, quiet first and then during the attack; for reference, also beside the same
#      wrk asking for a cheap command (VERSAO_ZALT_EMISSAO), as any flood of quick requests would.
#   3. Memory: zalt-server on a database of cheap password hashes (zalt-bench-login make-db) with
#      --trusted-proxy 127.0.0.1, its resident memory at the start, after 100,000 logins of made-up
#      user names, each from a client of its own named in X-Forwarded-For (so no address limit stops
#      them: three entries each, the cap of 100,000 entries is reached), and after 100,000 more.
#   4. A flood spread over many addresses (BENCH_ONLY=spread alone): zalt-server --demo, a workstation
#      logs in from 127.0.0.2 (so it is known), then BENCH_SPREAD addresses (127.0.2.1...) each open
#      19 connections at once, each a wrong login for a made-up user (no address goes past its
#      allowance), held for BENCH_SPREAD_HOLD seconds and then closed. One second in, the known
#      workstation (127.0.0.2, 100/faturista) and a never-seen one (127.0.0.3, 100/admin) log in at
#      once: their answers and seconds. Then the server's cores busy over the second that begins 3 s
#      after the flood's connections closed, and its peak resident memory.
#   5. Right passwords at once from one address (BENCH_ONLY=bursts alone): zalt-server --demo; 3
#      bursts of 8 logins of 100/faturista at once from 127.0.0.5 (a shared account on 8
#      workstations behind one NAT address), then 2 bursts of 24 at once from 127.0.0.6 over three
#      accounts (admin, faturista, consulta: an office opening at 8:00): the sessions, the other
#      answers, and the FALHA and BLOQUEIO lines of those addresses (fail2ban's jail bans at 5).
#   6. An account holder taking the login queue (BENCH_ONLY=hog alone): zalt-server --demo; the
#      low-privilege 100/consulta logs in once from each of its addresses (so they are known for it)
#      and then repeats that right login from all of them for BENCH_HOG seconds; meanwhile a
#      workstation logs in BENCH_HOG_TRIES times, a second apart: how many got a session within 5 s,
#      and their answers and seconds. Three settings: from 127.0.0.4 on 64 connections beside the
#      company's known workstation (127.0.0.2 as 100/admin, which logged in there before); from
#      each of BENCH_HOG_ADDRESSES addresses (30, 50 and 100: 127.0.3.1...), a connection each, beside
#      that known workstation; and from 127.0.0.4 on 64 connections beside a never-seen workstation
#      (100/faturista, each try from an address never seen before: 127.0.4.1...).
# Loopback only; everything it starts is stopped at the end.
#
#   scripts/bench-login.sh
#   BENCH_HAMMER=30 BENCH_LOGINS=60 scripts/bench-login.sh
#   BENCH_ONLY=spread BENCH_SERVER=/path/to/older/zalt-server scripts/bench-login.sh
#
# Environment: BUILD_TYPE (RelWithDebInfo), BUILD_DIR (build, or build-<type>), BENCH_SCALE (60),
# BENCH_GUESS_ADDRESSES ("50 200"),
# BENCH_HAMMER (20 seconds), BENCH_CONNECTIONS (16), BENCH_LOGINS (40), BENCH_NAMES (100000),
# BENCH_SPREAD (200 addresses), BENCH_SPREAD_HOLD (10 seconds), BENCH_HOG (25 seconds),
# BENCH_HOG_TRIES (10), BENCH_HOG_ADDRESSES ("30 50 100"), BENCH_ONLY (guesses, spread, bursts or hog: that
# part alone), BENCH_SERVER (another
# zalt-server to measure in parts 2 to 6, an older commit's for instance).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/bench-build.sh
SCALE=${BENCH_SCALE:-60}
HAMMER=${BENCH_HAMMER:-20}
CONNECTIONS=${BENCH_CONNECTIONS:-16}
LOGINS=${BENCH_LOGINS:-40}
NAMES=${BENCH_NAMES:-100000}
SPREAD=${BENCH_SPREAD:-200}
SPREAD_HOLD=${BENCH_SPREAD_HOLD:-10}
HOG=${BENCH_HOG:-25}
HOG_TRIES=${BENCH_HOG_TRIES:-10}
HOG_ADDRESSES=${BENCH_HOG_ADDRESSES:-30 50 100}
ONLY=${BENCH_ONLY:-}
GUESS_ADDRESSES=${BENCH_GUESS_ADDRESSES:-50 200}

scripts/install-deps.sh --bench
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build "$BUILD_DIR" --target zalt-server zalt-bench-login >/dev/null
SERVER_BIN=${BENCH_SERVER:-$BUILD_DIR/backend/zalt-server}
BENCH_BIN=$BUILD_DIR/tests/backend/zalt-bench-login

work=$(mktemp -d /tmp/zalt-bench-login.XXXXXX)
source scripts/lib/demo-server.sh
trap 'stop_demo_server; rm -rf "$work"' EXIT

# start_server DB LOG OPTIONS...: zalt-server with the demo data on a free port of 127.0.0.1 (a
# database that holds them already is kept as it is); sets server_pid, base and port.
start_server() {
  start_demo_server "$SERVER_BIN" 0 "$@"
  base=$url
  port=${url#http://127.0.0.1:}
  port=${port%%/*}
}

# ---- 4. a flood spread over many addresses, two workstations beside it ----------------------------
# login_from ADDRESS USER [MAX_SECONDS]: "<status>|<seconds>" of a login with the demo password
# (none: no answer within MAX_SECONDS, 120 by default).
login_from() {
  rm -f "$work/$1.xml"
  curl -s --max-time "${3:-120}" --interface "$1" -o "$work/$1.xml" -w '%{time_total}' \
    "$base?comando=LOGIN&EMPRESA=100&USUARIO=$2&SENHA=zalt-$2" >"$work/$1.time" || true
  local status
  status=$(sed -n 's/.* STATUS="\([^"]*\)".*/\1/p' "$work/$1.xml" 2>/dev/null || true)
  echo "${status:-none}|$(cat "$work/$1.time")"
}
# The process's CPU time in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }
spread_flood() {
  start_server "$work/spread.db" "$work/spread.log"
  [[ $(login_from 127.0.0.2 faturista) == OK* ]] || { echo "the workstation's first login failed" >&2; exit 1; }
  "$BENCH_BIN" spread --port "$port" --addresses "$SPREAD" --each 19 --hold "$SPREAD_HOLD" >"$work/spread.out" &
  local flood_pid=$!
  sleep 1
  login_from 127.0.0.2 faturista >"$work/known.out" &
  local known_pid=$!
  login_from 127.0.0.3 admin >"$work/unknown.out" &
  local unknown_pid=$!
  wait "$flood_pid"
  sleep 3
  local before_ticks
  before_ticks=$(cpu_ticks)
  sleep 1
  spread_cores=$(awk -v a="$before_ticks" -v b="$(cpu_ticks)" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f", (b - a) / hz }')
  wait "$known_pid" "$unknown_pid"
  spread_rss=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server_pid/status")
  read -r _ spread_checked _ spread_busy _ spread_refused _ spread_unanswered <"$work/spread.out"
  IFS='|' read -r known_status known_seconds <"$work/known.out"
  IFS='|' read -r unknown_status unknown_seconds <"$work/unknown.out"
  stop_demo_server
  echo
  echo "A flood from $SPREAD addresses (127.0.2.x), 19 wrong logins each at once, closed after $SPREAD_HOLD s:"
  printf '  %s checked, %s refused busy, %s refused for the failures before, %s unanswered when closed\n' \
    "$spread_checked" "$spread_busy" "$spread_refused" "$spread_unanswered"
  printf '  a known workstation (127.0.0.2):     "%s" in %s s\n' "$known_status" "$known_seconds"
  printf '  a never-seen workstation (127.0.0.3): "%s" in %s s\n' "$unknown_status" "$unknown_seconds"
  printf '  cores busy 3 s after the flood closed: %s (peak RSS %s KiB; machine load %s)\n' \
    "$spread_cores" "$spread_rss" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# ---- 5. right passwords at once from one address -----------------------------------------------
# fail2ban_lines ADDRESS LOG: the FALHA and BLOQUEIO lines of ADDRESS in LOG.
fail2ban_lines() { grep -cE " (FALHA|BLOQUEIO) ${1//./\\.} " "$2" || true; }
right_at_once() {
  start_server "$work/once.db" "$work/once.log"
  "$BENCH_BIN" burst --port "$port" --from 127.0.0.5 --users faturista --each 8 --bursts 3 >"$work/burst8.out"
  "$BENCH_BIN" burst --port "$port" --from 127.0.0.6 --users admin,faturista,consulta --each 8 --bursts 2 \
    >"$work/burst24.out"
  stop_demo_server
  echo
  echo "Right passwords at once from one address (answers: sessions, busy, refused for failures, failed):"
  local s b r f u
  read -r _ s _ b _ r _ f _ u <"$work/burst8.out"
  printf '  3 bursts of 8, one account (127.0.0.5):        %s of 24 sessions, %s busy, %s refused, %s failed; %s FALHA/BLOQUEIO lines\n' \
    "$s" "$b" "$r" "$f" "$(fail2ban_lines 127.0.0.5 "$work/once.log")"
  read -r _ s _ b _ r _ f _ u <"$work/burst24.out"
  printf '  2 bursts of 24, three accounts (127.0.0.6):    %s of 48 sessions, %s busy, %s refused, %s failed; %s FALHA/BLOQUEIO lines\n' \
    "$s" "$b" "$r" "$f" "$(fail2ban_lines 127.0.0.6 "$work/once.log")"
  printf '  (machine load %s)\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# ---- 6. an account holder taking the login queue -------------------------------------------------
# hog_beside FROM ADDRESSES CONNECTIONS WORKSTATION: 100/consulta logs in once from each of ADDRESSES
# addresses (FROM and those after it), then repeats that login on CONNECTIONS connections from them
# for BENCH_HOG seconds; beside it the workstation tries BENCH_HOG_TRIES logins, a second apart:
# "known" (127.0.0.2 as 100/admin, logged in there before) or "new" (100/faturista, each try from an
# address never seen: 127.0.4.1...).
hog_beside() {
  local from=$1 addresses=$2 connections=$3 workstation=$4
  start_server "$work/hog.db" "$work/hog.log"
  if [[ $workstation == known ]]; then
    local first
    first=$(login_from 127.0.0.2 admin)
    [[ $first == OK* ]] || { echo "the workstation's first login failed: $first" >&2; cat "$work/hog.log" >&2; exit 1; }
  fi
  "$BENCH_BIN" hog --port "$port" --from "$from" --addresses "$addresses" --user consulta \
    --connections "$connections" --seconds "$HOG" >"$work/hog.out" &
  local hog_pid=$! tries=() within=0 status seconds try
  sleep $((addresses > 1 ? 4 : 1)) # its logins from each address first
  for try in $(seq 1 "$HOG_TRIES"); do
    if [[ $workstation == known ]]; then
      IFS='|' read -r status seconds <<<"$(login_from 127.0.0.2 admin 30)"
    else
      IFS='|' read -r status seconds <<<"$(login_from "127.0.4.$try" faturista 30)"
    fi
    case $status in
      *ocupado*) tries+=("ocupado:$seconds") ;;
      Muitas*) tries+=("recusado:$seconds") ;;
      *) tries+=("$status:$seconds") ;;
    esac
    [[ $status == OK ]] && awk -v s="$seconds" 'BEGIN { exit !(s <= 5) }' && within=$((within + 1))
    sleep 1
  done
  local still=yes
  kill -0 "$hog_pid" 2>/dev/null || still="no (raise BENCH_HOG)"
  wait "$hog_pid"
  stop_demo_server
  local s b r f
  read -r _ s _ b _ r _ f <"$work/hog.out"
  echo
  if ((addresses == 1)); then
    echo "An account holder (100/consulta, known) repeating its right login on $connections connections from $from, $HOG s:"
  else
    echo "An account holder (100/consulta, known) repeating its right login from $addresses addresses ($from...), a connection each, $HOG s:"
  fi
  if [[ $workstation == known ]]; then
    printf '  the known workstation (127.0.0.2, 100/admin): a session within 5 s in %s of %s tries (the hog still running after them: %s)\n' \
      "$within" "$HOG_TRIES" "$still"
  else
    printf '  a never-seen workstation (100/faturista, a new address each try): a session within 5 s in %s of %s tries (the hog still running after them: %s)\n' \
      "$within" "$HOG_TRIES" "$still"
  fi
  printf '  its tries (answer:seconds): %s\n' "${tries[*]}"
  printf '  the account holder: %s sessions, %s busy, %s refused, %s failed (machine load %s)\n' \
    "$s" "$b" "$r" "$f" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
account_holders() {
  hog_beside 127.0.0.4 1 64 known
  local n
  for n in $HOG_ADDRESSES; do hog_beside 127.0.3.1 "$n" "$n" known; done
  hog_beside 127.0.0.4 1 64 new
}

# ---- 1. guesses in 10 minutes, the limits run faster -----------------------------------------------
seconds=$(awk -v s="$SCALE" 'BEGIN { printf "%.1f", 600 / s }')
guesses_in_10_minutes() {
  guesses=()
  for addresses in 1 $GUESS_ADDRESSES; do
    read -r _ checked _ refused < <("$BENCH_BIN" guesses --addresses "$addresses" --seconds "$seconds" --scale "$SCALE")
    guesses+=("$(printf '  from %3s address(es): %6s checked, %s refused unchecked' "$addresses" "$checked" "$refused")")
  done
}
print_guesses() {
  echo "Guesses checked in 10 minutes against one account (limits ${SCALE}x faster, ${seconds} s of wrong passwords):"
  printf '%s\n' "${guesses[@]}"
}

case $ONLY in
  spread) spread_flood; exit 0 ;;
  bursts) right_at_once; exit 0 ;;
  hog) account_holders; exit 0 ;;
  guesses) guesses_in_10_minutes; print_guesses; exit 0 ;;
esac
guesses_in_10_minutes

# ---- 2. an attack on the real limits, and a real user beside it --------------------------------
start_server "$work/demo.db" "$work/attack.log"
# real_logins FILE: BENCH_LOGINS logins of 100/faturista from 127.0.0.2, their seconds in FILE.
real_logins() {
  : >"$1"
  for _ in $(seq 1 "$LOGINS"); do
    curl -s --interface 127.0.0.2 -o "$work/real.xml" -w '%{time_total}\n' \
      "$base?comando=LOGIN&EMPRESA=100&USUARIO=faturista&SENHA=zalt-faturista" >>"$1"
    grep -q 'STATUS="OK"' "$work/real.xml" || { echo "the real login failed: $(cat "$work/real.xml")" >&2; exit 1; }
  done
}
# "p50 p95 max" in ms of the seconds in FILE.
quantiles() {
  sort -g "$1" | awk '{ v[NR] = $1 * 1000 }
    END { printf "%.0f %.0f %.0f\n", v[int(0.5 * (NR - 1)) + 1], v[int(0.95 * (NR - 1) + 0.5) + 1], v[NR] }'
}
real_logins "$work/quiet.txt"
quiet=$(quantiles "$work/quiet.txt")

# The attacker's replies, counted by every wrk thread and summed at the end.
cat >"$work/attack.lua" <<'LUA'
local threads = {}
function setup(thread) table.insert(threads, thread) end
checked, refused = 0, 0
function response(status, headers, body)
  if body:find("senha inv", 1, true) then checked = checked + 1 end
  if body:find("Muitas tentativas", 1, true) then refused = refused + 1 end
end
function done()
  local c, r = 0, 0
  for _, t in ipairs(threads) do c = c + t:get("checked"); r = r + t:get("refused") end
  io.write(string.format("ATTACK %d %d\n", c, r))
end
LUA
wrk -t2 -c"$CONNECTIONS" -d"${HAMMER}s" -s "$work/attack.lua" \
  "$base?comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=errada" >"$work/wrk.out" 2>&1 &
wrk_pid=$!
sleep 1 # the attack under way
real_logins "$work/attacked.txt"
attacked=$(quantiles "$work/attacked.txt")
wait "$wrk_pid"
read -r _ attack_checked attack_refused < <(grep '^ATTACK' "$work/wrk.out")
attack_rps=$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk.out")
right_after=$(curl -s "$base?comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=zalt-admin" |
  sed -n 's/.* STATUS="\([^"]*\)".*/\1/p')
blocked_lines=$(grep -c ' BLOQUEIO 127\.0\.0\.1 LOGIN ' "$work/attack.log" || true)
log_mib=$(du -m "$work/attack.log" | cut -f1)
# For reference, the same wrk asking for a cheap command instead (VERSAO_ZALT_EMISSAO, logged too):
# what any flood of quick requests costs the real user.
wrk -t2 -c"$CONNECTIONS" -d"${HAMMER}s" "$base?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009" \
  >"$work/wrk.out" 2>&1 &
wrk_pid=$!
sleep 1
real_logins "$work/flooded.txt"
flooded=$(quantiles "$work/flooded.txt")
wait "$wrk_pid"
flood_rps=$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk.out")
stop_demo_server
rm -f "$work/attack.log"

# ---- 3. memory after a flood of made-up names ---------------------------------------------------
"$BENCH_BIN" make-db --db "$work/cheap.db"
# (a server older than the login limits knows no --trusted-proxy, and keeps no counts to measure)
proxy=()
"$SERVER_BIN" --help | grep -q -- --trusted-proxy && proxy=(--trusted-proxy 127.0.0.1)
start_server "$work/cheap.db" "$work/flood.log" "${proxy[@]}"
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$server_pid/status"; }
curl -s "$base?comando=LOGIN&EMPRESA=100&USUARIO=admin&SENHA=zalt-admin" >/dev/null
rss_start=$(rss)
read -r _ flood1_checked _ _ < <("$BENCH_BIN" flood --port "$port" --names "$NAMES" --first 0 --connections 8)
rss_first=$(rss)
read -r _ flood2_checked _ _ < <("$BENCH_BIN" flood --port "$port" --names "$NAMES" --first "$NAMES" --connections 8)
rss_second=$(rss)
stop_demo_server

echo
print_guesses
echo
echo "Attack on the real limits: wrk -t2 -c$CONNECTIONS, wrong passwords for 100/admin from 127.0.0.1, $HAMMER s:"
printf '  %s req/s; %s guesses checked, %s refused unchecked (%s BLOQUEIO log lines, %s MiB of log)\n' \
  "$attack_rps" "$attack_checked" "$attack_refused" "$blocked_lines" "$log_mib"
printf '  the right password from the attacking address right after: "%s"\n' "$right_after"
read -r q50 q95 qmax <<<"$quiet"
read -r a50 a95 amax <<<"$attacked"
echo "A real login (100/faturista from 127.0.0.2, $LOGINS one after the other), ms:"
printf '  %-16s %6s %6s %6s\n' "" p50 p95 max
printf '  %-16s %6s %6s %6s\n' quiet "$q50" "$q95" "$qmax"
printf '  %-16s %6s %6s %6s\n' "during the attack" "$a50" "$a95" "$amax"
read -r f50 f95 fmax <<<"$flooded"
printf '  %-16s %6s %6s %6s   (reference: wrk asking for VERSAO_ZALT_EMISSAO, %s req/s)\n' \
  "beside a flood" "$f50" "$f95" "$fmax" "$flood_rps"
echo
echo "Server RSS, logins of made-up names each from its own client (X-Forwarded-For via the trusted proxy):"
printf '  at the start:            %7s KiB\n' "$rss_start"
printf '  after %7s names:      %7s KiB (%s checked)\n' "$NAMES" "$rss_first" "$flood1_checked"
printf '  after %7s more:       %7s KiB (%s checked)\n' "$NAMES" "$rss_second" "$flood2_checked"

spread_flood
right_at_once
account_holders
