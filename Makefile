# Quillex: `make run` builds and starts the board, `make test` builds and
# runs every test. Both install what is missing first.

WASM_CXX := clang++-16
WASM_FLAGS := --target=wasm32-wasi --sysroot=/usr -isystem /usr/include/wasm32-wasi/c++/v1 \
  -std=c++20 -O2 -ffp-contract=off -fno-exceptions -mexec-model=reactor -Iengine/include -Wall -Wextra -Werror
ENGINE_SOURCES := $(wildcard engine/src/*.cpp)
ENGINE_HEADERS := $(wildcard engine/include/quillex/*.hpp)
WASM_SOURCES := $(ENGINE_SOURCES) $(wildcard engine/wasm/*.cpp)

.PHONY: all deps deps-run engine wasm ui host host-release host-bench run test bench fuzz format golden clean

all: engine wasm ui host package

# What `make run` needs, and what testing and packaging need on top.
deps-run:
	@scripts/install-deps.sh run

deps:
	@scripts/install-deps.sh test

# Native engine with sanitizers, for the tests.
engine: deps
	@cmake --preset linux-test >/dev/null
	@cmake --build build/test -j2

wasm: deps-run build/wasm/engine.wasm

build/wasm/engine.wasm: $(WASM_SOURCES) $(ENGINE_HEADERS) $(wildcard engine/wasm/*.hpp)
	@mkdir -p build/wasm ui/public
	$(WASM_CXX) $(WASM_FLAGS) $(WASM_SOURCES) -o $@ -Wl,--strip-all
	@cp $@ ui/public/engine.wasm

ui: deps-run wasm
	@cd ui && npm run --silent build

# The desktop host compiles ui/dist into itself, so it comes after the page.
host: engine ui
	@cmake --build build/test -j2 --target quillex

# Desktop host figures: cold start to the painted board, a 200 MB write.
host-bench: host package
	cd ui && npx vite-node e2e/host-bench.ts

# The desktop host as users run it: optimised with debug symbols, no
# sanitizers; the tests keep their own build in build/test.
host-release: deps-run ui
	@cmake --preset linux-release >/dev/null
	@cmake --build build/release-host -j2 --target quillex

run: host-release
	@scripts/run.sh

# The Debian package of the desktop board, from the release build that
# `make run` starts: build/release-host/quillex_<version>_<arch>.deb.
.PHONY: package
package: host-release
	@cd build/release-host && rm -f quillex_*.deb && cpack -G DEB >/dev/null && ls quillex_*.deb

test: all
	@scripts/test-all.sh

# Engine benchmarks, native then WebAssembly, on the same generated strokes;
# the Node bench prints both medians side by side. Figures only.
bench: deps wasm
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUILLEX_TESTS=OFF -DQUILLEX_BENCH=ON >/dev/null
	@cmake --build build/release -j2 --target engine_bench
	cd ui && npx vite-node bench/write-bench-fixtures.ts
	@mkdir -p build/reports
	QUILLEX_FIXTURES=$(CURDIR)/build/fixtures ./build/release/engine/engine_bench --benchmark_min_time=0.2 \
	  --benchmark_out=build/reports/engine-bench.json --benchmark_out_format=json
	cd ui && QUILLEX_FIXTURES=$(CURDIR)/build/fixtures npx vite-node bench/engine.bench.ts

# Longer fuzzing by hand: make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz.sh $(FUZZ_SECONDS)

format:
	find engine host $(wildcard server) \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | xargs clang-format -i

# Rewrites the expected path texts after an intended change of geometry.
golden: engine
	QUILLEX_UPDATE_GOLDEN=1 ./build/test/engine/engine_tests --gtest_filter='Golden.*'

clean:
	rm -rf build ui/dist ui/public/engine.wasm

# The page benchmark: the built board in headless Chromium with a page of
# 2,000 pen strokes; prints median timings and never fails on one.
.PHONY: bench-page
bench-page: ui
	cd ui && npx vite-node bench/page.bench.ts

# The lesson-size board where users run it: the desktop host under Xvfb and,
# as an extra, headless Chromium; every figure beside the empty board's.
.PHONY: bench-board
bench-board: host ui
	cd ui && npx vite-node bench/board.bench.ts

# Writing a stroke and zooming on empty, 2,000- and 5,000-stroke boards, with
# the main thread's CPU from a trace, in the host and in headless Chromium.
.PHONY: bench-write
bench-write: host ui
	cd ui && npx vite-node bench/write.bench.ts

# Importing a 40-page PDF and a 30-page Word file, then scrolling through them.
.PHONY: bench-import
bench-import: host ui
	cd ui && npx vite-node bench/import.bench.ts

# Exporting the generated 2,000-stroke page with 10 pictures as PNG.
.PHONY: bench-export
bench-export: host ui
	cd ui && npx vite-node bench/export.bench.ts

# History and storage on the page: pen-down with its snapshot, undo and redo,
# the longest task during an autosave, an eraser flush, start-up from the store.
.PHONY: bench-store bench-history bench-all
bench-store: ui
	cd ui && npx vite-node bench/store.bench.ts

bench-history: wasm
	cd ui && npx vite-node bench/history.bench.ts

# How far the ink of the stroke in progress trails a steadily moving pen, with
# and without drawing it up to the pen and a predicted tail. Figures only.
.PHONY: bench-live-lag
bench-live-lag: ui
	cd ui && npx vite-node bench/live-lag.bench.ts

# The live overlay from the desktop host to an overlay view in Chromium: pen to
# overlay latency, the board's busiest stretch per commit, bytes per commit.
.PHONY: bench-overlay
bench-overlay: host ui
	cd ui && npx vite-node bench/overlay.bench.ts

# The overlay relay under wrk on loopback: heartbeats and frame polls per
# second with their p99 latency, and the memory of an idle channel.
.PHONY: bench-server
bench-server: deps
	@scripts/bench-server.sh

# Giving a 2 GB live WebM recording (a generated file on disk, chosen through
# a file input) its duration in the page: time and peak memory, in the desktop
# host and in headless Chromium.
.PHONY: bench-webm
bench-webm: host ui
	cd ui && npx vite-node bench/webm.bench.ts

# The desktop host turning a ten-minute 1080p30 recording into MP4: H.264 in
# Matroska copied, and a VP8 WebM of about 8 Mbit/s encoded again; seconds
# and realtime factor. The recordings are made once, into build/fixtures/mp4.
.PHONY: bench-mp4
bench-mp4: deps
	@cmake --preset linux-release >/dev/null
	@cmake --build build/release-host -j2 --target mp4_conversion_bench
	./build/release-host/host/commands/mp4_conversion_bench build/fixtures/mp4

# A minute of recording while a pen writes, on an empty board and on the
# 2,000-stroke page: time per composite frame, frames painted and pictures in
# the saved video against 30 a second, the longest task and frame gap.
.PHONY: bench-recording
bench-recording: host ui
	cd ui && npx vite-node bench/recording.bench.ts

# Every benchmark, one after the other (several minutes).
bench-all: bench bench-history bench-page bench-store bench-live-lag host-bench bench-board bench-import bench-export bench-server bench-overlay bench-webm bench-mp4 bench-recording
