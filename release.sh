#!/usr/bin/env bash
# Builds the three release files into dist/, with their checksums in dist/SHA256SUMS:
#   quillmere-<version>-windows-x64.zip      quillmere.exe, README.txt, THIRD-PARTY-NOTICES.txt
#   quillmere-<version>-linux-x86_64.tar.gz  the portable program, desktop entry, icon,
#                                            install.sh, README.txt, THIRD-PARTY-NOTICES.txt
#   quillmere_<version>_amd64.deb            through CPack
# Installs what is missing first. Build trees: build-windows (shared with build-windows.sh),
# build-portable (the Linux program for the archive and the package) and build-third-party
# (GLFW, ImGui and stb from Debian's source packages, built once per target).
# The files' dates are the last commit's, so a second run gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")"
repo=$PWD
source scripts/deps.sh
ensure_packages release windows

export QUILLMERE_JOBS=${QUILLMERE_JOBS:-$(nproc)}
jobs=$QUILLMERE_JOBS
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
version=$(sed -n -E 's/^project\(Quillmere VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
dist=$repo/dist
stage=$repo/build-portable/stage

echo "== Windows program (MinGW-w64)"
scripts/windows/configure.sh build-windows
cmake --build build-windows -j "$jobs" --target quillmere

echo "== Portable Linux program"
scripts/third-party.sh linux build-third-party
# -O2 as in the Windows build: GCC 12's -O3 warns falsely in <string>. Release programs leave
# out the measuring-only switches (QUILLMERE_MEASURING).
cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DQUILLMERE_PORTABLE=ON -DQUILLMERE_MEASURING=OFF -DQUILLMERE_TESTS=OFF -DQUILLMERE_BENCH=OFF \
    -DCMAKE_PREFIX_PATH="$repo/build-third-party/linux/prefix" >build-portable.log ||
    { cat build-portable.log >&2; exit 1; }
rm -f build-portable.log
cmake --build build-portable -j "$jobs"
rm -rf "$stage"
cmake --install build-portable --prefix "$stage" --strip >/dev/null

echo "== Debian package (CPack)"
rm -rf build-portable/packages
(cd build-portable && cpack -G DEB >/dev/null)

rm -rf "$dist"
mkdir -p "$dist"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Texts for Windows players get Windows line ends, for Notepad.
crlf() { sed 's/$/\r/' "$1" >"$2"; }
windows=$work/windows
mkdir -p "$windows"
cp build-windows/quillmere.exe "$windows/"
crlf packaging/windows/README.txt "$windows/README.txt"
crlf packaging/THIRD-PARTY-NOTICES.txt "$windows/THIRD-PARTY-NOTICES.txt"
# A zip of the files with the commit's date and nothing else of the machine's in it.
python3 - "$dist/quillmere-$version-windows-x64.zip" "$SOURCE_DATE_EPOCH" "$windows"/quillmere.exe \
    "$windows"/README.txt "$windows"/THIRD-PARTY-NOTICES.txt <<'PY'
import os, sys, time, zipfile
out, epoch, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip dates begin in 1980
with zipfile.ZipFile(out, "w") as archive:
    for path in files:
        info = zipfile.ZipInfo(os.path.basename(path), stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = (0o755 if path.endswith(".exe") else 0o644) << 16
        with open(path, "rb") as data:
            archive.writestr(info, data.read(), compresslevel=9)
PY

linux_name=quillmere-$version-linux-x86_64
linux=$work/$linux_name
mkdir -p "$linux"
install -m 755 "$stage/bin/quillmere" packaging/linux/install.sh "$linux/"
install -m 644 "$stage/share/applications/quillmere.desktop" packaging/linux/README.txt \
    packaging/THIRD-PARTY-NOTICES.txt "$linux/"
install -m 644 "$stage/share/icons/hicolor/256x256/apps/quillmere.png" "$linux/"
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -cf - "$linux_name" | gzip -9 -n >"$dist/$linux_name.tar.gz"

cp "build-portable/packages/quillmere_${version}_amd64.deb" "$dist/"

(cd "$dist" && sha256sum -- *.zip *.tar.gz *.deb >SHA256SUMS)
echo "== Release files in dist/"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{ printf "%10d  %s\n", $5, $NF }')
