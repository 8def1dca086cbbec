#!/usr/bin/env bash
# The real window closed while a Load hangs on a share that never answers: the save folder
# is a FUSE mount (tests/fuse/failing_fs.c) on which every read of Save1.ini waits forever.
# Load shows "Reading Save1.ini…", the window is closed, and the program must end on its own
# with status 0 (the read is left behind) instead of living on, hidden, for as long as the
# share hangs. Skips, saying so, where FUSE cannot mount.
set -euo pipefail
cd "$(dirname "$0")/../.."
DRIVE_NAME=xvfb_hung_read

FAILING_FS_STEP="hung-read drive"
source scripts/failing_fs.sh
source scripts/drive_window.sh
mount_point=$work/mount
# The program first (a reader hung in the mount goes with it), then the mount, then the rest.
hung_read_cleanup() {
    [ -n "$drive_app_pid" ] && kill -KILL "$drive_app_pid" 2>/dev/null || true
    failing_fs_unmount "$mount_point"
    drive_cleanup
}
trap hung_read_cleanup EXIT

mkdir -p "$work/backing" "$mount_point"
cp examples/saves/Save1.ini examples/saves/Save2.ini "$work/backing/"
FAILING_FS_HANG_READS=Save1.ini failing_fs_mount "$work/backing" 1000 "$mount_point"

drive_display 1280x800
drive_program --dir "$mount_point" --backups "$work/backups"
# Whichever save is chosen at start, Save1.ini is chosen from the list.
click "##save" "##top_panel"
click "Save1.ini" "##Combo"
mark
click "Load"
await_new "Reading Save1.ini…" "##status_panel" || fail "no progress \"Reading Save1.ini…\""
kill -0 "$drive_app_pid" 2>/dev/null || fail "the program ended before the window was closed"
# A minute is a hang, not a slow machine: the read never ends on its own.
drive_close 60
[ ! -e "$work/backups" ] || fail "closing during a read made a backup"
echo "xvfb_hung_read: closed while Load hung on a FUSE share; the program ended with status 0"
