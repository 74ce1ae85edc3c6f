#!/usr/bin/env bash
# cmake --install of the build tree into a staging folder (DESTDIR): the server, the client and its
# desktop entry (when the client was built), every file of deploy/ with the units (the server's, the
# daily copy's) running the server of the configured prefix, the READMEs that the server's unit names
# as its documentation; every installed file listed in the install manifest. Then both programs say
# the version of this build, the installed server, started on a new database, answers the client's
# version check, and the README's uninstall (the manifest's files removed, then the folders of ours)
# leaves nothing of ours under the prefix.
#   InstalledServerTest.sh CMAKE BUILD_DIR SOURCE_DIR INSTALL_PREFIX DOC_DIR VERSION
set -euo pipefail
cmake=$1 build=$2 source=$3 installed=$4 docdir=$5 version=$6
work=$(mktemp -d)
server_pid=
# Every rule of the project is in CMake's default component: naming it installs them all, and the
# manifest goes to install_manifest_Unspecified.txt, leaving the install_manifest.txt of a real
# install of this build (the README's uninstall reads it) as it was.
manifest=$build/install_manifest_Unspecified.txt
cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work" "$manifest"
}
trap cleanup EXIT
fail() {
  echo "FALHA: $*" >&2
  exit 1
}

root=$work/raiz
prefix=$root$installed
DESTDIR=$root "$cmake" --install "$build" --component Unspecified >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

[[ -x $prefix/bin/zalt-server ]] || fail "bin/zalt-server não foi instalado"
programs=(zalt-server)
if [[ -x $build/src/app/zaltemissao ]]; then
  [[ -x $prefix/bin/zaltemissao ]] || fail "bin/zaltemissao não foi instalado"
  grep -qx 'Exec=zaltemissao' "$prefix/share/applications/zaltemissao.desktop" ||
    fail "share/applications/zaltemissao.desktop falta ou não abre o zaltemissao"
  programs+=(zaltemissao)
fi
while IFS= read -r -d '' file; do
  [[ -f $prefix/share/zalt-server/${file%.in} ]] || fail "deploy/$file não foi instalado em share/zalt-server"
done < <(cd "$source/deploy" && find . -type f -printf '%P\0')

# The manifest names every file installed, and only those (by their paths without DESTDIR).
[[ -f $manifest ]] || fail "cmake --install não escreveu $manifest"
sed "s|^|$root|" "$manifest" >"$work/manifesto"
listed=$(sort "$work/manifesto")
found=$(find "$root" ! -type d | sort)
[[ $listed == "$found" ]] || fail "o manifesto e os arquivos instalados diferem:
$(diff <(echo "$listed") <(echo "$found"))"

# Both units run the server of the configured prefix; the server's names the installed READMEs.
# systemd-analyze checks them as if that prefix were the staging folder's (it refuses a unit whose
# program does not exist).
unit=$prefix/share/zalt-server/zalt-server.service
backup=$prefix/share/zalt-server/zalt-server-backup.service
for u in "$unit" "$backup"; do
  grep -q "^ExecStart=$installed/bin/zalt-server " "$u" || fail "o ExecStart de $(basename "$u") não é $installed/bin/zalt-server"
  sed "s|^ExecStart=$installed/|ExecStart=$prefix/|" "$u" >"$work/$(basename "$u")"
done
documentation=$(sed -n 's/^Documentation=//p' "$unit")
[[ $documentation == "file://$docdir/README.md file://$docdir/zalt-server.md" ]] ||
  fail "Documentation= inesperado: $documentation"
for url in $documentation; do
  [[ -f $root${url#file://} ]] || fail "a documentação ${url#file://} não foi instalada"
done
if systemd-analyze --version >/dev/null 2>&1; then
  systemd-analyze verify "$work/zalt-server.service" || fail "systemd-analyze verify recusou a unidade"
  cp "$prefix/share/zalt-server/zalt-server-backup.timer" "$work/"
  systemd-analyze verify "$work"/zalt-server-backup.{service,timer} ||
    fail "systemd-analyze verify recusou a cópia de segurança (zalt-server-backup.service e .timer)"
fi

# Both programs say the version of this build, the release and the commit (ZaltVersion.h), without a
# display and without starting.
built=$(sed -n 's/.*kVersion\[\] = "\(.*\)";/\1/p' "$build/generated/ZaltVersion.h")
[[ $built =~ ^$version-([0-9a-f]{7,}(-modificado)?|sem-git)$ ]] || fail "versão inesperada em ZaltVersion.h: $built"
for program in "${programs[@]}"; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version) ||
    fail "$program --version terminou com erro"
  [[ $said == "$program $built" ]] || fail "$program --version disse: $said"
done

# The log exists before the server's shell opens it, so that the first look never fails (set -e).
: >"$work/server.log"
"$prefix/bin/zalt-server" --port 0 --db "$work/banco/zalt.db" --create 2>>"$work/server.log" &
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
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=

# The README's uninstall, under the staging folder: the manifest's files leave no file behind, then
# the folders of ours go.
xargs -d '\n' rm -f <"$work/manifesto"
left=$(find "$root" ! -type d)
[[ -z $left ]] || fail "os arquivos do manifesto removidos, ficaram: $left"
rm -rf "$prefix/share/zalt-server" "$root$docdir"
left=$(find "$root" -iname '*zalt*')
[[ -z $left ]] || fail "a desinstalação deixou: $left"
echo "instalado em $root e desinstalado; o servidor instalado respondeu"
