#pragma once
// The persistent data folder: per user, $XDG_DATA_HOME/pawnix (or
// ~/.local/share/pawnix). The --data-dir flag or the PAWNIX_DATA_DIR environment
// variable moves it; tests point it at a fresh temporary folder.
#include <filesystem>
#include <string>

namespace ludo::DataFolder {

std::filesystem::path Path();  // created on first use
void Set(const std::filesystem::path& folder);
// A file name inside the folder. Names containing a path separator or ".." are
// refused (empty path) so stored names can never leave the folder.
std::filesystem::path File(const std::string& name);

}  // namespace ludo::DataFolder
