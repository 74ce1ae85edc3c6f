# Sourced by scripts/run.sh, scripts/screenshots.sh and the other scripts that start servers: starts and stops zalt-server on 127.0.0.1
# with the demo data set.
#   start_demo_server BINARY PORT DB LOG [OPTION...]   sets server_pid and url (the endpoint, without
#     "?"); the options go to the server after the usual ones
#   stop_demo_server
#   listening_url LOG PID   the endpoint (without "?", http or https) that the zalt-server of PID
#     says in LOG it listens on, once it does; fails, showing the log, when the process ends first
#     or has not said it within two minutes
#   free_port   a port of 127.0.0.1 that nothing listens on, below the kernel's range of ephemeral
#     ports (the client connections of a run take theirs from that range, and could take one
#     picked there)

server_pid=
url=

listening_url() {
  local found
  for _ in $(seq 1200); do
    # The log may not exist yet: the server's shell opens it.
    found=$(sed -n 's|.*escutando em \(https\{0,1\}://127\.0\.0\.1:[0-9]*/[^ ]*\).*|\1|p' "$1" 2>/dev/null || true)
    [[ -n $found ]] && { echo "$found"; return 0; }
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  echo "zalt-server não iniciou:" >&2
  cat "$1" >&2
  return 1
}

start_demo_server() {
  local binary=$1 port=$2 db=$3 log=$4
  shift 4
  # --demo creates the database when it is missing or empty, fills it only when it holds no
  # company, and lists the demo logins. A file that is not a zalt-server database is refused (and
  # left as it is): the server's message is shown below.
  "$binary" --listen 127.0.0.1 --port "$port" --db "$db" --demo "$@" >"$log" 2>&1 &
  server_pid=$!
  url=$(listening_url "$log" "$server_pid") || return 1
}

free_port() {
  local p low
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range
  for _ in $(seq 1 50); do
    p=$((10000 + RANDOM % (low - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  return 1
}

stop_demo_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
