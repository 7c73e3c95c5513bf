// Listing searches per second, in memory: a listing server with a fleet of game
// servers registered over loopback, then public searches answered by the choice
// alone (ChoosePublic, what each CmdStartIntialSetup runs; no sockets in the timing).
//   ./build/bench/net/bench_listing [servers] [searches]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "server/gameserver/GameServer.h"
#include "server/listing/ListingServer.h"

using namespace ludo;
using namespace ludo::server;
using Steady = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const int fleetSize = argc > 1 ? std::atoi(argv[1]) : 50;
  const int searches = argc > 2 ? std::atoi(argv[2]) : 1'000'000;
  Log::SetEchoLevel(LogLevel::Error);
  ListingConfig lc;
  lc.port = 0;
  lc.fleetPort = 0;
  lc.serverTimeoutSeconds = 3600;
  ListingServer listing(lc);
  if (!listing.Start()) return 1;
  std::vector<std::unique_ptr<GameServer>> games;
  for (int i = 0; i < fleetSize; ++i) {
    GameServerConfig gc;
    gc.capacity = 4000;
    gc.listingHost = "127.0.0.1";
    gc.listingPort = listing.fleetPort();
    games.push_back(std::make_unique<GameServer>(gc));
    if (!games.back()->Start()) return 1;
  }
  const auto deadline = Steady::now() + std::chrono::seconds(10);
  while (listing.liveServers() < games.size() && Steady::now() < deadline) {
    listing.Poll(0);
    for (auto& g : games) g->Poll(0);
  }
  std::printf("fleet: %zu game servers registered\n", listing.liveServers());

  auto t0 = Steady::now();
  size_t found = 0;
  for (int i = 0; i < searches; ++i) found += listing.store().ChoosePublic(2 + i % 3).found();
  double s = std::chrono::duration<double>(Steady::now() - t0).count();
  std::printf("choice: %d public searches in %.3f s = %.0f searches/s (%zu answered)\n", searches, s, searches / s,
              found);

  return 0;
}
