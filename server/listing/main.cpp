// ludo-listing: the listing server clients search on.
#include <CLI/CLI.hpp>

#include "platform/core/Log.h"
#include "server/common/ServerMain.h"
#include "server/listing/ListingServer.h"

// Turns the options into a ListingConfig and polls until a stop signal. Returns 0 after a stop, 1
// when a port cannot be opened and 2 when the Redis options or the bind address are refused;
// CLI11_PARSE returns by itself on a parse error or --help.
int main(int argc, char** argv) {
  using namespace ludo;
  server::ListingConfig config;
  bool allowPublic = false;
  // Parsed as int so that the range check sees the number as typed; they are narrowed to uint16_t
  // once it has passed.
  int fleetPort = config.fleetPort, port = config.port;
  CLI::App app{"Pawnix listing server: sends each search to a game server of the fleet"};
  app.add_option("--port", port, "port for clients (5121)")->check(CLI::Range(0, 65535));
  app.add_option("--fleet-port", fleetPort, "port game servers register on (5122)")->check(CLI::Range(0, 65535));
  app.add_option("--bind", config.bind, "address to listen on (loopback by default)");
  app.add_flag("--allow-public", allowPublic, "allow a --bind address that is not loopback");
  app.add_option("--capacity", config.maxClients, "client connections at once (256)")->check(CLI::Range(1, 4000));
  app.add_option("--server-timeout", config.serverTimeoutSeconds,
                 "seconds without a report after which a game server is dropped (3)")
      ->check(CLI::Range(0.1, 3600.0));
  std::string redis, secretFile;
  app.add_option("--redis", redis, "share the fleet with other listing servers through Redis at HOST:PORT");
  app.add_option("--redis-secret-file", secretFile,
                 "file holding the fleet's secret that keys room-password hashes (else $LUDO_REDIS_SECRET)");
  app.add_option("--redis-prefix", config.redis.prefix, "prefix of this fleet's Redis keys (pawnix)");
  app.add_option("--redis-timeout-ms", config.redis.timeoutMs, "bound on each Redis call, in ms (200)")
      ->check(CLI::Range(1, 5000));
  CLI11_PARSE(app, argc, argv);
  if (!redis.empty()) {
    size_t colon = redis.rfind(':');
    int redisPort = 0;
    try {
      // std::stoi throws when there is no number or it is too large; redisPort then stays 0 and is
      // refused below, as is a missing colon.
      redisPort = colon == std::string::npos ? 0 : std::stoi(redis.substr(colon + 1));
    } catch (const std::exception&) {
    }
    if (colon == 0 || redisPort <= 0 || redisPort > 65535) {
      Log::Error("listing: --redis wants HOST:PORT, got ", redis);
      return 2;
    }
    std::string why;
    // Asked for only with --redis, so a server that keeps its fleet in memory needs no secret.
    config.redis.secret = server::LoadFleetSecret(secretFile, why);
    if (config.redis.secret.empty()) {
      Log::Error("listing: ", why);
      return 2;
    }
    config.useRedis = true;
    config.redis.host = redis.substr(0, colon);
    config.redis.port = static_cast<uint16_t>(redisPort);
  }
  config.port = static_cast<uint16_t>(port);
  config.fleetPort = static_cast<uint16_t>(fleetPort);
  // Checked before anything listens.
  if (std::string why = server::CheckBindAddress(config.bind, allowPublic); !why.empty()) {
    Log::Error("listing: ", why);
    return 2;
  }
  Log::SetEchoLevel(LogLevel::Info);
  // Installed before Start, so a signal during startup ends the loop at its first check.
  std::atomic<bool>& stop = server::InstallStopSignals();
  server::ListingServer listing(config);
  if (!listing.Start()) return 1;
  while (!stop.load()) listing.Poll(5);
  Log::Info("listing: stop signal");
  // Takes this process's game servers out of the store before exit, so other listing servers need
  // not wait for the entries to expire.
  listing.Stop();
  return 0;
}
