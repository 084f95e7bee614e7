#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server for the database tests: a new cluster
# in a temporary directory, listening on 127.0.0.1 at a free port, trust
# authentication for local connections. Run as root (the server then runs as
# the postgres user) or as any other user (the server runs as that user).
#
# Prints shell assignments to evaluate:
#   PELMR_PG_DSN   ODBC connection string of the server's "postgres" database
#   PELMR_PG_DIR   the cluster directory; stop-postgres.sh with it stops the
#                  server and removes the cluster
# Exits non-zero when the server cannot be started.
set -euo pipefail

bindir=""
for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && bindir="$d"
done
if [ -z "$bindir" ]; then
    echo "start-postgres: no PostgreSQL server binaries found" >&2
    exit 1
fi

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

dir="$(mktemp -d "${TMPDIR:-/tmp}/pelmr-pg-XXXXXX")"
if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir"
fi
chmod 0700 "$dir"

if ! as_server "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
fi
# A port nobody listens on; a start that still fails (the port was taken
# meanwhile) is tried again on another one.
started=0
for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        continue
    fi
    if as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=200" start >/dev/null; then
        started=1
        break
    fi
done
if [ "$started" -ne 1 ]; then
    cat "$dir/server.log" >&2 || true
    rm -rf "$dir"
    exit 1
fi

echo "PELMR_PG_DSN='Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=$port;Database=postgres;Uid=postgres'"
echo "PELMR_PG_DIR='$dir'"
