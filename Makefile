# The two commands of the project: `make test` and `make demo`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build test demo bench clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: bootstrap configure
	cmake --build $(BUILD) -j $(JOBS)

# A test that fails is run once more: Wine now and then fails to start a program at all (no
# output, or a loader assertion at exit). A real fault fails both runs.
test: build
	scripts/with-wine ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 120 \
	    --repeat until-pass:2

demo: build
	WINEPREFIX=$(abspath $(BUILD))/demo-wine scripts/with-wine scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD)

# Benchmarks print each result beside a floor measured in the same run.
bench: build
	scripts/with-wine scripts/run-benchmarks $(BUILD)
