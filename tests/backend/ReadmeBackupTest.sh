#!/usr/bin/env bash
# The README's copy of the database ("Backup and restore": the manual step, and the copy of the
# upgrade step) run as written, in a private folder: its paths under /var/lib/zalt-server and
# /var/backups/zalt-server moved into it, `runuser -u zalt-server --` and the owner options of
# `install` dropped (the test's user stands for zalt-server), `zalt-server` the server of this build.
# On a database of the server's own it makes a dated copy that SQLite finds whole, and the upgrade's
# copy a name of its own; on a live database that is missing or empty it fails, creates nothing at the
# live path and leaves the copies as they were.
#   ReadmeBackupTest.sh SERVER SOURCE_DIR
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

manual=$(readme_block "$source/README.md" '#### Backup and restore' 'runuser -u zalt-server --')
[[ -n $manual ]] || fail "o README não tem o passo manual da cópia (runuser -u zalt-server -- ...)"
# From the upgrade's block, the command that takes the copy (with its continuation lines).
upgrade=$(readme_block "$source/README.md" '#### Backup and restore' '--before-upgrade' |
  awk '/^runuser -u zalt-server -- zalt-server / { taking = 1 } taking { print } taking && !/\\$/ { exit }')
[[ -n $upgrade ]] || fail "o passo da atualização do README não faz a cópia com --before-upgrade"

mkdir -p "$work/bin" "$work/var/lib"
ln -s "$server" "$work/bin/zalt-server"
# Runs README commands in the private folder.
run_readme() {
  local script=$work/passo.sh
  {
    echo "set -euo pipefail"
    echo "PATH=$work/bin:\$PATH"
    echo 'runuser() { [[ $1 == -u && $3 == -- ]] || return 99; shift 3; "$@"; }'
    echo 'install() { local a=(); while (($#)); do case $1 in -o | -g) shift 2 ;; *) a+=("$1"); shift ;; esac; done; command install "${a[@]}"; }'
    sed -e "s#/var/lib/zalt-server#$work/var/lib/zalt-server#g" -e "s#/var/backups/zalt-server#$work/copias#g" <<<"$1"
  } >"$script"
  bash "$script" >"$work/saida" 2>&1
}

# The live database, as the README's step 2 makes it (here with the demo data).
live=$work/var/lib/zalt-server/zalt.db
start_demo_server "$server" 0 "$live" "$work/server.log" || fail "o servidor não iniciou"
stop_demo_server
companies=$(sqlite3 "$live" 'SELECT COUNT(*) FROM companies')

run_readme "$manual" || { cat "$work/saida" >&2; fail "o passo manual do README falhou"; }
copies=("$work"/copias/zalt-*.db)
[[ ${#copies[@]} -eq 1 && $(basename "${copies[0]}") =~ ^zalt-[0-9]{8}-[0-9]{6}\.db$ ]] ||
  fail "o passo manual deixou: $(ls "$work/copias")"
[[ $(sqlite3 "${copies[0]}" 'PRAGMA integrity_check') == ok ]] || fail "a cópia não está íntegra"
[[ $(sqlite3 "${copies[0]}" 'SELECT COUNT(*) FROM companies') == "$companies" ]] || fail "a cópia não tem as empresas"

run_readme "$upgrade" || { cat "$work/saida" >&2; fail "a cópia da atualização, do README, falhou"; }
upgrades=("$work"/copias/zalt-antes-da-atualizacao-*.db)
[[ -f ${upgrades[0]} && ${#upgrades[@]} -eq 1 ]] || fail "a cópia da atualização não tem nome próprio: $(ls "$work/copias")"

# The live database gone (moved, or a typo in --db), then an empty file there: the step fails, nothing
# appears at the live path and the copies stay as they were.
made=$(ls -l --time-style=+%s.%N "$work/copias")
mv "$work/var/lib/zalt-server" "$work/var/lib/antes"
mkdir "$work/var/lib/zalt-server"
for live_state in missing empty; do
  [[ $live_state == empty ]] && : >"$live"
  before=$(ls -la --time-style=+%s.%N "$work/var/lib/zalt-server")
  ! run_readme "$manual" || fail "o passo manual terminou bem sem o banco ($live_state)"
  grep -q "zalt-server: cópia de segurança não feita: o banco de dados $live " "$work/saida" ||
    fail "a falha não nomeia o banco ($live_state): $(cat "$work/saida")"
  [[ $(ls -la --time-style=+%s.%N "$work/var/lib/zalt-server") == "$before" ]] ||
    fail "o passo manual criou algo no lugar do banco ($live_state): $(ls -la --time-style=+%s.%N "$work/var/lib/zalt-server")"
  [[ $(ls -l --time-style=+%s.%N "$work/copias") == "$made" ]] ||
    fail "o passo manual mudou as cópias ($live_state): $(ls -l "$work/copias")"
done
echo "o passo manual e a cópia da atualização do README fizeram cópias verificadas; sem o banco, falharam sem criar nada"
