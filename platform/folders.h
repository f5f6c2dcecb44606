#pragma once
// Where the program and the user's files live. Every lookup reads the process
// environment map, so tests can point them at temporary folders. None creates
// a folder.

#include <filesystem>

namespace morvi::platform {

// The data folder: $LOCALAPPDATA/MorviCAD when LOCALAPPDATA is set and not
// empty, otherwise $XDG_DATA_HOME/MorviCAD when that is an absolute path,
// otherwise <home>/.local/share/MorviCAD; the program's folder followed by
// MorviCAD when not even the home folder is known.
std::filesystem::path dataFolder();

// The documents folder: $USERPROFILE/Documents when USERPROFILE is set and not
// empty, otherwise <home>/Documents; dataFolder()/Documents without a home.
std::filesystem::path documentsFolder();

// The configuration folder: $XDG_CONFIG_HOME/MorviCAD when that is an absolute
// path, otherwise <home>/.config/MorviCAD; empty without a home.
std::filesystem::path configFolder();

// $HOME when it is an absolute path, otherwise the account's home folder from
// the password database; empty when neither is known.
std::filesystem::path homeFolder();

// The running program file (/proc/self/exe resolved), and its folder. Empty
// when the link cannot be read.
std::filesystem::path programFile();
std::filesystem::path programFolder();

}  // namespace morvi::platform
