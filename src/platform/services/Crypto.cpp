/*
 * Computes SHA-256 digests, HMAC-SHA-256 codes and random tokens through libcrypto, and compares
 * such texts. Raw bytes from all three pass through Hex, so a text has two characters per byte, 64
 * for either digest. A failed HMAC or random request is logged and returns empty text, which
 * callers must tell apart from a result. Nothing is kept here between calls.
 */
#include "platform/services/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

#include "platform/core/Log.h"

namespace ludo::crypto {
namespace {

std::string Hex(const unsigned char* data, size_t size) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High half first: byte 0x3f becomes "3f", and 0x05 keeps its leading zero.
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

}  // namespace

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return Hex(digest, sizeof digest);
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &size)) {
    Log::Error("crypto: HMAC failed");
    return {};
  }
  return Hex(digest, size);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered without an early exit, so the position of a mismatch does not change
  // the running time.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string RandomHex(int bytes) {
  // Zero or a negative count gives an empty buffer and empty text, without asking for random
  // bytes.
  std::vector<unsigned char> buffer(static_cast<size_t>(bytes > 0 ? bytes : 0));
  if (!buffer.empty() && RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
    Log::Error("crypto: no secure random bytes");
    return {};
  }
  return Hex(buffer.data(), buffer.size());
}

}  // namespace ludo::crypto
