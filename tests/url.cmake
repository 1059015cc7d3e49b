tumbleby_test(url_test SOURCES url_test.cpp DEPS tumbleby_url nlohmann_json::nlohmann_json)

# The fuzzer runs a fixed number of inputs from a fixed seed as a test of its own (label
# "fuzz"), so a run in CI is repeatable; longer runs by hand explore further. New inputs it finds
# go to the build folder; the committed seeds stay as they are. The committed corpus holds only
# inputs that add coverage (`url_fuzz -merge=1 NEW tests/fuzz/url_corpus`) and the seeds named
# after a case or a fault they once found, which stay whatever the merge says.
find_program(TUMBLEBY_CLANGXX NAMES clang++ clang++-14 REQUIRED)
include(ExternalProject)
ExternalProject_Add(url_fuzz_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz
  BINARY_DIR ${PROJECT_BINARY_DIR}/fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TUMBLEBY_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DTUMBLEBY_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DTUMBLEBY_WARNINGS_AS_ERRORS=${TUMBLEBY_WARNINGS_AS_ERRORS}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz/url_corpus_found)
add_test(NAME url_fuzz
  COMMAND ${PROJECT_BINARY_DIR}/fuzz/url_fuzz -seed=1 -runs=400000 -max_total_time=120 -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1
          ${PROJECT_BINARY_DIR}/fuzz/url_corpus_found ${PROJECT_SOURCE_DIR}/tests/fuzz/url_corpus)
set_tests_properties(url_fuzz PROPERTIES LABELS fuzz TIMEOUT 200)
