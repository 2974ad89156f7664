#include <filesystem>

#include "conversion/game_view.hpp"
#include "conversion/os_file.hpp"

namespace Module1::os {

// Nothing stands between a program and the folder it opens: the game's view is the chosen file.
GameView GameViewOf(const std::string& chosen, const std::string&) {
  return {chosen, SplitPath(chosen).first, false};
}

std::error_code MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error;
}

std::string PathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace Module1::os
