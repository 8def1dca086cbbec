#!/usr/bin/env bash
# The Windows build: quillmere.exe with MinGW-w64, its tests and a smoke run under Wine; then
# each of its test files compiles on its own (the Windows files and branches included).
set -euo pipefail
cd "$(dirname "$0")/../.."
./build-windows.sh
python3 scripts/test_files_alone.py build-windows
