#pragma once
// Command-line options of the `ludo` executable.
#include <cstdint>
#include <optional>
#include <string>

namespace ludo::app {

// Where the online client finds the main (listing) server.
struct ServerAddress {
  std::string host;
  uint16_t port = 0;
  bool operator==(const ServerAddress&) const = default;
};
// "HOST:PORT": a host without spaces or colons (a name or an IPv4 address) and a
// port from 1 to 65535 in decimal. None for anything else.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);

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
  // --server HOST:PORT: the main server, stored for later runs too.
  std::optional<ServerAddress> server;
  // --link URL: a received invitation link, handed to the game at start-up.
  std::string link;

  // --- online (headless: --online plays one client with no window)
  bool online = false;
  int seats = 2;           // a public match of 2, 3 or 4 seats
  bool createRoom = false;  // --create-room: a private two-seat room
  std::string room;        // --room CODE: join a private room by its 8-character code
  std::string name;        // --name: the player's name (stored in the record)
  double onlineTimeout = 90;  // real seconds to reach a placed match
  double linger = 3;          // real seconds to stay once the match scene is ready
  bool play = false;          // --play: play the match to its end (the local seat by touch)
  double playTimeout = 900;   // real seconds the whole match may take
  int dropAtTurn = -1;        // --drop-at-turn N: the connection drops once turn N is reached
  double dropFor = -1;        // --drop-for S: then the player rejoins after S real seconds (<0: never)
  std::string chat;           // --chat LINE: said once the match is ready; lines from others are reported
  std::string emoji;          // --emoji NAME: sent once the match is ready; others' emoji are reported
  int awayLimit = 90;         // --away-limit S: seconds an away player keeps its seat (the server's grace)
  int rocketAtTurn = -1;      // --rocket-at-turn N: fire a rocket by touch on the own seat's first turn from N
  double peerTimeout = 0;     // --peer-timeout S: seconds a silent connection is kept (0: the network layer's 10)
  std::string eventsFile;     // --events FILE: the match's event lines (as ludo-sim's), "arbiter" marking each
};

// Exit status of a malformed command line.
inline constexpr int kExitCommandLine = 2;

// Parses argv. Returns an exit code >= 0 when the program should stop at once
// (0 after --help, kExitCommandLine for a malformed command line), -1 to go on.
int ParseOptions(int argc, char** argv, AppOptions& out);

}  // namespace ludo::app
