#!/usr/bin/env bash
# Runs the same measurement runs with the native program and with the Windows program (under
# wine), each against the simulated stand in a fresh folder of its own, and checks that both
# leave byte-identical result files and condition files and the same run records (but for the
# times and paths of each system), end with the same statuses and print the same console text
# (the Windows program's CR LF line ends read as LF). Then the same for a two-step test plan
# run by pelorin-plan, when both builds have it: its steps' files byte-identical, the same
# records of runs and of plans (but for the plan's id, times and paths) and verdict lines.
#
#   tests/cross/compare_native_windows.sh NATIVE_BUILD WINDOWS_BUILD
#
# NATIVE_BUILD holds pelorin and the simulator library; WINDOWS_BUILD holds pelorin.exe built
# to load pelorin_sim.dll (-DPELORIN_CAMAC_LIBRARY=pelorin_sim.dll
# -DPELORIN_PORT_LIBRARY=pelorin_sim.dll) and pelorin_sim.dll beside it.
# Exits 0 when everything matches, 1 on the first session that differs, 2 on bad usage.
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 NATIVE_BUILD WINDOWS_BUILD" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
native="$(cd "$1" && pwd)/pelorin"
windows="$(cd "$2" && pwd)/pelorin.exe"
native_plan="$(cd "$1" && pwd)/pelorin-plan"
windows_plan="$(cd "$2" && pwd)/pelorin-plan.exe"
wine_run="$here/../../cmake/wine-run"
for program in "$native" "$windows"; do
    if [ ! -f "$program" ]; then
        echo "compare: $program is missing" >&2
        exit 2
    fi
done

# Sessions of runs, one after another in one folder, so the later runs read the condition
# file of the earlier ones. Runs are separated by "|".
sessions=(
    "-codes 0 15 1 -pulses 200 -files run_slot.txt | -measurement TimeVsDac -codes 0 7 1 -files run_slot.txt -files_add rms_run_slot.txt"
    "-measurement TimeVsDelay -codes 0 15 1 -pulses 50 -files del_run_slot.txt -files_add delrms_run_slot.txt | -measurement CountVsDac -codes 0 40 4 -time 20 120 -files cond_run_slot.txt | -measurement CountVsTime -pulses 20"
    "-ini Stand.ini -dir . -measurement TimeVsDac -codes 2 12 2 -pulses 300 -threshold 40 -slot1 a.txt -slot2 b.txt -add1 c.txt -add2 d.txt | -ini Stand.ini -dir . -codes 2 12 2 -pulses 300 -files chip_cond_run_slot.txt"
)

# The simulated stand with its default settings on both sides.
unset PELORIN_SIM
# Every run advances the condition file: none may be started twice.
export PELORIN_WINE_RETRY=0

scratch="$(mktemp -d "${TMPDIR:-/tmp}/pelorin-cross.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Strips the CR of every CR LF pair, as a console on Windows writes them.
lf_text() { sed 's/\r$//' "$1"; }

# A message that names a file by its full path names the session's folder, which differs by
# nature (/tmp/.../native and Z:\tmp\...\windows): both read as <folder>, and a backslash of
# the Windows path as a slash.
err_text() {
    local native_folder="$2" windows_folder
    windows_folder="Z:$(printf '%s' "$3" | tr '/' '\\')"
    # Through the environment: awk -v would read the backslashes as escapes.
    lf_text "$1" | NAT="$native_folder" WIN="$windows_folder" awk '{
        nat = ENVIRON["NAT"]; win = ENVIRON["WIN"]
        while ((i = index($0, nat)) > 0) $0 = substr($0, 1, i - 1) "<folder>" substr($0, i + length(nat))
        while ((i = index($0, win)) > 0) {
            rest = substr($0, i + length(win))
            gsub(/\\/, "/", rest)
            $0 = substr($0, 1, i - 1) "<folder>" rest
        }
        print
    }'
}

# The run record with what differs between the two programs by nature taken out: the times,
# the folder the run started in and the program's own path; a backslash of a Windows path
# (written \\ in JSON) reads as a slash.
record_text() {
    # The session's folder, named in a message, reads as <folder> (the Windows path's
    # backslashes are slashes by then).
    sed -e 's/"start":"[^"]*","end":"[^"]*",//' -e 's/"command_line":\["[^"]*",/"command_line":[/' \
        -e 's/"working_directory":"[^"]*",//' -e 's/"plan":"[^"]*",//' \
        -e 's/"-plan","[^"/]*\//"-plan","/' -e 's/\\\\/\//g' "$1" |
        NAT="$2" WIN="Z:$3" awk '{
            nat = ENVIRON["NAT"]; win = ENVIRON["WIN"]
            while ((i = index($0, nat)) > 0) $0 = substr($0, 1, i - 1) "<folder>" substr($0, i + length(nat))
            while ((i = index($0, win)) > 0) $0 = substr($0, 1, i - 1) "<folder>" substr($0, i + length(win))
            print
        }'
}

# The record of plans with what differs by nature taken out: the plan's id, the times, the
# folder; a backslash of a Windows path reads as a slash.
plans_text() {
    sed -e 's/"plan_id":"[^"]*",//' -e 's/"working_directory":"[^"]*",//' \
        -e 's/"time":"[^"]*",//' -e 's/\\\\/\//g' "$1"
}

# The running run's state file with the same taken out: its times, its folder, the program's
# own path (the line after "command_line") and the scan's duration.
state_text() {
    awk '/"command_line": \[/ { print; getline; next }
         /"(start|end|working_directory|scan_seconds)":/ { next }
         { print }' "$1" | sed -e 's/\\\\/\//g'
}

# True when some result file of the folder holds a channel value other than zero: a session
# whose results are all zeros would compare equal without telling anything.
has_hits() {
    local file
    for file in "$1"/*; do
        case "$(basename "$file")" in
            *.ini | *.out | *.err | *.jsonl | *.json) continue ;;
        esac
        if awk -F '\t' '{ for (i = 2; i <= NF; ++i) if ($i != "" && $i + 0 != 0) found = 1 }
                        END { exit found ? 0 : 1 }' "$file"; then
            return 0
        fi
    done
    return 1
}

failed=0
number=0
for session in "${sessions[@]}"; do
    number=$((number + 1))
    nat="$scratch/$number/native"
    win="$scratch/$number/windows"
    logs="$scratch/$number/console"
    mkdir -p "$nat" "$win" "$logs"
    IFS='|' read -r -a runs <<<"$session"
    step=0
    problem=""
    for run in "${runs[@]}"; do
        step=$((step + 1))
        read -r -a args <<<"$run"
        (cd "$nat" && "$native" "${args[@]}" </dev/null >"$logs/$step.native.out" 2>"$logs/$step.native.err")
        nat_status=$?
        (cd "$win" && "$wine_run" "$windows" "${args[@]}" </dev/null >"$logs/$step.windows.out" 2>"$logs/$step.windows.err")
        win_status=$?
        if [ "$nat_status" -ne 0 ]; then
            problem="run $step (${args[*]}): the native program ended with status $nat_status"
        elif [ "$win_status" -ne "$nat_status" ]; then
            problem="run $step (${args[*]}): status $win_status on Windows, $nat_status natively"
            if [ "$win_status" -eq 2 ]; then
                problem+=" (is the Windows build configured to load pelorin_sim.dll?)"
            fi
        elif ! cmp -s <(lf_text "$logs/$step.native.out") <(lf_text "$logs/$step.windows.out"); then
            problem="run $step (${args[*]}): the console texts differ:
$(diff <(lf_text "$logs/$step.native.out") <(lf_text "$logs/$step.windows.out") | head -20)"
        elif ! cmp -s <(err_text "$logs/$step.native.err" "$nat" "$win") \
                      <(err_text "$logs/$step.windows.err" "$nat" "$win"); then
            problem="run $step (${args[*]}): the error texts differ:
$(diff <(err_text "$logs/$step.native.err" "$nat" "$win") <(err_text "$logs/$step.windows.err" "$nat" "$win") | head -20)"
        fi
        [ -n "$problem" ] && break
    done
    if [ -z "$problem" ]; then
        names_nat="$(cd "$nat" && find . -type f | LC_ALL=C sort)"
        names_win="$(cd "$win" && find . -type f | LC_ALL=C sort)"
        if [ "$names_nat" != "$names_win" ]; then
            problem="the programs wrote different files:
$(diff <(echo "$names_nat") <(echo "$names_win"))"
        elif ! has_hits "$nat"; then
            problem="no result file holds a hit: the comparison would tell nothing"
        else
            while IFS= read -r name; do
                if [ "$(basename "$name")" = pelorin-runs.jsonl ]; then
                    if ! cmp -s <(record_text "$nat/$name" "$nat" "$win") <(record_text "$win/$name" "$nat" "$win"); then
                        problem+="
  ${name#./}: the records differ:
$(diff <(record_text "$nat/$name" "$nat" "$win") <(record_text "$win/$name" "$nat" "$win") | head -20)"
                    fi
                elif [[ "$name" == *.state.json ]]; then
                    if ! cmp -s <(state_text "$nat/$name") <(state_text "$win/$name"); then
                        problem+="
  ${name#./}: the state files differ:
$(diff <(state_text "$nat/$name") <(state_text "$win/$name") | head -20)"
                    fi
                elif ! cmp "$nat/$name" "$win/$name" >/dev/null; then
                    problem+="
  ${name#./}: $(cmp "$nat/$name" "$win/$name" 2>&1 | sed 's/.* differ: /differs at /')"
                fi
            done <<<"$names_nat"
        fi
    fi
    if [ -n "$problem" ]; then
        echo "compare: session $number ($session): $problem" >&2
        failed=1
    else
        echo "compare: session $number: $step runs, $(echo "$names_nat" | wc -l) files identical"
    fi
done
# A file of a plan's session as compared: as the file's own comparison takes it ($1, the
# rest its arguments), with the plan's id (its start to the millisecond and a random part,
# wherever a line names it) read as <plan>.
plan_session_text() {
    "$@" | sed -E 's/[0-9]{8}T[0-9]{9}Z-[0-9a-f]{6}/<plan>/g'
}

# A test plan of two steps, started the same way by both plan programs.
if [ -f "$native_plan" ] && [ -f "$windows_plan" ]; then
    nat="$scratch/plan/native"
    win="$scratch/plan/windows"
    logs="$scratch/plan/console"
    mkdir -p "$nat" "$win" "$logs"
    for folder in "$nat" "$win"; do
        printf '%s\r\n' "[plan]" "name = two steps" "files = run_slot_chip.txt" \
            "files_add = run_slot_chip_rms.txt" "page = plan_run_chip.html" "" \
            "[step count]" "measurement = CountVsDac" "codes = 0 15 1" "pulses = 100" "" \
            "[step time]" "measurement = TimeVsDac" "codes = 4 12 2" "pulses = 50" "" \
            "[CountVsDac]" "dead_channels_max = 0" "[TimeVsDac]" "no_hit_channels_max = 0" \
            >"$folder/plan.ini"
    done
    (cd "$nat" && "$native_plan" plan.ini -chips 101 102 </dev/null >"$logs/native.out" 2>"$logs/native.err")
    nat_status=$?
    (cd "$win" && "$wine_run" "$windows_plan" plan.ini -chips 101 102 </dev/null >"$logs/windows.out" 2>"$logs/windows.err")
    win_status=$?
    problem=""
    if [ "$nat_status" -ne 0 ]; then
        problem="the native plan ended with status $nat_status: $(cat "$logs/native.err")"
    elif [ "$win_status" -ne 0 ]; then
        problem="the Windows plan ended with status $win_status: $(cat "$logs/windows.err")"
    elif ! cmp -s <(lf_text "$logs/native.out") <(lf_text "$logs/windows.out"); then
        problem="the plans said different things:
$(diff <(lf_text "$logs/native.out") <(lf_text "$logs/windows.out") | head -20)"
    else
        names_nat="$(cd "$nat" && find . -type f | LC_ALL=C sort)"
        names_win="$(cd "$win" && find . -type f | LC_ALL=C sort)"
        if [ "$names_nat" != "$names_win" ]; then
            problem="the plans wrote different files:
$(diff <(echo "$names_nat") <(echo "$names_win"))"
        else
            while IFS= read -r name; do
                case "$(basename "$name")" in
                    pelorin-runs.jsonl) compared=record_text ;;
                    pelorin-plans.jsonl) compared=plans_text ;;
                    *.state.json) compared=state_text ;;
                    # The page names its runs' dates and times.
                    *.html) continue ;;
                    *) compared="" ;;
                esac
                if [ -n "$compared" ]; then
                    if ! cmp -s <(plan_session_text "$compared" "$nat/$name" "$nat" "$win") \
                        <(plan_session_text "$compared" "$win/$name" "$nat" "$win"); then
                        problem+="
  ${name#./}: the records differ:
$(diff <(plan_session_text "$compared" "$nat/$name" "$nat" "$win") \
    <(plan_session_text "$compared" "$win/$name" "$nat" "$win") | head -20)"
                    fi
                elif ! cmp "$nat/$name" "$win/$name" >/dev/null; then
                    problem+="
  ${name#./}: $(cmp "$nat/$name" "$win/$name" 2>&1 | sed 's/.* differ: /differs at /')"
                fi
            done <<<"$names_nat"
        fi
    fi
    if [ -n "$problem" ]; then
        echo "compare: the test plan: $problem" >&2
        failed=1
    else
        echo "compare: the test plan: 2 steps, $(echo "$names_nat" | wc -l) files identical"
    fi
fi
exit "$failed"
