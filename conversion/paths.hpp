#pragma once

#include <string>
#include <system_error>

// The paths of the convert command: a name in a folder, and a folder made where it is missing.
namespace Module1::os {

// The path of `name` in `folder`, as each system joins them (on Windows after "C:" too, which
// names the current folder of drive C).
std::string PathIn(const std::string& folder, const std::string& name);

// Makes `folder` and the folders above it that are missing.
std::error_code MakeFolder(const std::string& folder);

}  // namespace Module1::os
