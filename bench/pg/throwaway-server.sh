# Sourced by the PostgreSQL benchmarks: starts a throw-away server on loopback
# (scripts/pg-test-server) in a work folder of its own, stops it and removes
# both on exit, points HOME and the XDG folders into the work folder with a
# ~/.pgpass for the server, and defines $work, $conn and sql().
#   bench_name=NAME; . bench/pg/throwaway-server.sh   (NAME: the folders' prefix)
script="$(dirname "$0")/../../scripts/pg-test-server"
work=$(mktemp -d "/tmp/loamwick-$bench_name-XXXXXX")
server=$(mktemp -d "/tmp/loamwick-$bench_name-server-XXXXXX")
cleanup() { "$script" stop "$server" >/dev/null 2>&1 || true; rm -rf "$work" "$server"; }
trap cleanup EXIT INT TERM

port=$("$script" start "$server")
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
printf '127.0.0.1:%s:*:lwtest:%s\n' "$port" "$(cat "$server/password")" >"$HOME/.pgpass"
chmod 600 "$HOME/.pgpass"
conn="host=127.0.0.1 port=$port user=lwtest dbname=postgres"
sql() { psql "$conn" -X -A -t -q -v ON_ERROR_STOP=1 -c "$1"; }
