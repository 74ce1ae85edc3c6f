#!/usr/bin/env bash
# The README's "Backup and restore" run as written, in a private folder: its paths under
# /var/lib/zalt-server and /var/backups/zalt-server moved into it, `runuser -u zalt-server --` and the
# owner options of `install` dropped (the test's user stands for zalt-server), `zalt-server` the server
# of this build, and what the blocks do besides (git and cmake in the clone, systemctl, journalctl)
# recorded instead of done. The manual copy makes a dated copy that SQLite finds whole; on a live
# database that is missing or empty it fails, creates nothing at the live path and leaves the copies
# as they were. The upgrade, the restore and the rollback run as an operator pastes them (no set -e):
# the upgrade with a copy that fails never starts the server, and with one that works takes the copy
# before the start; the restore puts the copy in place of a database with a stale "-wal", which goes
# aside with it, and a copy that does not exist starts nothing; the rollback restores the copy taken
# before the upgrade with the build installed, then installs the older one and starts it.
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

section='#### Backup and restore'
manual=$(readme_block "$source/README.md" "$section" 'runuser -u zalt-server --')
[[ -n $manual ]] || fail "o README não tem o passo manual da cópia (runuser -u zalt-server -- ...)"
upgrade=$(readme_block "$source/README.md" "$section" '--before-upgrade')
[[ -n $upgrade ]] || fail "o passo da atualização do README não faz a cópia com --before-upgrade"
restore=$(readme_block "$source/README.md" '**Restore:**' '--restore-from')
[[ -n $restore ]] || fail "a restauração do README não usa --restore-from"
rollback=$(readme_block "$source/README.md" '**Going back to the older build**' '--restore-from')
[[ -n $rollback ]] || fail "a volta à versão anterior do README não restaura com --restore-from"

mkdir -p "$work/bin" "$work/var/lib"
ln -s "$server" "$work/bin/zalt-server"
# Runs README commands in the private folder; with `as_pasted`, without set -e, as a shell runs what an
# operator pastes. What they did besides the copies is in $work/feito, one command a line.
run_readme() {
  local script=$work/passo.sh
  : >"$work/feito"
  {
    [[ ${2:-} == as_pasted ]] || echo "set -euo pipefail"
    echo "PATH=$work/bin:\$PATH"
    echo 'runuser() { [[ $1 == -u && $3 == -- ]] || return 99; shift 3; "$@"; }'
    echo 'install() { local a=(); while (($#)); do case $1 in -o | -g) shift 2 ;; *) a+=("$1"); shift ;; esac; done; command install "${a[@]}"; }'
    for recorded in git cmake systemctl journalctl; do
      echo "$recorded() { echo \"$recorded \$*\" >>'$work/feito'; }"
    done
    echo "zalt-server() { echo \"zalt-server \$*\" >>'$work/feito'; command zalt-server \"\$@\"; }"
    sed -e "s#/var/lib/zalt-server#$work/var/lib/zalt-server#g" -e "s#/var/backups/zalt-server#$work/copias#g" <<<"$1"
  } >"$script"
  bash "$script" >"$work/saida" 2>&1
}
did() { grep -qx -- "$1" "$work/feito"; }
# The commands recorded, in order, each reduced to its first two words.
done_in_order() { cut -d' ' -f1-2 "$work/feito" | paste -sd,; }

# The live database, as the README's step 2 makes it (here with the demo data).
live=$work/var/lib/zalt-server/zalt.db
start_demo_server "$server" 0 "$live" "$work/server.log" || fail "o servidor não iniciou"
stop_demo_server
companies=$(sqlite3 "$live" 'SELECT COUNT(*) FROM companies')

run_readme "$manual" || { cat "$work/saida" >&2; fail "o passo manual do README falhou"; }
copies=("$work"/copias/zalt-*.db)
[[ ${#copies[@]} -eq 1 && $(basename "${copies[0]}") =~ ^zalt-[0-9]{8}-[0-9]{6}\.db$ ]] ||
  fail "o passo manual deixou: $(ls "$work/copias")"
daily=${copies[0]}
[[ $(sqlite3 "$daily" 'PRAGMA integrity_check') == ok ]] || fail "a cópia não está íntegra"
[[ $(sqlite3 "$daily" 'SELECT COUNT(*) FROM companies') == "$companies" ]] || fail "a cópia não tem as empresas"

# The upgrade with a copy that fails (the folder of copies missing): the server is stopped and the new
# build installed, and then nothing more: never started.
mv "$work/copias" "$work/copias-guardadas"
run_readme "$upgrade" as_pasted || true
grep -q "cópia de segurança não feita: não foi possível criar a cópia na pasta $work/copias" "$work/saida" ||
  fail "a atualização não tentou a cópia: $(cat "$work/saida")"
did "systemctl stop zalt-server" && did "cmake --install build" || fail "a atualização não parou o servidor: $(cat "$work/feito")"
! grep -q '^systemctl start' "$work/feito" || fail "com a cópia falhando, a atualização iniciou o servidor: $(done_in_order)"
mv "$work/copias-guardadas" "$work/copias"

# The upgrade with a copy that works: the copy is made before the server starts, under a name of its own.
run_readme "$upgrade" as_pasted || { cat "$work/saida" >&2; fail "a atualização do README falhou"; }
[[ $(done_in_order) == "zalt-server --version,git pull,cmake --build,systemctl stop,cmake --install,zalt-server --db,systemctl start,zalt-server --version,journalctl -u" ]] ||
  fail "a atualização fez, nesta ordem: $(done_in_order)"
upgrades=("$work"/copias/zalt-antes-da-atualizacao-*.db)
[[ -f ${upgrades[0]} && ${#upgrades[@]} -eq 1 ]] || fail "a cópia da atualização não tem nome próprio: $(ls "$work/copias")"
before_upgrade=${upgrades[0]}

# The restore over a database whose last commits are in a stale "-wal": the copy, alone, in its place;
# the replaced database aside with its "-wal", its commits there.
sqlite3 "$live" '.dbconfig no_ckpt_on_close on' 'CREATE TABLE depois_da_copia (n INTEGER); INSERT INTO depois_da_copia VALUES (1);' >/dev/null
[[ -s $live-wal ]] || fail "o banco não ficou com um -wal"
run_readme "${restore//\/COPY//zalt-sem-essa-copia.db}" as_pasted || true
grep -q "restauração não feita: a cópia $work/copias/zalt-sem-essa-copia.db não existe" "$work/saida" ||
  fail "a restauração de uma cópia que não existe disse: $(cat "$work/saida")"
! did "systemctl start zalt-server" || fail "a restauração de uma cópia que não existe iniciou o servidor"
[[ -s $live-wal ]] || fail "a restauração recusada mexeu no banco"

run_readme "${restore//\/COPY//$(basename "$daily")}" as_pasted || { cat "$work/saida" >&2; fail "a restauração do README falhou"; }
cmp -s "$live" "$daily" || fail "o banco restaurado não é a cópia"
for beside in -wal -shm -journal; do
  [[ ! -e $live$beside ]] || fail "ficou $live$beside ao lado do banco restaurado"
done
aside=("$work"/var/lib/zalt-server/zalt-substituido-*.db)
[[ ${#aside[@]} -eq 1 && -s ${aside[0]}-wal ]] || fail "o banco substituído não ficou de lado com o seu -wal: $(ls "$work/var/lib/zalt-server")"
[[ $(sqlite3 "${aside[0]}" 'SELECT COUNT(*) FROM depois_da_copia') == 1 ]] || fail "o banco posto de lado perdeu o que estava no -wal"
did "systemctl start zalt-server" || fail "a restauração não iniciou o servidor: $(done_in_order)"

# The rollback: the copy taken before the upgrade restored by the build installed, then the older
# build (its commit from --version) built, installed and started.
rollback=${rollback//COMMIT/8c77ed2}
run_readme "${rollback//\/COPY//$(basename "$before_upgrade")}" as_pasted ||
  { cat "$work/saida" >&2; fail "a volta à versão anterior do README falhou"; }
[[ $(done_in_order) == "git checkout,cmake --build,systemctl stop,zalt-server --db,cmake --install,systemctl start,zalt-server --version,journalctl -u" ]] ||
  fail "a volta à versão anterior fez, nesta ordem: $(done_in_order)"
did "git checkout 8c77ed2" || fail "a volta à versão anterior não tomou o commit: $(cat "$work/feito")"
cmp -s "$live" "$before_upgrade" || fail "a volta à versão anterior não restaurou a cópia da atualização"

# The live database gone (moved, or a typo in --db), then an empty file there: the manual copy fails,
# nothing appears at the live path and the copies stay as they were.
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
echo "o README: a cópia manual verificada, sem o banco nada criado; a atualização sem iniciar com a cópia falhando; a restauração e a volta à versão anterior no lugar do banco"
