#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each for SECONDS (default 30) on its corpus, seeded from fuzz/seeds/.
# Prints each target's executions per second; fails on anything found (the
# input that did it is left in build-fuzz/ as crash-*, leak-* or timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
[ -f build-fuzz/build.ninja ] ||
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKESTORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2
status=0
for t in fuzz_receipt_file fuzz_command_file fuzz_answers fuzz_article_text fuzz_http; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/$t.log"
  if (cd build-fuzz && "./fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        "corpus/$t" "../fuzz/seeds/$t") >"$log" 2>&1; then
    result=ok
  else
    result="FOUND SOMETHING (see $log)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  echo "$t: $runs runs in ${seconds} s, $rate per second: $result"
done
exit $status
