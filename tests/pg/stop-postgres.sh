#!/usr/bin/env bash
# Stops a server that start-postgres.sh started and removes its cluster.
set -uo pipefail
dir="${1:?cluster directory}"
case "$dir" in
    */pelmr-pg-*) ;;
    *) echo "stop-postgres: not a test cluster - $dir" >&2; exit 1 ;;
esac
bindir=""
for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/pg_ctl" ] && bindir="$d"
done
if [ -n "$bindir" ] && [ -d "$dir/data" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
    else
        "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
    fi
fi
rm -rf "$dir"
