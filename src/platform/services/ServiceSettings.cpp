/*
 * Gathers the service addresses and timeouts by overwriting one settings object in layers. Load
 * starts from the member defaults, merges the file's text if it opens, then the environment, so
 * the order of the two merges decides which source wins.
 */
#include "platform/services/ServiceSettings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/storage/DataFolder.h"

namespace ludo {
namespace {
// Unset and empty variables both come back as "", so an empty variable cannot switch an address
// off.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
// Removes all trailing slashes: "a/b//" becomes "a/b", and "/" becomes empty.
std::string TrimSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

ServiceSettings ServiceSettings::Load() {
  ServiceSettings s;
  std::ifstream in(DataFolder::File(kFileName));
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    s.MergeJson(text.str());
  }
  s.MergeEnvironment();
  return s;
}

void ServiceSettings::MergeJson(const std::string& text) {
  // With exceptions turned off, bad text yields a discarded value, which fails the object test
  // below.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    Log::Error("services: ", kFileName, " is not a JSON object; using the defaults");
    return;
  }
  // A missing key or wrong type keeps the current value; an empty string in the file does replace
  // it.
  auto str = [&](const char* key, std::string& out) {
    if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
  };
  auto num = [&](const char* key, double& out) {
    // Zero and negative numbers are ignored, so a timeout stays positive.
    if (auto it = j.find(key); it != j.end() && it->is_number() && it->get<double>() > 0) out = it->get<double>();
  };
  str("social_provider", socialProvider);
  str("social_app_id", socialAppId);
  str("update_url", updateUrl);
  str("probe_url", probeUrl);
  num("request_timeout_seconds", requestTimeoutSeconds);
  num("login_timeout_seconds", loginTimeoutSeconds);
  socialProvider = TrimSlash(socialProvider);
}

void ServiceSettings::MergeEnvironment() {
  // Runs before the specific variables so that each can still override its own address. The slash
  // is trimmed first because paths are appended to it.
  if (std::string p = TrimSlash(Env("PAWNIX_PROVIDER")); !p.empty()) {
    socialProvider = p;
    updateUrl = p + "/latest-version";
    probeUrl = p + "/";
  }
  if (std::string v = Env("PAWNIX_SOCIAL_PROVIDER"); !v.empty()) socialProvider = TrimSlash(v);
  if (std::string v = Env("PAWNIX_UPDATE_URL"); !v.empty()) updateUrl = v;
  if (std::string v = Env("PAWNIX_PROBE_URL"); !v.empty()) probeUrl = v;
}

}  // namespace ludo
