#!/usr/bin/env bash
# The README's way to end sessions ("Sessions, and ending them") run as written, in a private folder,
# beside the server running on the database: its path under /var/lib/zalt-server moved into the
# folder, `runuser -u zalt-server --` dropped (the test's user stands for zalt-server), `zalt-server`
# the server of this build. The account's line ends that account's session at its next request and no
# other; the line without an account ends every session; a login works again after either; an account
# that names no user ends nothing, exit status 1.
#   ReadmeSessionsTest.sh SERVER SOURCE_DIR
set -euo pipefail
server=$(realpath "$1") source=$2
source "$source/scripts/lib/readme.sh"       # readme_block
source "$source/scripts/lib/demo-server.sh" # start_demo_server, stop_demo_server
work=$(mktemp -d)
cleanup() {
  stop_demo_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FALHA: $*" >&2
  exit 1
}

block=$(readme_block "$source/README.md" '#### Sessions, and ending them' '--end-sessions')
one=$(grep -- '--end-sessions [0-9]' <<<"$block") || fail "o README não encerra as sessões de uma conta"
all=$(grep -- '--end-sessions$' <<<"$block") || fail "o README não encerra todas as sessões"
account=$(sed 's/.*--end-sessions \([0-9]*\)\/\([^ ]*\)$/\1 \2/' <<<"$one")
read -r company user <<<"$account"

mkdir -p "$work/bin" "$work/var/lib"
ln -s "$server" "$work/bin/zalt-server"
# A line of the README, run as an operator pastes it; what it printed in $work/saida.
run_line() {
  {
    echo "PATH=$work/bin:\$PATH"
    echo 'runuser() { [[ $1 == -u && $3 == -- ]] || return 99; shift 3; "$@"; }'
    sed -e "s#/var/lib/zalt-server#$work/var/lib/zalt-server#g" <<<"$1"
  } >"$work/linha.sh"
  bash "$work/linha.sh" >"$work/saida" 2>&1
}

live=$work/var/lib/zalt-server/zalt.db
start_demo_server "$server" 0 "$live" "$work/server.log" || fail "o servidor não iniciou"
# login USER PASSWORD: the session's cookie file, $work/USER.cookies.
login() {
  curl -s -c "$work/$1.cookies" -o "$work/$1.xml" "$url?comando=LOGIN&EMPRESA=$company&USUARIO=$1&SENHA=$2"
  grep -q 'STATUS="OK"' "$work/$1.xml" || fail "o login de $1 falhou: $(cat "$work/$1.xml")"
}
# served USER: "OK" when the session of USER's cookie is served, the refusal's text otherwise.
served() {
  local etb srv
  etb=$(sed -n 's/.*ID_ETB_ZALT="\([0-9]*\)".*/\1/p' "$work/$1.xml")
  srv=$(sed -n 's/.*SERVERNAME="\([^"]*\)".*/\1/p' "$work/$1.xml")
  curl -s -b "$work/$1.cookies" "$url?comando=sel_dados_empresa&Id_Etb_Zalt=$etb&ServerName=$srv" >"$work/$1.reply"
  if grep -q '<z:row ' "$work/$1.reply"; then echo OK; else sed -n 's/.* STATUS="\([^"]*\)".*/\1/p' "$work/$1.reply"; fi
}
ended="Sessão inválida ou expirada. Efetue o login novamente."

login "$user" "zalt-$user"
login admin zalt-admin
[[ $(served "$user") == OK && $(served admin) == OK ]] || fail "as sessões não foram servidas antes"

run_line "$one" || { cat "$work/saida" >&2; fail "o encerramento das sessões de $company/$user falhou"; }
grep -q "sessões de $company/$user encerradas no banco de dados $live: 1" "$work/saida" ||
  fail "o encerramento de $company/$user disse: $(cat "$work/saida")"
[[ $(served "$user") == "$ended" ]] || fail "a sessão de $user foi servida depois de encerrada: $(served "$user")"
[[ $(served admin) == OK ]] || fail "a sessão de admin, de outra conta, acabou: $(served admin)"

run_line "$all" || { cat "$work/saida" >&2; fail "o encerramento de todas as sessões falhou"; }
grep -q "sessões encerradas no banco de dados $live: 1 (todas)" "$work/saida" ||
  fail "o encerramento de todas disse: $(cat "$work/saida")"
[[ $(served admin) == "$ended" ]] || fail "a sessão de admin foi servida depois de encerrada: $(served admin)"

login "$user" "zalt-$user"
[[ $(served "$user") == OK ]] || fail "um login novo não foi servido: $(served "$user")"

run_line "${one//\/$user//ninguem}" && fail "uma conta sem usuário terminou com status 0"
grep -q "nenhum usuário $company/ninguem no banco de dados $live: nenhuma sessão encerrada" "$work/saida" ||
  fail "uma conta sem usuário disse: $(cat "$work/saida")"
[[ $(served "$user") == OK ]] || fail "uma conta sem usuário encerrou outra sessão"
echo "ok"
