#!/usr/bin/env bash
# Benchmark of zalt-server against the same reply bytes served as a static file by nginx, plus two
# load runs of the server alone.
#
# Builds zalt-server, starts it with --demo on a temporary database and a free port, adds the
# emission data of the benchmark (zalt-bench-seed: 200 open orders in the login's establishment, an
# order of 40 items whose NF it generates; the orders of the generation load in establishment 6001;
# financial documents in company 100 up to BENCH_DOCUMENTS), logs in with curl, and measures:
#   1. for every command of BENCH_COMMANDS, with wrk (keep-alive, 32 connections): requests per
#      second and p99 latency of the server, the same of nginx serving the server's reply as a static
#      file right after it (so that both meet the host as it is in the same seconds), and the ratio;
#      BENCH_READ_ROUNDS times, a row each;
#   2. the first command of BENCH_COMMANDS again, by the same 32 busy connections while 1,000 idle
#      keep-alive connections stay open beside them (zalt-bench-load idle);
#   3. head of line: the first command of BENCH_COMMANDS by one connection per core (more than the
#      server's event loops, so that some share a loop with a heavy client), p99 alone and then beside
#      BENCH_HEAVY clients of sel_duplicata on BENCH_DOCUMENTS documents (none served from the kept
#      replies), and the ratio of the two p99s; for reference, the same beside as many processes
#      that only spin, touching neither the server nor the network (what busy cores alone cost);
#      once for each count in BENCH_HEAVY;
#   4. NF generation (SP_GERA_NF, every request a new order) by 1 client and by 16 clients at once
#      (zalt-bench-load generate): NFs per second, p50 and p99 latency;
#   5. busy host: one client at a time, the median latency of sel_duplicata computed anew, of
#      MANUTENCAO_OFT (a small write), of SP_GERA_NF and of the first command of BENCH_COMMANDS, on a
#      quiet host and then beside twice as many processes that only spin as there are cores (started
#      and stopped here), and the ratio busy / quiet of each;
#   6. HTTPS: a second zalt-server on the same database with a certificate of a CA made here (P-256)
#      beside nginx serving the same reply bytes over HTTPS with the same certificate and key, both
#      at their default TLS settings, each measurement of the server followed by nginx's: kept reads
#      (BENCH_HTTPS_READS: sel_dados_empresa, sel_ordem_fatu) on 32 keep-alive connections, req/s and
#      p99 of each and the ratios; the first of them by one client alone; new connections, one request
#      each with a full handshake (wrk, "Connection: close"), handshakes per second and the ratio; the
#      memory each holds per idle HTTPS connection with BENCH_IDLE of them open (resident size with
#      them open less before they opened, over their count; nginx's master and workers together); and
#      the medians over the rounds of the ratios. With BENCH_BEFORE (another zalt-server binary, e.g.
#      main's), a third server from it is measured the same way in the same rounds ("before").
#   7. key exchange (BENCH_ONLY=kex only): the server's CPU for 100 TLS 1.3 handshakes offering each
#      group, and a quick command's latency alone and while one client replays ffdhe8192 ClientHellos,
#      for this server, BENCH_BEFORE's when given, and nginx (see kex_bench below).
#   8. descriptors (BENCH_ONLY=descriptors, alone): a zalt-server over HTTPS on a demo database of its
#      own under a descriptor limit of BENCH_FD_LIMIT (prlimit), BENCH_FD_IDLE idle HTTPS connections
#      held (each answered once where the server answers it, held either way), then BENCH_FD_LOGINS
#      logins one after the other, each on a new connection: the median time of a login, or "never
#      served" when none came within 20 s.
#   9. one client's share (BENCH_ONLY=fairness only), for this tree's server and BENCH_BEFORE's when
#      given, each on the same database on a port of its own (zalt-bench-load keyupdate, begun and
#      placement):
#      - key-update floods over HTTPS: one client sending TLS 1.3 key updates back to back for
#        BENCH_FLOOD_SECONDS and never reading, asking for the server's own update and then not;
#        then four asking at once: the slowest and p99 of a workstation's cheap requests on 8
#        keep-alive connections meanwhile, the slowest on a new connection, and the server's RSS
#        before, at its peak and 15 s after the floods ended; nginx against the same floods (a
#        static file for the cheap request);
#      - begun records over HTTPS: a server at --max-connections 4 held by 4 connections that each
#        sent a record's header and 1 (then 40) bytes of it: when the last of them was closed, and
#        when a login on a new connection was answered;
#      - placement that a client trains: plain, one sel_duplicata of BENCH_DOCUMENTS documents, 200
#        that find nothing (quickly), then 8 of the documents at once beside 8 connections asking
#        sel_dados_empresa one after the other: the slowest and p99 of those, and how long the 8
#        took (each request a key of its own: no kept reply).
#  10. heads cut into records (BENCH_ONLY=heads only), for this tree's server, BENCH_BEFORE's when given,
#      and nginx (a static file, the same head): a valid head of about 8,000 bytes (1,580 header lines
#      of 5 bytes) sent by one client on a kept HTTPS connection, head after head, for
#      BENCH_HEAD_SECONDS, in one TLS record and in a record per line: the server's CPU per head;
#      then a workstation's cheap request (VERSAO_ZALT_EMISSAO, a static file for nginx) on 8 kept
#      connections every 50 ms and on a new connection every 0.5 s, quiet and beside 8 connections
#      sending such heads in a record per line (zalt-bench-load heads, at nice 19, and workstation):
#      its slowest and p99 replies, the slowest on a new connection, and the cores the server used;
#      BENCH_READ_ROUNDS rounds and their medians.
# Loopback only; everything it starts is stopped at the end.
#
#   scripts/bench-server.sh                    # 5 s per measurement
#   BENCH_DURATION=10s scripts/bench-server.sh
#   BENCH_ONLY=https scripts/bench-server.sh   # the HTTPS measurements (6) alone
#   BENCH_ONLY=plain scripts/bench-server.sh   # all but them (1 to 5: a server without HTTPS too)
#   BENCH_ONLY=kex scripts/bench-server.sh     # the key-exchange measurements (7) alone
#   BENCH_ONLY=kex BENCH_BEFORE=/work/old/build/backend/zalt-server scripts/bench-server.sh  # and another build's
#   # HTTPS of this tree against main's build, side by side in 5 rounds:
#   BENCH_ONLY=https BENCH_READ_ROUNDS=5 BENCH_BEFORE=/srv/main/build-release/backend/zalt-server \
#     BUILD_TYPE=Release scripts/bench-server.sh
#   BENCH_ONLY=descriptors scripts/bench-server.sh   # the descriptor limit (8) alone
#   # one client's share (9), this tree against main's build, heavy reads of 20,000 documents:
#   BENCH_ONLY=fairness BENCH_DOCUMENTS=20000 BENCH_BEFORE=/srv/main/build/backend/zalt-server \
#     scripts/bench-server.sh
#   # heads cut into records (10), this tree against main's build, 3 rounds:
#   BENCH_ONLY=heads BENCH_READ_ROUNDS=3 BENCH_BEFORE=/srv/main/build-release/backend/zalt-server \
#     BUILD_TYPE=Release scripts/bench-server.sh
#   # another build of the server, e.g. an older commit's in a worktree of its own:
#   BENCH_SERVER=/work/old/build-release/backend/zalt-server BUILD_TYPE=Release scripts/bench-server.sh
#
# Environment: BUILD_TYPE (RelWithDebInfo; Release for figures), BUILD_DIR (default build, or
# build-release and the like for another type), BENCH_DURATION (5s; whole seconds), BENCH_CONNECTIONS (32),
# BENCH_HEAVY (the heavy client counts of the head-of-line run, "2 4"),
# BENCH_THREADS (2), BENCH_READ_ROUNDS (1: the rounds of the first measurement and of the HTTPS
# measurements), BENCH_HTTPS_READS (the kept reads over HTTPS), BENCH_BEFORE (see 6 and 7),
# BENCH_COMPANY/BENCH_USER/BENCH_PASSWORD (demo login, default 100/admin/zalt-admin),
# BENCH_IDLE (1000 idle connections), BENCH_WRITERS (16 generating clients), BENCH_DOCUMENTS (2000
# documents listed by sel_duplicata, the demo's own included), BENCH_SPINNERS (the busy host's
# spinning processes, twice the cores), BENCH_SERVER / BENCH_SEED / BENCH_LOAD (the zalt-server,
# zalt-bench-seed and zalt-bench-load binaries to run instead of this tree's; the seed opens the
# database itself, so a seed newer than the server brings the server's database to its own schema),
# BENCH_FD_LIMIT (128), BENCH_FD_IDLE (200), BENCH_FD_LOGINS (5), BENCH_FLOOD_SECONDS (20),
# BENCH_HEAD_SECONDS (5).
set -euo pipefail
cd "$(dirname "$0")/.."

# One entry per command: "name|query". ${ETB}, ${SRV} and ${USER_CODE} stand for the values of the
# login reply, ${COMPANY} for the login's company; more commands are added here as they come.
# ${NF_NUMBER} is the NF of 40 items generated for the benchmark (series T2).
BENCH_COMMANDS=(
  'sel_dados_empresa|comando=sel_dados_empresa&Id_Etb_Zalt=${ETB}&ServerName=${SRV}'
  'sel_ordem_fatu|comando=sel_ordem_fatu&ID_ETB_ZALT=${ETB}&ServerName=${SRV}'
  'sel_gera_nf|comando=sel_gera_nf&ID_ETB_ZALT=${ETB}&ID_NF_TORVO=${NF_NUMBER}&CD_SER_NF=T2&ServerName=${SRV}'
  'sel_duplicata|comando=sel_duplicata&ID_EMP_ZALT=${COMPANY}&ID_TIP_DOC=1,201,202,203,262,341,342,361&ID_PES_CLI=&ID_ETB_ZALT=&DT_VNC_DE=&DT_VNC_ATE=&DT_EMS_DE=&DT_EMS_ATE=&ID_PES_USU=${USER_CODE}&ServerName=${SRV}'
)

source scripts/lib/bench-build.sh
HEAVY_COUNTS=${BENCH_HEAVY:-2 4}
CORES=$(nproc)
SPINNERS=${BENCH_SPINNERS:-$((2 * CORES))}
DURATION=${BENCH_DURATION:-5s}
READ_ROUNDS=${BENCH_READ_ROUNDS:-1}
CONNECTIONS=${BENCH_CONNECTIONS:-32}
THREADS=${BENCH_THREADS:-2}
COMPANY=${BENCH_COMPANY:-100}
LOGIN_USER=${BENCH_USER:-admin}
PASSWORD=${BENCH_PASSWORD:-zalt-admin}
IDLE=${BENCH_IDLE:-1000}
WRITERS=${BENCH_WRITERS:-16}
DOCUMENTS=${BENCH_DOCUMENTS:-2000}
read -r -a HTTPS_READS <<<"${BENCH_HTTPS_READS:-sel_dados_empresa sel_ordem_fatu}"
SECONDS_EACH=${DURATION%s}

scripts/install-deps.sh --bench

SERVER_BIN=${BENCH_SERVER:-$BUILD_DIR/backend/zalt-server}
SEED_BIN=${BENCH_SEED:-$BUILD_DIR/tests/backend/zalt-bench-seed}
LOAD_BIN=${BENCH_LOAD:-$BUILD_DIR/tests/backend/zalt-bench-load}
if [[ -z ${BENCH_SERVER:-} || -z ${BENCH_SEED:-} || -z ${BENCH_LOAD:-} ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
  cmake --build "$BUILD_DIR" --target zalt-server zalt-bench-seed zalt-bench-load >/dev/null
fi
for bin in "$SERVER_BIN" "$SEED_BIN" "$LOAD_BIN"; do
  [[ -x $bin ]] || { echo "not an executable: $bin" >&2; exit 1; }
done

work=$(mktemp -d /tmp/zalt-bench.XXXXXX)
server_pid=""
tls_server_pids=()
nginx_pid=""
idle_pid=""
heavy_pid=""
spinner_pids=()
cleanup() {
  ((${#spinner_pids[@]})) && kill "${spinner_pids[@]}" 2>/dev/null || true
  [[ -n "$idle_pid" ]] && kill "$idle_pid" 2>/dev/null && wait "$idle_pid" 2>/dev/null || true
  [[ -n "$heavy_pid" ]] && kill "$heavy_pid" 2>/dev/null && wait "$heavy_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  for pid in "${tls_server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/lib/demo-server.sh
# port_of LOG PID: the port of the zalt-server of PID, once it says in LOG that it listens.
port_of() {
  local endpoint
  endpoint=$(listening_url "$1" "$2") || return 1
  endpoint=${endpoint#*://127.0.0.1:}
  echo "${endpoint%%/*}"
}

# make_certificates DIR: a certificate authority (ca.pem) and a server certificate for 127.0.0.1
# (server.pem, server.key), P-256.
make_certificates() {
  local dir=$1
  mkdir -p "$dir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=Bench CA" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' >"$dir/ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial -days 2 \
    -extfile "$dir/ext" -out "$dir/server.pem" 2>/dev/null
}

# ---- 7. descriptors: a new login beside idle HTTPS connections, under a low descriptor limit -----
# fd_logins BASE CA N: N logins one after the other, each on a new connection (curl, at most 20 s
# each); "median <ms> <served>", or "never 0" when none was served.
fd_logins() {
  local times=() t
  for _ in $(seq 1 "$3"); do
    t=$(curl -s --max-time 20 --cacert "$2" -D "$work/fd-login.headers" -o /dev/null -w '%{time_total}' \
      "$1?comando=LOGIN&EMPRESA=$COMPANY&USUARIO=$LOGIN_USER&SENHA=$PASSWORD") || t=""
    grep -qi '^set-cookie: ZALTSESSAO=' "$work/fd-login.headers" 2>/dev/null && times+=("$t")
    rm -f "$work/fd-login.headers"
  done
  if ((${#times[@]} == 0)); then echo "never 0"; return; fi
  printf '%s\n' "${times[@]}" | sort -n |
    awk -v n="${#times[@]}" '{ v[NR] = $1 } END { printf "median %.1f %d\n", 1000 * v[int((NR + 1) / 2)], n }'
}
# fd_text RESULT N: fd_logins's result as read.
fd_text() {
  local kind ms served
  read -r kind ms served <<<"$1"
  if [[ $kind == never ]]; then echo "never served (none of $2 within 20 s each)"; return; fi
  echo "median $ms ms ($served of $2 served)"
}
descriptor_bench() {
  local limit=${BENCH_FD_LIMIT:-128} idle=${BENCH_FD_IDLE:-200} logins=${BENCH_FD_LOGINS:-5}
  local fd_tls="$work/fd-tls" fd_port fd_base alone beside answered
  make_certificates "$fd_tls"
  prlimit --nofile="$limit:$limit" "$SERVER_BIN" --demo --listen 127.0.0.1 --port 0 --db "$work/fd.db" \
    --tls-cert "$fd_tls/server.pem" --tls-key "$fd_tls/server.key" >/dev/null 2>"$work/fd-server.log" &
  tls_server_pids+=("$!") # stopped by cleanup
  fd_port=$(port_of "$work/fd-server.log" "${tls_server_pids[-1]}") || exit 1
  fd_base="https://127.0.0.1:$fd_port/Zuvurazev/ZaltEmissao.asp"
  alone=$(fd_logins "$fd_base" "$fd_tls/ca.pem" "$logins")
  "$LOAD_BIN" idle --port "$fd_port" --connections "$idle" --seconds 600 --ca "$fd_tls/ca.pem" \
    --unanswered keep >"$work/fd-idle.out" &
  idle_pid=$!
  for _ in $(seq 1 600); do
    grep -q '^READY' "$work/fd-idle.out" 2>/dev/null && break
    kill -0 "$idle_pid" 2>/dev/null || { echo "zalt-bench-load idle failed" >&2; exit 1; }
    sleep 0.1
  done
  answered=$(sed -n 's/^READY [0-9]* //p' "$work/fd-idle.out")
  beside=$(fd_logins "$fd_base" "$fd_tls/ca.pem" "$logins")
  kill "$idle_pid" 2>/dev/null
  wait "$idle_pid" 2>/dev/null || true
  idle_pid=""
  echo
  echo "Descriptor limit $limit: $logins logins one after the other, each on a new HTTPS connection" \
    "(median ms, or never served within 20 s):"
  printf '  alone: %s\n' "$(fd_text "$alone" "$logins")"
  printf '  beside %s idle HTTPS connections (%s of them answered once): %s\n' "$idle" "$answered" \
    "$(fd_text "$beside" "$logins")"
  grep -a 'conexões' "$work/fd-server.log" | sed 's/^/  server: /' || true
}
if [[ ${BENCH_ONLY:-} == descriptors ]]; then
  descriptor_bench
  exit 0
fi

# The session cookie ("ZALTSESSAO=...") set in the reply headers saved in file $1.
cookie_of() { sed -n 's/^[Ss]et-[Cc]ookie: \(ZALTSESSAO=[0-9a-f]*\).*/\1/p' "$1" | tr -d '\r'; }

# ---- zalt-server on a free port (--port 0: the server picks one and says which) ----------------
"$SERVER_BIN" --demo --listen 127.0.0.1 --port 0 --db "$work/zalt.db" \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
port=$(port_of "$work/server.log" "$server_pid")
base="http://127.0.0.1:$port/Zuvurazev/ZaltEmissao.asp"

login_reply=$(curl -s -D "$work/login.headers" \
  "$base?comando=LOGIN&EMPRESA=$COMPANY&USUARIO=$LOGIN_USER&SENHA=$PASSWORD")
cookie=$(cookie_of "$work/login.headers")
[[ -n "$cookie" ]] || { echo "login failed: $login_reply" >&2; exit 1; }
attr() { sed -n "s/.* $1=\"\([^\"]*\)\".*/\1/p" <<<"$login_reply"; }
ETB=$(attr ID_ETB_ZALT)
SRV=$(attr SERVERNAME)
USER_CODE=$(attr USERCODE)

# ---- emission data: 200 open orders in the login's establishment, an NF of 40 items ------------
nf_order=$("$SEED_BIN" --db "$work/zalt.db" | sed -n 's/^BENCH_NF_ORDER=//p')
[[ -n "$nf_order" ]] || { echo "zalt-bench-seed failed" >&2; exit 1; }
gen_reply=$(curl -s -H "Cookie: $cookie" \
  "$base?COMANDO=SP_GERA_NF&ID_ETB_ZALT=$ETB&ID_ORD_FAT=$nf_order&ID_PES=$USER_CODE&ServerName=$SRV")
NF_NUMBER=$(sed -n 's/.*<NF ID_NF_TORVO="\([0-9]*\)".*/\1/p' <<<"$gen_reply")
[[ -n "$NF_NUMBER" ]] || { echo "SP_GERA_NF failed: $gen_reply" >&2; exit 1; }

# ---- financial documents: company 100 holds BENCH_DOCUMENTS in all ------------------------------
"$SEED_BIN" --db "$work/zalt.db" --documents "$DOCUMENTS" |
  grep -q '^BENCH_DOCUMENTS=' || { echo "zalt-bench-seed --documents failed" >&2; exit 1; }

# ---- the generation load: open orders in company 100, establishment 6001 (user filial6001) ------
# (the busy host's runs of one client take BUSY_ORDERS each at most)
BUSY_ORDERS=2000
"$SEED_BIN" --db "$work/zalt.db" --gen-orders $((SECONDS_EACH * 5000 + 2000 + 2 * BUSY_ORDERS)) |
  sed -n 's/^BENCH_GEN_ORDER=//p' >"$work/gen-orders"
gen_login=$(curl -s -D "$work/gen.headers" \
  "$base?comando=LOGIN&EMPRESA=100&USUARIO=filial6001&SENHA=zalt-filial")
gen_cookie=$(cookie_of "$work/gen.headers")
[[ -n "$gen_cookie" ]] || { echo "login of filial6001 failed: $gen_login" >&2; exit 1; }
gen_attr() { sed -n "s/.* $1=\"\([^\"]*\)\".*/\1/p" <<<"$gen_login"; }
gen_query="COMANDO=SP_GERA_NF&ID_ETB_ZALT=$(gen_attr ID_ETB_ZALT)&ID_ORD_FAT={ORDER}&ID_PES=$(gen_attr USERCODE)"
gen_query+="&ServerName=$(gen_attr SERVERNAME)"

# ---- a certificate authority and a server certificate for 127.0.0.1, for both HTTPS servers ------
tls="$work/tls"
make_certificates "$tls"

# ---- nginx on other free ports (HTTP and HTTPS), serving the replies as static files ------------
mkdir -p "$work/nginx/www/static" "$work/nginx/logs"
chmod -R a+rx "$work"
nginx_port=$(free_port)
nginx_tls_port=$(free_port)
# Room for the 1,580 header lines of the heads (10), more than nginx takes by default, where its
# build knows the directive (Debian's backports it).
nginx_max_headers="max_headers 2000;"
printf 'events {}\nhttp { %s }\n' "$nginx_max_headers" >"$work/nginx/probe.conf"
/usr/sbin/nginx -t -q -p "$work/nginx" -c "$work/nginx/probe.conf" -g "pid $work/nginx/probe.pid; error_log stderr;" \
  2>/dev/null || nginx_max_headers=""
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections $((IDLE + 2 * CONNECTIONS + 1024)); }
http {
  access_log off;
  keepalive_requests 1000000;
  $nginx_max_headers
  client_body_temp_path $work/nginx/tmp;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/www;
    location / { default_type text/xml; }
  }
  server {
    listen 127.0.0.1:$nginx_tls_port ssl;
    ssl_certificate $tls/server.pem;
    ssl_certificate_key $tls/server.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    root $work/nginx/www;
    location / { default_type text/xml; }
  }
}
EOF

# wrk result: "<req/s> <p99 in ms>", after a one-second warm-up run (connections opened, the server's
# worker threads with their database connections and prepared statements, nginx's file cache); with
# cpu_pids set, a third field: the µs of CPU per request of the processes it lists.
# measure_by THREADS CONNECTIONS URL [wrk options]; measure URL [wrk options] with the defaults.
measure() {
  measure_by "$THREADS" "$CONNECTIONS" "$@"
}
measure_by() {
  local threads=$1 connections=$2 url=$3 ticks=0; shift 3
  wrk -t"$threads" -c"$connections" -d1s "$@" "$url" >/dev/null 2>&1 || true
  [[ -z ${cpu_pids:-} ]] || ticks=$(cpu_ticks $cpu_pids)
  wrk -t"$threads" -c"$connections" -d"$DURATION" --latency "$@" "$url" >"$work/wrk.out" 2>&1 || {
    cat "$work/wrk.out" >&2; return 1; }
  [[ -z ${cpu_pids:-} ]] || ticks=$(($(cpu_ticks $cpu_pids) - ticks))
  awk -v ticks="${cpu_pids:+$ticks}" -v hz="$(getconf CLK_TCK)" -v seconds="$SECONDS_EACH" '
    /^Requests\/sec:/ { rps = $2 }
    $1 == "99%" {
      v = $2; unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v)
      if (unit == "us") v = v / 1000; else if (unit == "s") v = v * 1000; else if (unit == "m") v = v * 60000
      p99 = v
    }
    /Non-2xx/ { bad = 1 }
    END {
      if (bad) print "non-2xx replies" > "/dev/stderr"
      printf "%s %.3f", rps, p99
      if (ticks != "") printf " %.1f", (rps > 0 ? ticks / hz * 1e6 / (rps * seconds) : 0)
      printf "\n"
    }' "$work/wrk.out"
}
# The CPU ticks (user and system) used by the processes whose pids are given.
cpu_ticks() {
  local pid sum=0 user system
  for pid in "$@"; do
    read -r user system < <(awk '{ print $14, $15 }' "/proc/$pid/stat")
    sum=$((sum + user + system))
  done
  echo "$sum"
}

# nginx idles in epoll while the server alone is measured; it is asked only for its own runs.
/usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$work/nginx/logs/error.log" >&2; exit 1; }
  sleep 0.05
done

# The query of the command of BENCH_COMMANDS named $1, with the login's values in place.
query_of() {
  local entry query=""
  for entry in "${BENCH_COMMANDS[@]}"; do [[ ${entry%%|*} == "$1" ]] && query=${entry#*|}; done
  query=${query//'${ETB}'/$ETB}
  query=${query//'${SRV}'/$SRV}
  query=${query//'${USER_CODE}'/$USER_CODE}
  query=${query//'${COMPANY}'/$COMPANY}
  query=${query//'${NF_NUMBER}'/$NF_NUMBER}
  echo "$query"
}

# ---- 6. HTTPS: a second zalt-server with the certificate, beside nginx's HTTPS -----------------
# The resident KiB of the processes whose pids are given.
rss_of() {
  local pid files=()
  for pid in "$@"; do files+=("/proc/$pid/status"); done
  awk '/^VmRSS:/ { kib += $2 } END { print kib + 0 }' "${files[@]}"
}
nginx_pids() { echo "$nginx_pid" $(pgrep -P "$nginx_pid"); }
# start_idle OUT PORT SECONDS [--ca FILE]: zalt-bench-load holding BENCH_IDLE connections to PORT open
# and silent for SECONDS, its output in OUT; returns once they are all open (idle_pid is set), fails
# when it ends first.
start_idle() {
  local out=$1 port=$2 seconds=$3
  shift 3
  "$LOAD_BIN" idle --port "$port" --connections "$IDLE" --seconds "$seconds" "$@" >"$out" &
  idle_pid=$!
  for _ in $(seq 1 600); do
    grep -q '^READY' "$out" 2>/dev/null && return 0
    kill -0 "$idle_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "zalt-bench-load idle failed" >&2
  return 1
}
# KiB per idle HTTPS connection of the server on port $1 whose processes `$2` lists: BENCH_IDLE
# connections each answered once, then held open and silent.
idle_cost() {
  local port=$1 pids=$2 before after
  before=$(rss_of $($pids))
  start_idle "$work/idle-tls.out" "$port" 4 --ca "$tls/ca.pem" || return 1
  sleep 1
  after=$(rss_of $($pids))
  wait "$idle_pid"
  idle_pid=""
  awk -v a="$after" -v b="$before" -v n="$IDLE" 'BEGIN { printf "%.1f", (a - b) / n }'
}
# The HTTPS servers measured side by side, "label pid port cookie" each: this tree's ("after"), and
# BENCH_BEFORE's ("before") when given.
https_servers=()
# start_side_server LABEL BIN [options]: a server of BIN on the benchmark's database and a port of
# its own, with the options given (stopped by cleanup, or by stop_side_server); sets side_pid and
# side_port.
start_side_server() {
  local label=$1 bin=$2
  shift 2
  "$bin" --listen 127.0.0.1 --port 0 --db "$work/zalt.db" "$@" >/dev/null 2>"$work/side-$label.log" &
  side_pid=$!
  tls_server_pids+=("$side_pid")
  side_port=$(port_of "$work/side-$label.log" "$side_pid") || exit 1
}
stop_side_server() {
  kill "$side_pid" && wait "$side_pid" 2>/dev/null || true
}
start_https_server() {
  local label=$1 cookie
  start_side_server "$label" "$2" --tls-cert "$tls/server.pem" --tls-key "$tls/server.key"
  curl -s --cacert "$tls/ca.pem" -D "$work/tls-login.headers" -o /dev/null \
    "https://127.0.0.1:$side_port/Zuvurazev/ZaltEmissao.asp?comando=LOGIN&EMPRESA=$COMPANY&USUARIO=$LOGIN_USER&SENHA=$PASSWORD"
  cookie=$(cookie_of "$work/tls-login.headers")
  [[ -n "$cookie" ]] || { echo "login over HTTPS failed ($label)" >&2; exit 1; }
  https_servers+=("$label $side_pid $side_port $cookie")
}
# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Sets https_rows, a row per round and measurement, each measured in the same minute as nginx's:
#   "read ROUND NAME BYTES LABEL REQ/S P99 CPU NGINX-REQ/S NGINX-P99 NGINX-CPU"  kept reads, 32 connections
#   "alone ROUND NAME BYTES LABEL ..." (the same fields)   kept reads, one client alone
#   "handshakes ROUND LABEL REQ/S NGINX-REQ/S"             new connections, one request each
#   "memory LABEL KIB NGINX-KIB"                           per idle HTTPS connection
# (CPU: µs of CPU per request, the server's or nginx's processes together.)
https_rows=()
https_bench() {
  start_https_server after "$SERVER_BIN"
  [[ -z ${BENCH_BEFORE:-} ]] || start_https_server before "$BENCH_BEFORE"
  local name url static server nginx label pid port cookie round
  read -r _ _ port cookie <<<"${https_servers[0]}"
  for name in "${HTTPS_READS[@]}"; do
    static="$work/nginx/www/static/tls-$name.xml"
    curl -s --cacert "$tls/ca.pem" -H "Cookie: $cookie" \
      "https://127.0.0.1:$port/Zuvurazev/ZaltEmissao.asp?$(query_of "$name")" >"$static"
    grep -q 'STATUS="OK"\|<rs:data>' "$static" || { echo "$name over HTTPS: $(head -c 300 "$static")" >&2; exit 1; }
  done
  for round in $(seq 1 "$READ_ROUNDS"); do
    # Every other round the other server first: neither always meets the host as the other left it.
    local order=() i
    for ((i = 0; i < ${#https_servers[@]}; i++)); do
      if ((round % 2)); then order+=("${https_servers[i]}"); else order=("${https_servers[i]}" "${order[@]}"); fi
    done
    for name in "${HTTPS_READS[@]}"; do
      static="$work/nginx/www/static/tls-$name.xml"
      for entry in "${order[@]}"; do
        read -r label pid port cookie <<<"$entry"
        url="https://127.0.0.1:$port/Zuvurazev/ZaltEmissao.asp?$(query_of "$name")"
        server=$(cpu_pids=$pid measure "$url" -H "Cookie: $cookie")
        nginx=$(cpu_pids=$(nginx_pids) measure "https://127.0.0.1:$nginx_tls_port/static/tls-$name.xml")
        https_rows+=("read $round $name $(wc -c <"$static") $label $server $nginx")
      done
    done
    name=${HTTPS_READS[0]}
    for entry in "${order[@]}"; do
      read -r label pid port cookie <<<"$entry"
      url="https://127.0.0.1:$port/Zuvurazev/ZaltEmissao.asp?$(query_of "$name")"
      server=$(cpu_pids=$pid measure_by 1 1 "$url" -H "Cookie: $cookie")
      nginx=$(cpu_pids=$(nginx_pids) measure_by 1 1 "https://127.0.0.1:$nginx_tls_port/static/tls-$name.xml")
      https_rows+=("alone $round $name $(wc -c <"$work/nginx/www/static/tls-$name.xml") $label $server $nginx")
      read -r server _ < <(measure "$url" -H "Cookie: $cookie" -H "Connection: close")
      read -r nginx _ < <(measure "https://127.0.0.1:$nginx_tls_port/static/tls-$name.xml" -H "Connection: close")
      https_rows+=("handshakes $round $label $server $nginx")
    done
  done
  # nginx's once, first: its workers keep what their connections took, so a second count finds none.
  local nginx_kib
  nginx_kib=$(idle_cost "$nginx_tls_port" nginx_pids)
  for entry in "${https_servers[@]}"; do
    read -r label pid port cookie <<<"$entry"
    https_rows+=("memory $label $(idle_cost "$port" "echo $pid") $nginx_kib")
    kill -0 "$pid" 2>/dev/null || { echo "zalt-server with TLS ended ($label):" >&2; cat "$work/tls-$label.log" >&2; exit 1; }
  done
}

print_https() {
  local row kind round name bytes label rps p99 cpu nrps np99 ncpu l
  echo
  echo "HTTPS, the same certificate and key (P-256) for both, each measurement beside nginx's in the same minute"
  echo "(wrk -t$THREADS -c$CONNECTIONS -d$DURATION, 127.0.0.1; alone: wrk -t1 -c1; ratio = server / nginx;"
  echo " cpu: µs of CPU per request):"
  printf '%-6s %5s %-18s %6s %-6s %10s %8s %6s %10s %8s %6s %6s %6s %6s\n' what round command bytes server "req/s" \
    "p99 ms" cpu "nginx r/s" "p99 ms" cpu ratio "p99 r" "cpu r"
  for row in "${https_rows[@]}"; do
    read -r kind round name bytes label rps p99 cpu nrps np99 ncpu <<<"$row"
    [[ $kind == read || $kind == alone ]] || continue
    printf '%-6s %5s %-18s %6s %-6s %10s %8s %6s %10s %8s %6s %6s %6s %6s\n' "$kind" "$round" "$name" "$bytes" \
      "$label" "$rps" "$p99" "$cpu" "$nrps" "$np99" "$ncpu" "$(ratio "$rps" "$nrps")" "$(ratio "$p99" "$np99")" \
      "$(ratio "$cpu" "$ncpu")"
  done
  for row in "${https_rows[@]}"; do
    read -r kind round label rps nrps <<<"$row"
    [[ $kind == handshakes ]] || continue
    printf 'round %s, new connections, one request each with a full handshake: %s %s/s, nginx %s/s, ratio %s\n' \
      "$round" "$label" "$rps" "$nrps" "$(ratio "$rps" "$nrps")"
  done
  for row in "${https_rows[@]}"; do
    read -r kind label rps nrps <<<"$row"
    [[ $kind == memory ]] || continue
    printf 'memory per idle HTTPS connection (%s open): %s %s KiB, nginx %s KiB, ratio %s\n' "$IDLE" "$label" \
      "$rps" "$nrps" "$(ratio "$rps" "$nrps")"
  done
  echo "Medians over the $READ_ROUNDS rounds of the ratios to nginx (req/s, p99, cpu per request):"
  for entry in "${https_servers[@]}"; do
    read -r l _ <<<"$entry"
    for kind in read alone; do
      for name in "${HTTPS_READS[@]}"; do
        [[ $kind == alone && $name != "${HTTPS_READS[0]}" ]] && continue
        printf '  %-6s %-6s %-18s %6s %6s %6s\n' "$l" "$kind" "$name" "$(median_ratio "$kind" "$name" "$l" 6 9)" \
          "$(median_ratio "$kind" "$name" "$l" 7 10)" "$(median_ratio "$kind" "$name" "$l" 8 11)"
      done
    done
    printf '  %-6s %-25s %6s\n' "$l" handshakes "$(median_ratio handshakes "" "$l" 4 5)"
  done
}
# median_ratio KIND NAME LABEL A B: the median over the rows of KIND (of command NAME, any for the
# handshakes) of LABEL's server of field A / field B (fields counted from 1).
median_ratio() {
  local row f
  for row in "${https_rows[@]}"; do
    read -r -a f <<<"$row"
    [[ ${f[0]} == "$1" ]] || continue
    if [[ $1 == handshakes ]]; then [[ ${f[2]} == "$3" ]] || continue
    else [[ ${f[2]} == "$2" && ${f[4]} == "$3" ]] || continue; fi
    ratio "${f[$4 - 1]}" "${f[$5 - 1]}"
    echo
  done | median
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# ---- 7. key exchange: the CPU of handshakes by offered group, a quick command beside ffdhe hellos ---
# For this tree's server, BENCH_BEFORE's (another build, e.g. main's) when given, and nginx's HTTPS
# (its default groups), each with the certificate above: the server's CPU time (user + system, from
# /proc) over BENCH_HANDSHAKES handshakes of `openssl s_client -tls1_3 -groups G`, one at a time, for
# each group of BENCH_GROUPS, and how many were accepted; then the median and the longest of
# BENCH_QUICK requests of a quick command (a new HTTPS connection each, by curl), alone and while one
# client replays a recorded ffdhe8192 ClientHello BENCH_REPLAY_RATE times a second (a bash loop on
# /dev/tcp: no cryptography on its side), each connection closed after 2 s at most.
HANDSHAKES=${BENCH_HANDSHAKES:-100}
GROUPS_OFFERED=${BENCH_GROUPS:-X25519 P-256 P-384 ffdhe2048 ffdhe4096 ffdhe8192}
QUICK=${BENCH_QUICK:-40}
REPLAY_RATE=${BENCH_REPLAY_RATE:-15}
# The CPU seconds so far of the processes whose pids are given.
cpu_of() {
  local pid total=0 ticks
  for pid in "$@"; do
    ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    total=$((total + ticks))
  done
  awk -v t="$total" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }'
}
# handshake_cpu PORT "PIDS COMMAND" GROUP: "<CPU seconds> <handshakes accepted>".
handshake_cpu() {
  local port=$1 pids=$2 group=$3 before accepted=0
  before=$(cpu_of $($pids))
  for _ in $(seq 1 "$HANDSHAKES"); do
    if timeout 10 openssl s_client -connect "127.0.0.1:$port" -tls1_3 -groups "$group" -brief </dev/null 2>&1 |
      grep -q '^CONNECTION ESTABLISHED'; then accepted=$((accepted + 1)); fi
  done
  echo "$(awk -v a="$(cpu_of $($pids))" -v b="$before" 'BEGIN { printf "%.2f", a - b }') $accepted"
}
# quick_latency URL: "<median ms> <max ms>" of BENCH_QUICK requests, a new connection each.
quick_latency() {
  local times=()
  for _ in $(seq 1 "$QUICK"); do
    times+=("$(curl -s -o /dev/null --max-time 20 --cacert "$tls/ca.pem" -w '%{time_total}' "$1")")
    sleep 0.05
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 * 1000 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f", m, v[NR] }'
}
# replay_hellos PORT SECONDS: the recorded hello, REPLAY_RATE times a second, in the background.
replay_hellos() {
  local port=$1 end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port" && cat "$work/ffdhe-hello.bin" >&3 && timeout 2 cat <&3 >/dev/null) \
      2>/dev/null &
    sleep "$(awk -v r="$REPLAY_RATE" 'BEGIN { printf "%.3f", 1 / r }')"
  done
  wait
}
# Records the ClientHello `openssl s_client -groups ffdhe8192` sends (its record header and message,
# from -msg's hex dump) to the server on port $1.
record_hello() {
  timeout 10 openssl s_client -connect "127.0.0.1:$1" -tls1_3 -groups ffdhe8192 -msg </dev/null 2>/dev/null |
    awk '/^>>> .*RecordHeader/ { grab = 1; next } /^>>> .*ClientHello/ { grab = 1; next }
         /^(>>>|<<<)/ { if (grab) exit; next } grab { print }' | xxd -r -p >"$work/ffdhe-hello.bin"
  [[ -s "$work/ffdhe-hello.bin" ]] || { echo "no ClientHello recorded" >&2; return 1; }
}
# Rows "label group cpu accepted" and "label quiet-median quiet-max replay-median replay-max".
kex_cpu=()
kex_latency=()
# kex_run LABEL PORT "PIDS COMMAND" URL
kex_run() {
  local label=$1 port=$2 pids=$3 url=$4 group quiet replay replay_pid
  for group in $GROUPS_OFFERED; do kex_cpu+=("$label $group $(handshake_cpu "$port" "$pids" "$group")"); done
  quiet=$(quick_latency "$url")
  replay_hellos "$port" $((QUICK / 5 + 30)) &
  replay_pid=$!
  sleep 1
  replay=$(quick_latency "$url")
  kill "$replay_pid" 2>/dev/null || true
  wait "$replay_pid" 2>/dev/null || true
  kex_latency+=("$label $quiet $replay")
}
# kex_server LABEL BINARY: a zalt-server with the certificate, measured by kex_run, then stopped.
kex_server() {
  start_side_server "$1" "$2" --tls-cert "$tls/server.pem" --tls-key "$tls/server.key"
  [[ -s "$work/ffdhe-hello.bin" ]] || record_hello "$side_port" || exit 1
  kex_run "$1" "$side_port" "echo $side_pid" \
    "https://127.0.0.1:$side_port/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=01/01/2009"
  stop_side_server
}
kex_bench() {
  kex_server server "$SERVER_BIN"
  [[ -z ${BENCH_BEFORE:-} ]] || kex_server before "$BENCH_BEFORE"
  echo 'VERSAO_ZALT_EMISSAO' >"$work/nginx/www/static/quick.xml"
  kex_run nginx "$nginx_tls_port" nginx_pids "https://127.0.0.1:$nginx_tls_port/static/quick.xml"
}
print_kex() {
  local label group cpu accepted qm qx rm rx
  echo
  echo "Key exchange: CPU seconds of the server for $HANDSHAKES TLS 1.3 handshakes offering one group" \
    "(accepted of $HANDSHAKES):"
  printf '  %-8s %-10s %8s %9s\n' server group "CPU s" accepted
  for r in "${kex_cpu[@]}"; do
    read -r label group cpu accepted <<<"$r"
    printf '  %-8s %-10s %8s %9s\n' "$label" "$group" "$cpu" "$accepted"
  done
  echo "A quick command, a new HTTPS connection each ($QUICK requests), alone and while one client" \
    "replays an ffdhe8192 ClientHello $REPLAY_RATE times a second:"
  printf '  %-8s %12s %10s %14s %12s\n' server "median ms" "max ms" "replay median" "replay max"
  for r in "${kex_latency[@]}"; do
    read -r label qm qx rm rx <<<"$r"
    printf '  %-8s %12s %10s %14s %12s\n' "$label" "$qm" "$qx" "$rm" "$rx"
  done
}

if [[ ${BENCH_ONLY:-} == kex ]]; then
  kex_bench
  print_kex
  exit 0
fi

if [[ ${BENCH_ONLY:-} == https ]]; then
  https_bench
  print_https
  exit 0
fi

# ---- 9. one client's share --------------------------------------------------------------------
FLOOD_SECONDS=${BENCH_FLOOD_SECONDS:-20}
# flood_run LABEL PORT PIDS-COMMAND TARGET ASK FLOODERS: a row of flood_rows.
flood_rows=()
flood_run() {
  local label=$1 port=$2 pids=$3 target=$4 ask=$5 flooders=$6 before peak now load_pid
  before=$(rss_of $($pids))
  peak=$before
  "$LOAD_BIN" keyupdate --port "$port" --ca "$tls/ca.pem" --target "$target" --ask "$ask" \
    --flooders "$flooders" --seconds "$FLOOD_SECONDS" >"$work/flood.out" &
  load_pid=$!
  while kill -0 "$load_pid" 2>/dev/null; do
    now=$(rss_of $($pids))
    ((now > peak)) && peak=$now
    sleep 0.2
  done
  wait "$load_pid" || { echo "zalt-bench-load keyupdate failed" >&2; exit 1; }
  sleep 15
  flood_rows+=("$label $ask $flooders $(cat "$work/flood.out") $before $peak $(rss_of $($pids))")
}
begun_rows=()
placement_rows=()
fair_server() {
  local label=$1 bin=$2 bytes fair_cookie quick heavy
  local version="/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009"
  local login="/Zuvurazev/ZaltEmissao.asp?comando=LOGIN&EMPRESA=$COMPANY&USUARIO=$LOGIN_USER&SENHA=$PASSWORD"
  start_side_server "$label" "$bin" --tls-cert "$tls/server.pem" --tls-key "$tls/server.key"
  flood_run "$label" "$side_port" "echo $side_pid" "$version" yes 1
  flood_run "$label" "$side_port" "echo $side_pid" "$version" no 1
  flood_run "$label" "$side_port" "echo $side_pid" "$version" yes 4
  stop_side_server
  for bytes in 1 40; do
    start_side_server "$label" "$bin" --tls-cert "$tls/server.pem" --tls-key "$tls/server.key" --max-connections 4
    begun_rows+=("$label $bytes $("$LOAD_BIN" begun --port "$side_port" --ca "$tls/ca.pem" --connections 4 \
      --bytes "$bytes" --target "$login")")
    stop_side_server
  done
  start_side_server "$label" "$bin"
  curl -s -D "$work/fair-login.headers" -o /dev/null "http://127.0.0.1:$side_port$login"
  fair_cookie=$(cookie_of "$work/fair-login.headers")
  [[ -n "$fair_cookie" ]] || { echo "login failed ($label)" >&2; exit 1; }
  # Quick: a document type no document has (found through an index, in a fraction of a millisecond).
  heavy=$(query_of sel_duplicata)
  quick=$(sed 's/ID_TIP_DOC=[^&]*/ID_TIP_DOC=7777/' <<<"$heavy")
  placement_rows+=("$label $("$LOAD_BIN" placement --port "$side_port" --cookie "$fair_cookie" --heavy "$heavy" \
    --quick "$quick" --cheap "$(query_of sel_dados_empresa)")")
  stop_side_server
}
fairness_bench() {
  fair_server after "$SERVER_BIN"
  [[ -z ${BENCH_BEFORE:-} ]] || fair_server before "$BENCH_BEFORE"
  echo 'VERSAO_ZALT_EMISSAO' >"$work/nginx/www/static/quick.xml"
  flood_run nginx "$nginx_tls_port" nginx_pids /static/quick.xml yes 1
  flood_run nginx "$nginx_tls_port" nginx_pids /static/quick.xml no 1
  flood_run nginx "$nginx_tls_port" nginx_pids /static/quick.xml yes 4
}
print_fairness() {
  local r label ask flooders slowest p99 fresh updates connections before peak after bytes closed newcomer status took
  echo
  echo "Key-update floods of ${FLOOD_SECONDS} s over HTTPS (asking for the server's update or not), a workstation's" \
    "cheap request meanwhile on 8 kept connections and on a new one every 0.5 s; RSS in KiB:"
  printf '  %-7s %-4s %8s %11s %9s %12s %12s %11s %9s %9s %10s\n' server ask flooders "slowest ms" "p99 ms" \
    "new conn ms" "key updates" connections "RSS before" "RSS peak" "RSS +15 s"
  for r in "${flood_rows[@]}"; do
    read -r label ask flooders slowest p99 fresh updates connections before peak after <<<"$r"
    printf '  %-7s %-4s %8s %11s %9s %12s %12s %11s %9s %9s %10s\n' "$label" "$ask" "$flooders" "$slowest" "$p99" \
      "$fresh" "$updates" "$connections" "$before" "$peak" "$after"
  done
  echo "Begun records: 4 connections at --max-connections 4, each a record's header and some bytes of it;" \
    "seconds until the last was closed, until a login on a new connection was answered (\"-\": never, 130 s):"
  for r in "${begun_rows[@]}"; do
    read -r label bytes closed newcomer status <<<"$r"
    printf '  %-7s %2s bytes: closed after %s s, login answered after %s s (status %s)\n' "$label" "$bytes" \
      "$closed" "$newcomer" "$status"
  done
  echo "Trained placement: 1 sel_duplicata of $DOCUMENTS documents, 200 that find nothing, then 8 at once;" \
    "sel_dados_empresa on 8 connections meanwhile:"
  for r in "${placement_rows[@]}"; do
    read -r label slowest p99 took <<<"$r"
    printf '  %-7s slowest %s ms, p99 %s ms (the 8 took %s s)\n' "$label" "$slowest" "$p99" "$took"
  done
}
if [[ ${BENCH_ONLY:-} == fairness ]]; then
  fairness_bench
  print_fairness
  exit 0
fi

# ---- 10. heads cut into records ----------------------------------------------------------------
HEAD_SECONDS=${BENCH_HEAD_SECONDS:-5}
# head_cpu PORT PIDS-COMMAND TARGET CUT: "<ms of CPU per head> <records per head>" of one client
# sending the head on a kept connection, one head after the other.
head_cpu() {
  local before answered refused records out
  before=$(cpu_ticks $($2))
  out=$("$LOAD_BIN" heads --port "$1" --ca "$tls/ca.pem" --target "$3" --cut "$4" --clients 1 --seconds "$HEAD_SECONDS")
  read -r answered refused records _ <<<"$out"
  ((answered > 0 && refused == 0)) || { echo "zalt-bench-load heads ($4): $out" >&2; exit 1; }
  awk -v t=$(($(cpu_ticks $($2)) - before)) -v hz="$(getconf CLK_TCK)" -v n="$answered" -v r="$records" \
    'BEGIN { printf "%.3f %d", t / hz * 1000 / n, r }'
}
# head_probes PORT PIDS-COMMAND TARGET CLIENTS: the workstation's "<slowest ms> <p99 ms> <new connection
# slowest ms>" beside CLIENTS connections sending heads in a record per line, then "<cores the server
# used> <heads>". Those clients run at nice 19 in a process of their own: making 1,581 records a head
# costs them about what reading them costs the server, and on a host with as many cores as busy
# threads their CPU would otherwise delay the workstation's, which is not the server's doing.
head_probes() {
  local before out heads=0 load_pid=""
  before=$(cpu_ticks $($2))
  if (($4 > 0)); then
    nice -n 19 "$LOAD_BIN" heads --port "$1" --ca "$tls/ca.pem" --target "$3" --cut lines --clients "$4" \
      --seconds "$HEAD_SECONDS" >"$work/heads.out" &
    load_pid=$!
  fi
  out=$("$LOAD_BIN" workstation --port "$1" --ca "$tls/ca.pem" --target "$3" --seconds "$HEAD_SECONDS")
  if [[ -n $load_pid ]]; then
    wait "$load_pid" || { echo "zalt-bench-load heads failed" >&2; exit 1; }
    read -r heads _ <"$work/heads.out"
  fi
  awk -v t=$(($(cpu_ticks $($2)) - before)) -v hz="$(getconf CLK_TCK)" -v s="$HEAD_SECONDS" -v rest="$out" \
    -v n="$heads" 'BEGIN { printf "%s %.2f %d", rest, t / hz / s, n }'
}
# Rows "label round one-ms lines-ms records quiet-slowest quiet-p99 quiet-new _ _ slowest p99 new cores heads".
head_rows=()
head_run() {
  local label=$1 port=$2 pids=$3 target=$4
  head_rows+=("$label $round $(head_cpu "$port" "$pids" "$target" one | cut -d' ' -f1) \
$(head_cpu "$port" "$pids" "$target" lines) $(head_probes "$port" "$pids" "$target" 0) \
$(head_probes "$port" "$pids" "$target" 8)")
}
heads_bench() {
  local version="/Zuvurazev/ZaltEmissao.asp?comando=VERSAO_ZALT_EMISSAO&Versao=07/01/2009" round
  local after_pid after_port before_pid before_port
  start_side_server after "$SERVER_BIN" --tls-cert "$tls/server.pem" --tls-key "$tls/server.key"
  after_pid=$side_pid after_port=$side_port
  if [[ -n ${BENCH_BEFORE:-} ]]; then
    start_side_server before "$BENCH_BEFORE" --tls-cert "$tls/server.pem" --tls-key "$tls/server.key"
    before_pid=$side_pid before_port=$side_port
  fi
  echo 'VERSAO_ZALT_EMISSAO' >"$work/nginx/www/static/quick.xml"
  for round in $(seq 1 "$READ_ROUNDS"); do
    head_run after "$after_port" "echo $after_pid" "$version"
    [[ -z ${BENCH_BEFORE:-} ]] || head_run before "$before_port" "echo $before_pid" "$version"
    head_run nginx "$nginx_tls_port" nginx_pids /static/quick.xml
  done
}
print_heads() {
  local r label round one lines records qs qp qn _c _h slowest p99 fresh cores heads l
  echo
  echo "Heads of about 8,000 bytes over HTTPS (zalt-bench-load heads, $HEAD_SECONDS s each): CPU per head of one" \
    "client sending it on a kept connection in one record and in a record per line; a workstation's cheap" \
    "request on 8 kept connections and a new one every 0.5 s, quiet and beside 8 connections sending" \
    "heads in a record per line at nice 19 (ms; cores: the server's CPU meanwhile):"
  printf '  %-7s %5s %9s %9s %7s %6s %22s %22s %6s %7s\n' server round "one ms" "lines ms" ratio records \
    "quiet slowest/p99/new" "beside slowest/p99/new" cores heads
  for r in "${head_rows[@]}"; do
    read -r label round one lines records qs qp qn _c _h slowest p99 fresh cores heads <<<"$r"
    printf '  %-7s %5s %9s %9s %7s %6s %22s %22s %6s %7s\n' "$label" "$round" "$one" "$lines" \
      "$(ratio "$lines" "$one")" "$records" "$qs/$qp/$qn" "$slowest/$p99/$fresh" "$cores" "$heads"
  done
  echo "  medians over the $READ_ROUNDS rounds (one ms, lines ms, ratio, quiet p99, beside p99, beside slowest, new connection):"
  for l in after before nginx; do
    local column=() rows=()
    for r in "${head_rows[@]}"; do [[ ${r%% *} == "$l" ]] && rows+=("$r"); done
    ((${#rows[@]})) || continue
    printf '  %-7s' "$l"
    for column in 3 4 ratio 7 12 11 13; do
      for r in "${rows[@]}"; do
        read -r -a f <<<"$r"
        if [[ $column == ratio ]]; then ratio "${f[3]}" "${f[2]}"; echo; else echo "${f[column - 1]}"; fi
      done | median | xargs printf ' %9s'
    done
    echo
  done
}
if [[ ${BENCH_ONLY:-} == heads ]]; then
  heads_bench
  print_heads
  exit 0
fi

# "name bytes server-req/s server-p99 nginx-req/s nginx-p99", a row per command and round.
results=()
for _ in $(seq 1 "$READ_ROUNDS"); do
  for entry in "${BENCH_COMMANDS[@]}"; do
    name=${entry%%|*}
    url="$base?$(query_of "$name")"
    curl -s -H "Cookie: $cookie" "$url" >"$work/nginx/www/static/$name.xml"
    if ! grep -q 'STATUS="OK"\|<rs:data>' "$work/nginx/www/static/$name.xml"; then
      echo "$name: unexpected reply: $(head -c 300 "$work/nginx/www/static/$name.xml")" >&2; exit 1
    fi
    server_result=$(measure "$url" -H "Cookie: $cookie")
    nginx_result=$(measure "http://127.0.0.1:$nginx_port/static/$name.xml")
    results+=("$name $(wc -c <"$work/nginx/www/static/$name.xml") $server_result $nginx_result")
  done
done

# ---- the first command again, 1,000 idle keep-alive connections open beside the busy ones ------
first_name=${BENCH_COMMANDS[0]%%|*}
first_url="$base?$(query_of "$first_name")"
start_idle "$work/idle.out" "$port" $((SECONDS_EACH + 4)) || exit 1
idle_result=$(measure "$first_url" -H "Cookie: $cookie")
wait "$idle_pid"
idle_pid=""
idle_open=$(sed -n 's/^OPEN //p' "$work/idle.out")

# ---- head of line: the first command, alone and beside heavy readers -----------------------------
# The heavy clients ask for sel_duplicata on BENCH_DOCUMENTS documents, each request with a key of its
# own (BENCH_N, which the command ignores) so that none is served from the kept replies.
heavy_url="$base?$(query_of sel_duplicata)"
# The script's argument names the run, so that no two runs ask for the same request.
cat >"$work/heavy.lua" <<'LUA'
local threads = 0
function setup(thread) threads = threads + 1; thread:set("id", threads) end
local tag = ""
function init(args) tag = args[1] or "" end
local n = 0
function request() n = n + 1; return wrk.format(nil, wrk.path .. "&BENCH_N=" .. tag .. id .. "-" .. n) end
LUA
heavy_bytes=$(curl -s -H "Cookie: $cookie" "$heavy_url" | wc -c)
# Processes that only spin, at normal priority, touching neither the server nor the network.
spin() {
  for _ in $(seq 1 "$1"); do
    sh -c 'while :; do :; done' &
    spinner_pids+=($!)
  done
}
stop_spinning() {
  kill "${spinner_pids[@]}"
  wait "${spinner_pids[@]}" 2>/dev/null || true
  spinner_pids=()
}
alone_result=$(measure_by 1 "$CORES" "$first_url" -H "Cookie: $cookie")
head_results=()
for heavy in $HEAVY_COUNTS; do
  wrk -t"$heavy" -c"$heavy" -d$((SECONDS_EACH + 3))s -s "$work/heavy.lua" -H "Cookie: $cookie" "$heavy_url" \
    -- "hol$heavy." >"$work/heavy.out" 2>&1 &
  heavy_pid=$!
  beside_result=$(measure_by 1 "$CORES" "$first_url" -H "Cookie: $cookie")
  wait "$heavy_pid"
  heavy_pid=""
  heavy_rps=$(awk '/^Requests\/sec:/ { print $2 }' "$work/heavy.out")
  spin "$heavy"
  spin_result=$(measure_by 1 "$CORES" "$first_url" -H "Cookie: $cookie")
  stop_spinning
  head_results+=("$heavy $beside_result $heavy_rps $spin_result")
done

# ---- NF generation: one client, then many at once; each order is generated once ---------------
total_orders=$(wc -l <"$work/gen-orders")
slice() { sed -n "$1,$2p" "$work/gen-orders" >"$work/gen-slice"; }
generate() {
  "$LOAD_BIN" generate --port "$port" --cookie "$gen_cookie" \
    --query "$gen_query" --orders "$work/gen-slice" --clients "$1" --seconds "$2"
}
slice 1 1000
generate 4 1 >/dev/null # warm-up: connections, statements
third=$(( (total_orders - 2 * BUSY_ORDERS - 1000) / 3 ))
slice 1001 $((1000 + third))
gen_one=$(generate 1 "$SECONDS_EACH")
slice $((1001 + third)) $((total_orders - 2 * BUSY_ORDERS))
gen_many=$(generate "$WRITERS" "$SECONDS_EACH")

# ---- busy host: one client at a time, quiet and then beside SPINNERS spinning processes ----------
# The median latency (ms) of one client: wrk's for sel_duplicata (each request computed anew),
# MANUTENCAO_OFT (an open order of the login's establishment) and the first command;
# zalt-bench-load's for SP_GERA_NF (every request a new order).
manutencao_order=$(curl -s -H "Cookie: $cookie" "$base?comando=sel_ordem_fatu&ID_ETB_ZALT=$ETB&ServerName=$SRV" |
  sed -n 's/.*ID_ORD_FAT="\([0-9]*\)".*/\1/p' | head -1)
[[ -n "$manutencao_order" ]] || { echo "no open order for MANUTENCAO_OFT" >&2; exit 1; }
manutencao_url="$base?comando=MANUTENCAO_OFT&ID_ETB_ZALT=$ETB&ID_ORD_FAT=$manutencao_order&DC_OBS=BENCH"
manutencao_url+="&QT_ESP=3,000&PESO_BRU=12,500&PESO_LIQ=11,250&ServerName=$SRV"
grep -q 'STATUS="OK"' <(curl -s -H "Cookie: $cookie" "$manutencao_url") || {
  echo "MANUTENCAO_OFT failed" >&2; exit 1; }
# A run in which no request was answered gives "none".
median() {
  wrk -t1 -c1 -d"$DURATION" --latency "$@" >"$work/wrk.out" 2>&1 || { cat "$work/wrk.out" >&2; return 1; }
  if grep -q '^ *0 requests in' "$work/wrk.out"; then echo none; return; fi
  awk '$1 == "50%" {
      v = $2; unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v)
      if (unit == "us") v = v / 1000; else if (unit == "s") v = v * 1000; else if (unit == "m") v = v * 60000
      printf "%.3f\n", v
    }' "$work/wrk.out"
}
# busy_run TAG FIRST_ORDER: "sel_duplicata MANUTENCAO_OFT SP_GERA_NF first" medians; the generation
# takes BUSY_ORDERS orders of the list from FIRST_ORDER on.
busy_run() {
  local dup man gen first
  dup=$(median -s "$work/heavy.lua" -H "Cookie: $cookie" "$heavy_url" -- "$1.")
  man=$(median -H "Cookie: $cookie" "$manutencao_url")
  slice "$2" $(($2 + BUSY_ORDERS - 1))
  read -r _ refused _ _ gen _ < <(generate 1 "$SECONDS_EACH")
  ((refused == 0)) || { echo "SP_GERA_NF refused $refused orders" >&2; return 1; }
  first=$(median -H "Cookie: $cookie" "$first_url")
  echo "$dup $man $gen $first"
}
quiet_result=$(busy_run quiet $((total_orders - 2 * BUSY_ORDERS + 1)))
spin "$SPINNERS"
busy_result=$(busy_run busy $((total_orders - BUSY_ORDERS + 1)))
stop_spinning
[[ ${BENCH_ONLY:-} == plain ]] || https_bench

echo
printf '%-22s %8s %14s %10s %14s %10s %8s\n' command bytes "server req/s" "p99 ms" "nginx req/s" "p99 ms" ratio
for r in "${results[@]}"; do
  read -r name bytes srps sp99 nrps np99 <<<"$r"
  ratio=$(awk -v a="$srps" -v b="$nrps" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-22s %8s %14s %10s %14s %10s %8s\n' "$name" "$bytes" "$srps" "$sp99" "$nrps" "$np99" "$ratio"
done
echo "(wrk -t$THREADS -c$CONNECTIONS -d$DURATION, keep-alive, 127.0.0.1; ratio = server / nginx)"

read -r idle_rps idle_p99 <<<"$idle_result"
echo
echo "$first_name with $IDLE idle keep-alive connections open beside the $CONNECTIONS busy ones:"
printf '  %s req/s, p99 %s ms; idle connections still open afterwards: %s of %s\n' \
  "$idle_rps" "$idle_p99" "$idle_open" "$IDLE"

read -r alone_rps alone_p99 <<<"$alone_result"
echo
echo "$first_name by $CORES connections (wrk -t1 -c$CORES), alone and beside clients of sel_duplicata" \
  "($heavy_bytes bytes, $DOCUMENTS documents, each computed anew):"
printf '  alone:  %s req/s, p99 %s ms\n' "$alone_rps" "$alone_p99"
for r in "${head_results[@]}"; do
  read -r heavy beside_rps beside_p99 heavy_rps spin_rps spin_p99 <<<"$r"
  printf '  beside %s: %s req/s, p99 %s ms (%s x alone; sel_duplicata meanwhile: %s req/s)\n' "$heavy" \
    "$beside_rps" "$beside_p99" "$(ratio "$beside_p99" "$alone_p99")" "$heavy_rps"
  printf '    reference, beside %s processes that only spin: %s req/s, p99 %s ms (%s x alone)\n' "$heavy" \
    "$spin_rps" "$spin_p99" "$(ratio "$spin_p99" "$alone_p99")"
done

echo
echo "NF generation (SP_GERA_NF, a new order per request):"
printf '  %-10s %8s %8s %8s %10s %9s %9s\n' clients NFs refused seconds "NF/s" "p50 ms" "p99 ms"
read -r n1 r1 s1 rps1 p50_1 p99_1 <<<"$gen_one"
read -r n2 r2 s2 rps2 p50_2 p99_2 <<<"$gen_many"
printf '  %-10s %8s %8s %8s %10s %9s %9s\n' 1 "$n1" "$r1" "$s1" "$rps1" "$p50_1" "$p99_1"
printf '  %-10s %8s %8s %8s %10s %9s %9s\n' "$WRITERS" "$n2" "$r2" "$s2" "$rps2" "$p50_2" "$p99_2"
printf '  throughput of %s clients / 1 client: %s\n' "$WRITERS" \
  "$(awk -v a="$rps2" -v b="$rps1" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"

echo
echo "Busy host: median ms of one client, quiet and beside $SPINNERS processes that only spin ($CORES cores):"
printf '  %-22s %10s %10s %8s\n' request quiet busy "busy/quiet"
read -r -a quiet <<<"$quiet_result"
read -r -a busy <<<"$busy_result"
busy_names=("sel_duplicata (anew)" MANUTENCAO_OFT SP_GERA_NF "$first_name")
for i in 0 1 2 3; do
  printf '  %-22s %10s %10s %8s\n' "${busy_names[$i]}" "${quiet[$i]}" "${busy[$i]}" \
    "$(ratio "${busy[$i]}" "${quiet[$i]}")"
done

[[ ${BENCH_ONLY:-} == plain ]] || print_https
