#pragma once
// What both server programs share: address checks, HOST:PORT parsing, the stop
// signals and the main loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace ludo::server {

// Loopback: 127.0.0.0/8, ::1 or "localhost".
bool IsLoopback(const std::string& address);
// "HOST:PORT" with a port of 1..65535. False on anything else.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port);
// Empty when `bind` may be used, else why not: a non-loopback address needs `allowPublic`.
std::string CheckBindAddress(const std::string& bind, bool allowPublic);

// SIGINT and SIGTERM set the returned flag (the handlers do nothing else).
std::atomic<bool>& InstallStopSignals();

}  // namespace ludo::server
