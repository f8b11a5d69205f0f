# shellcheck shell=bash
# Sourced by the shared match tests.

# Waits (bounded) until the host whose stderr is ERR_FILE has opened its
# room, and sets `join` to the --join option it gives. Otherwise says
# "WHO did not open a room", shows ERR_FILE and fails.
await_room() {
    local err_file="$1" who="$2"
    for _ in $(seq 100); do
        if grep -q "join it with" "$err_file" 2>/dev/null; then
            # shellcheck disable=SC2034  # read by the caller
            join="$(grep -o -- '--join=[^ ]*' "$err_file" | head -n 1)"
            return 0
        fi
        sleep 0.1
    done
    echo "$who did not open a room" >&2
    cat "$err_file" >&2
    return 1
}
