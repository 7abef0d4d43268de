#!/bin/sh
# The RDF readers side by side with serdi and rapper on the same files, in
# one run, alternating A B A B: median wall time, peak memory and the ratio.
#
#   bench/rdf/compare_readers.sh LOAMWICK DATADIR [RUNS]
#
# DATADIR holds data.nt, data.ttl and data.rdf (bench/rdf/generate_data.py
# DATADIR 100000 nt,ttl,rdf gives 1,000,000 triples each). Each pair compares
# "loamwick --count" with "serdi -b" (N-Triples, Turtle) or "rapper -c"
# (RDF/XML), and "loamwick --nquads" (parse and write every statement).
set -eu
LOAMWICK=$1
DIR=$2
RUNS=${3:-3}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# run NAME COMMAND...: appends "seconds kilobytes" to $TMP/NAME
run() {
    name=$1
    shift
    /usr/bin/time -f "%e %M" -o "$TMP/one" "$@" > /dev/null 2> "$TMP/err" || {
        echo "failed: $*" >&2
        cat "$TMP/err" >&2
        exit 1
    }
    cat "$TMP/one" >> "$TMP/$name"
}

median() {
    sort -n "$1" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'
}

compare() {
    label=$1
    a=$2
    b=$3
    printf '%-40s %8s %9s %8s %9s %7s\n' "$label" "A s" "A MB" "B s" "B MB" "A/B"
    ta=$(cut -d' ' -f1 "$TMP/$a" | sort -n | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }')
    tb=$(cut -d' ' -f1 "$TMP/$b" | sort -n | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }')
    ma=$(cut -d' ' -f2 "$TMP/$a" | sort -n | tail -1)
    mb=$(cut -d' ' -f2 "$TMP/$b" | sort -n | tail -1)
    awk -v ta="$ta" -v tb="$tb" -v ma="$ma" -v mb="$mb" -v a="$a" -v b="$b" \
        'BEGIN { printf "  A=%-37s %8.2f %9.1f %8.2f %9.1f %7.2f\n  B=%s\n", a, ta, ma / 1024, tb, mb / 1024, ta / tb, b }'
}

for i in $(seq "$RUNS"); do
    run nt-loamwick-count "$LOAMWICK" --count "$DIR/data.nt"
    run nt-serdi "serdi" -b -i ntriples "$DIR/data.nt"
    run ttl-loamwick-count "$LOAMWICK" --count "$DIR/data.ttl"
    run ttl-serdi "serdi" -b -i turtle "$DIR/data.ttl"
    run rdf-loamwick-count "$LOAMWICK" --count "$DIR/data.rdf"
    run rdf-rapper "rapper" -q -c -i rdfxml "$DIR/data.rdf"
    run nt-loamwick-nquads "$LOAMWICK" --nquads "$DIR/data.nt"
    run ttl-loamwick-nquads "$LOAMWICK" --nquads "$DIR/data.ttl"
    run rdf-loamwick-nquads "$LOAMWICK" --nquads "$DIR/data.rdf"
done

echo "medians of $RUNS runs, alternating; memory is the peak of the runs"
compare "N-Triples --count vs serdi -b" nt-loamwick-count nt-serdi
compare "Turtle --count vs serdi -b" ttl-loamwick-count ttl-serdi
compare "RDF/XML --count vs rapper -c" rdf-loamwick-count rdf-rapper
compare "N-Triples --nquads vs serdi -b" nt-loamwick-nquads nt-serdi
compare "Turtle --nquads vs serdi -b" ttl-loamwick-nquads ttl-serdi
compare "RDF/XML --nquads vs rapper -c" rdf-loamwick-nquads rdf-rapper
