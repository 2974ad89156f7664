// Feeds ReplaceInFile arbitrary files, search texts, replacements and read pieces, and checks the
// file it leaves against the plain reference replacement.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conversion/engine.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/test_support.hpp"

namespace {

// One folder for every input, under TMPDIR (.ci/run points it at memory, where flushing is free).
const test::TempDir& Folder() {
  static const test::TempDir folder;
  return folder;
}

}  // namespace

// Input: one byte for the search text's length (modulo 64), one for the replacement's (modulo 8),
// one for the piece the pass reads at a time (1 to 32 bytes, so that search texts are shorter
// and longer than one and files cross many), then the search text, the replacement and the file's
// content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t find_size = data[0] % 64;
  const std::size_t replace_size = data[1] % 8;
  const std::size_t piece = 1 + data[2] % 32;
  if (size < 3 + find_size + replace_size) return 0;
  const char* bytes = reinterpret_cast<const char*>(data) + 3;
  const std::string find(bytes, find_size);
  const std::string replace(bytes + find_size, replace_size);
  const std::string content(bytes + find_size + replace_size, size - 3 - find_size - replace_size);

  const std::string path = Folder() / "file.txt";
  test::WriteFile(path, content);
  const Module1::AskUser never = [](const std::string& prompt, const std::string&) {
    std::fprintf(stderr, "unexpected prompt: %s\n", prompt.c_str());
    std::abort();
    return Module1::Answer::No;
  };
  const Module1::PassResult result = test::ReplaceIn(path, find, replace, never, piece);

  const std::string expected = test::ReferenceReplace(content, find, replace);
  const bool occurs = !find.empty() && content.find(find) != std::string::npos;
  if (test::ReadFile(path) != expected ||
      result != (occurs ? Module1::PassResult::Replaced : Module1::PassResult::NothingToReplace)) {
    std::fprintf(stderr, "mismatch for find of %zu and replace of %zu bytes, piece of %zu\n",
                 find_size, replace_size, piece);
    std::abort();
  }
  return 0;
}
