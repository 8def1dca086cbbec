#!/usr/bin/env bash
# Fetches Debian source packages into a folder, through a private apt configuration that
# mirrors the machine's own archive as deb-src entries. The machine's apt setup is not
# changed: the source lists, package lists and caches live in a temporary folder.
#   fetch-sources.sh DEST PACKAGE...
# Each PACKAGE is unpacked into DEST/PACKAGE (the source package name).
set -euo pipefail
dest=$1
shift
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial"

# One-line sources: every "deb" line becomes a "deb-src" line with the same options,
# URI, suite and components.
one_line_twin() {
    sed -n -E 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$1"
}
# deb822 sources: the same stanzas, with the type set to deb-src.
deb822_twin() {
    sed -E 's/^Types:.*/Types: deb-src/I' "$1"
}

: >"$work/sources.list"
[ -f /etc/apt/sources.list ] && one_line_twin /etc/apt/sources.list >>"$work/sources.list"
for file in /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && one_line_twin "$file" >"$work/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && deb822_twin "$file" >"$work/sources.list.d/$(basename "$file")"
done

apt_options=(
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=$work/sources.list.d"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
)

flock /tmp/apt.lock apt-get "${apt_options[@]}" update -q >"$work/update.log" 2>&1 || {
    cat "$work/update.log" >&2
    echo "apt-get update for the source lists failed" >&2
    exit 1
}

for package in "$@"; do
    download=$work/download-$package
    rm -rf "$dest/$package"
    mkdir -p "$download"
    (
        cd "$download"
        flock /tmp/apt.lock apt-get "${apt_options[@]}" source --download-only -q "$package" \
            >"$work/source-$package.log" 2>&1 || {
            cat "$work/source-$package.log" >&2
            echo "apt-get source $package failed" >&2
            exit 1
        }
        dpkg-source --no-check -x ./*.dsc "$work/unpacked-$package" >/dev/null
    )
    mv "$work/unpacked-$package" "$dest/$package"
done
