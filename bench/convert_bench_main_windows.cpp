// The command line in UTF-16, so that a journal named in no code page arrives whole.
#include <iostream>

#include "bench/convert_bench.hpp"
#include "conversion/os_file.hpp"
#include "conversion/win32_text.hpp"

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    // A name must reach the file layer as it is, or not at all.
    std::string argument;
    if (!NarrowExactly(argv[i], argument)) {
      const std::error_code error = Module1::os::LastError();
      std::cerr << "convert_bench: argument " << i << " has no UTF-8 form: error " << error.value()
                << "\n"
                << error.message() << "\n";
      return 2;
    }
    arguments.push_back(std::move(argument));
  }
  return ConvertBench(arguments);
}
