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
objdump="${PELORIN_OBJDUMP:-x86_64-w64-mingw32-objdump}"
if ! command -v "$objdump" >/dev/null; then
    echo "check: $objdump not found" >&2
    exit 2
fi
if [ ! -f "$build/pelorin.exe" ]; then
    echo "check: $build/pelorin.exe is missing" >&2
    exit 2
fi

failed=0
fail() {
    echo "check: $*" >&2
    failed=1
}

# DLLs that every Windows installation has.
is_system_dll() {
    local name
    name="$(echo "$1" | tr '[:upper:]' '[:lower:]')"
    case "$name" in
        kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ws2_32.dll | \
            ntdll.dll | ucrtbase.dll | api-ms-win-*.dll) return 0 ;;
    esac
    return 1
}

for file in "$build"/*.exe "$build"/*.dll; do
    [ -f "$file" ] || continue
    base="$(basename "$file")"
    imports="$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')"
    if [ -z "$imports" ]; then
        fail "$base: no import table found"
        continue
    fi
    while IFS= read -r dll; do
        if is_system_dll "$dll"; then
            continue
        fi
        if [ "$dll" = "pelorin_sim.dll" ] && [[ "$base" == test_*.exe ]]; then
            continue
        fi
        fail "$base needs $dll, which the stand PC does not have"
    done <<<"$imports"
done

for name in "$controller" "$port"; do
    if ! grep -aq -- "$name" "$build/pelorin.exe"; then
        fail "pelorin.exe does not name the library $name"
    fi
done

if [ -f "$build/pelorin_sim.dll" ]; then
    exports="$("$objdump" -p "$build/pelorin_sim.dll" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p')"
    for entry in cdchn cdroute ccctype cdreg cccbyp cccoff cccc cccz ccci qrespn xrespn cssa csubc \
        OpenDriver CloseDriver IsDriverOpened ActiveHW WritePort; do
        if ! grep -qx -- "$entry" <<<"$exports"; then
            fail "pelorin_sim.dll does not export $entry under its plain name"
        fi
    done
fi

if [ "$failed" -eq 0 ]; then
    echo "check: $build: system DLLs only, loads $controller and $port"
fi
exit "$failed"
