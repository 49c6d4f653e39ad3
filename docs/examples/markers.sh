# shellcheck shell=bash
# Sourced by update-docs.sh and check-examples.sh: where an example stands in the docs. An
# example NAME is the text between the lines "<!-- example NAME -->" and
# "<!-- end of example NAME -->" in README.md or a page of docs/.

# The Markdown files that may hold examples, below the checkout $1.
doc_files() {
    printf '%s\n' "$1/README.md" "$1"/docs/*.md
}

# The files below the checkout $1 that hold the start line of example $2, one a line.
files_with_example() {
    local file
    while IFS= read -r file; do
        grep -qxF "<!-- example $2 -->" "$file" && echo "$file"
    done < <(doc_files "$1")
    return 0
}

# The names of all examples that the docs below the checkout $1 hold.
examples_in_docs() {
    doc_files "$1" | xargs sed -n 's/^<!-- example \([A-Za-z0-9_-]*\) -->$/\1/p' | sort -u
}

# The text of example $2 in file $1 (fails when it has no end line).
example_text() {
    awk -v start="<!-- example $2 -->" -v end="<!-- end of example $2 -->" '
        $0 == end && inside { closed = 1; inside = 0 }
        inside { print }
        $0 == start { inside = 1 }
        END { exit !closed }' "$1"
}

# Writes file $1 with the text of example $2 replaced by the contents of file $3.
replace_example() {
    local updated
    updated="$(mktemp)"
    awk -v start="<!-- example $2 -->" -v end="<!-- end of example $2 -->" -v text="$3" '
        $0 == end && inside { inside = 0; closed = 1 }
        !inside { print }
        $0 == start { inside = 1; while ((getline line < text) > 0) print line }
        END { exit !closed }' "$1" >"$updated" || { rm -f "$updated"; return 1; }
    cat "$updated" >"$1"
    rm -f "$updated"
}

# The text as compared: start and end times (ISO 8601) do not count.
without_times() {
    sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?Z/<time>/g'
}

# The text as compared when only its words count: every number taken out, and the blanks
# that pad a number to its width with it.
words_only() {
    without_times | sed -E 's/ +([0-9])/ \1/g; s/[0-9]+/#/g'
}
