#!/usr/bin/env bash
# Puts the examples that make-examples.sh wrote to OUT_DIR into the docs: each NAME.md
# between its marker lines (see markers.sh), each picture of OUT_DIR/images/ into docs/images/.
#
#   docs/examples/update-docs.sh OUT_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUT_DIR" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(cd "$1" && pwd)"
# shellcheck source=docs/examples/markers.sh
. "$here/docs/examples/markers.sh"

for text in "$out"/*.md; do
    [ -e "$text" ] || { echo "update-docs: no examples in $out" >&2; exit 1; }
    name="$(basename "$text" .md)"
    mapfile -t files < <(files_with_example "$here" "$name")
    if [ ${#files[@]} -ne 1 ]; then
        echo "update-docs: example $name stands in ${#files[@]} places of the docs, not one" >&2
        exit 1
    fi
    replace_example "${files[0]}" "$name" "$text" ||
        { echo "update-docs: example $name has no end line in ${files[0]}" >&2; exit 1; }
    echo "${files[0]#"$here"/}: $name"
done
if [ -d "$out/images" ]; then
    mkdir -p "$here/docs/images"
    for picture in "$out"/images/*; do
        cp "$picture" "$here/docs/images/"
        echo "docs/images/$(basename "$picture")"
    done
fi
