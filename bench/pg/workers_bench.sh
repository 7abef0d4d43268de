#!/bin/sh
# "N To 1" into PostgreSQL with several workers against one: FILES files of
# N triples each ("S-P-O", "Append") from one folder into one table, on a
# throw-away server on loopback (scripts/pg-test-server), rounds interleaved
# A B A B (Workers=1, Workers=2, ...). The folder is copied afresh for each
# run and the table emptied. Prints each run, then the medians and the ratio
# of each worker count to one worker.
#   bench/pg/workers_bench.sh LOAMWICK [FILES=8] [N=250000] [ROUNDS=5] [WORKERS="1 2"]
set -eu

bin=$(realpath "$1")
files=${2:-8}
n=${3:-250000}
rounds=${4:-5}
counts=${5:-"1 2"}
here=$(cd "$(dirname "$0")" && pwd)
bench_name=workers-bench
. "$here/throwaway-server.sh"

python3 - "$work/files" "$files" "$n" <<'PY'
import os, sys
folder, files, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder)
for f in range(files):
    with open("%s/part-%02d.nt" % (folder, f), "w") as nt:
        for i in range(n):
            nt.write('<http://example.org/f%d/s%d> <http://example.org/p%d> "value %d" .\n' % (f, i // 10, i % 10, i))
PY

printf '[Load]\nConvertType=RdfSetToTable\nSourceType=RdfSet\nDestType=Table\nDataFolder=%s\nFilter=*.nt\nRdfDataMode=S-P-O\nDestTable=spo\nLoadType=0\nErrorsToAllow=0\n\n[TargetDB]\nDBType=PostgreSQL\nDatabase=%s\n' \
    "$work/in" "$conn" >"$work/folder.rin"
sql "create table spo (s text, p text, o text)"

now() { python3 -c 'import time; print(time.monotonic())'; }
: >"$work/times"
r=1
while [ "$r" -le "$rounds" ]; do
    for w in $counts; do
        rm -rf "$work/in" && cp -r "$work/files" "$work/in"
        sql "truncate spo"
        t0=$(now)
        "$bin" "session=$work/folder.rin" "logfile=$work/run.log" "workers=$w" >"$work/out.log" 2>&1 ||
            { echo "workers=$w failed:"; cat "$work/out.log"; exit 1; }
        t1=$(now)
        rows=$(sql "select count(*) from spo")
        [ "$rows" = "$((files * n))" ] || { echo "workers=$w wrote $rows rows"; exit 1; }
        t=$(python3 -c "print('%.3f' % ($t1 - $t0))")
        echo "$w $t" >>"$work/times"
        echo "round $r, workers=$w: $t s"
    done
    r=$((r + 1))
done

python3 - "$work/times" "$files" "$n" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    w, t = line.split()
    times.setdefault(int(w), []).append(float(t))
med = {w: statistics.median(v) for w, v in times.items()}
files, n = int(sys.argv[2]), int(sys.argv[3])
base = med.get(1)
print("medians over %d rounds, %d files of %d triples into PostgreSQL:" % (len(next(iter(times.values()))), files, n))
for w in sorted(med):
    ratio = " = %.2fx Workers=1" % (med[w] / base) if base and w != 1 else ""
    print("  Workers=%d: %.2f s%s" % (w, med[w], ratio))
PY
