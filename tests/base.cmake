# The groundwork of src/base, one executable per header group.
tumbleby_test(base_clock_test SOURCES base_clock_test.cpp DEPS tumbleby_base)
tumbleby_test(base_time_format_test SOURCES base_time_format_test.cpp DEPS tumbleby_base)
tumbleby_test(base_runtime_test SOURCES base_runtime_test.cpp DEPS tumbleby_base)
tumbleby_test(base_uuid_test SOURCES base_uuid_test.cpp DEPS tumbleby_base)
tumbleby_test(base_text_test SOURCES base_text_test.cpp DEPS tumbleby_base)
