#!/usr/bin/env bash
# The Windows build: quillmere.exe with MinGW-w64, its tests and a smoke run under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec ./build-windows.sh
