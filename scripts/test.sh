#!/usr/bin/env bash
# Builds and runs every test (window tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
# What the build and the tests need, installed first where it is missing.
bash scripts/install-deps.sh >&2
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The slow label (the fuzz targets' smoke run) is left out: ctest -L slow.
ctest --test-dir build --output-on-failure -j2 -LE slow
