# `make run` and `make test` do all the set-up themselves: Debian packages,
# configure, build, then start the program or run every test.
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 20
DATA_DIR   ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/Vu100
PREFIX     ?= $(HOME)/.local

.PHONY: all deps configure build run test unit fuzz bench install deb lint-deb screenshots clean

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	mkdir -p "$(DATA_DIR)"
	cd "$(DATA_DIR)" && "$(CURDIR)/$(BUILD)/app/vu"

unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Fuzz targets are built with clang and libFuzzer in a build of their own
# and each runs briefly over its seeds.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DVU_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

test: unit fuzz

bench: build
	scripts/run-benchmarks.sh $(BUILD)

# The desktop entry and launcher are written at install time for PREFIX.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package from the build above, in a folder of its own.
deb: build
	cd $(BUILD) && cpack -G DEB -B "$(CURDIR)/$(BUILD)/package"
	@ls "$(CURDIR)/$(BUILD)/package"/*.deb

# lintian over the package; not part of `make test`.
lint-deb: deb
	scripts/lint-package.sh $(BUILD)/package/*.deb

# Pictures of the windows for the README; not part of `make test`.
screenshots: build
	scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
