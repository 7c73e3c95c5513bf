// Listing searches per second: a listing server with a fleet of game servers
// registered over loopback, then public searches answered by the choice alone
// (the store's ChoosePublic, what each CmdStartIntialSetup runs; no client sockets in
// the timing). In memory, and on Redis when a redis port is given (a redis-server
// on 127.0.0.1 that the caller started; keys under "pawnix-bench", removed at the end).
//   ./build/bench/net/bench_listing [servers] [searches] [redis-port [redis-searches]]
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

namespace {
bool Measure(const char* label, ListingConfig lc, int fleetSize, int searches) {
  lc.port = 0;
  lc.fleetPort = 0;
  lc.serverTimeoutSeconds = 3600;
  ListingServer listing(lc);
  if (!listing.Start()) return false;
  std::vector<std::unique_ptr<GameServer>> games;
  for (int i = 0; i < fleetSize; ++i) {
    GameServerConfig gc;
    gc.capacity = 4000;
    gc.listingHost = "127.0.0.1";
    gc.listingPort = listing.fleetPort();
    games.push_back(std::make_unique<GameServer>(gc));
    if (!games.back()->Start()) return false;
  }
  const auto deadline = Steady::now() + std::chrono::seconds(10);
  while (listing.store().CountServers() < games.size() && Steady::now() < deadline) {
    listing.Poll(0);
    for (auto& g : games) g->Poll(0);
  }
  std::printf("%s: fleet of %zu game servers registered\n", label, listing.store().CountServers());

  auto t0 = Steady::now();
  size_t found = 0;
  for (int i = 0; i < searches; ++i) found += listing.store().ChoosePublic(2 + i % 3).found();
  double s = std::chrono::duration<double>(Steady::now() - t0).count();
  std::printf("%s: %d public searches in %.3f s = %.0f searches/s (%zu answered)\n", label, searches, s,
              searches / s, found);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  const int fleetSize = argc > 1 ? std::atoi(argv[1]) : 50;
  const int searches = argc > 2 ? std::atoi(argv[2]) : 150'000;
  const int redisPort = argc > 3 ? std::atoi(argv[3]) : 0;
  const int redisSearches = argc > 4 ? std::atoi(argv[4]) : searches / 10;
  Log::SetEchoLevel(LogLevel::Error);
  if (!Measure("memory", ListingConfig{}, fleetSize, searches)) return 1;
  if (redisPort > 0) {
    ListingConfig lc;
    lc.useRedis = true;
    lc.redis.port = static_cast<uint16_t>(redisPort);
    lc.redis.prefix = "pawnix-bench";
    lc.redis.secret = "bench-fleet-secret-0123456789";
    if (!Measure("redis", lc, fleetSize, redisSearches)) return 1;
  }
  return 0;
}
