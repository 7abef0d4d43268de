#!/bin/sh
# The PostgreSQL destination where rows are refused or keys have no index,
# on a throw-away server on loopback (scripts/pg-test-server):
#   1. "Append" (COPY) of N rows of which one in fifty the server refuses
#      (a CHECK constraint), against the same rows all clean;
#   2. "Upsert" of N rows on a key without a unique index into an empty
#      table, and the same rows again (every row then updates one).
# Prints each run, then the medians.
#   bench/pg/pg_faults_bench.sh LOAMWICK [N=100000] [ROUNDS=3]
set -eu

bin=$(realpath "$1")
n=${2:-100000}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench_name=pg-bench
. "$here/throwaway-server.sh"

python3 - "$work" "$n" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
with open(work + "/clean.nt", "w") as clean, open(work + "/bad.nt", "w") as bad:
    for i in range(n):
        s, p = "http://example.org/s%d" % (i // 10), "http://example.org/p%d" % (i % 10)
        clean.write('<%s> <%s> "value %d" .\n' % (s, p, i))
        bad.write('<%s> <%s> "%s %d" .\n' % (s, p, "refused" if i % 50 == 49 else "value", i))
PY

spo_session() {  # name, source, table, load type
    printf '[Load]\nConvertType=RdfToTable\nSourceType=Rdf\nDestType=Table\nSourceFile=%s\nRdfDataMode=S-P-O\nDestTable=%s\nLoadType=%s\nUpdateKey=o\nErrorsToAllow=0\n\n[TargetDB]\nDBType=PostgreSQL\nDatabase=%s\n' \
        "$2" "$3" "$4" "$conn" >"$work/$1"
}
spo_session clean.rif "$work/clean.nt" spo_check 0
spo_session bad.rif "$work/bad.nt" spo_check 0
spo_session upsert.rif "$work/clean.nt" spo_nokey 3

sql "create table spo_check (s text, p text, o text check (o not like 'refused%'));
     create table spo_nokey (s text, p text, o text)"

now() { python3 -c 'import time; print(time.monotonic())'; }
timed() {  # label, command...
    label=$1
    shift
    t0=$(now)
    # A run with refused rows exits 1: its rows are checked below.
    "$@" >"$work/out.log" 2>&1 || true
    t1=$(now)
    t=$(python3 -c "print('%.3f' % ($t1 - $t0))")
    echo "$label $t" >>"$work/times"
    echo "$label: $t s"
}
count() { sql "select count(*) from $1"; }
expect() {  # what, actual, wanted
    [ "$2" = "$3" ] || { echo "$1: $2 rows, not $3"; cat "$work/out.log"; exit 1; }
}

: >"$work/times"
r=1
while [ "$r" -le "$rounds" ]; do
    sql "truncate spo_check"
    timed clean "$bin" "session=$work/clean.rif" "logfile=$work/clean.log"
    expect "clean append" "$(count spo_check)" "$n"
    sql "truncate spo_check"
    timed refused "$bin" "session=$work/bad.rif" "logfile=$work/bad.log"
    expect "append with refused rows" "$(count spo_check)" "$((n - n / 50))"
    sql "truncate spo_nokey"
    timed upsert_new "$bin" "session=$work/upsert.rif" "logfile=$work/upsert.log"
    expect "upsert into an empty table" "$(count spo_nokey)" "$n"
    timed upsert_again "$bin" "session=$work/upsert.rif" "logfile=$work/upsert.log"
    expect "upsert of the same rows" "$(count spo_nokey)" "$n"
    r=$((r + 1))
done

python3 - "$work/times" "$n" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    label, t = line.split()
    times.setdefault(label, []).append(float(t))
med = {k: statistics.median(v) for k, v in times.items()}
n = int(sys.argv[2])
print("medians over %d rounds, %d rows:" % (len(times["clean"]), n))
print("  Append, clean:                          %.2f s" % med["clean"])
print("  Append, 2 %% refused by the server:      %.2f s" % med["refused"])
print("  Upsert without a unique index, new:     %.2f s" % med["upsert_new"])
print("  Upsert without a unique index, again:   %.2f s" % med["upsert_again"])
PY
