#!/usr/bin/env bash
# Every fuzz target for a few seconds on its seed corpus: the harnesses build and no seed
# breaks a property.
set -euo pipefail
cd "$(dirname "$0")/../.."
FUZZ_PARALLEL=${FUZZ_PARALLEL:-3} ./fuzz.sh --smoke
