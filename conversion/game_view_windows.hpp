#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/game_view.hpp"

// What Windows shows an older program that asks for no execution level (32 bits, no
// requestedExecutionLevel), as such a game is: its writes to a protected folder go to a twin of
// that folder in the user's VirtualStore, and its reads find the twin's files first. Ours asks
// for asInvoker and is never redirected, so it works the twin out itself.
namespace Module1::os {

// The folders Windows protects so, and the user's local application data, whose VirtualStore
// holds the twins.
struct ProtectedPlaces {
  std::vector<std::wstring> roots;
  std::wstring local_app_data;
};

// This user's, as the system names them: Program Files (both, and the 64-bit one by its own
// name), the Windows folder and ProgramData; a place the system cannot name is left out.
ProtectedPlaces PlacesOfThisUser();

// The twin of `path`, a full path strictly inside one of the roots: the same path, its drive
// left out, under local_app_data\VirtualStore. Empty for any other path. Windows names are
// compared without regard to case.
std::wstring VirtualStoreTwin(std::wstring_view path, const ProtectedPlaces& places);

// GameViewOf with the given places. A journal chosen in a twin is read and converted there, and
// the output is named to the player, who took that folder for the game's.
GameView GameViewOf(const std::string& chosen, const std::string& output_name,
                    const ProtectedPlaces& places);

// The twin of `folder` when it is a folder that exists, which the game shows for `folder`;
// empty otherwise.
std::wstring TwinFolderShown(const std::wstring& folder);

}  // namespace Module1::os
