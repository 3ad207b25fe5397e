# The two commands of the project: `make test` and `make demo`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
DIST    ?= dist

.PHONY: all bootstrap configure build test demo bench clean release package

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: bootstrap configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test runs once. Only a program that failed without printing anything (Wine now and then
# fails to get one going) is started again, by scripts/wine-run; the summary at the end lists it.
test: build
	WINEPREFIX=$(abspath $(BUILD))/wine scripts/run-tests $(BUILD) -j $(JOBS) --output-on-failure \
	    --timeout 120

demo: build
	WINEPREFIX=$(abspath $(BUILD))/demo-wine scripts/with-wine scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD)

# Benchmarks print each result beside a floor measured in the same run and end with the goals
# missed; `make bench SIZES=100,1000,10000,30000` runs the service manager on larger installations.
bench: build
	SIZES=$(SIZES) WINEPREFIX=$(abspath $(BUILD))/wine scripts/with-wine scripts/run-benchmarks $(BUILD)

# What ships, in $(DIST): the DLL and rlsvc.exe that this build folder tests, stripped, each with
# its debug information beside it (linked by debug link), the SDK and the installer's WiX source.
# `make package` adds the Windows Installer package built from that source.
release: build
	packaging/make-dist $(BUILD) $(DIST)

package: build
	packaging/make-dist --package $(BUILD) $(DIST)
