tumbleby_test(reminders_test SOURCES reminders_test.cpp DEPS tumbleby_reminders tumbleby_platform_fake)

# A reminder due at start reaches the real program's stage once its page listens.
add_test(NAME e2e.reminder_bubble COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/reminder_bubble.sh $<TARGET_FILE:tumbleby>)
set_tests_properties(e2e.reminder_bubble PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
