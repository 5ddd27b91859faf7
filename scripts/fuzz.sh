#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds:
# the engine's path generators and its WebM duration patch, then the relay's
# request handlers (when the server is part of the tree).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
flags=(-std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
mkdir -p build/fuzz build/fuzz/corpus
clang++-16 "${flags[@]}" -Iengine/include engine/src/*.cpp engine/fuzz/stroke_fuzzer.cpp -o build/fuzz/stroke_fuzzer
build/fuzz/stroke_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  build/fuzz/corpus

# Seeded with small recordings: random bytes seldom make a Segment with an Info.
clang++-16 "${flags[@]}" -Iengine/include engine/src/webm_duration.cpp engine/fuzz/webm_duration_fuzzer.cpp \
  -o build/fuzz/webm_duration_fuzzer
mkdir -p build/fuzz/corpus-webm
build/fuzz/webm_duration_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -dict=engine/fuzz/webm.dict -artifact_prefix=build/fuzz/ -print_final_stats=1 build/fuzz/corpus-webm \
  engine/fuzz/webm_corpus

if [ -d server ]; then
  # Boost makes this one slow to compile: only when a source changed.
  relay_sources=(server/src/{channel_id,content_types,cors,http_answers,json_body,json_implementation,memory_store}.cpp
    server/src/{rate_limiter,relay_api,request_handler,security_headers,static_site,url_text}.cpp server/fuzz/relay_fuzzer.cpp)
  if [ ! -x build/fuzz/relay_fuzzer ] ||
    [ -n "$(find server/src server/include server/fuzz -newer build/fuzz/relay_fuzzer -type f -print -quit)" ]; then
    clang++-16 "${flags[@]}" -Iserver/include -Iserver/src "${relay_sources[@]}" -o build/fuzz/relay_fuzzer
  fi
  # The committed seeds are read; what the run finds goes to the build folder.
  mkdir -p build/fuzz/corpus-relay
  build/fuzz/relay_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix=build/fuzz/ -print_final_stats=1 build/fuzz/corpus-relay server/fuzz/corpus
fi
