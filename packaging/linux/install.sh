#!/bin/sh
# Installs Quillmere for you alone, without root: the program into ~/.local/bin, its menu
# entry into ~/.local/share/applications and its icon into ~/.local/share/icons.
# Run it again to update; remove those three files to uninstall.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin="$HOME/.local/bin"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
icons="$data/icons/hicolor/256x256/apps"

mkdir -p "$bin" "$data/applications" "$icons"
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
done <"$here/quillmere.desktop" >"$data/applications/quillmere.desktop"
command -v update-desktop-database >/dev/null 2>&1 &&
    update-desktop-database "$data/applications" >/dev/null 2>&1 || true

echo "Installed $bin/quillmere and a menu entry \"Quillmere\"."
