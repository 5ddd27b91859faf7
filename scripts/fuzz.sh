#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
mkdir -p build/fuzz build/fuzz/corpus
clang++-16 -std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Iengine/include engine/src/*.cpp engine/fuzz/stroke_fuzzer.cpp -o build/fuzz/stroke_fuzzer
exec build/fuzz/stroke_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  build/fuzz/corpus
