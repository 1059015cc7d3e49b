tumbleby_test(log_test SOURCES log_test.cpp DEPS tumbleby_base)
