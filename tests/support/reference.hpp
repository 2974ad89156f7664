#pragma once

#include <array>
#include <string>
#include <utility>

namespace test {

// A small journal in which each of the six texts occurs, so that every pass rewrites it.
inline const std::string kSampleJournal =
    "<FONT COLOR=\"9F0000\">Day 1</FONT><BR>\r\nMet the @guard# at the gate.<P>\r\n";

// The replacement written as plainly as it can be, to check the engine against.
inline std::string ReferenceReplace(const std::string& text, const std::string& find,
                                    const std::string& replace) {
  if (find.empty()) return text;
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, find.size(), find) == 0) {
      result += replace;
      at += find.size();
    } else {
      result += text[at++];
    }
  }
  return result;
}

inline const std::array<std::pair<std::string, std::string>, 6> kReferencePasses{{
    {"<FONT COLOR=\"9F0000\">", ""},
    {"</FONT><BR>", "\t"},
    {"<P>", "\r"},
    {"@", ""},
    {"#", ""},
    {"\n", ""},
}};

// The journal after the six passes, leaving out pass `skipped` (1 to 6; 0 leaves out none).
inline std::string ReferenceConversion(std::string text, int skipped = 0) {
  for (int pass = 1; pass <= 6; ++pass) {
    if (pass == skipped) continue;
    const auto& [find, replace] = kReferencePasses[pass - 1];
    text = ReferenceReplace(text, find, replace);
  }
  return text;
}

}  // namespace test
