tumbleby_test(store_test SOURCES store_test.cpp DEPS tumbleby_store tumbleby_platform_fake)
tumbleby_test(store_loading_test SOURCES store_loading_test.cpp DEPS tumbleby_store tumbleby_platform_fake)
tumbleby_test(store_writer_test SOURCES store_writer_test.cpp DEPS tumbleby_store tumbleby_platform_fake)
tumbleby_test(store_crash_test SOURCES store_crash_test.cpp DEPS tumbleby_store)

# The token through gnome-keyring in a desktop session under Xvfb (tests/e2e/session.sh).
add_executable(store_keyring_probe e2e/store_keyring_probe.cpp)
target_compile_options(store_keyring_probe PRIVATE ${TUMBLEBY_WARNINGS})
target_link_libraries(store_keyring_probe PRIVATE tumbleby_store tumbleby_platform_linux)
add_test(NAME e2e.store_keyring
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/store_keyring.sh $<TARGET_FILE:store_keyring_probe>)
set_tests_properties(e2e.store_keyring PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
