#!/usr/bin/env bash
# Starts quillmere.exe where Wine has no OpenGL (an X server without GLX). The program must
# say on standard error and in a message box titled "Quillmere" that it needs OpenGL 2.1,
# and exit with status 1 once the box is answered (Return, as a player would press it).
# Needs a running X server without GLX and the Wine environment of wine-env.sh.
#   no_opengl.sh EXE LOG
set -euo pipefail
exe=$1
log=$2
wine "$exe" --dir 'C:\' </dev/null >"$log" 2>&1 &
pid=$!

fail() {
    echo "no OpenGL under Wine: $*" >&2
    kill "$pid" 2>/dev/null || true
    cat "$log" >&2
    exit 1
}

box=$(timeout 120 xdotool search --sync --name '^Quillmere$' | head -n 1) ||
    fail "no message box titled \"Quillmere\" within 120 seconds"
for _ in $(seq 100); do
    grep -q '^Quillmere needs OpenGL 2.1 or newer' "$log" && break
    sleep 0.1
done
grep -q '^Quillmere needs OpenGL 2.1 or newer' "$log" || fail "no message on standard error"
xdotool windowfocus --sync "$box" key Return || true
for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the message box"
status=0
wait "$pid" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
echo "no OpenGL under Wine: message box, \"$(grep -m1 '^Quillmere needs' "$log")\", exit status 1"
