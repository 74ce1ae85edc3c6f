#!/usr/bin/env bash
# Runs ZaltEmissao on this machine against a local demo server:
#   installs what is missing (Debian), builds into build/, creates the demo database if it is
#   missing or empty (zalt-server --demo), starts zalt-server on 127.0.0.1, writes the client's
#   settings (server address, printing into a folder), shows the demo logins and starts the
#   client. The server stops when the client exits.
#   scripts/run.sh                 with a graphical session
#   xvfb-run -a scripts/run.sh     without one (a virtual X server)
# ZALT_DEMO_DIR chooses the data folder (default: build/demo): demo.db, server.log,
# config/ZaltEmissao/ZaltEmissao.ini, impressoes/ (one file per raw print job, one PDF per page
# document) and imagens/ (the pictures of the printed documents, from scripts/demo-imagens).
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
mkdir -p "$data/impressoes" "$data/config/ZaltEmissao" "$data/imagens"
cp -n scripts/demo-imagens/*.jpg "$data/imagens/"
[[ -s $data/demo.db ]] || echo "Criando o banco de demonstração em $data/demo.db (alguns segundos)..."

source scripts/lib/demo-server.sh
trap stop_demo_server EXIT
trap 'stop_demo_server; exit 143' INT TERM

# Port 8080 when it is free, any free port otherwise.
port=8080
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then port=0; fi
start_demo_server build/backend/zalt-server "$port" "$data/demo.db" "$data/server.log"

# The client reads its settings from the standard place under XDG_CONFIG_HOME.
export XDG_CONFIG_HOME=$data/config
cat >"$XDG_CONFIG_HOME/ZaltEmissao/ZaltEmissao.ini" <<INI
[servidor]
url=$url?

[impressao]
destino=pasta
pasta=$data/impressoes

[documentos]
pasta=$data/imagens
INI

sed -n '/^Logins de demonstração/,/^zalt-server escutando/p' "$data/server.log" | grep -v '^zalt-server escutando'
echo
echo "Servidor:   $url (log em $data/server.log)"
echo "Impressões: $data/impressoes (um arquivo por trabalho de impressão)"
echo "Login de demonstração: empresa 100, usuário admin, senha zalt-admin"
echo

status=0
build/src/app/zaltemissao || status=$?
stop_demo_server
exit "$status"
