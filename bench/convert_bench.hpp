#pragma once

#include <string>
#include <vector>

// The benchmark, given its arguments as UTF-8 (on Linux, as they are); each system's main
// gets them from its own command line.
int ConvertBench(const std::vector<std::string>& arguments);
