#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; Win32 takes and gives UTF-16. Invalid UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
