/*
 * Prints the version on "--version", else usage; the exit code is 2 without arguments.
 */
#include <cstdio>
#include <cstring>
#include "app/Version.h"
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) { std::printf("loamwick %s\n", LOAMWICK_VERSION); return 0; }
    std::printf("usage: loamwick\n");
    return argc > 1 ? 0 : 2;
}
