tumbleby_test(checks_test SOURCES checks_test.cpp DEPS tumbleby_checks)
