// The command line in UTF-16, so that a journal named in no code page arrives whole.
#include "bench/convert_bench.hpp"
#include "conversion/win32_text.hpp"

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Narrow(argv[i]));
  return ConvertBench(arguments);
}
