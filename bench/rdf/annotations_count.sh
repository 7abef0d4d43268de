#!/bin/sh
# --count of Turtle and TriG whose statements carry reifiers and annotations
# ("~ ex:r {| ns:source ex:src |}"), next to files of the same number of
# statements written without them, alternating A B A B: the median wall
# time and the median processor time (user + system; the fairer figure on a
# busy machine) of each and their ratios (the target: A/B at most 1.10).
#
#   bench/rdf/annotations_count.sh LOAMWICK DATADIR [RUNS] [SUBJECTS]
#
# DATADIR holds the files of generate_data.py (made when missing; SUBJECTS
# defaults to 100000, about 1.4 million statements a file).
set -eu
LOAMWICK=$1
DIR=$2
RUNS=${3:-5}
SUBJECTS=${4:-100000}
HERE=$(dirname "$0")
mkdir -p "$DIR"
for f in ttl12.ttl ttl12plain.ttl trig12.trig trig12plain.trig; do
    if [ ! -f "$DIR/data.$f" ]; then
        python3 "$HERE/generate_data.py" "$DIR" "$SUBJECTS" ttl12,ttl12plain,trig12,trig12plain
        break
    fi
done
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# run NAME FILE: appends the wall time in seconds to $TMP/NAME, the
# processor time to $TMP/NAME.cpu and the count to $TMP/NAME.out
run() {
    /usr/bin/time -f "%e %U %S" -o "$TMP/time" "$LOAMWICK" --count "$2" > "$TMP/out" 2> "$TMP/err" || {
        echo "failed: $LOAMWICK --count $2" >&2
        cat "$TMP/err" >&2
        exit 1
    }
    awk '{ print $1 }' "$TMP/time" >> "$TMP/$1"
    awk '{ print $2 + $3 }' "$TMP/time" >> "$TMP/$1.cpu"
    cat "$TMP/out" >> "$TMP/$1.out"
}
median() { sort -n "$1" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'; }

for pair in "ttl12.ttl ttl12plain.ttl" "trig12.trig trig12plain.trig"; do
    set -- $pair
    a=$1
    b=$2
    for i in $(seq "$RUNS"); do
        run "$a" "$DIR/data.$a"
        run "$b" "$DIR/data.$b"
    done
    if [ "$(sort -u "$TMP/$a.out" "$TMP/$b.out" | wc -l)" != 1 ]; then
        echo "the counts differ:" >&2
        sort -u "$TMP/$a.out" "$TMP/$b.out" >&2
        exit 1
    fi
    ma=$(median "$TMP/$a")
    mb=$(median "$TMP/$b")
    ca=$(median "$TMP/$a.cpu")
    cb=$(median "$TMP/$b.cpu")
    echo "rows: $(head -1 "$TMP/$a.out"); medians of $RUNS runs, alternating"
    awk -v a="$ma" -v b="$mb" -v ca="$ca" -v cb="$cb" -v fa="data.$a" -v fb="data.$b" 'BEGIN {
        printf "  A  --count %-22s %6.2f s wall %6.2f s cpu  (with reifiers and annotations)\n", fa, a, ca
        printf "  B  --count %-22s %6.2f s wall %6.2f s cpu  (the same number of statements without)\n", fb, b, cb
        printf "  A/B: %.2f wall, %.2f cpu (target <= 1.10)\n", a / b, ca / cb
    }'
done
