#!/usr/bin/env bash
# Runs a Windows program under Wine with its build tree's prefix and home (CTest's
# emulator). QUILLMERE_WINE_ROOT names the build tree; otherwise the program's folder.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_env "${QUILLMERE_WINE_ROOT:-$(cd "$(dirname "$1")" && pwd)}"
# Without a running server, start one that ends a few seconds after its last program.
wineserver -p5 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
