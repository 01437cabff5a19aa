#!/usr/bin/env bash
# Runs libFuzzer targets of a KORMEL_FUZZ build for a while each, at the lowest priority, and
# keeps what they find: the working corpus grows in <build>/fuzz-corpus/<target>/ (seeded from
# fuzz/corpus/<target>/), crashes land in <build>/fuzz-findings/<target>/, and one line per run
# is added to <build>/fuzz-runs.tsv (date, target, seconds of CPU, executions, findings).
#
#   fuzz/run-fuzzers.sh BUILD SECONDS [TARGET...]     (default: every *_fuzzer in BUILD/bin)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:?seconds per target}
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for bin in "$build"/bin/*_fuzzer; do
        targets+=("$(basename "$bin")")
    done
fi
record="$build/fuzz-runs.tsv"
[ -f "$record" ] || printf 'date\ttarget\tcpu_s\texecs\tfindings\n' >"$record"
for t in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$t"
    findings="$build/fuzz-findings/$t"
    mkdir -p "$corpus" "$findings"
    log="$build/fuzz-logs/$t-$(date -u +%Y%m%dT%H%M%S).log"
    mkdir -p "$(dirname "$log")"
    # ASan's leak check stays on; a finding stops the run and is counted below.
    set +e
    /usr/bin/time -f '%U %S' -o "$log.time" nice -n 19 "$build/bin/$t" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1
    set -e
    cpu=$(tail -n 1 "$log.time" | awk '{printf "%.1f", $1 + $2}')
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    # Findings explained since are kept in subfolders and no longer counted.
    found=$(find "$findings" -maxdepth 1 -type f | wc -l)
    printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%F)" "$t" "$cpu" "${execs:-0}" "$found" >>"$record"
    echo "$t: ${cpu}s CPU, ${execs:-0} executions, $found finding(s)"
done
