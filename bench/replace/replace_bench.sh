#!/bin/sh
# What the all-or-nothing "Replace" costs: N triples replacing a table of N
# rows, by this build and by another build of the program (one that
# deleted first and committed as it went), rounds interleaved A B A B, into
# the embedded SQLite destination and into PostgreSQL on a throw-away
# loopback server (scripts/pg-test-server). The table is refilled with its
# N old rows before every run. Prints each run, then the medians and ratios.
#   bench/replace/replace_bench.sh NEW_LOAMWICK OLD_LOAMWICK [N=1000000] [ROUNDS=5]
set -eu

new=$(realpath "$1")
old=$(realpath "$2")
n=${3:-1000000}
rounds=${4:-5}
here=$(cd "$(dirname "$0")" && pwd)
bench_name=replace-bench
. "$here/../pg/throwaway-server.sh"

python3 - "$work" "$n" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
with open(work + "/spo.nt", "w") as nt:
    for i in range(n):
        nt.write('<http://example.org/s%d> <http://example.org/p%d> "value %d" .\n' % (i // 10, i % 10, i))
PY

spo_session() {  # name, target
    printf '[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=%s\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=1\nErrorsToAllow=0\n\n[TargetDB]\n%s\n' \
        "$work/spo.nt" "$2" >"$work/$1"
}
spo_session pg.rif "DBType=PostgreSQL
Database=$conn"
spo_session sqlite.rif "DBType=SQLite
Database=$work/spo.db"
sql "create table spo (s text, p text, o text)"
sqlite3 "$work/spo.db" "create table spo (s text, p text, o text)"

refill() {  # database
    if [ "$1" = pg ]; then
        sql "truncate spo; insert into spo select 'old' || i, 'p', 'old' from generate_series(1, $n) i"
        sql "vacuum analyze spo"
    else
        sqlite3 "$work/spo.db" "delete from spo; with recursive c(i) as (select 1 union all select i + 1 from c where i < $n)
            insert into spo select 'old' || i, 'p', 'old' from c; vacuum;"
    fi
}
now() { python3 -c 'import time; print(time.monotonic())'; }
: >"$work/times"
run() {  # label, binary, database
    refill "$3"
    t0=$(now)
    "$2" session="$work/$3.rif" logfile="$work/run.log" >"$work/out.log" 2>&1 || { echo "$1 failed:"; cat "$work/out.log"; exit 1; }
    t1=$(now)
    t=$(python3 -c "print('%.3f' % ($t1 - $t0))")
    echo "$1 $t" >>"$work/times"
    echo "$1: $t s"
}

for r in $(seq "$rounds"); do
    for db in sqlite pg; do
        run "$db-all-or-nothing" "$new" "$db"
        run "$db-delete-first" "$old" "$db"
    done
done

python3 - "$work/times" "$n" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    label, t = line.split()
    times.setdefault(label, []).append(float(t))
n = int(sys.argv[2])
print("\nmedians, Replace of %d rows over %d old rows:" % (n, n))
for db in ("sqlite", "pg"):
    a = statistics.median(times[db + "-all-or-nothing"])
    b = statistics.median(times[db + "-delete-first"])
    print("  %-10s all-or-nothing %.2f s, delete first and commit as it goes %.2f s: x%.2f" % (db, a, b, a / b))
PY
