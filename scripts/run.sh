#!/usr/bin/env bash
# Builds the program alone (the tests are built by scripts/test.sh) and runs
# it headless against the built-in device simulator (no hardware needed), in
# the demo folder run/kestora-demo (created on first use). Extra arguments go
# to kestora, e.g. --model 4 for the printer.
set -euo pipefail
cd "$(dirname "$0")/.."
# What the build and the tests need, installed first where it is missing.
bash scripts/install-deps.sh >&2
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "building kestora (the first build takes a few minutes) ..." >&2
cmake --build build -j2 --target kestora
mkdir -p run
exec ./build/kestora --headless --demo --workdir run "$@"
