#!/bin/sh
# A gzip-compressed N-Triples dump counted as it is, next to the same dump
# decompressed by zcat into standard input, alternating A B A B: the median
# wall time of each and their ratio (the target: A reads at least 0.9x as
# fast as B, so A/B at most 1.11).
#
#   bench/rdf/compressed_count.sh LOAMWICK DATADIR [RUNS]
#
# DATADIR holds data.nt.gz (made from bench/rdf/generate_data.py DATADIR
# 100000 nt, then gzip, when it is missing).
set -eu
LOAMWICK=$1
DIR=$2
RUNS=${3:-5}
HERE=$(dirname "$0")
if [ ! -f "$DIR/data.nt.gz" ]; then
    mkdir -p "$DIR"
    python3 "$HERE/generate_data.py" "$DIR" 100000 nt
    gzip -f "$DIR/data.nt"
fi
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# run NAME COMMAND: appends the wall time in seconds to $TMP/NAME
run() {
    name=$1
    shift
    start=$(date +%s.%N)
    sh -c "$*" > "$TMP/out" 2> "$TMP/err" || {
        echo "failed: $*" >&2
        cat "$TMP/err" >&2
        exit 1
    }
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }' >> "$TMP/$name"
    cat "$TMP/out" >> "$TMP/$name.out"
}

for i in $(seq "$RUNS"); do
    run gz "'$LOAMWICK' --count '$DIR/data.nt.gz'"
    run zcat "zcat '$DIR/data.nt.gz' | '$LOAMWICK' --count -"
done
if [ "$(sort -u "$TMP/gz.out" "$TMP/zcat.out" | wc -l)" != 1 ]; then
    echo "the counts differ:" >&2
    sort -u "$TMP/gz.out" "$TMP/zcat.out" >&2
    exit 1
fi
median() { sort -n "$1" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'; }
a=$(median "$TMP/gz")
b=$(median "$TMP/zcat")
echo "rows: $(head -1 "$TMP/gz.out"); medians of $RUNS runs, alternating"
awk -v a="$a" -v b="$b" 'BEGIN {
    printf "  A  loamwick --count data.nt.gz          %7.2f s\n", a
    printf "  B  zcat data.nt.gz | loamwick --count - %7.2f s\n", b
    printf "  speed of A next to B: %.2fx (target >= 0.90x)\n", b / a
}'
