#!/bin/sh
# The PostgreSQL destination side by side with psql, on a throw-away server
# on loopback (scripts/pg-test-server), rounds interleaved A B A B:
#   1. "S-P-O": N triples of an N-Triples file into a table (s, p, o) by the
#      program ("Append", COPY), against psql "\copy" of the same rows as CSV;
#   2. the same "S-P-O" import into the embedded SQLite destination, for scale;
#   3. "Upsert" of the first M of those rows on a key with a unique index,
#      against "Append" of the same rows by the program.
# Prints each run, then the medians and their ratios.
#   bench/pg/pg_bench.sh LOAMWICK [N=1000000] [M=100000] [ROUNDS=3]
set -eu

bin=$(realpath "$1")
n=${2:-1000000}
m=${3:-100000}
rounds=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench_name=pg-bench
. "$here/throwaway-server.sh"

# The same rows twice: as N-Triples for the program, as CSV for psql.
python3 - "$work" "$n" "$m" <<'PY'
import sys
work, n, m = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(work + "/spo.nt", "w") as nt, open(work + "/spo.csv", "w") as csv:
    for i in range(n):
        s, p, o = "http://example.org/s%d" % (i // 10), "http://example.org/p%d" % (i % 10), "value %d" % i
        nt.write('<%s> <%s> "%s" .\n' % (s, p, o))
        csv.write('%s,%s,%s\n' % (s, p, o))
with open(work + "/spo.nt") as nt, open(work + "/head.nt", "w") as head:
    for i, line in zip(range(m), nt):
        head.write(line)
PY

session() {  # name, body
    printf '%s\n[TargetDB]\nDBType=PostgreSQL\nDatabase=%s\n' "$2" "$conn" >"$work/$1"
}
spo_session() {  # name, source, table, load type, target
    printf '[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=%s\nRdfDataMode=S-P-O\nDestTable=%s\nLoadType=%s\nUpdateKey=o\nErrorsToAllow=0\n\n[TargetDB]\n%s\n' \
        "$2" "$3" "$4" "$5" >"$work/$1"
}
spo_session spo.rif "$work/spo.nt" spo 1 "DBType=PostgreSQL
Database=$conn"
spo_session sqlite.rif "$work/spo.nt" spo 1 "DBType=SQLite
Database=$work/spo.db"
spo_session append.rif "$work/head.nt" spo_key 0 "DBType=PostgreSQL
Database=$conn"
spo_session upsert.rif "$work/head.nt" spo_key 3 "DBType=PostgreSQL
Database=$conn"
sqlite3 "$work/spo.db" "create table spo (s text, p text, o text)"

sql "create table spo (s text, p text, o text); create table spo_copy (s text, p text, o text);
     create table spo_key (s text, p text, o text primary key)"

now() { python3 -c 'import time; print(time.monotonic())'; }
timed() {  # label, command...
    label=$1
    shift
    t0=$(now)
    "$@" >"$work/out.log" 2>&1 || { echo "$label failed:"; cat "$work/out.log"; exit 1; }
    t1=$(now)
    t=$(python3 -c "print('%.3f' % ($t1 - $t0))")
    echo "$label $t" >>"$work/times"
    echo "$label: $t s"
}
count() { sql "select count(*) from $1"; }

: >"$work/times"
r=1
while [ "$r" -le "$rounds" ]; do
    sql "truncate spo_copy"
    timed copy psql "$conn" -X -q -c "\\copy spo_copy from '$work/spo.csv' with (format csv)"
    [ "$(count spo_copy)" = "$n" ] || { echo "psql copied $(count spo_copy) rows"; exit 1; }
    timed spo "$bin" "session=$work/spo.rif" "logfile=$work/spo.log"
    [ "$(count spo)" = "$n" ] || { echo "the program wrote $(count spo) rows"; exit 1; }
    timed sqlite "$bin" "session=$work/sqlite.rif" "logfile=$work/sqlite.log"
    sql "truncate spo_key"
    timed append "$bin" "session=$work/append.rif" "logfile=$work/items.log"
    timed upsert "$bin" "session=$work/upsert.rif" "logfile=$work/items.log"
    [ "$(count spo_key)" = "$m" ] || { echo "the upsert left $(count spo_key) rows"; exit 1; }
    r=$((r + 1))
done

python3 - "$work/times" "$n" "$m" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    label, t = line.split()
    times.setdefault(label, []).append(float(t))
med = {k: statistics.median(v) for k, v in times.items()}
n, m = int(sys.argv[2]), int(sys.argv[3])
print("medians over %d rounds:" % len(times["copy"]))
print("  psql \\copy of %d rows (CSV):     %.2f s" % (n, med["copy"]))
print("  program, S-P-O %d triples:       %.2f s  = %.2fx psql" % (n, med["spo"], med["spo"] / med["copy"]))
print("  program, S-P-O into SQLite:       %.2f s" % med["sqlite"])
print("  program, Append %d rows:          %.2f s" % (m, med["append"]))
print("  program, Upsert %d rows:          %.2f s  = %.2fx Append" % (m, med["upsert"], med["upsert"] / med["append"]))
PY
