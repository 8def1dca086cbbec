#!/usr/bin/env bash
# Backups and restores over a folder whose listing breaks off with an I/O error part-way:
# tests/fuse/failing_fs.c mounted over a scratch folder, then the FailingFolder tests of
# build/tests/core_tests against the mount. Skips, saying so, where FUSE cannot mount.
set -euo pipefail
cd "$(dirname "$0")/../.."

skip() {
    echo "SKIPPED failing-folder tests: $*"
    exit 0
}
[ -c /dev/fuse ] || skip "/dev/fuse is missing"

source scripts/deps.sh
ensure_packages fuse
out=build/failing_fs
mkdir -p "$out"
cc -std=c11 -O2 -Wall -Wextra -Wpedantic tests/fuse/failing_fs.c \
    $(pkg-config --cflags --libs fuse3) -o "$out/failing_fs"
[ -x build/tests/core_tests ] || { echo "build/tests/core_tests is missing: run ./test.sh" >&2; exit 1; }

work=$(mktemp -d)
mount_point="$work/mount"
pid=""
unmount() {
    if mountpoint -q "$mount_point" 2>/dev/null; then
        fusermount3 -u "$mount_point" 2>/dev/null || umount -l "$mount_point" 2>/dev/null || true
    fi
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap unmount EXIT
mkdir -p "$work/backing" "$mount_point"

# Listings break off after 4 entries; the tests put more than that in the folder.
"$out/failing_fs" "$work/backing" 4 "$mount_point" -f -s 2>"$work/fuse.log" &
pid=$!
for _ in $(seq 600); do
    mountpoint -q "$mount_point" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
mountpoint -q "$mount_point" || skip "FUSE cannot mount here: $(cat "$work/fuse.log")"

QUILLMERE_FAILING_FOLDER="$mount_point" build/tests/core_tests --gtest_filter='FailingFolder.*' \
    2>&1 | tee "$work/tests.log"
if grep -q "SKIPPED" "$work/tests.log" || ! grep -q "PASSED  \] [1-9]" "$work/tests.log"; then
    echo "the failing-folder tests did not run" >&2
    exit 1
fi
echo "failing-folder tests passed over a real FUSE mount"
