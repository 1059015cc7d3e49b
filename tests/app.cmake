tumbleby_test(app_test SOURCES app_test.cpp DEPS tumbleby_app)
add_dependencies(app_test harness)
