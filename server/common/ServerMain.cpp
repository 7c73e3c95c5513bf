/*
 * Holds the address checks and the stop flag that a server program uses at startup and in its main
 * loop.
 */
#include "server/common/ServerMain.h"

#include <csignal>
#include <cstdlib>

namespace ludo::server {

namespace {
std::atomic<bool> gStop{false};
// A signal handler may do very little; a store to a lock-free atomic is allowed.
void OnStopSignal(int) { gStop.store(true); }
}  // namespace

bool IsLoopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// Splits at the last colon, so "::1:7777" gives host "::1" and port 7777. `host` and `port` are
// written only on success.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  std::string digits = text.substr(colon + 1);
  // Five digits at most keep strtol far from overflow; 99999 then fails the range test.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  long value = std::strtol(digits.c_str(), nullptr, 10);
  if (value < 1 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

std::string CheckBindAddress(const std::string& bind, bool allowPublic) {
  if (bind.empty()) return "an empty bind address";
  if (IsLoopback(bind) || allowPublic) return {};
  return "bind address " + bind + " is not loopback; pass --allow-public to listen on it";
}

std::atomic<bool>& InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  return gStop;
}

}  // namespace ludo::server
