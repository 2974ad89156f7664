/*
 * Checks the version record and the manifest inside the built program by reading its file, without
 * starting it. ProgramPath finds the program beside the running test, and each test then loads one
 * resource and compares it with the build's own constants or with the texts it must contain.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "conversion/app_info.hpp"

namespace {

// The program is built into the tests' folder.
std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  // The call returns the length without the terminator, so the resize drops the unused rest of the
  // buffer.
  path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  // Keeps everything through the last backslash: C:\\out\\tests.exe becomes
  // C:\\out\\KelthavenJournalParser.exe.
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"KelthavenJournalParser.exe";
}

TEST(Win32Resources, TheProgramsVersionRecordNamesItInUsEnglish) {
  const std::wstring program = ProgramPath();
  const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), nullptr);
  ASSERT_GT(size, 0u) << ::GetLastError();
  // VerQueryValueW returns pointers into this buffer, so it must outlive every value read below.
  std::vector<char> record(size);
  ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, record.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The four numbers of project() in CMakeLists.txt.
  const DWORD high = MAKELONG(KJP_VERSION_MINOR, KJP_VERSION_MAJOR);
  const DWORD low = MAKELONG(KJP_VERSION_TWEAK, KJP_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(::VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
  // Four bytes are one pair of language and code page; a second translation would make it eight.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1200);

  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } strings[] = {
      {L"FileVersion", L"" KJP_VERSION_TEXT}, {L"ProductVersion", L"" KJP_VERSION_TEXT},
      {L"ProductName", L"" KJP_APP_TITLE},    {L"FileDescription", L"" KJP_DISPLAY_NAME},
      {L"InternalName", L"" KJP_APP_TITLE},   {L"OriginalFilename", L"" KJP_APP_TITLE ".exe"},
      {L"CompanyName", L"" KJP_VENDOR},       {L"LegalCopyright", L"" KJP_COPYRIGHT},
  };
  for (const auto& string : strings) {
    wchar_t* value = nullptr;
    // The key is that same pair in hexadecimal: 0409 for US English, and 04B0, which is 1200, for
    // Unicode.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + string.name;
    ASSERT_TRUE(
        ::VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << string.name;
    EXPECT_STREQ(value, string.value);
  }
}

TEST(Win32Resources, TheProgramAsksForPerMonitorDpiAndVisualStyles) {
  // Mapped as data, the program's code does not run and its resources can still be found.
  const HMODULE program =
      ::LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(program) << ::GetLastError();
  const HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_TRUE(found);
  const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
  // Resource bytes carry no terminator, so the string is built from their size.
  const std::string manifest(bytes, ::SizeofResource(program, found));
  // The angle brackets demand that this be the element's whole text, so a list of several modes
  // would not match.
  EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
  ::FreeLibrary(program);
}

}  // namespace
