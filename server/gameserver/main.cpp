// ludo-gameserver: holds matches, relays their messages and keeps their records.
#include <CLI/CLI.hpp>

#include "platform/core/Log.h"
#include "server/common/ServerMain.h"
#include "server/gameserver/GameServer.h"

// Turns the command line into a GameServerConfig, checks the bind and listing addresses, then runs
// one GameServer on this thread until the stop flag is set. Control passes from Start through a
// loop of Poll calls to Stop. Exit code 2 means a rejected address, 1 a failed Start and 0 a
// requested stop.
int main(int argc, char** argv) {
  using namespace ludo;
  server::GameServerConfig config;
  bool allowPublic = false;
  int port = 0;
  std::string listing;
  CLI::App app{"Pawnix game server: holds matches and relays their messages"};
  app.add_option("--port", port, "port for clients (0: a free one, logged)")->check(CLI::Range(0, 65535));
  app.add_option("--bind", config.bind, "address to listen on (loopback by default)");
  app.add_flag("--allow-public", allowPublic, "allow a --bind address that is not loopback");
  app.add_option("--advertise", config.advertiseIp, "address clients are sent to (default: --bind)");
  app.add_option("--advertise-port", config.advertisePort, "port clients are sent to (default: the server's own)");
  app.add_option("--listing", listing, "the listing server's fleet port, HOST:PORT (e.g. 127.0.0.1:5122)");
  app.add_option("--capacity", config.capacity, "players at once (64)")->check(CLI::Range(1, 4000));
  app.add_option("--grace", config.disconnectGraceSeconds, "seconds an away player may come back (90)")
      ->check(CLI::Range(1.0, 3600.0));
  CLI11_PARSE(app, argc, argv);
  // The range check has already kept port within 0 to 65535, so the narrowing loses nothing.
  config.port = static_cast<uint16_t>(port);
  if (std::string why = server::CheckBindAddress(config.bind, allowPublic); !why.empty()) {
    Log::Error("gameserver: ", why);
    return 2;
  }
  // Without --listing the host stays empty, and the server runs without a fleet.
  if (!listing.empty() && !server::ParseHostPort(listing, config.listingHost, config.listingPort)) {
    Log::Error("gameserver: --listing wants HOST:PORT, got ", listing);
    return 2;
  }
  Log::SetEchoLevel(LogLevel::Info);
  std::atomic<bool>& stop = server::InstallStopSignals();
  server::GameServer game(config);
  // Poll waits up to 5 ms for the network, so the loop below does not spin and still sees the flag
  // soon.
  if (!game.Start()) return 1;
  while (!stop.load()) game.Poll(5);
  Log::Info("gameserver: stop signal");
  game.Stop();
  return 0;
}
