// ludo-provider: the stand-in social and update provider on loopback, for the desktop
// demo and manual checks. Prints its address, serves until Ctrl-C.
#include <CLI/CLI.hpp>
#include <csignal>
#include <fstream>
#include <iostream>
#include <thread>

#include "Provider.h"

namespace {
// A signal handler may portably write little more than a volatile sig_atomic_t, so the handlers
// set this flag and main's loop does the stopping.
volatile std::sig_atomic_t gStop = 0;
}

int main(int argc, char** argv) {
  CLI::App cli{"Stand-in social and update provider for Pawnix (127.0.0.1 only)"};
  int port = 8931;
  std::string script, latest;
  cli.add_option("--port", port, "port on 127.0.0.1 (0: any free one)")->check(CLI::Range(0, 65535));
  cli.add_option("--script", script, "JSON file: users, login_as, latest_version, download_url, notes");
  cli.add_option("--latest-version", latest, "the version /latest-version reports");
  CLI11_PARSE(cli, argc, argv);

  ludo::provider::ProviderConfig config;
  if (!script.empty()) {
    std::ifstream in(script);
    std::string error;
    // Malformed text reaches FromJson as a discarded value, because parse is told not to throw. A
    // file that did not open never gets that far, and the message tells the two cases apart.
    if (!in || !ludo::provider::ProviderConfig::FromJson(nlohmann::json::parse(in, nullptr, false), config, error)) {
      std::cerr << "ludo-provider: " << script << ": " << (in ? error : "cannot be read") << "\n";
      return 2;
    }
  }
  // Applied after the script, so the flag wins over its latest_version.
  if (!latest.empty()) config.latestVersion = latest;
  ludo::provider::StandInProvider provider(config);
  // The range check on --port makes this cast lossless.
  if (!provider.Start(static_cast<uint16_t>(port))) {
    std::cerr << "ludo-provider: cannot listen on 127.0.0.1:" << port << ": " << provider.error() << "\n";
    return 1;
  }
  std::signal(SIGINT, [](int) { gStop = 1; });
  std::signal(SIGTERM, [](int) { gStop = 1; });
  std::cout << "ludo-provider: serving on " << provider.BaseUrl() << "\n"
            << "  the game: PAWNIX_PROVIDER=" << provider.BaseUrl() << " ./build/ludo" << std::endl;
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Reached at most about 100 ms after the signal, the length of one sleep.
  provider.Stop();
  return 0;
}
