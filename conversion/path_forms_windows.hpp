#pragma once

#include <windows.h>

#include <string>

// The forms of a path that Win32 file calls take and give.

// The path made absolute against the current directory, "." and ".." resolved and every
// separator a backslash. False when the system cannot, with the error left for GetLastError.
bool MakeFullPath(std::wstring& path);

// A path as the file calls take it: as it is while it is shorter than MAX_PATH, whole; longer,
// made absolute (against the current directory) in its \\?\ form, which has no such limit.
// False when the system cannot make it absolute, with the error left for GetLastError.
bool ToFileCallPath(std::wstring& path);

// The path the file system resolves the open file or folder `handle` to, whatever name it was
// opened by (a short 8.3 name, \\?\ or \\.\ before it, another drive letter for the same
// folder): every name long, on the drive or share it lies on, in the plain form ("C:\...",
// "\\server\share\..."). False with the error left for GetLastError.
bool FinalPathOf(HANDLE handle, std::wstring& path);
