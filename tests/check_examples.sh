#!/bin/sh
# Runs every documented example and compares its output with the text.
#   check_examples.sh PROGRAM FILE...
# An example is a line "$ COMMAND" inside a man page .EX block or a README
# ```console block; the lines after it, up to the next "$ " or the block's
# end, are its expected output. The examples find PROGRAM as adlersum on
# the PATH, run under ADLERSUM_TEST_WRAPPER when that is set.
set -u
program=$1
shift
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${ADLERSUM_TEST_WRAPPER:-}" "$program" >"$bin/adlersum"
chmod +x "$bin/adlersum"
PATH=$bin:$PATH
export PATH
failed=0
checked=0
for doc in "$@"; do
    examples=$(mktemp)
    # Pairs of lines: "C<TAB>command" then "O<TAB>output line" for each.
    awk '
        /^\.EX$/ || /^```console$/ { inblock = 1; next }
        /^\.EE$/ || /^```$/ { inblock = 0; next }
        inblock {
            line = $0
            gsub(/\\-/, "-", line); gsub(/\\e/, "\\", line)
            if (line ~ /^\$ /) print "C\t" substr(line, 3)
            else print "O\t" line
        }' "$doc" >"$examples"
    cmd=""
    expected=""
    run() {
        [ -n "$cmd" ] || return 0
        checked=$((checked + 1))
        got=$(sh -c "$cmd" 2>&1)
        if [ "$got" != "$expected" ]; then
            echo "FAILED in $doc: \$ $cmd"
            echo "  expected: $expected"
            echo "  got:      $got"
            failed=$((failed + 1))
        fi
    }
    tab=$(printf '\t')
    while IFS="$tab" read -r kind text; do
        if [ "$kind" = C ]; then
            run
            cmd=$text
            expected=""
        elif [ -n "$cmd" ]; then
            expected=${expected:+$expected
}$text
        fi
    done <"$examples"
    run
    rm -f "$examples"
done
echo "$checked examples checked, $failed failed"
[ "$checked" -gt 0 ] && [ "$failed" -eq 0 ]
