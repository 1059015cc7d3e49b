# The probe that bench/program_bench.sh preloads into the real program (see program_probe.cpp).
pkg_check_modules(PROBE_DESKTOP REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
add_library(tumbleby_program_probe MODULE program_probe.cpp)
target_compile_options(tumbleby_program_probe PRIVATE ${TUMBLEBY_WARNINGS})
target_include_directories(tumbleby_program_probe SYSTEM PRIVATE ${PROBE_DESKTOP_INCLUDE_DIRS})
target_link_libraries(tumbleby_program_probe PRIVATE PkgConfig::PROBE_DESKTOP ${CMAKE_DL_LIBS})
set_target_properties(tumbleby_program_probe PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
