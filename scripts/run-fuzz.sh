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

# The seed files of each target, comma-separated as -seed_inputs takes them.
lista() { ls -d "$@" 2>/dev/null | paste -sd, -; }
declare -A seeds=(
    [fuzz_xlsx]="$(lista "$fixtures"/xlsx/*.xlsx "$fixtures"/xlsx/*.bin)"
    [fuzz_csv]="$(lista "$fixtures"/*.csv "$fixtures"/*/*.csv)"
    [fuzz_json]="$(lista "$fixtures"/fuzz/json/*)"
    [fuzz_codecs]="$(lista "$fixtures"/fuzz/json/*)"
    [fuzz_iso]="$(lista "$fixtures"/fuzz/iso/*)"
    [fuzz_numeros]="$(lista "$fixtures"/fuzz/numeros/*)"
)
declare -A flags=([fuzz_xlsx]="-dict=$root/tests/fuzz/xlsx.dict" [fuzz_json]="-dict=$root/tests/fuzz/codecs.dict"
    [fuzz_codecs]="-dict=$root/tests/fuzz/codecs.dict")

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for target in "${!seeds[@]}"; do
    [ -x "$out/$target" ] || { echo "missing $out/$target (build with DRAVONT_SANITIZE=ON)"; exit 1; }
    corpus=$out/corpus/$target
    mkdir -p "$corpus"
    # The seeds are read, never written: new inputs go to the corpus folder only.
    # shellcheck disable=SC2086
    "$out/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/$target-" ${flags[$target]:-} -seed_inputs="${seeds[$target]}" "$corpus" \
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
