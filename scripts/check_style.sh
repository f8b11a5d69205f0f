#!/usr/bin/env bash
# Checks the project's C++ sources: formatting against .clang-format and the
# checks of .clang-tidy, using the compile commands of a configured build
# (build/ by default, or the folder given as the first argument). Exits
# non-zero on any finding. To fix formatting: clang-format -i FILE.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cd "$root"

if [ ! -f "$build/compile_commands.json" ]; then
    echo "check_style: no $build/compile_commands.json; configure first: cmake -S . -B build -G Ninja" >&2
    exit 2
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h' ':!:fuzz/*')
mapfile -t fuzz_sources < <(git ls-files 'fuzz/*.cpp' 'fuzz/*.h')
status=0

echo "check_style: clang-format over ${#sources[@]} + ${#fuzz_sources[@]} files"
if ! clang-format --dry-run --Werror "${sources[@]}" "${fuzz_sources[@]}"; then
    echo "check_style: formatting differs (clang-format -i FILE fixes it)" >&2
    status=1
fi

# clang-tidy needs each file's compile command: the translation units of the
# build, headers through them. The fuzz targets are only in a fuzz build.
mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$' | while read -r f; do
    grep -qF "\"file\": \"$root/$f\"" "$build/compile_commands.json" && echo "$f"
done)
echo "check_style: clang-tidy over ${#units[@]} files"
log="$(mktemp)"
printf '%s\n' "${units[@]}" | xargs -P "${TIDY_JOBS:-8}" -n 4 clang-tidy -p "$build" --quiet >"$log" 2>&1
tidy_status=$?
if [ "$tidy_status" -ne 0 ] || grep -qE '(warning|error):' "$log"; then
    grep -E -A3 '(warning|error):' "$log" >&2 || cat "$log" >&2
    echo "check_style: clang-tidy findings" >&2
    status=1
fi
rm -f "$log"

[ "$status" -eq 0 ] && echo "check_style: clean"
exit "$status"
