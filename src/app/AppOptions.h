#pragma once
// Command-line options of the `ludo` executable.
#include <cstdint>
#include <string>

namespace ludo::app {

struct AppOptions {
  bool headless = false;
  bool demo = false;
  uint32_t seed = 1;
  std::string dataDir;
  float timeScale = 1.0f;
};

// Parses argv. Returns an exit code >= 0 when the program should stop at once
// (--help, or a malformed command line), -1 to go on.
int ParseOptions(int argc, char** argv, AppOptions& out);

}  // namespace ludo::app
