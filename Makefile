# The two entry points of the README. Both install what is missing first.
.PHONY: deps build run test clean

deps:
	scripts/deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	./build/tumbleby

# Unit tests run in the sanitizer build; the normal build is compiled too, so the program
# and the benchmarks are checked on every run.
test: build
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

clean:
	rm -rf build build-asan web/dist
