/*
 * Keeps one shared log state and sends each line to stderr, if its level reaches the echo
 * threshold, and then to every registered listener. The state is built on first use, so logging
 * works even from static initialisers. One mutex guards listeners, ids and threshold.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace ludo {
namespace {
struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  LogLevel echo = LogLevel::Warning;
};
LogState& State() {
  static LogState state;
  return state;
}
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

int Log::AddListener(Listener listener) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.listeners.emplace_back(id, std::move(listener));
  return id;
}

void Log::RemoveListener(int id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](const auto& p) { return p.first == id; });
}

void Log::SetEchoLevel(LogLevel level) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = level;
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  // Held during the callbacks too, so a listener must not log or add or remove listeners: the
  // mutex is not recursive.
  std::lock_guard lock(s.mutex);
  if (level >= s.echo) {
    // A string_view need not end in a null, so the length is passed explicitly.
    std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  }
  for (auto& [id, listener] : s.listeners) listener(level, text);
}

}  // namespace ludo
