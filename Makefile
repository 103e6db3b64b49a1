# Entry points: `make demo` starts the window, `make test` runs every test.
# Each installs the Debian packages it needs first (scripts/install-deps.sh).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

BUILD := build
ASAN := build-asan
FUZZ := build-fuzz

.PHONY: demo studio studio-screenshot studio-capture build test test-plain test-asan test-fuzz fuzz bench screenshots demo-data deps clean

deps:
	scripts/install-deps.sh

build:
	scripts/install-deps.sh build app
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	cd demo && ../$(BUILD)/app/engraving-demo

studio: build
	$(BUILD)/studio/engraving-studio demo/Tree1.enr

test: deps test-plain test-asan test-fuzz

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# AddressSanitizer with leak checking, and UndefinedBehaviorSanitizer; any report fails the test.
test-asan:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DENGRAVING_SANITIZE=ON -DENGRAVING_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Every libFuzzer target for FUZZ_SECONDS, seeded with its corpus; a crash, leak or hang fails.
test-fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGRAVING_FUZZ=ON \
	  -DENGRAVING_APP=OFF -DENGRAVING_TESTS=OFF -DENGRAVING_BENCH=OFF
	cmake --build $(FUZZ) -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

fuzz: FUZZ_SECONDS = 300
fuzz: test-fuzz

# Every slide (and six pictures over the loop of each film) as PNG files in build/screenshots,
# headless. The folder is emptied first: a film of another length names its frames by other
# steps, and an earlier run's frames would sit among the new ones.
screenshots: build
	rm -rf $(BUILD)/screenshots
	mkdir -p $(BUILD)/screenshots
	cd demo && QT_QPA_PLATFORM=offscreen ../$(BUILD)/app/engraving-demo --screenshots ../$(BUILD)/screenshots

# The README's picture of the studio: a demo film paused on onion skin, headless.
studio-screenshot: build
	cd demo && ../$(BUILD)/studio/studio-screenshot ../docs/gallery/studio.png

# The README's capture of the studio's tour: the bull fattened, a tail brushed, three key frames
# posed with bones, saved and exported by the studio's film export, headless.
studio-capture: build
	$(BUILD)/studio/studio-walkthrough docs/gallery/studio-tour.webp $(BUILD)/studio-tour.enr \
		demo/Bull.enr

# Regenerates every engraving and picture of the slides into demo/.
demo-data: build
	$(BUILD)/tools/make-demo-data demo

bench: build
	scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
