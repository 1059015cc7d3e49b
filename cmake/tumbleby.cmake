# Helpers shared by every module's CMakeLists.txt.

# Warnings for our own code only; third-party headers come in as SYSTEM. They stop the build in
# the developers' presets and in CI; someone building on a newer distribution (newer compiler,
# newly deprecated library calls) gets them as warnings (the Makefile turns this off outside CI).
option(TUMBLEBY_WARNINGS_AS_ERRORS "Stop the build on a warning" OFF)
set(TUMBLEBY_WARNINGS -Wall -Wextra)
if(TUMBLEBY_WARNINGS_AS_ERRORS)
  list(APPEND TUMBLEBY_WARNINGS -Werror)
endif()

# tumbleby_library(NAME SOURCES a.cpp b.cpp DEPS lib1 lib2)
# A static library named tumbleby_NAME whose headers are included as "module/file.h".
function(tumbleby_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tumbleby_${name} STATIC ${ARG_SOURCES})
  target_include_directories(tumbleby_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(tumbleby_${name} PRIVATE ${TUMBLEBY_WARNINGS})
  target_link_libraries(tumbleby_${name} PUBLIC ${ARG_DEPS})
endfunction()

# tumbleby_test(NAME SOURCES a_test.cpp DEPS tumbleby_x [LABELS l] [ENV K=V ...])
# A GoogleTest executable registered with CTest; each TEST() becomes one CTest case.
function(tumbleby_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${TUMBLEBY_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TUMBLEBY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TUMBLEBY_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "unit;${ARG_LABELS}" ENVIRONMENT "${ARG_ENV}" ENVIRONMENT_MODIFICATION "${TUMBLEBY_NODE_ENV}")
endfunction()

# tumbleby_benchmark(NAME SOURCES a_bench.cpp DEPS tumbleby_x)
function(tumbleby_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TUMBLEBY_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE TUMBLEBY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every child folder of the current one that has a CMakeLists.txt, in name order, so a
# new module needs no edit outside its own folder.
function(tumbleby_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Includes every *.cmake file of the current folder, in name order (one a module's tests).
macro(tumbleby_include_fragments)
  file(GLOB _fragments ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _fragments)
  foreach(_fragment ${_fragments})
    include(${_fragment})
  endforeach()
endmacro()

# tumbleby_glob_library(NAME DEPS ...): a library of every .cpp in the current folder, for
# folders that several areas add files to (the platform layer). Header-only while empty.
function(tumbleby_glob_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    tumbleby_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
  else()
    add_library(tumbleby_${name} INTERFACE)
    target_include_directories(tumbleby_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tumbleby_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
