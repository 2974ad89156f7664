// Converts JOURNAL as the convert command does after a drop, answering No to every question,
// and prints each box's text, one a line (its lines joined by " | "), in UTF-8; exits 0 when the
// conversion completed. For a player's sessions where no dialog is needed to name the journal.
// With --short, the journal is named by its short 8.3 path, which goes first on its own line.
// Usage: convert_as_player [--short] JOURNAL
#include <windows.h>

#include <cstdio>
#include <string>

#include "conversion/win32_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "window/convert_command.hpp"

int wmain(int argc, wchar_t** argv) {
  const bool short_name = argc == 3 && std::wstring(argv[1]) == L"--short";
  if (argc != 2 && !short_name) {
    std::fprintf(stderr, "usage: convert_as_player [--short] JOURNAL\n");
    return 2;
  }
  std::wstring named = argv[argc - 1];
  if (short_name) {
    std::wstring path(32768, L'\0');
    path.resize(::GetShortPathNameW(named.c_str(), path.data(), static_cast<DWORD>(path.size())));
    if (path.empty() || path == named) {
      std::fprintf(stderr, "no short name (error %lu)\n", ::GetLastError());
      return 2;
    }
    named = path;
    std::printf("%s\n", Narrow(named).c_str());
  }
  const std::string journal = Narrow(named);
  test::ScriptedPlatform platform(journal);
  const ConvertOutcome outcome = ConvertChosenJournal(platform, journal);
  for (const test::ScriptedPlatform::Box& box : platform.boxes) {
    std::string line = box.prompt;
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " | ");
    std::printf("%s\n", line.c_str());
  }
  return outcome == ConvertOutcome::Completed ? 0 : 1;
}
