#!/bin/sh
# Installs Quillmere for you alone, without root: the program into ~/.local/bin, its menu
# entry into ~/.local/share/applications and its icon into ~/.local/share/icons.
# Run it again to update.
#   ./install.sh --uninstall   removes all of it again (your saves and backups stay)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin="$HOME/.local/bin"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
applications="$data/applications"
icons="$data/icons/hicolor/256x256/apps"

# The menu's list of programs by file type (mimeinfo.cache) is made again from the entries
# left; where none is left, the list goes too.
refresh_menu() {
    if ls "$applications"/*.desktop >/dev/null 2>&1; then
        command -v update-desktop-database >/dev/null 2>&1 &&
            update-desktop-database "$applications" >/dev/null 2>&1 || true
    else
        rm -f "$applications/mimeinfo.cache"
    fi
}

uninstall() {
    rm -f "$bin/quillmere" "$bin/.quillmere.new" "$applications/quillmere.desktop" \
        "$icons/quillmere.png"
    refresh_menu
    # Folders this script may have made, once they are empty; never the home folder itself.
    for folder in "$icons" "$data/icons/hicolor/256x256" "$data/icons/hicolor" "$data/icons" \
        "$applications" "$bin"; do
        [ "$folder" != "$HOME" ] && rmdir "$folder" 2>/dev/null || true
    done
    echo "Removed Quillmere's program, menu entry and icon. Saves and backups"
    echo "(~/QuillmereBackups) are left as they are."
}

case "${1:-}" in
    --uninstall)
        uninstall
        exit 0
        ;;
    "") ;;
    *)
        echo "usage: ./install.sh [--uninstall]" >&2
        exit 2
        ;;
esac

mkdir -p "$bin" "$applications" "$icons"
# A new file renamed into place: a running copy keeps working.
cp "$here/quillmere" "$bin/.quillmere.new"
chmod 755 "$bin/.quillmere.new"
mv -f "$bin/.quillmere.new" "$bin/quillmere"
cp "$here/quillmere.png" "$icons/quillmere.png"

# The menu entry names the program by its full path (~/.local/bin is often not on PATH):
# quoted as desktop entries quote arguments, then escaped as their strings are.
program=$(printf '%s' "$bin/quillmere" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')
while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
        Exec=*) printf 'Exec="%s" %%f\n' "$program" ;;
        *) printf '%s\n' "$line" ;;
    esac
done <"$here/quillmere.desktop" >"$applications/quillmere.desktop"
refresh_menu

echo "Installed $bin/quillmere and a menu entry \"Quillmere\"."
echo "\"$here/install.sh --uninstall\" removes them again."
