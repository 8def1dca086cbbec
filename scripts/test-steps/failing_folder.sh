#!/usr/bin/env bash
# Backups and restores over a folder whose listing breaks off with an I/O error part-way:
# tests/fuse/failing_fs.c mounted over a scratch folder, then the FailingFolder tests of
# build/tests/core_tests against the mount. Skips, saying so, where FUSE cannot mount.
set -euo pipefail
cd "$(dirname "$0")/../.."

FAILING_FS_STEP="failing-folder tests"
source scripts/failing_fs.sh
[ -x build/tests/core_tests ] || { echo "build/tests/core_tests is missing: run ./test.sh" >&2; exit 1; }

work=$(mktemp -d)
mount_point="$work/mount"
cleanup() {
    failing_fs_unmount "$mount_point"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/backing" "$mount_point"

# Listings break off after 4 entries; the tests put more than that in the folder.
failing_fs_mount "$work/backing" 4 "$mount_point" -s

QUILLMERE_FAILING_FOLDER="$mount_point" build/tests/core_tests --gtest_filter='FailingFolder.*' \
    2>&1 | tee "$work/tests.log"
if grep -q "SKIPPED" "$work/tests.log" || ! grep -q "PASSED  \] [1-9]" "$work/tests.log"; then
    echo "the failing-folder tests did not run" >&2
    exit 1
fi
echo "failing-folder tests passed over a real FUSE mount"
