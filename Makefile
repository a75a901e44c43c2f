# The two everyday commands: `make run` and `make test`. `make fuzz SECONDS=600` runs every
# fuzz target that long, side by side.
JOBS      ?= $(shell nproc)
RUN_DIR   ?= build/run
TEST_DIR  ?= build/test
ARGS      ?=
SECONDS   ?= 600

.PHONY: run test fuzz deps build-run build-test bench clean

deps:
	@scripts/install-deps.sh

build-run: deps
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RUN_DIR) -j$(JOBS)

# The benchmarks are built (not run) with the tests, so a change that breaks one is seen at once.
build-test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DDRAVONT_SANITIZE=ON -DDRAVONT_BENCH=ON
	cmake --build $(TEST_DIR) -j$(JOBS)

run: build-run
	$(RUN_DIR)/host/dravontapp $(ARGS)

test: build-test
	scripts/run-tests.sh $(TEST_DIR)

fuzz: build-test
	scripts/run-fuzz.sh $(TEST_DIR) $(SECONDS)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DDRAVONT_BENCH=ON
	cmake --build build/bench -j$(JOBS)
	scripts/run-bench.sh build/bench

clean:
	rm -rf build
