#include "app/AppOptions.h"

#include <CLI/CLI.hpp>

namespace ludo::app {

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
  cli.add_flag("--landscape", o.landscape, "landscape window (width and height swapped)");
  cli.add_option("--screenshot", o.screenshot, "write a PNG of frame N (see --frames) and exit");
  cli.add_option("--frames", o.frames, "frame whose picture --screenshot writes")
      ->check(CLI::Range(1, 100000));
  cli.add_option("--scene", o.scene, "scene to open on (LoginTapToStart, MainMenu, ShopScene, ...)");
  cli.add_flag("--log-overlay", o.logOverlay, "show the last 50 log lines over the game");
  cli.add_flag("--online", o.online, "headless: play one online client (see --seats, --create-room, --room)");
  cli.add_option("--server", o.server, "listing server HOST:PORT (default 127.0.0.1:5121)");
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
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  return -1;
}

}  // namespace ludo::app
