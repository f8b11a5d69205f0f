#!/usr/bin/env bash
# The manual page renders without a warning and names every host option
# that `gloobix --help` lists.  Usage: man_page_test.sh GLOOBIX PAGE
set -uo pipefail
gloobix="$1"
page="$2"

if ! command -v man >/dev/null 2>&1; then
    echo "man_page_test: man is missing (Debian package man-db)" >&2
    exit 1
fi
warnings="$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
if [ -n "$warnings" ]; then
    echo "man_page_test: $page renders with warnings:" >&2
    echo "$warnings" >&2
    exit 1
fi

# Wide enough that no option is broken over two lines.
text="$(MANWIDTH=1000 man -E ascii -l "$page" 2>/dev/null)"
help="$("$gloobix" --help)" || { echo "man_page_test: $gloobix --help failed" >&2; exit 1; }
mapfile -t options < <(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
if [ "${#options[@]}" -lt 10 ]; then
    echo "man_page_test: found only ${#options[@]} options in the help text" >&2
    exit 1
fi
status=0
for o in "${options[@]}"; do
    if ! grep -qE -- "(^|[^a-z-])$o([^a-z-]|\$)" <<<"$text"; then
        echo "man_page_test: the manual page does not name $o" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "man_page_test: ${#options[@]} options named, no warnings"
exit "$status"
