tumbleby_test(menus_test SOURCES menus_test.cpp DEPS tumbleby_menus tumbleby_platform_fake tumbleby_store)
tumbleby_test(menus_context_test SOURCES menus_context_test.cpp DEPS tumbleby_menus tumbleby_platform_fake tumbleby_store)
tumbleby_test(menus_actions_test SOURCES menus_actions_test.cpp DEPS tumbleby_menus tumbleby_platform_fake tumbleby_store)

# The real program under Xvfb: a character's context menu opened by a secondary click and one
# of its choices carried out.
add_test(NAME e2e.menus_character_menu COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/character_menu.sh $<TARGET_FILE:tumbleby>)
set_tests_properties(e2e.menus_character_menu PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
# The real program under Xvfb: a duel between two placed characters started from the menu.
add_test(NAME e2e.menus_duel COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/duel_menu.sh $<TARGET_FILE:tumbleby>)
set_tests_properties(e2e.menus_duel PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
