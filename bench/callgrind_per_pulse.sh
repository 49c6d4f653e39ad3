#!/usr/bin/env bash
# Instruction counts of the program's own work, from callgrind, through crate_pulse_bench:
# per pulse of a count scan (by hits per pulse) and per 100-pulse point of a time scan.
# The no-cost controller library's instructions are left out; a point's fixed cost is left
# out of the per-pulse figures by measuring 1000 and 2000 pulses and taking the difference.
#
#   bench/callgrind_per_pulse.sh BUILD_DIR
#
# BUILD_DIR is a build with -DPELORIN_BUILD_BENCH=ON (RelWithDebInfo, as ./test builds).
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
bench="$(cd "$1" && pwd)/crate_pulse_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions inside the procedure named by $2 for the benchmark $1, less those spent in
# the controller library's entry points.
program_instructions() {
    local out="$work/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$2" \
        "$bench" --benchmark_filter="^$1\$" >/dev/null 2>"$work/valgrind.log" ||
        { cat "$work/valgrind.log" >&2; exit 1; }
    callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$out" 2>/dev/null | awk '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /\[.*pelorin_free_stand[^]]*\]$/ { gsub(",", "", $1); library += $1 }
        END { printf "%d\n", total - library }'
}

echo "count scan, instructions per pulse (program only):"
for hits in 0 1 10 20 32; do
    one=$(program_instructions "Callgrind/Pulse/hits:$hits/pulses:1000/iterations:1" \
        'stand_crate::CCrate::CountVsDac*')
    two=$(program_instructions "Callgrind/Pulse/hits:$hits/pulses:2000/iterations:1" \
        'stand_crate::CCrate::CountVsDac*')
    echo "  $hits hits: $(((two - one) / 1000))"
done
echo "time scan, instructions per point of 100 pulses (statistics and pulses, program only):"
for hits in 10 32; do
    point=$(program_instructions "Callgrind/TimePoint/hits:$hits/pulses:100/iterations:1" \
        'stand_crate::CCrate::TimeStatistics*')
    echo "  $hits hits: $point"
done
