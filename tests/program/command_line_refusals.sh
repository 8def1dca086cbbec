#!/usr/bin/env bash
# The real program, started with command lines it cannot follow and no display: each ends at
# once with exit status 2 and two lines on standard error, the mistake and the pointer to
# --help; nothing on standard output.
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

refused() {  # first line, arguments...
    local expected="$1"$'\n'"See quillmere --help for the options."
    shift
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$program" "$@" >"$work/out" 2>"$work/err" ||
        status=$?
    if [ "$status" -ne 2 ] || [ "$(cat "$work/err")" != "$expected" ] || [ -s "$work/out" ]; then
        echo "quillmere $*: status $status, stderr:" >&2
        cat "$work/err" >&2
        failed=1
    fi
}

refused "quillmere: unknown option --bogus-option" --bogus-option
refused "quillmere: --ui-scale must be between 0.5 and 3, not 9" --ui-scale 9
refused "quillmere: --dir needs a folder after it" --dir
refused "quillmere: --backups needs a folder after it" --dir "$work" --backups --help
exit $failed
