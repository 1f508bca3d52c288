# The project's commands. `make test` builds and runs every test; `make demo` runs the
# command on a real data set. Both install what they need first (`make deps`).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# Debian packages the build, the tests and the demo need.
DEPS = cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libcsv-dev libexpat1-dev libxml2-dev \
       zlib1g-dev libzstd-dev liblzma-dev libbz2-dev gzip zstd xz-utils bzip2 man-db bash bash-completion zsh fish \
       python3 python3-dev python3-venv pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-networkx \
       python3-igraph python3-scipy python3-pandas librsvg2-bin libxml2-utils graphviz \
       nodejs chromium
# Only for the benchmarks and the fuzzers.
BENCH_DEPS = libbenchmark-dev python3-lxml hyperfine libabsl-dev time
FUZZ_DEPS = clang libclang-rt-14-dev

.PHONY: deps bench-deps fuzz-deps build test test-asan test-tsan demo install bench fuzz fuzz-smoke clean

deps:
	@DEPS="$(DEPS)" sh tools/install-deps.sh

bench-deps:
	@DEPS="$(BENCH_DEPS)" sh tools/install-deps.sh

fuzz-deps:
	@DEPS="$(FUZZ_DEPS)" sh tools/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# The suite under ThreadSanitizer, but for the tests that load the module into Debian's
# interpreter: it is not built with the sanitizer, whose run-time must come first.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

demo: build
	sh examples/demo.sh build

# The Release build (preset install, in build-install), not the default one with
# debugging information that the tests use.
install: deps
	cmake --preset install
	cmake --build --preset install -j $(JOBS)
	cmake --install build-install --prefix "$(PREFIX)"

bench: deps bench-deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

fuzz: deps fuzz-deps
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMVL_BUILD_FUZZ=ON -DMVL_BUILD_TESTS=OFF -DMVL_BUILD_TOOL=ON -DMVL_SANITIZE="address;undefined"
	cmake --build build-fuzz -j $(JOBS)

fuzz-smoke: fuzz
	sh fuzz/smoke.sh build-fuzz

clean:
	rm -rf build build-asan build-tsan build-release build-install build-fuzz
