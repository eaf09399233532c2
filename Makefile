# The two everyday commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build test run bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DTARNWELL_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The window needs a display; without one, say so in one line instead of failing inside Qt.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "make run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); for the command line use $(BUILD)/bin/tarnwell-extract (make build)" >&2; \
	    exit 1; \
	fi
	@$(MAKE) --no-print-directory build
	@$(BUILD)/bin/tarnwell

bench: build
	@bench/compare $(BUILD)

# The Debian packages, $(BUILD)/<package>_<version>-1_<arch>.deb for tarnwell-extract (no
# Qt), tarnwell (the window) and python3-tarnwell, built by CPack from the programs, the
# module and the manual pages alone: no test and no benchmark is built for them.
.PHONY: package
package: deps
	@cmake -S . -B $(BUILD) -DTARNWELL_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target tarnwell_package_parts
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer, and the tests run.
.PHONY: sanitize
sanitize: deps
	@cmake -S . -B build-sanitize -DTARNWELL_WERROR=ON -DTARNWELL_SANITIZE=ON \
		-DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j$(JOBS)
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp \
		ctest --output-on-failure -j$(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS; corpora are kept in build-fuzz/corpus.
FUZZ_SECONDS ?= 20
.PHONY: fuzz
fuzz: deps
	@CXX=clang++ cmake -S . -B build-fuzz -DTARNWELL_FUZZ=ON -DTARNWELL_WINDOW=OFF -DTARNWELL_PYTHON=OFF \
		-DTARNWELL_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j$(JOBS) --target fuzzers
	@scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)
