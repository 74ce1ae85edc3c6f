#!/usr/bin/env bash
# cmake --install of the build tree into a temporary prefix: the server, the client and its desktop
# entry (when the client was built), every file of deploy/ with the unit naming the installed server;
# then the installed server, started on a new database, answers the client's version check.
#   InstalledServerTest.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3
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
fail() {
  echo "FALHA: $*" >&2
  exit 1
}

prefix=$work/prefixo
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

[[ -x $prefix/bin/zalt-server ]] || fail "bin/zalt-server não foi instalado"
if [[ -x $build/src/app/zaltemissao ]]; then
  [[ -x $prefix/bin/zaltemissao ]] || fail "bin/zaltemissao não foi instalado"
  grep -qx 'Exec=zaltemissao' "$prefix/share/applications/zaltemissao.desktop" ||
    fail "share/applications/zaltemissao.desktop falta ou não abre o zaltemissao"
fi
while IFS= read -r -d '' file; do
  [[ -f $prefix/share/zalt-server/$file ]] || fail "deploy/$file não foi instalado em share/zalt-server"
done < <(cd "$source/deploy" && find . -type f -printf '%P\0')
unit=$prefix/share/zalt-server/zalt-server.service
grep -q "^ExecStart=$prefix/bin/zalt-server " "$unit" || fail "o ExecStart da unidade não é $prefix/bin/zalt-server"
if systemd-analyze --version >/dev/null 2>&1; then
  systemd-analyze verify "$unit" || fail "systemd-analyze verify recusou a unidade"
  systemd-analyze verify "$prefix"/share/zalt-server/zalt-server-backup.{service,timer} ||
    fail "systemd-analyze verify recusou a cópia de segurança (zalt-server-backup.service e .timer)"
fi
# verify checks no program a unit runs: those of the copy are the system's (sqlite3 among them).
for program in $(sed -n 's|^ExecStart=\([^ ]*\).*|\1|p' "$prefix/share/zalt-server/zalt-server-backup.service"); do
  [[ -x $program ]] || fail "zalt-server-backup.service executa $program, que não existe"
done

"$prefix/bin/zalt-server" --port 0 --db "$work/banco/zalt.db" --create 2>"$work/server.log" &
server_pid=$!
url=
for _ in $(seq 1200); do # two minutes at most, however slow the build
  url=$(sed -n 's|.*escutando em \(http://127\.0\.0\.1:[0-9]*/[^ ]*\).*|\1|p' "$work/server.log")
  [[ -n $url ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n $url ]] || { cat "$work/server.log" >&2; fail "o servidor instalado não iniciou"; }
reply=$(curl -s --max-time 60 "$url?comando=VERSAO_ZALT_EMISSAO") || fail "o servidor instalado não respondeu"
[[ $reply == *'<PRINCIPAL COMANDO="VERSAO_ZALT_EMISSAO" STATUS="OK">'* ]] ||
  fail "resposta inesperada do servidor instalado: $reply"
echo "instalado em $prefix; o servidor instalado respondeu"
