tumbleby_test(birthdays_test SOURCES birthdays_test.cpp DEPS tumbleby_birthdays tumbleby_platform_fake)
add_dependencies(birthdays_test harness)

# The show on a real desktop. Its stage page starts only once the stage commands answer, which
# come with src/stage/stage_commands.cpp.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/stage/stage_commands.cpp)
  add_test(NAME birthdays.desktop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/birthday_show.sh $<TARGET_FILE:tumbleby>)
  set_tests_properties(birthdays.desktop PROPERTIES LABELS e2e TIMEOUT 150 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
