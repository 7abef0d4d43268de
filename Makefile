# The two commands of the README. Each installs what it needs (Debian
# packages, as root), configures, builds and runs.
#   make test   builds everything and runs every test (CI=true adds a run of
#               the tests in an AddressSanitizer + UndefinedBehaviorSanitizer build
#               and test-tsan), then builds the Debian package and tests it installed
#   make test-tsan  the threaded parts' tests (engine, database, desktop offscreen)
#               built with ThreadSanitizer; any report fails them
#   make demo   the main job: builds only the program, imports the samples in
#               examples/ and shows the result
#   make package  builds loamwick_<version>_amd64.deb in $(BUILD)/
#   make fuzz   builds the fuzz targets with clang and runs each FUZZ_SECONDS (CI=true runs it too)

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# The tests of the parts that run on several threads: the parsed-file cache
# and its readers, the engine, the database layer and the desktop.
TSAN_TESTS ?= rdf_tests rdfsource_tests engine_tests db_tests dbwrite_tests ui_tests wizard_tests
# Left out of the ThreadSanitizer run: one-thread writer tests through the
# ODBC driver that take minutes there (the plain and ASan runs keep them), and
# a first-rows time bound that the slower build cannot meet.
TSAN_SKIP  ?= DBWriterTest\..*/OdbcSqlite|AMillionRowSelectShowsItsFirstRows
# Qt and the ODBC drivers are not built with ThreadSanitizer: their own
# allocations and locks are invisible to it, so only calls from our code are
# checked (ignore_noninstrumented_modules). Tests start helper servers by
# fork and exec from a threaded process (die_after_fork=0).
TSAN_OPTIONS_ALL = halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 die_after_fork=0 \
  suppressions=$(CURDIR)/cmake/tsan-suppressions.txt
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build program test test-asan test-tsan fuzz demo package bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program and its man page, nothing else (no tests).
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target loamwick manpage

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) package
ifeq ($(CI),true)
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) fuzz
endif

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOAMWICK_SANITIZE=ON -DLOAMWICK_GUI=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 1200

test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOAMWICK_TSAN=ON $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target loamwick $(TSAN_TESTS)
	QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$(TSAN_OPTIONS_ALL)" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) --timeout 1200 \
	  -L '^($(shell echo $(TSAN_TESTS) | tr ' ' '|'))$$' -E '$(TSAN_SKIP)'

# Each fuzz target runs FUZZ_SECONDS on its corpus (seeded from examples/ and
# the test data) under AddressSanitizer; fuzz/regressions/ holds every input
# that once crashed, replayed first.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DLOAMWICK_FUZZ=ON -DLOAMWICK_SANITIZE=ON -DLOAMWICK_TESTS=OFF \
	  -DLOAMWICK_GUI=OFF $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

demo: program
	scripts/demo $(BUILD)/main/loamwick

# The Debian package, tested installed into a fresh folder.
package: build
	rm -f $(BUILD)/loamwick_*.deb
	cd $(BUILD) && cpack -G DEB
	scripts/package-test $(BUILD)/loamwick_*_amd64.deb

bench: deps
	WITH_BENCH=1 scripts/install-deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOAMWICK_BENCH=ON $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) build-bench
