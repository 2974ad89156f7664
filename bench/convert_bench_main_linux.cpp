#include <fstream>
#include <iostream>
#include <string>

#include "bench/convert_bench.hpp"

// After the conversion, the program's own peak resident memory, as the kernel counts it for this
// process alone, on standard error: the rusage of a child counts from the size of the program
// that started it, the benchmark's Python.
int main(int argc, char* argv[]) {
  const int status = ConvertBench({argv + 1, argv + argc});
  std::ifstream process("/proc/self/status");
  for (std::string line; std::getline(process, line);) {
    if (line.starts_with("VmHWM:")) std::cerr << "peak memory:" << line.substr(6) << '\n';
  }
  return status;
}
