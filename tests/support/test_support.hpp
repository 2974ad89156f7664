#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/ask_user.hpp"
#include "conversion/engine.hpp"

namespace test {

// Paths in the tests are UTF-8 text like the engine's. A path made from a plain std::string
// would take it in the ANSI code page on Windows; through char8_t it is UTF-8 on both systems
// (and on Linux the bytes as they are).
inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::mt19937_64 random(std::random_device{}());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("kjp-test-" + std::to_string(random() % 1000000000));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return Utf8(path_ / PathOf(name)); }

 private:
  std::filesystem::path path_;
};

// A file as the game has just saved it: a journal written so is copied only once it has held
// still for a while (see os::WaitUntilStill).
inline void WriteFreshFile(const std::string& path, const std::string& bytes) {
  std::ofstream(PathOf(path), std::ios::binary | std::ios::trunc) << bytes;
}

// A file last written an hour ago, as a journal saved well before the user converts it, which
// the copy takes at once. Every test writes its files so unless it means a fresh save.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  WriteFreshFile(path, bytes);
  std::error_code ignored;
  std::filesystem::last_write_time(
      PathOf(path), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ignored);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(Utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The files the process has open: descriptors on Linux, handles on Windows. One body per system.
int OpenDescriptors();

// The system's own words for two failures, as a prompt quotes them after its CR LF. One body
// per system.
struct SystemWords {
  int number;
  std::string description;
};
extern const SystemWords kMissingFile;
extern const SystemWords kFolderAsFile;
extern const SystemWords kAccessDenied;

// One scripted answer to a question, and what the user does before giving it.
struct Reply {
  Reply(Module1::Answer answer, std::function<void()> before = {})
      : answer(answer), before(std::move(before)) {}
  Module1::Answer answer;
  std::function<void()> before;
};

// The answers still to give, in order; No once they run out.
class Replies : public std::deque<Reply> {
 public:
  using std::deque<Reply>::deque;

  Module1::Answer Next() {
    if (empty()) return Module1::Answer::No;
    Reply reply = std::move(front());
    pop_front();
    if (reply.before) reply.before();
    return reply.answer;
  }
};

// Answers the engine's questions from a list and keeps what was asked.
struct ScriptedAnswers {
  Replies replies;
  std::vector<std::string> prompts;
  std::vector<std::string> titles;

  Module1::AskUser Ask() {
    return [this](const std::string& prompt, const std::string& title) {
      prompts.push_back(prompt);
      titles.push_back(title);
      return replies.Next();
    };
  }
};

// Restores the current directory, which tests move away from the journal and Windows' open-file
// dialog changes.
class KeepCurrentDirectory {
 public:
  KeepCurrentDirectory() : saved_(std::filesystem::current_path()) {}
  ~KeepCurrentDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// One pass over the file at `path`, as a conversion of the file's folder of its own runs it:
// a prompt names the file by its name in that folder.
inline Module1::PassResult ReplaceIn(const std::string& path, const std::string& find,
                                     const std::string& replace, const Module1::AskUser& ask,
                                     std::size_t piece = Module1::kReadPiece) {
  const auto [folder, name] = Module1::os::SplitPath(path);
  Module1::Conversion conversion(folder, name, piece);
  return Module1::ReplaceInFile(conversion, name, find, replace, ask);
}

}  // namespace test
