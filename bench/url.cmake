tumbleby_benchmark(url_bench SOURCES url_bench.cpp DEPS tumbleby_url)
