#!/usr/bin/env bash
# Each test file compiles on its own, not only in its unity batch (the normal tree's flags).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec python3 scripts/test_files_alone.py build
