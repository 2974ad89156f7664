/*
 * Hands the benchmark the arguments after the program's name, bytes unchanged.
 */
#include "bench/convert_bench.hpp"

int main(int argc, char* argv[]) { return ConvertBench({argv + 1, argv + argc}); }
