// Stands in for a desktop's browser in tests: writes the arguments it was started with,
// each followed by a NUL byte, to the file (a FIFO) named by its first argument.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    for (int i = 2; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    return std::fclose(out) == 0 ? 0 : 1;
}
