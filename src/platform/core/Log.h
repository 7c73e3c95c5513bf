#pragma once
// Diagnostic log. Lines go to stderr (unless muted) and to every listener.
// Listeners may be called from any thread that logs; they must not log themselves.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace ludo {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Listener = std::function<void(LogLevel, std::string_view)>;

  static int AddListener(Listener listener);  // returns an id for RemoveListener
  static void RemoveListener(int id);
  // Echo to stderr at or above this level (default Warning; tools set Error or Info).
  static void SetEchoLevel(LogLevel level);

  static void Write(LogLevel level, std::string_view text);

  template <typename... Args>
  static void Info(const Args&... args) { Write(LogLevel::Info, Join(args...)); }
  template <typename... Args>
  static void Warning(const Args&... args) { Write(LogLevel::Warning, Join(args...)); }
  template <typename... Args>
  static void Error(const Args&... args) { Write(LogLevel::Error, Join(args...)); }

 private:
  template <typename... Args>
  static std::string Join(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
  }
};

}  // namespace ludo
