#include "server/common/Secrets.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/Log.h"

namespace ludo::server {

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";  // 31 letters

void FillRandom(uint8_t* out, size_t n) {
  while (n > 0) {
    ssize_t got = getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      Log::Error("server: getrandom failed (errno ", errno, "); stopping");
      std::abort();
    }
    out += got;
    n -= static_cast<size_t>(got);
  }
}
}  // namespace

std::string RandomSecret(size_t length) {
  std::string out;
  out.reserve(length);
  // Rejection sampling: bytes past the largest multiple of the alphabet's size
  // are drawn again, so every letter is equally likely.
  constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
  std::vector<uint8_t> buf(length * 2 + 8);
  while (out.size() < length) {
    FillRandom(buf.data(), buf.size());
    for (uint8_t b : buf) {
      if (b >= kLimit) continue;
      out.push_back(kAlphabet[b % kAlphabet.size()]);
      if (out.size() == length) break;
    }
  }
  return out;
}

bool SecretEquals(std::string_view a, std::string_view b) {
  // Every byte of the longer input is visited; the lengths are not secret.
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  volatile uint8_t diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = i < a.size() ? static_cast<uint8_t>(a[i]) : 0;
    uint8_t y = i < b.size() ? static_cast<uint8_t>(b[i]) : 0;
    diff = static_cast<uint8_t>(diff | (x ^ y));
  }
  return diff == 0;
}

}  // namespace ludo::server
