#pragma once
// Hashes and message authentication for the store's receipts and the reward codes
// (libcrypto stays inside Crypto.cpp). Digests are lower-case hexadecimal text.
#include <string>
#include <string_view>

namespace ludo::crypto {

std::string Sha256Hex(std::string_view data);
std::string HmacSha256Hex(std::string_view key, std::string_view message);
// Compares two texts in time that depends on their length only, so a wrong digest
// tells nothing about how much of it was right.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
// `bytes` random bytes from the system's secure source, as hexadecimal text.
std::string RandomHex(int bytes);

}  // namespace ludo::crypto
