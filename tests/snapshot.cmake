tumbleby_test(snapshot_test SOURCES snapshot_test.cpp DEPS tumbleby_core)
