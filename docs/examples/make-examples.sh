#!/usr/bin/env bash
# Makes the examples and figures that the README and the pages of docs/ show, by running the
# built programs on the simulated stand, so that no example is typed by hand.
#
#   docs/examples/make-examples.sh BUILD_DIR OUT_DIR [EXAMPLE...]
#
# BUILD_DIR is a native build with the run record and pelorin-report
# (-DPELORIN_WITH_RECORD=ON -DPELORIN_BUILD_REPORT=ON; speed-times also needs
# -DPELORIN_BUILD_BENCH=ON, valgrind, strace and /usr/bin/time; scurve-example and
# report-pictures need gnuplot; report-page needs gnuplot and headless Chromium).
# Without EXAMPLE names every example is made; --checked makes those the check compares, and
# `make-examples.sh --list` names them all. Then
#
#   docs/examples/update-docs.sh OUT_DIR     puts them into the docs
#   docs/examples/check-examples.sh BUILD_DIR   (ctest: docs.examples) checks that the docs
#                                            still hold what the programs write today
#
# Each example is one function, example_NAME, run in a fresh empty folder as its current
# directory. It writes "$out/NAME.md": the text that stands in the docs between the lines
#
#   <!-- example NAME -->
#   <!-- end of example NAME -->
#
# (in README.md or a page of docs/; each NAME stands in one place), and it may write pictures
# to "$out/images/", which update-docs.sh copies to docs/images/. The examples:
#
#   record-line         docs/run-record.md   the run record's line of a short count scan
#   state-file          docs/run-record.md   the state file of a count scan while it runs (its
#                                            figures depend on the machine: only its words
#                                            are compared)
#   progress-line       README.md            the progress line at a terminal, two seconds
#                                            into a long scan (its figures depend on the
#                                            machine: only its words are compared)
#   noise-window        README.md            out-of-window counts at threshold 0, two windows
#   scurve-example      docs/report.md       the S-curves of slot 1 and their fits: the
#                                            picture (images/scurve-example.png) and the
#                                            values of its legend, from the report's script
#   report-pictures     docs/report.md       the report's pictures of a count scan's spread,
#                                            a time scan, a hit-time histogram and the map of
#                                            out-of-window counts (images/report-*.png)
#   report-page         docs/report.md       the page of a chip pair's count and time scans,
#                                            judged against report/criteria-example.ini: the
#                                            commands, a screenshot in headless Chromium
#                                            (images/report-page.png) and the page's verdict
#   plan-example        docs/plan.md         the example plan on a simulated chip pair: the
#                                            commands, what the plan says (its steps' own
#                                            console text among it), its verdict lines and a
#                                            screenshot of its page (images/plan-page.png)
#   speed-instructions  docs/speed.md        the callgrind figures recorded in
#                                            bench/instructions-per-pulse.txt (which CI's speed
#                                            guard holds to the program's own)
#   speed-times         docs/speed.md        times, write calls, whole-program instructions and
#                                            memory (slow; times depend on the machine)
#   speed-crowded       docs/speed.md        a short run's start in a folder of 20,000 files:
#                                            listings of the folder, instructions, time
#   watch-times         docs/report.md       a scan's time with and without a watcher
#                                            following it, five runs each, alternated (times
#                                            depend on the machine)
#   report-speed        docs/speed.md        -production over 10,000 chips of 12,500 plans
#                                            (100,000 record lines that
#                                            bench/production_records.sh makes from one real
#                                            plan), five runs, and the size of the page of a
#                                            4,096-code chip pair (times depend on the machine)
#
# To add an example: write example_NAME below, add NAME to `examples` (and to `unchecked`
# when its text depends on the machine or the moment, as times do: the check leaves it out;
# or to `words_only` when only its numbers do: the check compares it with every number
# taken out), put the two marker lines where the docs show it, and run this script and
# update-docs.sh. Start and end times in the text (ISO 8601, as the run record writes them)
# are never compared.
set -euo pipefail

examples=(record-line state-file progress-line noise-window scurve-example report-pictures report-page
    plan-example speed-instructions speed-times speed-crowded watch-times report-speed)
unchecked=(speed-times speed-crowded watch-times report-speed)
words_only=(state-file progress-line)

if [ "${1:-}" = "--list" ]; then
    # The examples, one a line, each followed by "checked", "words" or "unchecked".
    for name in "${examples[@]}"; do
        if [[ " ${unchecked[*]} " == *" $name "* ]]; then
            echo "$name unchecked"
        elif [[ " ${words_only[*]} " == *" $name "* ]]; then
            echo "$name words"
        else
            echo "$name checked"
        fi
    done
    exit 0
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR [EXAMPLE... | --checked]" >&2
    echo "       $0 --list" >&2
    echo "examples: ${examples[*]}" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
shift 2
if [ $# -eq 0 ]; then
    set -- "${examples[@]}"
fi
if [ "${1:-}" = "--checked" ]; then
    # Every example the check compares: all but the unchecked ones.
    set --
    for name in "${examples[@]}"; do
        [[ " ${unchecked[*]} " == *" $name "* ]] || set -- "$@" "$name"
    done
fi
pelorin="$build/pelorin"
report="$build/pelorin-report"
work_root="$(mktemp -d)"
trap 'rm -rf "$work_root"' EXIT

fail() {
    echo "make-examples: $*" >&2
    exit 1
}

# Text folded into lines of at most 92 characters, as the docs are written.
prose() {
    fold -s -w 92 | sed 's/ *$//'
}

# The program's path and the folder of a run as the docs show them, in place of this
# machine's.
shown_program=/home/stand/pelorin/build/pelorin
shown_folder=/home/stand/chips

# The run record's line of a short count scan in an empty folder.
example_record-line() {
    local args=(-codes 0 15 1 -pulses 100 -files run_slot.txt)
    "$pelorin" "${args[@]}" >/dev/null || fail "record-line: the run failed"
    [ -f pelorin-runs.jsonl ] || fail "record-line: no run record (a build without it?)"
    local line
    line="$(head -n 1 pelorin-runs.jsonl)"
    line="${line//\"$pelorin\"/\"$shown_program\"}"
    line="${line//\"$PWD\"/\"$shown_folder\"}"
    {
        echo "The line of a short count scan, \`pelorin ${args[*]}\` in an empty folder:" | prose
        echo
        echo '```'
        echo "$line"
        echo '```'
    } >"$out/record-line.md"
}

# The state file of a count scan while it runs, once it has measured a point; the run is
# then stopped.
example_state-file() {
    local args=(-codes 0 2047 1 -pulses 20000 -files run_slot.txt)
    "$pelorin" "${args[@]}" >/dev/null 2>&1 &
    local run=$!
    local state=Condition.ini.state.json
    local waited=0
    until [ -f "$state" ] && grep -q '"points_done": *[1-9]' "$state"; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt 300 ] || { kill "$run"; fail "state-file: the scan counted no point"; }
    done
    local text
    text="$(cat "$state")"
    # SIGTERM: a job started in the background of a script ignores SIGINT from its start,
    # and the scan would run to its end.
    kill -TERM "$run"
    wait "$run" || true
    text="${text//\"$pelorin\"/\"$shown_program\"}"
    text="${text//\"$PWD\"/\"$shown_folder\"}"
    {
        echo "The state file of \`pelorin ${args[*]}\` in an empty folder, once the scan has" \
            "measured a few points:" | prose
        echo
        echo '```'
        echo "$text"
        echo '```'
    } >"$out/state-file.md"
}

# The progress line of a long count scan at a terminal of 100 columns, as drawn last before
# the operator stops the scan with Ctrl-C two seconds after its start.
example_progress-line() {
    command -v script >/dev/null || fail "progress-line: script (util-linux) is not installed"
    local args=(-codes 0 30000 1 -pulses 1000 -files run_slot.txt)
    script -qfec "stty cols 100 rows 30; timeout -s INT 2 '$pelorin' ${args[*]}" /dev/null \
        >terminal.txt </dev/null || true
    local line
    line="$(tr '\r' '\n' <terminal.txt | grep -a '^CountVsDac point ' | tail -n 1 | sed 's/ *$//')"
    [ -n "$line" ] || fail "progress-line: no progress line at the terminal"
    {
        echo '```'
        echo "$line"
        echo '```'
    } >"$out/progress-line.md"
}

# The lowest and the highest count of both slots' files at the key given, as "A to B".
count_range() {
    local key="$1"
    shift
    awk -F '\t' -v key="$key" '
        $1 == key { for (i = 2; i <= 17; ++i) { v = $i + 0; if (!seen || v < lo) lo = v;
                    if (!seen || v > hi) hi = v; seen = 1 } }
        END { if (!seen) exit 1; printf "%d to %d\n", lo, hi }' "$@"
}

# Out-of-window counts at threshold 0 with the default window and with a narrow one.
example_noise-window() {
    local scan=(-measurement OutOfWindowVsThresholdUp -thresholds 0 60 5)
    "$pelorin" "${scan[@]}" -files run_slot.txt >/dev/null ||
        fail "noise-window: the run with the default window failed"
    "$pelorin" "${scan[@]}" -pulses 1000 -time 0 250 -files run_slot.txt >/dev/null ||
        fail "noise-window: the run with the narrow window failed"
    local wide narrow
    wide="$(count_range 0 1_1.txt 1_2.txt)" || fail "noise-window: no row at threshold 0"
    narrow="$(count_range 0 2_1.txt 2_2.txt)" || fail "noise-window: no row at threshold 0"
    echo "On the simulated stand, \`${scan[*]}\` counts at threshold 0 from $wide hits" \
        "per channel in 100 pulses with the default \`-time 0 500\`, and from $narrow in 1000" \
        "pulses with \`-time 0 250\`." | prose >"$out/noise-window.md"
}

# The S-curves of slot 1 and the report's fits: the picture, and its legend from the gnuplot
# script that the report writes beside it.
example_scurve-example() {
    command -v gnuplot >/dev/null || fail "scurve-example: gnuplot is not on the PATH"
    local run_args=(-codes 0 15 1 -pulses 200 -files run_slot.txt)
    local report_args=(-pulses 200 -plot plots 1_1.txt 1_2.txt)
    "$pelorin" "${run_args[@]}" >/dev/null || fail "scurve-example: the run failed"
    "$report" "${report_args[@]}" >/dev/null || fail "scurve-example: pelorin-report failed"
    local legend
    legend="$(grep -o "title 'ch [0-9]*: [^']*'" plots/1_1.gp | sed "s/^title '//; s/'\$//" |
        paste -s -d ';' | sed 's/;/, /g')"
    [ -n "$legend" ] || fail "scurve-example: no fitted channel in plots/1_1.gp"
    mkdir -p "$out/images"
    cp plots/1_1.png "$out/images/scurve-example.png"
    {
        echo "The S-curves of slot 1 from the simulated stand, made with these commands in an empty"
        echo "folder (the picture is \`plots/1_1.png\`):"
        echo
        echo '```'
        echo "/path/to/checkout/run ${run_args[*]}"
        echo "/path/to/checkout/build/pelorin-report ${report_args[*]}"
        echo '```'
        echo
        echo "![S-curves of the 16 channels of slot 1, measured and fitted](images/scurve-example.png)"
        echo
        echo "The picture's legend, channel: 50 % point +- width in codes, as the report's script" \
            "\`plots/1_1.gp\` gives it: $legend." | prose
    } >"$out/scurve-example.md"
}

# The report's further pictures, from four runs in one folder: the spread of the count scan's
# channels, the time scan with the far points named, the histogram's panels and the map of
# the out-of-window counts; the text says what each picture shows, from the report's scripts.
example_report-pictures() {
    command -v gnuplot >/dev/null || fail "report-pictures: gnuplot is not on the PATH"
    local count=(-codes 0 15 1 -pulses 200 -files run_slot.txt)
    local times=(-measurement TimeVsDac -codes 0 15 1 -pulses 200 -files run_slot.txt)
    local histogram=(-measurement CountVsTime -codes 12 12 1 -pulses 200 -files run_slot.txt)
    local noise=(-measurement OutOfWindowVsThresholdUp -thresholds 0 60 5 -pulses 1000 -time 0 250
        -files run_slot.txt)
    local scans=("${count[*]}" "${times[*]}" "${histogram[*]}" "${noise[*]}")
    local args
    for args in "${scans[@]}"; do
        # shellcheck disable=SC2086 # the options are split on purpose
        "$pelorin" $args >/dev/null || fail "report-pictures: the run $args failed"
    done
    local report_args=(-plot plots 1_1.txt 2_1.txt 3_1.txt 4_1.txt)
    "$report" "${report_args[@]}" >/dev/null || fail "report-pictures: pelorin-report failed"
    local far spread
    far="$(sed -n "s/^set label 9[0-9] '\\(.*\\)' at .*/\\1/p" plots/2_1.gp | paste -s -d ';' |
        sed 's/;/; /g')"
    spread="$(sed -n "s/^set title '\(50 % point per channel: [^']*\)'/\1/p" plots/1_1.gp)"
    [ -n "$spread" ] || fail "report-pictures: no spread of the 50 % points in plots/1_1.gp"
    mkdir -p "$out/images"
    cp plots/1_1-spread.png "$out/images/report-spread.png"
    cp plots/2_1.png "$out/images/report-times.png"
    cp plots/3_1.png "$out/images/report-histogram.png"
    cp plots/4_1-map.png "$out/images/report-noise-map.png"
    {
        echo "The report's other pictures of the simulated stand, made in an empty folder with"
        echo
        echo '```'
        for args in "${scans[@]}"; do
            echo "/path/to/checkout/run $args"
        done
        echo "/path/to/checkout/build/pelorin-report ${report_args[*]}"
        echo '```'
        echo
        echo "The spread of the count scan's channels (\`plots/1_1-spread.png\`; $spread):" | prose
        echo
        echo "![50 % points and widths of the 16 channels of slot 1](images/report-spread.png)"
        echo
        if [ -n "$far" ]; then
            echo "The time scan (\`plots/2_1.png\`), the time axis over the channels' own times: $far." |
                prose
        else
            echo "The time scan (\`plots/2_1.png\`), the time axis over the channels' own times." | prose
        fi
        echo
        echo "![mean hit times of the 16 channels of slot 1 over the DAC codes](images/report-times.png)"
        echo
        echo "The hit-time histogram (\`plots/3_1.png\`), one panel per channel around its peak:"
        echo
        echo "![hit-time histograms of the 16 channels of slot 1](images/report-histogram.png)"
        echo
        echo "The out-of-window counts over the threshold as a map of channel against code" \
            "(\`plots/4_1-map.png\`; \`plots/4_1.png\` shows them as lines):" | prose
        echo
        echo "![out-of-window counts of slot 1, channel against threshold code](images/report-noise-map.png)"
    } >"$out/report-pictures.md"
}

# One figure of bench/instructions-per-pulse.txt.
recorded_figure() {
    "$here/bench/instructions_per_pulse.sh" figure "$1" "$2"
}

# 12345 as 12,345.
grouped() {
    echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|[,.]\)/\1,\2\3/; ta'
}

# The callgrind figures recorded in the repository.
example_speed-instructions() {
    local ten thirtytwo point
    ten="$(recorded_figure "count scan" 10)" || fail "speed-instructions: no 10-hit figure"
    thirtytwo="$(recorded_figure "count scan" 32)" || fail "speed-instructions: no 32-hit figure"
    point="$(recorded_figure "time scan" 10)" || fail "speed-instructions: no time-scan figure"
    local further
    further="$(awk -v a="$ten" -v b="$thirtytwo" 'BEGIN { printf "%.1f", (b - a) / 22 }')"
    {
        echo '| what | instructions | how it is measured |'
        echo '|---|---|---|'
        echo "| count scan, one 10-hit pulse, program only | $(grouped "$ten") | \`bench/callgrind_per_pulse.sh build\` |"
        echo "| each further hit | $further | the same (10 to 32 hits) |"
        echo "| time scan, one point of 100 pulses of 10 hits | $(grouped "$point") | the same |"
    } >"$out/speed-instructions.md"
}

# The times, write calls and memory of the whole program on the simulated stand, and the
# benchmark's time per pulse.
example_speed-times() {
    local bench="$build/crate_pulse_bench"
    [ -x "$bench" ] || fail "speed-times: no $bench (a build without -DPELORIN_BUILD_BENCH=ON?)"
    for tool in valgrind strace /usr/bin/time; do
        command -v "$tool" >/dev/null || fail "speed-times: $tool is not installed"
    done
    local load_before load_after
    load_before="$(cut -d ' ' -f 1 /proc/loadavg)"
    local ns
    ns="$("$bench" --benchmark_filter='^Pulse/hits:10/' --benchmark_format=csv 2>/dev/null |
        awk -F , '$1 ~ /_median"$/ { printf "%.0f", $NF * 1e9 }')"
    [ -n "$ns" ] || fail "speed-times: crate_pulse_bench gave no median"

    local long=(-codes 0 32767 1 -pulses 1 -files run_slot.txt)
    strace -f -c -e trace=write -o writes.txt "$pelorin" "${long[@]}" >/dev/null
    local writes
    writes="$(awk '$NF == "write" { print $4 }' writes.txt)"

    local whole=(-codes 0 1023 1 -pulses 1000 -files run_slot.txt)
    local runs=11
    for _ in $(seq "$runs"); do
        /usr/bin/time -a -o times.txt -f '%U %M' "$pelorin" "${whole[@]}" >/dev/null
    done
    local user memory rate
    user="$(awk 'NR == 1 || $1 < lo { lo = $1 } NR == 1 || $1 > hi { hi = $1 }
        END { printf "%.2f to %.2f", lo, hi }' times.txt)"
    rate="$(awk 'NR == 1 || $1 < lo { lo = $1 } NR == 1 || $1 > hi { hi = $1 }
        END { printf "%.1f to %.1f", 1.024 / (hi > 0 ? hi : 0.01), 1.024 / (lo > 0 ? lo : 0.01) }' times.txt)"
    memory="$(awk 'NR == 1 || $2 < lo { lo = $2 } NR == 1 || $2 > hi { hi = $2 }
        END { printf "%.1f to %.1f", lo / 1024, hi / 1024 }' times.txt)"

    local stepped=(-codes 0 1023 16 -pulses 1000)
    valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$pelorin" "${stepped[@]}" \
        >/dev/null 2>valgrind.log || fail "speed-times: valgrind failed"
    local per_pulse
    per_pulse="$(awk '/Collected :/ { printf "%.0f", $NF / 64000 }' valgrind.log)"
    load_after="$(cut -d ' ' -f 1 /proc/loadavg)"
    {
        echo '| what | today | how it is measured |'
        echo '|---|---|---|'
        echo "| count scan, one 10-hit pulse, program only | $ns ns | \`build/crate_pulse_bench\`, median of 5, \`per_pulse\` |"
        echo "| result files of a 32,768-point count scan, rows streamed to disk as each point is stored | $(grouped "$writes") \`write\` calls: one write and flush per file and point | \`strace -c -e trace=write build/pelorin ${long[*]}\` |"
        echo "| whole program on the simulated stand, \`${whole[*]:0:6}\` (1,024,000 pulses) | $user s user ($runs runs; $rate million pulses per second) | \`/usr/bin/time -v build/pelorin ${whole[*]}\` |"
        echo "| the same, instructions per pulse (codes 0 to 1023 step 16) | $(grouped "$per_pulse") | \`valgrind --tool=callgrind build/pelorin ${stepped[*]}\` |"
        echo "| peak memory of that run | $memory MiB | \`/usr/bin/time -v\`, \"Maximum resident set size\" |"
        echo
        echo "Taken on a machine with $(nproc) processors at a load average of $load_before to" \
            "$load_after; times depend on the machine and its load, instruction and call counts" \
            "do not." | prose
    } >"$out/speed-times.md"
}

# A short run in a folder that holds 20,000 other files (a stand's years of result files in
# one folder): how often the run lists the folder (getdents64 calls: one listing of 20,000
# names takes about 21), its instructions and its time, against the same run in an empty
# folder. The second run of each folder is measured: it has a run record to read.
example_speed-crowded() {
    for tool in valgrind strace; do
        command -v "$tool" >/dev/null || fail "speed-crowded: $tool is not installed"
    done
    local short=(-codes 0 0 1 -pulses 1 -files run_slot.txt)
    local folder kind
    for kind in empty crowded; do
        folder="$PWD/$kind"
        mkdir "$folder"
        if [ "$kind" = crowded ]; then
            (cd "$folder" && seq 1 20000 | sed 's/^/f/; s/$/.txt/' | xargs touch)
        fi
        (cd "$folder" && "$pelorin" "${short[@]}" >/dev/null) || fail "speed-crowded: a run failed"
        (cd "$folder" && strace -f -c -e trace=getdents64 -o ../listings-$kind.txt \
            "$pelorin" "${short[@]}" >/dev/null)
        (cd "$folder" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$pelorin" "${short[@]}" >/dev/null 2>../valgrind-$kind.log) ||
            fail "speed-crowded: valgrind failed"
        : >"times-$kind.txt"
        for _ in $(seq 11); do
            local start end
            start="$(date +%s%N)"
            (cd "$folder" && "$pelorin" "${short[@]}" >/dev/null)
            end="$(date +%s%N)"
            echo $(((end - start) / 1000)) >>"times-$kind.txt"
        done
    done
    local load
    load="$(cut -d ' ' -f 1 /proc/loadavg)"
    figure() {
        local kind="$1"
        local calls instructions median
        calls="$(awk '$NF == "getdents64" { print $4 }' "listings-$kind.txt")"
        instructions="$(awk '/Collected :/ { print $NF }' "valgrind-$kind.log")"
        median="$(sort -n "times-$kind.txt" | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }')"
        echo "| ${calls:-0} | $(grouped "$instructions") | $median ms |"
    }
    {
        echo '| folder of the run | `getdents64` calls | instructions | time (median of 11) |'
        echo '|---|---|---|---|'
        echo "| empty but for the run's own files $(figure empty)"
        echo "| 20,000 other files $(figure crowded)"
        echo
        echo "\`${short[*]}\`, the second run in the folder; \`strace -c -e trace=getdents64\`," \
            "\`valgrind --tool=callgrind\`. Taken on a machine with $(nproc) processors at a" \
            "load average of $load; most of the time is the disk's (the condition file's and" \
            "the result files' syncs and renames), which the instruction and call counts" \
            "leave out." | prose
    } >"$out/speed-crowded.md"
}

# A count scan's time with and without a watcher of the stand following it (pelorin-report
# -watch, started before the run and stopped after it), five runs each, alternated, so that
# the machine's load falls on both alike.
example_watch-times() {
    local args=(-codes 0 8191 1 -pulses 4000 -files run_slot.txt)
    local load_before load_after
    load_before="$(cut -d ' ' -f 1 /proc/loadavg)"
    local round start end watcher
    for round in 1 2 3 4 5; do
        for watched in no yes; do
            watcher=
            if [ "$watched" = yes ]; then
                "$report" -watch live.html 2>>watch-err.txt &
                watcher=$!
                sleep 1
            fi
            start="$(date +%s.%N)"
            "$pelorin" "${args[@]}" >/dev/null 2>&1 || fail "watch-times: the run failed"
            end="$(date +%s.%N)"
            echo "$watched $start $end" >>times.txt
            if [ -n "$watcher" ]; then
                kill -TERM "$watcher"
                wait "$watcher" || fail "watch-times: the watcher ended with a failure"
            fi
        done
    done
    load_after="$(cut -d ' ' -f 1 /proc/loadavg)"
    grep -q "run 10 has begun" watch-err.txt || fail "watch-times: the watcher did not see run 10"
    # The median and the range of the times of one kind.
    figures() {
        awk -v kind="$1" '$1 == kind { print $3 - $2 }' times.txt | sort -n |
            awk '{ t[NR] = $1 } END { printf "%.2f s (%.2f to %.2f)", t[3], t[1], t[5] }'
    }
    {
        echo "A count scan of 32,768,000 pulses (\`pelorin ${args[*]}\`) took a median of" \
            "$(figures yes) with a watcher following it (\`pelorin-report -watch live.html\`," \
            "started before the run) and $(figures no) without, over five runs each," \
            "alternated, on a machine with $(nproc) processors at a load average of" \
            "$load_before to $load_after (\`docs/examples/make-examples.sh BUILD OUT" \
            "watch-times\`)." | prose
    } >"$out/watch-times.md"
}

# The browser that draws the page: headless Chromium on the PATH.
chromium_program() {
    command -v chromium-headless-shell || command -v chromium
}

# The page of a chip pair's count and time scans with the verdict against the example
# criteria, as a browser shows it, and the verdict line at its top.
example_report-page() {
    command -v gnuplot >/dev/null || fail "report-page: gnuplot is not on the PATH"
    local browser
    browser="$(chromium_program)" || fail "report-page: no headless Chromium on the PATH"
    local count=(-codes 0 15 1 -pulses 200 -files run_slot.txt)
    local times=(-measurement TimeVsDac -codes 0 15 1 -pulses 100 -files run_slot.txt
        -files_add run_slot_rms.txt)
    "$pelorin" "${count[@]}" >/dev/null || fail "report-page: the count scan failed"
    "$pelorin" "${times[@]}" >/dev/null || fail "report-page: the time scan failed"
    cp "$here/report/criteria-example.ini" .
    local report_args=(-criteria criteria-example.ini -html chips.html 1_1.txt 1_2.txt 2_1.txt
        -rms 2_1_rms.txt 2_2.txt -rms 2_2_rms.txt)
    "$report" "${report_args[@]}" >/dev/null || fail "report-page: pelorin-report failed"
    local verdict
    verdict="$(sed -n 's/.*id="verdict">\([^<]*\)<.*/\1/p' chips.html)"
    [ -n "$verdict" ] || fail "report-page: the page has no verdict"
    local sandbox=()
    [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
    mkdir -p "$out/images"
    "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$PWD/profile" "${sandbox[@]}" \
        --hide-scrollbars --window-size=1000,1300 --screenshot="$out/images/report-page.png" \
        "file://$PWD/chips.html" 2>/dev/null || fail "report-page: the browser made no screenshot"
    {
        echo "A page of a chip pair's count and time scans, made in an empty folder with"
        echo
        echo '```'
        echo "/path/to/checkout/run ${count[*]}"
        echo "/path/to/checkout/run ${times[*]}"
        echo "cp /path/to/checkout/report/criteria-example.ini ."
        echo "/path/to/checkout/build/pelorin-report ${report_args[*]}"
        echo '```'
        echo
        echo "The top of \`chips.html\` in a browser:"
        echo
        echo "![The report's page of two chips: the verdict, the runs, each file's summary, table and pictures](images/report-page.png)"
        echo
        echo "Its first line, the verdict over both chips: \"$verdict\"." | prose
    } >"$out/report-page.md"
}

# The example plan taken through on the simulated stand in an empty folder: what it says on
# standard output, and its page as a browser shows it.
example_plan-example() {
    command -v gnuplot >/dev/null || fail "plan-example: gnuplot is not on the PATH"
    local browser
    browser="$(chromium_program)" || fail "plan-example: no headless Chromium on the PATH"
    local plan="$build/pelorin-plan"
    [ -x "$plan" ] || fail "plan-example: no $plan (a build without the report or the record?)"
    cp "$here/plan/plan-example.ini" .
    local args=(plan-example.ini -chips 101 102)
    "$plan" "${args[@]}" >said.txt || fail "plan-example: pelorin-plan ended with status $?"
    local page
    page="$(sed -n 's/^page: //p' said.txt)"
    [ -f "$page" ] || fail "plan-example: the plan wrote no page"
    local sandbox=()
    [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
    mkdir -p "$out/images"
    "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$PWD/profile" "${sandbox[@]}" \
        --hide-scrollbars --window-size=1000,1300 --screenshot="$out/images/plan-page.png" \
        "file://$PWD/$page" 2>/dev/null || fail "plan-example: the browser made no screenshot"
    {
        echo "In an empty folder:"
        echo
        echo '```'
        echo "cp /path/to/checkout/plan/plan-example.ini ."
        echo "/path/to/checkout/build/pelorin-plan ${args[*]}"
        echo '```'
        echo
        echo "says on standard output (each step's own lines, as the stand program prints them," \
            "among the plan's; at a terminal each step's progress line shows on standard error" \
            "as it measures), and ends with status 0:" | prose
        echo
        echo '```'
        cat said.txt
        echo '```'
        echo
        echo "The top of \`$page\` in a browser:"
        echo
        echo "![The plan's page of the chip pair: both chips' verdicts at the top, then each file's section](images/plan-page.png)"
    } >"$out/plan-example.md"
}

# The report's speed over a production, and the weight of a page of long scans.
example_report-speed() {
    local plan="$build/pelorin-plan"
    [ -x "$plan" ] || fail "report-speed: no $plan (a build without the plan program?)"
    command -v gnuplot >/dev/null || fail "report-speed: gnuplot is not on the PATH"
    for tool in /usr/bin/time; do
        command -v "$tool" >/dev/null || fail "report-speed: $tool is not installed"
    done
    mkdir one production
    cp "$here/plan/plan-example.ini" one/
    (cd one && "$plan" plan-example.ini -chips 101 102 >/dev/null) ||
        fail "report-speed: the example plan failed"
    "$here/bench/production_records.sh" one production 12500 ||
        fail "report-speed: the production's records could not be made"
    local lines
    lines="$(cat production/pelorin-runs.jsonl production/pelorin-plans.jsonl | wc -l)"
    local runs=5
    for _ in $(seq "$runs"); do
        /usr/bin/time -a -o text.txt -f '%e %M' "$report" -production production >out.txt ||
            [ $? -eq 5 ] || fail "report-speed: -production failed"
        /usr/bin/time -a -o tsv.txt -f '%e %M' "$report" -production -tsv production >rows.txt ||
            [ $? -eq 5 ] || fail "report-speed: -production -tsv failed"
    done
    local chips
    chips="$(sed -n 's/^production: \([0-9]*\) chips in .*/\1/p' out.txt)"
    [ -n "$chips" ] || fail "report-speed: -production named no chip"
    range() {
        # (time says "Command exited with non-zero status 5" before a failed chip's figures)
        awk '/^[0-9]/ { if (!n || $1 < lo) lo = $1; if (!n || $1 > hi) hi = $1
                        if (!n || $2 > mem) mem = $2; ++n }
            END { printf "%.2f to %.2f s, at most %.0f MiB", lo, hi, mem / 1024 }' "$1"
    }
    local text tsv rows
    text="$(range text.txt)"
    tsv="$(range tsv.txt)"
    rows="$(($(wc -l <rows.txt) - 1))"
    # The page of a chip pair's count scans over 4,096 codes.
    mkdir long
    (cd long && "$pelorin" -codes 0 4095 1 -pulses 100 -files run_slot.txt >/dev/null) ||
        fail "report-speed: the long count scan failed"
    (cd long && "$report" -html page.html 1_1.txt 1_2.txt >/dev/null) ||
        fail "report-speed: the long scan's page failed"
    local bytes
    bytes="$(wc -c <long/page.html)"
    local load
    load="$(cut -d ' ' -f 1 /proc/loadavg)"
    {
        echo '| what | today | how it is measured |'
        echo '|---|---|---|'
        echo "| \`-production\` over $(grouped "$chips") chips tested by $(grouped 12500) plans ($(grouped "$lines") record lines) | $text ($runs runs) | \`/usr/bin/time build/pelorin-report -production FOLDER\`, the folder made by \`bench/production_records.sh\` from one run of \`plan/plan-example.ini\` |"
        echo "| the same with \`-tsv\` ($(grouped "$rows") rows) | $tsv | \`/usr/bin/time build/pelorin-report -production -tsv FOLDER\` |"
        echo "| page of a chip pair's count scans over 4,096 codes (\`-codes 0 4095 1 -pulses 100\`) | $(grouped "$bytes") bytes | \`build/pelorin-report -html page.html 1_1.txt 1_2.txt\`, \`wc -c page.html\` |"
        echo
        echo "Taken on a machine with $(nproc) processors at a load average of $load; the times" \
            "depend on the machine and its load." | prose
    } >"$out/report-speed.md"
}

for name in "$@"; do
    [[ " ${examples[*]} " == *" $name "* ]] || fail "no example named $name (${examples[*]})"
    work="$work_root/$name"
    mkdir -p "$work"
    (cd "$work" && "example_$name")
    echo "made $name"
done
