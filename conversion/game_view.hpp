#pragma once

#include <string>
#include <system_error>

namespace Module1::os {

// A chosen journal as the game that writes it sees it, and where that game's own writes beside
// it go. On Linux that is the chosen file and its folder. Windows keeps what an older game
// under Program Files writes in the player's VirtualStore, and shows the game its folder with
// those files in it: there the journal the game wrote may be that twin, and the output goes
// where the game's writes go.
struct GameView {
  // The file to read.
  std::string journal;
  // The folder the output goes to (empty for the current one), and whether it is where the
  // player would not look for it: another than the chosen journal's, or the VirtualStore's.
  std::string output_folder;
  bool elsewhere = false;
};

// `output_name` is the bare name of the file the conversion writes.
GameView GameViewOf(const std::string& chosen, const std::string& output_name);

// Makes `folder` and the folders above it that are missing.
std::error_code MakeFolder(const std::string& folder);

// The path of `name` in `folder`; a bare name for the current folder ("").
std::string PathIn(const std::string& folder, const std::string& name);

}  // namespace Module1::os
