#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks what lands where, and
# plays a headless computer match with the installed program from a folder
# that holds nothing of the game's.  Usage: install_test.sh BUILD_DIR
set -uo pipefail
build="$1"
# 1 once the program finds its font and rounds in the installed data folder
# by itself; 0 hands them to it from the test (font copied to the folder,
# round named by its full path).
installed_data_lookup=1

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

expected=(
    bin/gloobix bin/gloobix-round bin/gloobix-relay
    share/gloobix/gloob.fnt
    share/applications/gloobix.desktop
    share/man/man6/gloobix.6
    share/doc/gloobix/LICENSE share/doc/gloobix/CHANGELOG.md share/doc/gloobix/README.md
)
# The README's linked pages and pictures go with it.
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
for f in "$source_dir"/docs/*.md "$source_dir"/docs/*.png "$source_dir"/docs/*.gif; do
    [ -f "$f" ] && expected+=("share/doc/gloobix/docs/$(basename "$f")")
done
for r in walls maze corridors pillars stairs; do expected+=("share/gloobix/rounds/$r.dat"); done
for s in 32 64 128 256; do expected+=("share/icons/hicolor/${s}x${s}/apps/gloobix.png"); done
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for f in bin/gloobix bin/gloobix-round bin/gloobix-relay; do
    [ -x "$prefix/$f" ] || fail "not executable: $f"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/gloobix.desktop" || fail "the desktop entry does not validate"
fi
# Nothing of the build's own (tests, benchmarks, libraries) is installed.
unexpected="$(cd "$prefix" && find . -type f | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${expected[@]}"))"
[ -z "$unexpected" ] || fail "installed but not expected: $unexpected"

# The installed round tool works on an installed round.
"$prefix/bin/gloobix-round" decompile "$prefix/share/gloobix/rounds/walls.dat" >"$tmp/walls.txt" ||
    fail "gloobix-round cannot read the installed walls round"

# The window's and the network's libraries are loaded when they are used,
# not by every run: the programs do not name them.
if command -v objdump >/dev/null 2>&1; then
    for f in bin/gloobix bin/gloobix-relay; do
        linked="$(objdump -p "$prefix/$f" | awk '$1 == "NEEDED" { print $2 }')"
        [ -n "$linked" ] || fail "objdump names no libraries of $f"
        late="$(grep -E '^lib(SDL2|websockets|ev)[.-]' <<<"$linked")"
        [ -z "$late" ] && continue
        fail "$f links to what it loads when used: $late"
    done
fi

elsewhere="$tmp/elsewhere"
mkdir "$elsewhere"
round=/Rwalls
if [ "$installed_data_lookup" -eq 0 ]; then
    cp "$prefix/share/gloobix/gloob.fnt" "$elsewhere/"
    round="/R$prefix/share/gloobix/rounds/walls.dat"
fi
(cd "$elsewhere" && "$prefix/bin/gloobix" --headless --cpu=all --seed=1 "$round" --console=raw \
    --shot=12000:start.png --shot-at-exit=end.png --report-time >out.bin 2>err.txt)
status=$?
[ "$status" -eq 0 ] || { cat "$elsewhere/err.txt" >&2; fail "the installed program's match ended with status $status"; }
[ -s "$elsewhere/end.png" ] || fail "no picture at the end of the match"
grep -q "virtual time" "$elsewhere/err.txt" || fail "no virtual time reported"
# The round played was walls: the picture after the shuffle is the one the
# build's own program shows on it, and not the built-in round's.
for r in walls builtin; do
    mkdir "$tmp/$r"
    arg=/Rrounds/walls.dat
    [ "$r" = builtin ] && arg=/P2
    (cd "$build" && ./gloobix --headless --cpu=all --seed=1 "$arg" --until=12000 \
        --shot=12000:"$tmp/$r/start.png" >/dev/null 2>&1) || fail "the build's program failed on $r"
done
cmp -s "$elsewhere/start.png" "$tmp/walls/start.png" || fail "the installed program did not play the walls round"
cmp -s "$tmp/walls/start.png" "$tmp/builtin/start.png" && fail "the walls round looks like the built-in one"
echo "install_test: installed $(printf '%s\n' "${expected[@]}" | wc -l) files; a match from $elsewhere ended with status 0"
