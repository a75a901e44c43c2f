#!/usr/bin/env bash
# Runs every test of a build with ctest, against a throwaway PostgreSQL server that
# lives only for this run.
set -uo pipefail
build=${1:-build/test}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/pg-throwaway.sh"
pg_start || { echo "could not start the throwaway PostgreSQL server"; exit 1; }
trap pg_stop EXIT

export DRAVONT_TEST_PG_URI=$PG_URI
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
