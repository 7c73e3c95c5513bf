/*
 * Turns the command line into the settings the game starts with. Options are bound by reference to
 * fields of the caller's struct, so one that is not given leaves that field's default in place.
 * Ranges are checked during the parse, and the server text goes through the address parser twice:
 * once to accept or refuse it, once to store the result. The return value tells the caller whether
 * to stop or go on.
 */
#include "app/AppOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>

namespace ludo::app {

std::optional<ServerAddress> ParseServerAddress(const std::string& text) {
  // The last colon is the split, so "a:b:80" yields the host part "a:b", which the character test
  // below then refuses.
  const size_t colon = text.rfind(':');
  // Refuses text without a colon, ":80" without a host and "lan:" without a port; past this point
  // both halves hold at least one character.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  const std::string host = text.substr(0, colon);
  if (host.find_first_of(": \t\r\n") != std::string::npos) return std::nullopt;
  unsigned port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  // from_chars skips no spaces and takes no plus sign. It stops at the first non-digit, so "80x"
  // reads as 80 but leaves end short of last and is refused. A number too big for unsigned is
  // reported in ec, while 70000 fits and needs the range test, which also keeps the cast to 16
  // bits lossless.
  auto [end, ec] = std::from_chars(first, last, port);
  if (ec != std::errc{} || end != last || port == 0 || port > 65535) return std::nullopt;
  return ServerAddress{host, static_cast<uint16_t>(port)};
}

int ParseOptions(int argc, char** argv, AppOptions& o) {
  CLI::App cli{"Pawnix: 3D Ludo"};
  cli.add_flag("--headless", o.headless, "run without a window, sound or GL");
  cli.add_flag("--demo", o.demo, "run the runtime demo scene and exit");
  cli.add_option("--seed", o.seed, "random seed (a seed makes a match reproducible)");
  cli.add_option("--data-dir", o.dataDir, "persistent data folder (preferences, saves)");
  cli.add_option("--time-scale", o.timeScale,
                 "multiplies the game's own time scale (the die's throw, the pause panel)")
      ->check(CLI::Range(0.0f, 100.0f));
  cli.add_option("--width", o.width, "window width in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--height", o.height, "window height in pixels")->check(CLI::Range(64, 8192));
  // Sets the flag alone: width and height stay as typed, so the swap is left to the code that
  // reads them.
  cli.add_flag("--landscape", o.landscape, "landscape window (width and height swapped)");
  cli.add_option("--screenshot", o.screenshot, "write a PNG of frame N (see --frames) and exit");
  cli.add_option("--frames", o.frames, "frame whose picture --screenshot writes")
      ->check(CLI::Range(1, 100000));
  cli.add_option("--scene", o.scene, "scene to open on (LoginTapToStart, MainMenu, ShopScene, ...)");
  // Holds the raw text. The parser writes to it by reference, so it must live until the parse is
  // done; it stays empty when the option is not given.
  std::string server;
  cli.add_option("--server", server,
                 "the main server HOST:PORT for online play (stored: later runs use it; default 127.0.0.1:5121)")
      ->check(CLI::Validator(
          [](std::string& value) -> std::string {
            // An empty string means success to CLI11; other text is the error message and makes
            // the parse fail.
            return ParseServerAddress(value) ? std::string()
                                             : "needs HOST:PORT with a port from 1 to 65535, not '" + value + "'";
          },
          "HOST:PORT"));
  cli.add_option("--link", o.link, "an invitation link to a private room, opened at start-up");
  cli.add_flag("--log-overlay", o.logOverlay, "show the last 50 log lines over the game");
  cli.add_flag("--online", o.online, "headless: play one online client (see --seats, --create-room, --room)");
  cli.add_option("--seats", o.seats, "online: seats of the public match to search for")->check(CLI::Range(2, 4));
  cli.add_flag("--create-room", o.createRoom, "online: create a private two-seat room");
  cli.add_option("--room", o.room, "online: join the private room with this 8-character code");
  cli.add_option("--name", o.name, "online: the player's name");
  cli.add_option("--online-timeout", o.onlineTimeout, "online: real seconds to reach the match")
      ->check(CLI::Range(1.0, 3600.0));
  cli.add_option("--linger", o.linger, "online: real seconds to stay in the match once it is ready")
      ->check(CLI::Range(0.0, 3600.0));
  cli.add_flag("--play", o.play, "online: play the match to its end, then report the final positions");
  cli.add_option("--play-timeout", o.playTimeout, "online: real seconds the match may take")
      ->check(CLI::Range(1.0, 36000.0));
  // The range applies to typed values, so the default of -1 can still mean "no drop" although a
  // user cannot enter it.
  cli.add_option("--drop-at-turn", o.dropAtTurn, "online: drop the connection once this turn is reached")
      ->check(CLI::Range(0, 100000));
  cli.add_option("--chat", o.chat, "online: a chat line to say once the match is ready");
  cli.add_option("--emoji", o.emoji, "online: an emoji to send once the match is ready (e.g. HeartEyes)");
  cli.add_option("--away-limit", o.awayLimit, "online: seconds an away player keeps its seat (as the game server's --grace)")
      ->check(CLI::Range(1, 3600));
  cli.add_option("--rocket-at-turn", o.rocketAtTurn,
                 "online: fire a rocket by touch on this client's first turn from this one (with --play)")
      ->check(CLI::Range(0, 100000));
  cli.add_option("--peer-timeout", o.peerTimeout, "online: seconds a connection without answers is kept (a slow link wants more)")
      ->check(CLI::Range(1.0, 600.0));
  cli.add_option("--events", o.eventsFile, "online --play: write the match's events to FILE, one JSON object a line");
  cli.add_option("--drop-for", o.dropFor, "online: rejoin this many real seconds after the drop (default: never)")
      ->check(CLI::Range(0.0, 3600.0));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives here as a ParseError, with code 0. The library's various
    // nonzero codes are folded into one status, so the caller sees 0 or 2.
    const int code = cli.exit(e);  // prints the help or the error
    return code == 0 ? 0 : kExitCommandLine;
  }
  if (!server.empty()) o.server = ParseServerAddress(server);
  // 0 already means a stop after the help, so going on needs a negative value.
  return -1;
}

}  // namespace ludo::app
