#!/usr/bin/env bash
# The speed guard: holds the program's own instructions per pulse (callgrind, through
# bench/callgrind_per_pulse.sh, the program only against bench/stand/FreeStand) to the figures
# recorded in bench/instructions-per-pulse.txt.
#
#   bench/instructions_per_pulse.sh check BUILD_DIR    fails (status 1) when the count scan's
#                                                      instructions per 10-hit pulse rise more
#                                                      than 10 % above the recorded figure
#   bench/instructions_per_pulse.sh record BUILD_DIR   measures and records the figures anew
#   bench/instructions_per_pulse.sh figure SECTION HITS [FILE]
#                                                      prints one figure of the record (or of
#                                                      FILE, an output of callgrind_per_pulse.sh),
#                                                      e.g. figure "count scan" 10
#
# BUILD_DIR is a build with -DPELORIN_BUILD_BENCH=ON. Callgrind counts instructions, not time:
# the same build gives the same figures on a loaded machine, so a rise is the program's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
record="$here/instructions-per-pulse.txt"
# The guarded figure and how far it may rise, in per cent.
section="count scan"
hits=10
allowed_rise=10

usage() {
    echo "usage: $0 check BUILD_DIR | record BUILD_DIR | figure SECTION HITS [FILE]" >&2
    exit 2
}

# The figure of "  HITS hits: N" under the heading line that begins with SECTION.
figure() {
    awk -v section="$1" -v hits="$2" '
        /^[^ ]/ { inside = index($0, section) == 1 }
        inside && $1 == hits && $2 == "hits:" { print $3; found = 1; exit }
        END { if (!found) exit 1 }' "$3" ||
        { echo "$0: no figure for $2 hits under \"$1\" in $3" >&2; return 1; }
}

[ $# -ge 1 ] || usage
case "$1" in
    figure)
        [ $# -eq 3 ] || [ $# -eq 4 ] || usage
        figure "$2" "$3" "${4:-$record}"
        ;;
    check)
        [ $# -eq 2 ] || usage
        measured="$(mktemp)"
        trap 'rm -f "$measured"' EXIT
        "$here/callgrind_per_pulse.sh" "$2" >"$measured"
        today="$(figure "$section" "$hits" "$measured")"
        recorded="$(figure "$section" "$hits" "$record")"
        what="instructions per $hits-hit pulse of the $section, program only"
        if [ $((today * 100)) -gt $((recorded * (100 + allowed_rise))) ]; then
            echo "speed guard: $what: $today today, $recorded recorded in" \
                "bench/instructions-per-pulse.txt: more than $allowed_rise % above it" >&2
            cat "$measured" >&2
            exit 1
        fi
        echo "speed guard: $what: $today today, $recorded recorded (at most" \
            "$((recorded * (100 + allowed_rise) / 100)) allowed)"
        ;;
    record)
        [ $# -eq 2 ] || usage
        measured="$(mktemp)"
        trap 'rm -f "$measured"' EXIT
        "$here/callgrind_per_pulse.sh" "$2" >"$measured"
        figure "$section" "$hits" "$measured" >/dev/null
        {
            echo "# The program's own instructions, recorded with"
            echo "# bench/instructions_per_pulse.sh record BUILD_DIR (bench/callgrind_per_pulse.sh)."
            echo "# CI fails when the $section's figure for $hits hits rises more than $allowed_rise % above this one."
            cat "$measured"
        } >"$record"
        echo "recorded in $record:"
        cat "$measured"
        ;;
    *)
        usage
        ;;
esac
