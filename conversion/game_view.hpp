#pragma once

#include <string>

#include "conversion/os_file.hpp"
#include "conversion/paths.hpp"

namespace Module1::os {

// A chosen journal as the game that writes it sees it, and where that game's own writes beside
// it go. On Linux that is the chosen file and its folder. Windows keeps what an older game
// under Program Files writes in the player's VirtualStore, and shows the game its folder with
// those files in it: there the journal the game wrote may be that twin, and the output goes
// where the game's writes go.
struct GameView {
  std::string journal;
  // The folder the output goes to, and whether it is where the player would not look for it:
  // another than the chosen journal's, or the VirtualStore's.
  std::string output_folder;
  bool elsewhere = false;
};

// `output_name` is the bare name of the file the conversion writes.
GameView GameViewOf(const std::string& chosen, const std::string& output_name);

// The chosen file and its folder, as a program sees them where nothing stands between it and
// the folder.
inline GameView AsChosen(const std::string& chosen) {
  return {chosen, SplitPath(chosen).first, false};
}

}  // namespace Module1::os
