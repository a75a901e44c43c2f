#!/usr/bin/env bash
# Runs every benchmark of a build against a throwaway PostgreSQL server.
set -uo pipefail
build=${1:-build/bench}; shift || true
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pg-throwaway.sh"
pg_start || { echo "could not start the throwaway PostgreSQL server"; exit 1; }
trap pg_stop EXIT
export DRAVONT_TEST_PG_URI=$PG_URI QT_QPA_PLATFORM=offscreen
status=0
for b in "$build"/benchmarks/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@" || status=1
done
exit $status
