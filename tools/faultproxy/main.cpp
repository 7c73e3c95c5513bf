// ludo-faultproxy: a UDP proxy on loopback that drops, duplicates, reorders and
// delays datagrams between clients and one server, by seeded draws. Prints the
// listening address once it is up, and its counts as JSON on SIGINT or SIGTERM.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "faultproxy/FaultProxy.h"
#include "server/common/ServerMain.h"

// Builds the configuration in three layers, the struct defaults, then --link, then single flags,
// and runs the proxy until the stop flag is set. It returns 2 for a bad address, a bad --link or a
// failed start, and 0 after a requested stop.
int main(int argc, char** argv) {
  using namespace ludo;
  faultproxy::FaultProxyConfig config;
  std::string listen = "127.0.0.1:0", upstream, link;
  faultproxy::LinkFaults flags;
  CLI::App app{"Pawnix fault proxy: seeded loss, duplicates, reordering and delay on loopback UDP"};
  app.add_option("--listen", listen, "HOST:PORT to listen on (loopback; port 0 picks a free one)");
  app.add_option("--upstream", upstream, "HOST:PORT of the server (loopback)")->required();
  app.add_option("--link", link, R"(the faults as JSON, e.g. {"loss":0.25,"duplicate":0.25,"delay_ms":1000,"jitter_ms":100})");
  // The option pointers are kept because count() can later tell a flag that was typed from one
  // left at its default: a typed --loss 0 must still override a loss set in --link.
  auto* loss = app.add_option("--loss", flags.loss, "drop probability")->check(CLI::Range(0.0, 1.0));
  auto* dup = app.add_option("--duplicate", flags.duplicate, "duplicate probability")->check(CLI::Range(0.0, 1.0));
  auto* reorder = app.add_option("--reorder", flags.reorder, "reorder probability")->check(CLI::Range(0.0, 1.0));
  auto* delay = app.add_option("--delay-ms", flags.delayMs, "delay of every datagram")->check(CLI::Range(0, 60'000));
  auto* jitter = app.add_option("--jitter-ms", flags.jitterMs, "uniform jitter, +/-")->check(CLI::Range(0, 60'000));
  auto* seed = app.add_option("--seed", flags.seed, "seed of the fault draws");
  CLI11_PARSE(app, argc, argv);

  // A port of 0 is allowed for --listen only; ParseHostPort wants 1..65535.
  std::string listenText = listen;
  const bool anyPort = listenText.size() > 2 && listenText.ends_with(":0");
  if (anyPort) listenText.back() = '1';
  if (!server::ParseHostPort(listenText, config.listenHost, config.listenPort) ||
      !server::ParseHostPort(upstream, config.upstreamHost, config.upstreamPort)) {
    std::cerr << "faultproxy: --listen and --upstream want HOST:PORT\n";
    return 2;
  }
  // This has to follow the parse, which has just stored the placeholder 1 as the port.
  if (anyPort) config.listenPort = 0;
  if (!link.empty()) {
    std::string why;
    // With exceptions off, bad JSON comes back as a discarded value, which is tested before
    // ParseLink sees it.
    nlohmann::json j = nlohmann::json::parse(link, nullptr, false);
    if (j.is_discarded() || !faultproxy::ParseLink(j, config.link, why)) {
      std::cerr << "faultproxy: bad --link: " << (j.is_discarded() ? "not JSON" : why) << "\n";
      return 2;
    }
  }
  // Flags given on the command line win over --link.
  if (loss->count()) config.link.loss = flags.loss;
  if (dup->count()) config.link.duplicate = flags.duplicate;
  if (reorder->count()) config.link.reorder = flags.reorder;
  if (delay->count()) config.link.delayMs = flags.delayMs;
  if (jitter->count()) config.link.jitterMs = flags.jitterMs;
  if (seed->count()) config.link.seed = flags.seed;

  std::atomic<bool>& stop = server::InstallStopSignals();
  faultproxy::FaultProxy proxy(config);
  std::string why;
  if (!proxy.Start(why)) {
    std::cerr << "faultproxy: " << why << "\n";
    return 2;
  }
  // The port comes from the proxy, since config.listenPort is still 0 when a free one was asked
  // for. The flush lets a process reading through a pipe see the address at once.
  std::cout << "faultproxy: listening on " << config.listenHost << ":" << proxy.port() << " upstream "
            << upstream << " link " << faultproxy::ToJson(config.link).dump() << std::endl;
  while (!stop.load()) proxy.Poll(5);
  std::cout << faultproxy::ToJson(proxy.stats()).dump() << std::endl;
  return 0;
}
