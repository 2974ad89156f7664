#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/ask_user.hpp"

namespace test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kjp-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline struct stat Status(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

inline int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator{}));
}

// Answers the prompts from a list, running an action first where one is given, and keeps
// what was asked. Runs out as No.
struct ScriptedAnswers {
  struct Reply {
    Module1::Answer answer;
    std::function<void()> before = {};
  };
  std::deque<Reply> replies;
  std::vector<std::string> prompts;
  std::vector<std::string> titles;

  Module1::AskUser Ask() {
    return [this](const std::string& prompt, const std::string& title) {
      prompts.push_back(prompt);
      titles.push_back(title);
      if (replies.empty()) return Module1::Answer::No;
      Reply reply = std::move(replies.front());
      replies.pop_front();
      if (reply.before) reply.before();
      return reply.answer;
    };
  }
};

// Restores the current directory, which the convert command changes.
class KeepCurrentDirectory {
 public:
  KeepCurrentDirectory() : saved_(std::filesystem::current_path()) {}
  ~KeepCurrentDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

}  // namespace test
