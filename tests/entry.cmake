add_test(NAME entry.flavor COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/entry_flavor_test.sh $<TARGET_FILE:tumbleby>)
set_tests_properties(entry.flavor PROPERTIES LABELS unit)
