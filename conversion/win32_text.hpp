#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; Win32 takes and gives UTF-16.

// For texts shown to the user: invalid UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// For file names, which must name the file exactly: false for invalid UTF-8 (or, narrowing, for
// UTF-16 with an unpaired surrogate), with the error left for GetLastError.
bool WidenExactly(std::string_view text, std::wstring& wide);
bool NarrowExactly(std::wstring_view text, std::string& narrow);
