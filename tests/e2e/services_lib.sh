# Helpers for the desktop-services checks, on top of session.sh; sourced after it.

# start_probe NAME COMMAND...: runs a program with its output on a descriptor, so a check
# reads it line by line as it comes; sets ${NAME}_fd and ${NAME}_pid. The program is ended
# by its process id with the session.
start_probe() {
    local name=$1 fd
    shift
    exec {fd}< <(exec "$@" 2>&1)
    printf -v "${name}_fd" '%s' "$fd"
    printf -v "${name}_pid" '%s' "$!"
    E2E_PIDS+=("$!")
}

# expect_line FD GLOB [SECONDS]: reads lines until one matches the glob; fails after the time
# limit (15 s by default). The matching line is left in $line.
expect_line() {
    local fd=$1 pattern=$2 deadline=$((SECONDS + ${3:-15}))
    while ((SECONDS < deadline)); do
        if ! IFS= read -r -t "$((deadline - SECONDS))" -u "$fd" line; then break; fi
        echo "  saw: $line"
        # shellcheck disable=SC2053
        if [[ $line == $pattern ]]; then return 0; fi
    done
    echo "FAIL: no line matching '$pattern'" >&2
    return 1
}

# show_lines FD NAME: prints what a probe has said so far (after a failure, to tell why).
show_lines() {
    local fd=$1 name=$2
    while IFS= read -r -t 1 -u "$fd" line; do echo "  $name said: $line"; done
    return 0
}

# press_until FD GLOB KEY [TRIES]: presses KEY until a line matching GLOB arrives, waiting up to
# a second for it after each press (a dialog may still be checking what was typed).
press_until() {
    local fd=$1 pattern=$2 key=$3 tries=${4:-15}
    for ((try = 0; try < tries; try++)); do
        xdotool key "$key"
        while IFS= read -r -t 1 -u "$fd" line; do
            echo "  saw: $line"
            # shellcheck disable=SC2053
            if [[ $line == $pattern ]]; then return 0; fi
        done
    done
    echo "FAIL: no line matching '$pattern' after $tries presses of $key" >&2
    return 1
}
