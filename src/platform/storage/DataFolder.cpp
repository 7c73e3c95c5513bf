/*
 * Decides where the game's files live and builds paths inside that folder. The chosen folder is
 * shared state behind a mutex: it is either given to Set or worked out from the environment at the
 * first Path() call, then kept. File() checks a name before it asks Path() for the folder.
 */
#include "platform/storage/DataFolder.h"

#include <cstdlib>
#include <mutex>

#include "platform/core/Log.h"

namespace ludo::DataFolder {
namespace {
std::mutex gMutex;
std::filesystem::path gPath;

std::filesystem::path DefaultPath() {
  // An empty variable counts as unset. This one is used as it stands; the later choices get a
  // "pawnix" subfolder.
  if (const char* d = std::getenv("PAWNIX_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "pawnix";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::filesystem::path(h) / ".local" / "share" / "pawnix";
  return std::filesystem::temp_directory_path() / "pawnix";
}
}  // namespace

std::filesystem::path Path() {
  std::lock_guard lock(gMutex);
  if (gPath.empty()) gPath = DefaultPath();
  std::error_code ec;
  std::filesystem::create_directories(gPath, ec);
  if (ec) Log::Error("data folder ", gPath.string(), " cannot be created: ", ec.message());
  return gPath;
}

void Set(const std::filesystem::path& folder) {
  std::lock_guard lock(gMutex);
  gPath = folder;
}

std::filesystem::path File(const std::string& nameIn) {
  std::string name = nameIn;
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.erase(0, 1);
  // Leading separators are already stripped, so "/a.db" becomes "a.db", while "a/b.db" is refused.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name == "." || name == "..") {
    Log::Error("data folder: refused file name '", nameIn, "'");
    return {};
  }
  return Path() / name;
}

}  // namespace ludo::DataFolder
