#!/usr/bin/env bash
# Checks that the examples in the README and docs/ are what the programs of BUILD_DIR write
# today: makes every checked example with make-examples.sh and compares it with the text
# between its marker lines (start and end times aside; of an example whose figures depend on
# the machine, only the words). Also fails on an example that stands
# nowhere in the docs and on marker lines that no example fills. Status 77 (a skip): gnuplot
# or headless Chromium is not installed, so the example pictures cannot be made.
#
#   docs/examples/check-examples.sh BUILD_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
# shellcheck source=docs/examples/markers.sh
. "$here/docs/examples/markers.sh"
if ! command -v gnuplot >/dev/null; then
    echo "check-examples: gnuplot is not installed (Debian gnuplot-nox): skipped" >&2
    exit 77
fi
if ! command -v chromium-headless-shell >/dev/null && ! command -v chromium >/dev/null; then
    echo "check-examples: no headless Chromium (Debian chromium-headless-shell): skipped" >&2
    exit 77
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$here/docs/examples/make-examples.sh" "$build" "$out" --checked >/dev/null

failed=0
problem() {
    echo "check-examples: $*" >&2
    failed=1
}
known="$("$here/docs/examples/make-examples.sh" --list)"
while read -r name kind; do
    mapfile -t files < <(files_with_example "$here" "$name")
    if [ ${#files[@]} -ne 1 ]; then
        problem "example $name stands in ${#files[@]} places of the docs, not one"
        continue
    fi
    case "$kind" in
        checked) compared=without_times ;;
        words) compared=words_only ;;
        *) continue ;;
    esac
    shown="$(mktemp -p "$out")"
    example_text "${files[0]}" "$name" | "$compared" >"$shown" ||
        { problem "example $name has no end line in ${files[0]#"$here"/}"; continue; }
    if ! "$compared" <"$out/$name.md" | diff -u --label "${files[0]#"$here"/} (example $name)" \
        --label "what the programs write today" "$shown" - >&2; then
        problem "example $name in ${files[0]#"$here"/} is not what the programs write today"
    fi
done <<<"$known"
while read -r name; do
    grep -q "^$name " <<<"$known" ||
        problem "the docs hold marker lines of an example \"$name\" that make-examples.sh does not make"
done < <(examples_in_docs "$here")

if [ "$failed" -ne 0 ]; then
    echo "check-examples: make them anew with docs/examples/make-examples.sh BUILD_DIR OUT_DIR," \
        "then docs/examples/update-docs.sh OUT_DIR" >&2
    exit 1
fi
echo "check-examples: $(grep -cv ' unchecked$' <<<"$known") examples match what the programs write today"
