#!/usr/bin/env bash
# Runs every fuzz target of a test build for as long as asked, side by side, each on its own
# corpus (build/.../fuzz/corpus/<target>, started from its seeds in tests/fixtures). A crash
# leaves its input as build/.../fuzz/<target>-crash-...; the run fails if any target failed.
set -uo pipefail
build=${1:-build/test}
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$root/tests/fixtures
out=$build/fuzz

# target: seed folders (and files), then extra flags
declare -A seeds=(
    [fuzz_xlsx]="$fixtures/xlsx"
    [fuzz_csv]="$(ls -d "$fixtures"/*.csv "$fixtures"/*/*.csv 2>/dev/null | tr '\n' ' ')"
    [fuzz_json]="$fixtures/fuzz/json"
    [fuzz_codecs]="$fixtures/fuzz/json"
    [fuzz_iso]="$fixtures/fuzz/iso"
    [fuzz_numeros]="$fixtures/fuzz/numeros"
)
declare -A flags=([fuzz_xlsx]="-dict=$root/tests/fuzz/xlsx.dict")

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for target in "${!seeds[@]}"; do
    [ -x "$out/$target" ] || { echo "missing $out/$target (build with DRAVONT_SANITIZE=ON)"; exit 1; }
    corpus=$out/corpus/$target
    mkdir -p "$corpus"
    # The seeds are read, never written: new inputs go to the corpus folder only.
    # shellcheck disable=SC2086
    "$out/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/$target-" ${flags[$target]:-} "$corpus" ${seeds[$target]} \
        > "$out/$target.log" 2>&1 &
    pids+=("$!:$target")
done

status=0
for entry in "${pids[@]}"; do
    if wait "${entry%%:*}"; then
        echo "${entry#*:}: no failure ($(grep -o 'Done [0-9]* runs' "$out/${entry#*:}.log"))"
    else
        echo "${entry#*:}: FAILED, see $out/${entry#*:}.log"
        status=1
    fi
done
exit $status
