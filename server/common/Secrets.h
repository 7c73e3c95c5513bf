#pragma once
// Room passwords and rejoin tokens: drawn from the system's random source, compared in
// constant time, and guessed at a limited rate per connection.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace ludo::server {

// `length` characters from an alphabet without look-alike letters (no 0/O, 1/I/L),
// drawn with getrandom. Aborts the process when the system has no random source:
// a predictable password is worse than no server.
std::string RandomSecret(size_t length);
inline constexpr size_t kRoomPasswordLength = 8;   // what the join screen takes
inline constexpr size_t kRejoinTokenLength = 24;   // never typed; long enough not to guess

// Whether `a` equals `b`, in time that depends only on the lengths, not on where
// they first differ.
bool SecretEquals(std::string_view a, std::string_view b);

// Failed password (or token) guesses per connection. After `limit` failures the
// connection is out of guesses and the server drops it.
class GuessLimiter {
 public:
  explicit GuessLimiter(int limit) : limit_(limit) {}
  // Counts one failure; true while the connection still has guesses left.
  bool Fail(unsigned connection) { return ++failures_[connection] < limit_; }
  bool Exhausted(unsigned connection) const {
    auto it = failures_.find(connection);
    return it != failures_.end() && it->second >= limit_;
  }
  void Forget(unsigned connection) { failures_.erase(connection); }

 private:
  int limit_;
  std::map<unsigned, int> failures_;
};

}  // namespace ludo::server
