tumbleby_test(store_test SOURCES store_test.cpp DEPS tumbleby_store)
