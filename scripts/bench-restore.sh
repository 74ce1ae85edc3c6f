#!/usr/bin/env bash
# How long zalt-server --restore-from takes to put back a copy of a database of about BENCH_MB MB over
# the database that went on issuing after it (notas fiscais, cheques, bank slips): the median of
# BENCH_ROUNDS rounds, with the database replaced closed cleanly (a server stopped) and with its last
# commits in a "-wal" (a server killed). BENCH_SERVER names another zalt-server to measure beside
# this build's (an older commit's, built in a worktree of its own); the databases are then made by it,
# so that both read them.
#
#   scripts/bench-restore.sh
#   BENCH_SERVER=/path/to/an/older/zalt-server BENCH_ROUNDS=5 scripts/bench-restore.sh
#
# Environment: BENCH_SERVER (none), BENCH_MB (150), BENCH_ROUNDS (5). Needs sqlite3.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/demo-server.sh # start_demo_server, stop_demo_server

SERVER=build/backend/zalt-server
OTHER=${BENCH_SERVER:-}
MB=${BENCH_MB:-150}
ROUNDS=${BENCH_ROUNDS:-5}
[[ -x $SERVER ]] || { echo "não há $SERVER: compile o alvo zalt-server" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "falta o sqlite3" >&2; exit 1; }

dir=$(mktemp -d)
trap 'stop_demo_server; rm -rf "$dir"' EXIT

# The database: the demo data, then cancelled copies of one of its notas fiscais and recorded cheques
# until it holds about $MB MB.
made=$dir/feito/zalt.db
mkdir -p "$dir/feito" "$dir/copias"
start_demo_server "${OTHER:-$SERVER}" 0 "$made" "$dir/demo.log"
stop_demo_server
columns=$(sqlite3 "$made" "SELECT group_concat(name) FROM pragma_table_info('notas_fiscais')
  WHERE name NOT IN ('nf_id', 'nf_number', 'status')")
batch=0
while (($(stat -c %s "$made") < MB * 1000000)); do
  sqlite3 "$made" "
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
    INSERT INTO notas_fiscais (nf_number, status, $columns)
      SELECT 1000000 + $batch * 20000 + i, 'C', $columns FROM n,
        (SELECT $columns FROM notas_fiscais WHERE company_code = 100 AND establishment_id = 100 LIMIT 1);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
    INSERT INTO issued_cheques (company_code, establishment_id, bank_id, agency, account, cheque_number,
      series, number_key, series_key, amount, payee, deposit_date, note, issued_by, issued_at)
      SELECT 100, 100, 9001, '3321-9', '45012', $batch * 2000 + i, 'A', $batch * 2000 + i, 'A', 100,
        'FORNECEDOR', '2010-03-05', '', 10001, '2010-03-05T10:00:00Z' FROM n;"
  batch=$((batch + 1))
done
sqlite3 "$made" "UPDATE nf_series SET last_number = (SELECT MAX(nf_number) FROM notas_fiscais n
  WHERE n.company_code = nf_series.company_code AND n.establishment_id = nf_series.establishment_id
  AND n.series_code = nf_series.series_code)
  WHERE EXISTS (SELECT 1 FROM notas_fiscais n WHERE n.company_code = nf_series.company_code
  AND n.establishment_id = nf_series.establishment_id AND n.series_code = nf_series.series_code)"
"${OTHER:-$SERVER}" --db "$made" --backup-to "$dir/copias" 2>/dev/null
copy=$(ls "$dir"/copias/zalt-*.db)

# What the database issued after the copy: 50 notas fiscais, 10 cheques, 10 bank slips. `killed`:
# left in its "-wal", as a server killed leaves them.
after_the_copy() {
  local db=$1 how=$2
  sqlite3 "$db" ${how:+'.dbconfig no_ckpt_on_close on'} "
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
    INSERT INTO notas_fiscais (nf_number, status, $columns)
      SELECT 2000000 + i, 'C', $columns FROM n,
        (SELECT $columns FROM notas_fiscais WHERE company_code = 100 AND establishment_id = 100 LIMIT 1);
    UPDATE nf_series SET last_number = 2000050 WHERE (company_code, establishment_id, series_code) IN
      (SELECT company_code, establishment_id, series_code FROM notas_fiscais WHERE nf_number = 2000001);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
    INSERT INTO issued_cheques (company_code, establishment_id, bank_id, agency, account, cheque_number,
      series, number_key, series_key, amount, payee, deposit_date, note, issued_by, issued_at)
      SELECT 100, 100, 9001, '3321-9', '45012', 9000000 + i, 'B', 9000000 + i, 'B', 100, 'FORNECEDOR',
        '2010-03-05', '', 10001, '2010-03-05T11:00:00Z' FROM n;
    UPDATE finance_documents SET slip_number = 7000000 + document_id WHERE document_id IN
      (SELECT document_id FROM finance_documents WHERE portfolio_id = 1001 AND slip_number IS NULL LIMIT 10);" >/dev/null
}
for state in fechado morto; do
  mkdir -p "$dir/$state"
  cp "$made" "$dir/$state/zalt.db"
  after_the_copy "$dir/$state/zalt.db" "$([[ $state == morto ]] && echo killed)"
done
[[ -s $dir/morto/zalt.db-wal ]] || { echo "o banco 'morto' ficou sem -wal" >&2; exit 1; }

# The median of $ROUNDS restores by $1 of the copy over the database in state $2, in milliseconds.
median_restore() {
  local server=$1 state=$2 live=$dir/vivo/zalt.db times=() start
  for ((round = 0; round < ROUNDS; round++)); do
    rm -rf "$dir/vivo" && cp -a "$dir/$state" "$dir/vivo"
    start=$(date +%s%N)
    "$server" --db "$live" --restore-from "$copy" 2>"$dir/restauracao.log" ||
      { cat "$dir/restauracao.log" >&2; exit 1; }
    times+=($((($(date +%s%N) - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((ROUNDS / 2 + 1))p"
}

echo "cópia de $(du -m "$copy" | cut -f1) MB ($(sqlite3 "$copy" 'SELECT COUNT(*) FROM notas_fiscais') notas fiscais," \
  "$(sqlite3 "$copy" 'SELECT COUNT(*) FROM issued_cheques') cheques); medianas de $ROUNDS restaurações:"
for state in fechado morto; do
  line="  sobre o banco $state: $(median_restore "$SERVER" "$state") ms"
  cp "$dir/restauracao.log" "$dir/disse-$state.log"
  [[ -n $OTHER ]] && line+=", $(median_restore "$OTHER" "$state") ms com $OTHER"
  echo "$line"
done
echo "o que a restauração desta compilação disse (banco morto):"
sed 's/^/  /' "$dir/disse-morto.log" | head -20
