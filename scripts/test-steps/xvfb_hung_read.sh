#!/usr/bin/env bash
# The real window on a share that never answers: the save folder is a FUSE mount
# (tests/fuse/failing_fs.c) on which every read of Save1.ini waits forever, and so does every
# listing of a folder named hung there.
#  - Load shows "Reading Save1.ini…", the window is closed, and the program must end on its
#    own with status 0 (the read is left behind) instead of living on, hidden, for as long
#    as the share hangs.
#  - "Manage backups…" over the hung backup folder opens the manager and the window goes on
#    drawing frames while the listing waits. Closed, the window goes at once; the listing
#    stays stuck in the kernel (Linux cannot kill a listing a FUSE share was sent) until the
#    share goes, and then the program ends with status 0.
#  - Started on the hung folder as its save folder, the window opens all the same, says
#    "Listing saves…", takes no Load, and goes on drawing frames; closed, it goes at once, and
#    the program ends with status 0 once the share goes.
# Skips, saying so, where FUSE cannot mount.
set -euo pipefail
cd "$(dirname "$0")/../.."
DRIVE_NAME=xvfb_hung_read
# A command that fails outside a check says where, rather than ending the step silently.
trap 'echo "xvfb_hung_read: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

FAILING_FS_STEP="hung-read drive"
source scripts/failing_fs.sh
source scripts/drive_window.sh
mount_point=$work/mount
trap 'failing_fs_drive_cleanup "$mount_point"' EXIT

mkdir -p "$work/backing" "$mount_point"
cp examples/saves/Save1.ini examples/saves/Save2.ini "$work/backing/"
mkdir -p "$work/backing/hung/20240101_000000_manual"
mount_share() {
    FAILING_FS_HANG_READS=Save1.ini FAILING_FS_HANG_LISTINGS=hung \
        failing_fs_mount "$work/backing" 1000 "$mount_point"
}
mount_share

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

# Frames go on being built as the pointer moves (the built count of the frame counts).
# Until the program first goes to sleep there is no such line yet: that counts as 0 (a failing
# grep would otherwise end this script under pipefail, silently).
frames_built() {
    local built
    built=$(grep '^frames' "$work/widgets.log" | tail -n1 | cut -f3) || true
    echo "${built:-0}"
}
expect_frames() {
    local built
    built=$(frames_built)
    for step in $(seq 10); do
        xdotool mousemove --window "$drive_window" $((300 + step * 20)) 300
        sleep 0.1
    done
    sleep 0.5
    [ "$(frames_built)" -gt "$built" ] || fail "no frame after $1 asked a hung share"
    kill -0 "$drive_app_pid" 2>/dev/null || fail "the program ended before the window was closed"
}
# Closes the window, which must go at once while $1 hangs; the share goes, the listing
# fails, and the program must end with status 0.
close_over_hung_listing() {
    python3 scripts/close_x11_window.py "$drive_window"
    for _ in $(seq 100); do
        xdotool search --name '^Quillmere: safe, non-destructive$' >/dev/null 2>&1 || break
        sleep 0.1
    done
    xdotool search --name '^Quillmere: safe, non-destructive$' >/dev/null 2>&1 &&
        fail "the window stayed while $1 hung"
    failing_fs_unmount "$mount_point"
    local status=0
    timeout 60 tail --pid="$drive_app_pid" -f /dev/null || fail "the program outlived the share"
    wait "$drive_app_pid" || status=$?
    drive_app_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# The backup manager over the hung backup folder: its listing waits on the lister's thread.
drive_program --dir "$mount_point" --backups "$mount_point/hung"
click "Manage backups…" "##top_panel"
await "Restore selected" "Manage backups" || fail "the manager did not open over a hung share"
expect_frames "the manager"
close_over_hung_listing "the manager's listing"

# The save folder itself hung: the start's sweep waits a moment only, and the listing waits
# on the save lister's thread.
mount_share
drive_program --dir "$mount_point/hung" --backups "$work/backups"
await "Listing saves…" "##top_panel" || fail "no \"Listing saves…\" over a hung save folder"
expect_frames "the save list"
mark
click "Load" "##top_panel"
expect_frames "Load"
# Neither a reading's progress nor a message ("Could not read save"): Load waited.
awk -F'\t' -v since="$drive_since" 'NR > since && $1 == "widget" &&
    ($3 ~ /^Reading / || $3 == "OK") { found = 1 } END { exit !found }' "$work/widgets.log" &&
    fail "Load acted while the save folder was still being listed"
close_over_hung_listing "the save folder's listing"
echo "xvfb_hung_read: closed while Load hung on a FUSE share (the program ended with status 0)," \
    "while the backup manager's listing hung there and while the save folder's listing hung" \
    "(each time the window went at once, and the program ended with status 0 once the share" \
    "went)"
