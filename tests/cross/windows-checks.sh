# shellcheck shell=bash
# Shell functions of the checks of Windows builds, sourced by check_windows_build.sh and
# check_package.sh. They read PE files with mingw-w64's objdump ($PELORIN_OBJDUMP, by default
# the x86_64 one, which reads 32-bit and 64-bit files alike).
objdump="${PELORIN_OBJDUMP:-x86_64-w64-mingw32-objdump}"

# Exits with status 2 when objdump is missing.
require_objdump() {
    if ! command -v "$objdump" >/dev/null; then
        echo "check: $objdump not found (Debian: binutils-mingw-w64-x86-64)" >&2
        exit 2
    fi
}

# True for a DLL that every Windows installation has.
is_system_dll() {
    local name
    name="$(echo "$1" | tr '[:upper:]' '[:lower:]')"
    case "$name" in
        kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ws2_32.dll | \
            ntdll.dll | ucrtbase.dll | api-ms-win-*.dll) return 0 ;;
    esac
    return 1
}

# The DLLs a program or library imports, one a line.
dll_imports() {
    "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

# The names a DLL exports, one a line.
dll_exports() {
    "$objdump" -p "$1" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p'
}

# Prints one line for each DLL that FILE imports and the stand PC does not have (system DLLs
# and the names given after FILE are allowed); prints a line too when FILE has no import table.
foreign_dlls() {
    local file="$1" imports dll allowed ok
    shift
    imports="$(dll_imports "$file")"
    if [ -z "$imports" ]; then
        echo "$(basename "$file"): no import table found"
        return
    fi
    while IFS= read -r dll; do
        is_system_dll "$dll" && continue
        ok=0
        for allowed in "$@"; do
            [ "$dll" = "$allowed" ] && ok=1
        done
        [ "$ok" -eq 1 ] && continue
        echo "$(basename "$file") needs $dll, which the stand PC does not have"
    done <<<"$imports"
}

# The entry points of the stand's two libraries, as the program resolves them.
stand_entry_points=(cdchn cdroute ccctype cdreg cccbyp cccoff cccc cccz ccci qrespn xrespn cssa csubc
    OpenDriver CloseDriver IsDriverOpened ActiveHW WritePort)

# Prints one line for each entry point that the simulated stand DLL does not export under its
# plain name.
missing_entry_points() {
    local exports entry
    exports="$(dll_exports "$1")"
    for entry in "${stand_entry_points[@]}"; do
        if ! grep -qx -- "$entry" <<<"$exports"; then
            echo "$(basename "$1") does not export $entry under its plain name"
        fi
    done
}

# The system functions FILE imports, one a line as DLL!function with the DLL's name in lower
# case, sorted (an import by ordinal as DLL!#ordinal).
pe_imports() {
    "$objdump" -p "$1" | awk '
        /^[[:space:]]*DLL Name:/ { dll = tolower($3); next }
        /^[[:space:]]*$/ { dll = ""; next }
        dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print dll "!" $3 }
        dll != "" && $1 ~ /^[0-9a-f]+$/ && NF == 2 && $2 ~ /^[0-9]+$/ { print dll "!#" $2 }
    ' | LC_ALL=C sort -u
}

# Prints one line for each system function that FILE imports and LIST does not hold: LIST
# has one DLL!function a line; "#" starts a comment line.
unlisted_imports() {
    local file="$1" list="$2"
    LC_ALL=C comm -23 <(pe_imports "$file") <(grep -v '^[[:space:]]*\(#\|$\)' "$list" |
        LC_ALL=C sort -u) | sed "s/^/$(basename "$file") imports /"
}
