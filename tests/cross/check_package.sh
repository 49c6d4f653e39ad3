#!/usr/bin/env bash
# Checks the ZIP that cpack makes for the stand PC:
#   tests/cross/check_package.sh PACKAGE.zip CONTROLLER_LIBRARY PORT_LIBRARY
# - it holds exactly pelorin.exe, pelorin-report.exe, pelorin-plan.exe, INSTALL.txt,
#   rehearsal/pelorin-rehearsal.exe, rehearsal/pelorin-plan-rehearsal.exe and
#   rehearsal/pelorin_sim.dll, the user docs (README.md, docs/*.md, docs/images/*.png) and the
#   example files (criteria-example.ini, plan-example.ini) in one top folder, and no file under
#   a stand library's name; the docs and examples are the sources' text with CR LF line ends,
#   the pictures the sources' bytes, and INSTALL.txt names the README and the example criteria;
# - the executables need no DLL but the system's own, and no system function that
#   windows-imports.txt beside this script does not list (the functions of the
#   oldest Windows that INSTALL.txt names);
# - pelorin.exe loads the stand's two libraries and never the simulator; the rehearsal
#   executable loads the simulator and never a stand library; the simulator exports every
#   entry point; INSTALL.txt names the stand's libraries and the console;
# - under wine (cmake/wine-run), unless PELORIN_PACKAGE_NO_WINE=1: unpacked, the rehearsal
#   executable measures in an empty folder against the simulator beside it, pelorin.exe
#   prints its help but refuses a measurement (status 2) without the stand's libraries, and
#   pelorin-report.exe prints its help and reports on the rehearsal's file, writing the
#   scripts of its pictures and saying how to draw them (wine has no gnuplot); the rehearsal
#   plan takes a chip pair through plan-example.ini to two PASS lines, and pelorin-plan.exe
#   says the plan with -dry but stops at its first step without the stand's libraries.
# Exits 0 when all holds, 1 otherwise, 2 on bad usage.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 PACKAGE.zip CONTROLLER_LIBRARY PORT_LIBRARY" >&2
    exit 2
fi
package="$1"
controller="$2"
port="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_run="$here/../../cmake/wine-run"
# shellcheck source=windows-checks.sh
. "$here/windows-checks.sh"
require_objdump
if [ ! -f "$package" ] || ! command -v unzip >/dev/null; then
    echo "check: $package missing or no unzip" >&2
    exit 2
fi

failed=0
fail() {
    echo "check: $*" >&2
    failed=1
}

# The runs below are measurements: none may be started twice.
export PELORIN_WINE_RETRY=0

scratch="$(mktemp -d "${TMPDIR:-/tmp}/pelorin-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
unzip -q "$package" -d "$scratch/unpacked" || exit 2

top="$(basename "$package" .zip)"
sources="$here/../.."
# The user docs and examples as the sources have them, by their place in the package.
texts=(README.md criteria-example.ini plan-example.ini)
while IFS= read -r page; do texts+=("docs/$page"); done < <(cd "$sources/docs" && ls -- *.md)
images=()
while IFS= read -r image; do images+=("docs/images/$image"); done < <(cd "$sources/docs/images" && ls -- *.png)
source_of() {
    case "$1" in
        criteria-example.ini) echo "$sources/report/$1" ;;
        plan-example.ini) echo "$sources/plan/$1" ;;
        *) echo "$sources/$1" ;;
    esac
}
want="$(printf '%s\n' "$top/INSTALL.txt" "$top/pelorin.exe" "$top/pelorin-report.exe" \
    "$top/pelorin-plan.exe" "$top/rehearsal/pelorin-rehearsal.exe" \
    "$top/rehearsal/pelorin-plan-rehearsal.exe" "$top/rehearsal/pelorin_sim.dll" \
    "${texts[@]/#/$top/}" "${images[@]/#/$top/}" | LC_ALL=C sort)"
got="$(cd "$scratch/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$got" != "$want" ]; then
    fail "the package holds other files than it should:
$(diff <(echo "$want") <(echo "$got"))"
fi
dir="$scratch/unpacked/$top"
stand="$dir/pelorin.exe"
rehearsal="$dir/rehearsal/pelorin-rehearsal.exe"
sim="$dir/rehearsal/pelorin_sim.dll"
report="$dir/pelorin-report.exe"
plan="$dir/pelorin-plan.exe"
plan_rehearsal="$dir/rehearsal/pelorin-plan-rehearsal.exe"
imports_list="$here/windows-imports.txt"

for file in "$stand" "$rehearsal" "$report" "$plan" "$plan_rehearsal" "$sim"; do
    [ -f "$file" ] || continue
    while IFS= read -r problem; do
        [ -n "$problem" ] && fail "$problem"
    done < <(foreign_dlls "$file")
    while IFS= read -r problem; do
        [ -n "$problem" ] && fail "$problem, which tests/cross/windows-imports.txt does not list:" \
            "check that the oldest Windows in INSTALL.txt has it, then add the line"
    done < <(unlisted_imports "$file" "$imports_list")
done

names() { grep -aoi -- "$controller\|$port\|pelorin_sim\.dll" "$1" | sort -u | tr '\n' ' '; }
if [ -f "$stand" ]; then
    for name in "$controller" "$port"; do
        grep -aq -- "$name" "$stand" || fail "pelorin.exe does not name the library $name"
    done
    grep -aqi -- "pelorin_sim.dll" "$stand" && fail "pelorin.exe names the simulator: $(names "$stand")"
fi
if [ -f "$rehearsal" ]; then
    grep -aq -- "pelorin_sim.dll" "$rehearsal" || fail "pelorin-rehearsal.exe does not name pelorin_sim.dll"
    if grep -aqi -- "$controller\|$port" "$rehearsal"; then
        fail "pelorin-rehearsal.exe names a stand library: $(names "$rehearsal")"
    fi
fi
if [ -f "$sim" ]; then
    while IFS= read -r problem; do
        [ -n "$problem" ] && fail "$problem"
    done < <(missing_entry_points "$sim")
fi
# Each plan program runs the stand program of its own folder: the stand's, or the rehearsal's.
if [ -f "$plan" ]; then
    grep -aq -- "pelorin.exe" "$plan" || fail "pelorin-plan.exe does not name pelorin.exe"
    grep -aq -- "pelorin-rehearsal" "$plan" && fail "pelorin-plan.exe names the rehearsal program"
fi
if [ -f "$plan_rehearsal" ]; then
    grep -aq -- "pelorin-rehearsal.exe" "$plan_rehearsal" ||
        fail "pelorin-plan-rehearsal.exe does not name pelorin-rehearsal.exe"
fi
for word in "$controller" "$port" cmd pelorin-report.exe pelorin-plan.exe \
    pelorin-plan-rehearsal.exe gnuplot "Windows Vista" README.md criteria-example.ini; do
    grep -q -- "$word" "$dir/INSTALL.txt" 2>/dev/null || fail "INSTALL.txt does not mention $word"
done
for text in "${texts[@]}"; do
    [ -f "$dir/$text" ] || continue
    if ! cmp -s <(sed 's/$/\r/' "$(source_of "$text")") "$dir/$text"; then
        fail "$text in the package is not the sources' text with CR LF line ends"
    fi
done
for image in "${images[@]}"; do
    [ -f "$dir/$image" ] || continue
    cmp -s "$sources/$image" "$dir/$image" || fail "$image in the package is not the sources' picture"
done

if [ "${PELORIN_PACKAGE_NO_WINE:-0}" != 1 ] && [ "$failed" -eq 0 ]; then
    mkdir -p "$scratch/rehearse" "$scratch/stand"
    (cd "$scratch/rehearse" && "$wine_run" "$rehearsal" -codes 0 15 1 -pulses 50 -files run_slot.txt \
        </dev/null >out.txt 2>err.txt)
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "pelorin-rehearsal.exe ended with status $status: $(cat "$scratch/rehearse/err.txt")"
    elif [ ! -s "$scratch/rehearse/1_1.txt" ] || [ ! -s "$scratch/rehearse/1_2.txt" ] ||
        ! awk -F '\t' '{ for (i = 2; i <= NF; ++i) if ($i + 0 != 0) found = 1 } END { exit !found }' \
            "$scratch/rehearse/1_1.txt"; then
        fail "pelorin-rehearsal.exe wrote no counts to 1_1.txt and 1_2.txt"
    fi
    (cd "$scratch/stand" && "$wine_run" "$stand" -help </dev/null >help.txt 2>/dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "pelorin.exe -help ended with status $status"
    (cd "$scratch/stand" && "$wine_run" "$stand" -codes 0 3 1 -files run_slot.txt \
        </dev/null >out.txt 2>err.txt)
    status=$?
    if [ "$status" -ne 2 ]; then
        fail "pelorin.exe without $controller ended with status $status, not 2"
    elif ! grep -q -- "$controller" "$scratch/stand/err.txt"; then
        fail "pelorin.exe without $controller does not name it: $(cat "$scratch/stand/err.txt")"
    elif [ -e "$scratch/stand/1_1.txt" ]; then
        fail "pelorin.exe without $controller wrote 1_1.txt"
    fi
    (cd "$scratch/stand" && "$wine_run" "$report" -help </dev/null >report-help.txt 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || ! grep -q -- "-plot" "$scratch/stand/report-help.txt"; then
        fail "pelorin-report.exe -help ended with status $status: $(cat "$scratch/stand/report-help.txt")"
    fi
    # The rehearsal's count scan; the run record beside it gives the pulse count.
    (cd "$scratch/rehearse" && "$wine_run" "$report" -plot plots 1_1.txt \
        </dev/null >report.txt 2>report-err.txt)
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "pelorin-report.exe 1_1.txt ended with status $status: $(cat "$scratch/rehearse/report-err.txt")"
    elif ! grep -q "1_1.txt: CountVsDac" "$scratch/rehearse/report.txt" ||
        [ "$(tr -d '\r' <"$scratch/rehearse/report.txt" |
            awk '$1 ~ /^[0-9]+$/ && $1 < 16 && $NF == "ok"' | wc -l)" -ne 16 ]; then
        fail "pelorin-report.exe did not report 16 good channels of 1_1.txt: $(cat "$scratch/rehearse/report.txt")"
    elif ! grep -q 'gnuplot is not on the PATH' "$scratch/rehearse/report-err.txt" ||
        ! grep -qF 'gnuplot plots\1_1.gp' "$scratch/rehearse/report-err.txt" ||
        [ ! -s "$scratch/rehearse/plots/1_1.gp" ] || [ ! -s "$scratch/rehearse/plots/1_1.dat" ]; then
        fail "pelorin-report.exe without gnuplot did not write the scripts and say how to draw them: $(cat "$scratch/rehearse/report-err.txt")"
    fi
    # The rehearsal of the standard test: six runs on the simulated stand and two verdicts.
    mkdir -p "$scratch/plan" "$scratch/plan-stand"
    (cd "$scratch/plan" && "$wine_run" "$plan_rehearsal" "$dir/plan-example.ini" -chips 101 102 \
        </dev/null >out.txt 2>err.txt)
    status=$?
    said="$(tr -d '\r' <"$scratch/plan/out.txt")"
    if [ "$status" -ne 0 ]; then
        fail "pelorin-plan-rehearsal.exe ended with status $status: $(cat "$scratch/plan/err.txt")"
    elif ! grep -qx 'chip 101 (slot 1): PASS (6 of 6 measurements)' <<<"$said" ||
        ! grep -qx 'chip 102 (slot 2): PASS (6 of 6 measurements)' <<<"$said" ||
        [ ! -s "$scratch/plan/6_2_102.txt" ] || [ ! -s "$scratch/plan/plan_1_101-102.html" ]; then
        fail "pelorin-plan-rehearsal.exe did not take the chip pair through plan-example.ini: $said"
    fi
    (cd "$scratch/plan-stand" && "$wine_run" "$plan" "$dir/plan-example.ini" -chips 101 102 -dry \
        </dev/null >dry.txt 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || ! grep -q "step 6 noise_down" "$scratch/plan-stand/dry.txt"; then
        fail "pelorin-plan.exe -dry ended with status $status: $(cat "$scratch/plan-stand/dry.txt")"
    fi
    (cd "$scratch/plan-stand" && "$wine_run" "$plan" "$dir/plan-example.ini" -chips 101 102 \
        </dev/null >out.txt 2>err.txt)
    status=$?
    if [ "$status" -ne 2 ] || ! grep -q "step 1 (count) was refused" "$scratch/plan-stand/err.txt"; then
        fail "pelorin-plan.exe without $controller ended with status $status, not 2 at its first step: $(cat "$scratch/plan-stand/err.txt")"
    fi
fi

if [ "$failed" -eq 0 ]; then
    echo "check: $(basename "$package"): $(echo "$got" | wc -l) files as they should be, system DLLs and listed functions only"
fi
exit "$failed"
