# The Node and npm the pages are built and tested with. Where the system's Node is older than
# the page tools need, scripts/deps.sh installs a pinned one into build/node; it is taken from
# there, and every test gets it first on PATH (tumbleby_tests_use_node), so ctest run on its
# own finds it too.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/node-runtime/minimum-version TUMBLEBY_NODE_MINIMUM LIMIT_COUNT 1)
set(pinned_node_bin ${PROJECT_SOURCE_DIR}/build/node/node_modules/.bin)
if(EXISTS ${pinned_node_bin}/node)
  set(TUMBLEBY_NODE_BIN_DIR ${pinned_node_bin})
  set(TUMBLEBY_NODE ${pinned_node_bin}/node)
  set(TUMBLEBY_NPM ${pinned_node_bin}/npm)
else()
  set(TUMBLEBY_NODE_BIN_DIR "")
  find_program(TUMBLEBY_NODE node NO_CACHE REQUIRED)
  find_program(TUMBLEBY_NPM npm NO_CACHE REQUIRED)
endif()
execute_process(COMMAND ${TUMBLEBY_NODE} --version OUTPUT_VARIABLE node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^v" "" node_version "${node_version}")
if(node_version VERSION_LESS TUMBLEBY_NODE_MINIMUM)
  message(FATAL_ERROR "Node ${node_version} (${TUMBLEBY_NODE}) is older than the page tools need "
                      "(${TUMBLEBY_NODE_MINIMUM}): run scripts/deps.sh, which installs a newer one into build/node")
endif()
message(STATUS "Node ${node_version}: ${TUMBLEBY_NODE}")

# The environment change that puts the pinned Node first on PATH; empty for the system's.
if(TUMBLEBY_NODE_BIN_DIR)
  set(TUMBLEBY_NODE_ENV "PATH=path_list_prepend:${TUMBLEBY_NODE_BIN_DIR}")
else()
  set(TUMBLEBY_NODE_ENV "")
endif()

# Gives every test added so far in the current folder the pinned Node; each folder with tests
# calls it last (the tests GoogleTest lists at test time get it from tumbleby_test).
function(tumbleby_tests_use_node)
  if(NOT TUMBLEBY_NODE_ENV)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${TUMBLEBY_NODE_ENV})
  endforeach()
endfunction()
