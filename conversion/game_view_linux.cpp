#include "conversion/game_view.hpp"

namespace Module1::os {

// Nothing stands between a program and the folder it opens.
GameView GameViewOf(const std::string& chosen, const std::string&) { return AsChosen(chosen); }

}  // namespace Module1::os
