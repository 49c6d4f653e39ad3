#!/usr/bin/env bash
# Checks what a Windows build hands over to the stand PC:
#   tests/cross/check_windows_build.sh WINDOWS_BUILD CONTROLLER_LIBRARY PORT_LIBRARY
# - every program and library of the build needs no DLL but the system's own (the compiler's
#   runtime is linked in) and, for the test programs, the simulator;
# - pelorin.exe loads the two libraries it was configured with (their names are in it);
# - pelorin_sim.dll, when built, exports every entry point of both libraries under its plain
#   name, as the program resolves them.
# Exits 0 when all holds, 1 otherwise, 2 on bad usage.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 WINDOWS_BUILD CONTROLLER_LIBRARY PORT_LIBRARY" >&2
    exit 2
fi
build="$1"
controller="$2"
port="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=windows-checks.sh
. "$here/windows-checks.sh"
require_objdump
if [ ! -f "$build/pelorin.exe" ]; then
    echo "check: $build/pelorin.exe is missing" >&2
    exit 2
fi

failed=0
fail() {
    echo "check: $*" >&2
    failed=1
}

for file in "$build"/*.exe "$build"/*.dll; do
    [ -f "$file" ] || continue
    allowed=()
    [[ "$(basename "$file")" == test_*.exe ]] && allowed=(pelorin_sim.dll)
    while IFS= read -r problem; do
        [ -n "$problem" ] && fail "$problem"
    done < <(foreign_dlls "$file" "${allowed[@]}")
done

for name in "$controller" "$port"; do
    if ! grep -aq -- "$name" "$build/pelorin.exe"; then
        fail "pelorin.exe does not name the library $name"
    fi
done

if [ -f "$build/pelorin_sim.dll" ]; then
    while IFS= read -r problem; do
        [ -n "$problem" ] && fail "$problem"
    done < <(missing_entry_points "$build/pelorin_sim.dll")
fi

if [ "$failed" -eq 0 ]; then
    echo "check: $build: system DLLs only, loads $controller and $port"
fi
exit "$failed"
