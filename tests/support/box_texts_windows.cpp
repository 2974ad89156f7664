// Prints the text of every message box and task dialog on the desktop, one a line (its lines
// joined by " | "), in UTF-8: what a keyboard session under Xvfb cannot read from the screen.
// Usage: box_texts
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
  ::EnumWindows(
      [](HWND window, LPARAM) {
        wchar_t name[16];
        ::GetClassNameW(window, name, 16);
        if (std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
        // A message box's text is the static of id 0xFFFF; a task dialog's, its first static.
        HWND text = ::GetDlgItem(window, 0xFFFF);
        if (!text) text = ::FindWindowExW(window, nullptr, L"Static", nullptr);
        if (!text) return TRUE;
        wchar_t shown[4096] = {};
        ::GetWindowTextW(text, shown, 4096);
        std::wstring line(shown);
        for (const std::wstring end : {L"\r\n", L"\n"}) {
          for (std::size_t at; (at = line.find(end)) != std::wstring::npos;) {
            line.replace(at, end.size(), L" | ");
          }
        }
        char utf8[16384] = {};
        ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
        std::printf("%s\n", utf8);
        return TRUE;
      },
      0);
  return 0;
}
