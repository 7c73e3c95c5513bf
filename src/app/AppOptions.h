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
  // Window: portrait size by default; --landscape swaps it.
  int width = 540;
  int height = 960;
  bool landscape = false;
  // --screenshot FILE --frames N: write frame N as a PNG, then exit.
  std::string screenshot;
  int frames = 3;
  bool logOverlay = false;  // --log-overlay: the last 50 log lines on screen
  // The scene the game opens on (default: the title).
  std::string scene = "LoginTapToStart";

  // --- online (headless: --online plays one client with no window)
  bool online = false;
  std::string server;      // --server HOST:PORT, the listing server
  int seats = 2;           // a public match of 2, 3 or 4 seats
  bool createRoom = false;  // --create-room: a private two-seat room
  std::string room;        // --room CODE: join a private room by its 8-character code
  std::string name;        // --name: the player's name (stored in the record)
  double onlineTimeout = 90;  // real seconds to reach a placed match
  double linger = 3;          // real seconds to stay once the match scene is ready
  bool play = false;          // --play: play the match to its end (the local seat by touch)
  double playTimeout = 900;   // real seconds the whole match may take
};

// Parses argv. Returns an exit code >= 0 when the program should stop at once
// (--help, or a malformed command line), -1 to go on.
int ParseOptions(int argc, char** argv, AppOptions& out);

}  // namespace ludo::app
