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

// The path made absolute against the current directory, "." and ".." resolved and every
// separator a backslash. False when the system cannot, with the error left for GetLastError.
bool MakeFullPath(std::wstring& path);

// A path as the file calls take it: as it is while it is shorter than MAX_PATH, whole; longer,
// made absolute (against the current directory) in its \\?\ form, which has no such limit.
// False when the system cannot make it absolute, with the error left for GetLastError.
bool ToFileCallPath(std::wstring& path);
