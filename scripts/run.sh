#!/usr/bin/env bash
# Runs ZaltEmissao on this machine against a local demo server:
#   installs what is missing (Debian), builds into build/, creates the demo database if it is
#   missing, starts zalt-server on 127.0.0.1, writes the client's settings (server address, raw
#   printing into a folder), shows the demo logins and starts the client. The server stops when
#   the client exits.
#   scripts/run.sh                 with a graphical session
#   xvfb-run -a scripts/run.sh     without one (a virtual X server)
# ZALT_DEMO_DIR chooses the data folder (default: build/demo): demo.db, server.log,
# config/ZaltEmissao/ZaltEmissao.ini and impressoes/ (one file per raw print job).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Não há tela gráfica (DISPLAY e WAYLAND_DISPLAY estão vazios)." >&2
  echo "Para rodar numa tela virtual:  xvfb-run -a scripts/run.sh" >&2
  echo "(o xvfb-run vem com: sudo scripts/install-deps.sh)" >&2
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target zalt-server zaltemissao

data=${ZALT_DEMO_DIR:-$root/build/demo}
mkdir -p "$data/impressoes" "$data/config/ZaltEmissao"
[[ -f $data/demo.db ]] || echo "Criando o banco de demonstração em $data/demo.db (alguns segundos)..."

server_pid=
stop_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
trap stop_server EXIT

# --demo fills the database only when it is empty, and lists the demo logins.
# Port 8080 when it is free, any free port otherwise.
port=8080
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then port=0; fi
build/backend/zalt-server --listen 127.0.0.1 --port "$port" --db "$data/demo.db" --demo >"$data/server.log" 2>&1 &
server_pid=$!
url=
for _ in $(seq 1200); do
  url=$(sed -n 's|.*escutando em \(http://127\.0\.0\.1:[0-9]*/[^ ]*\).*|\1|p' "$data/server.log")
  [[ -n $url ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $url ]]; then
  echo "zalt-server não iniciou:" >&2
  cat "$data/server.log" >&2
  exit 1
fi

# The client reads its settings from the standard place under XDG_CONFIG_HOME.
export XDG_CONFIG_HOME=$data/config
cat >"$XDG_CONFIG_HOME/ZaltEmissao/ZaltEmissao.ini" <<INI
[servidor]
url=$url?

[impressao]
destino=pasta
pasta=$data/impressoes
INI

sed -n '/^Logins de demonstração/,/^zalt-server escutando/p' "$data/server.log" | grep -v '^zalt-server escutando'
echo
echo "Servidor:   $url (log em $data/server.log)"
echo "Impressões: $data/impressoes (um arquivo por trabalho de impressão)"
echo "Exemplo de login: empresa 3681, usuário admin, senha zalt-admin"
echo

status=0
build/src/app/zaltemissao || status=$?
stop_server
exit "$status"
