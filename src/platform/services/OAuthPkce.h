#pragma once
// The pieces of OAuth 2.0 for native apps that need care: the PKCE code verifier and
// its S256 challenge, and the `state` value, from the system's secure random source.
#include <string>
#include <string_view>

namespace ludo::OAuth {

// `bytes` random bytes as unpadded base64url (32 bytes give a 43-character verifier).
std::string RandomUrlSafe(size_t bytes);
std::string Base64Url(std::string_view bytes);
// BASE64URL(SHA256(verifier)), the code_challenge of method S256.
std::string ChallengeS256(std::string_view verifier);
// Comparison that takes the same time wherever the strings differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace ludo::OAuth
