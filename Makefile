# The two entry points of the README. Both install what is missing first.
.PHONY: deps build run test release clean

# Warnings stop the build in CI (and in the presets developers run by hand), not for someone
# building on a distribution newer than the code was tried on.
werror := -DTUMBLEBY_WARNINGS_AS_ERRORS=$(if $(CI),ON,OFF)

deps:
	scripts/deps.sh

build: deps
	cmake --preset default $(werror)
	cmake --build --preset default

# The program handles "tumbleby:" links once its desktop entry is installed for the user.
run: build
	scripts/install-desktop-entry.sh build/tumbleby
	./build/tumbleby

# Unit tests run in the sanitizer build; the normal build is compiled too, so the program
# and the benchmarks are checked on every run.
test: build
	cmake --preset asan $(werror)
	cmake --build --preset asan
	ctest --preset asan

# A signed release archive of the build, to be published under URL_BASE:
#   make release KEY=path/to/update.key URL_BASE=https://host/path
# (a key pair from build/update-sign keygen DIR). Output in build/release/.
release: build
	scripts/make-release.sh --build build --key "$(KEY)" --url-base "$(URL_BASE)" --out build/release

clean:
	rm -rf build build-asan web/dist
